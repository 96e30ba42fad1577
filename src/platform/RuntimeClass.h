#pragma once
// Runtime class records: the exact class name, the base class and a creation function, so that
// stored objects can be created again by name.

#include <memory>
#include <string>

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    std::unique_ptr<CObject> (*m_pfnCreateObject)();  // null for classes without dynamic creation

    // A new default object of the class, or null when the class has no creation function.
    std::unique_ptr<CObject> CreateObject() const
    {
        return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
    }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// Root of every class with a runtime class record.
class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define VX_RUNTIME_CLASS(cls) (&cls::class##cls)

// In the class body: declares the class's runtime class record.
#define VX_DECLARE_CLASS(cls)                                                     \
public:                                                                           \
    static const CRuntimeClass class##cls;                                        \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##cls; } \
    static std::unique_ptr<CObject> CreateObject();

// In one source file: defines the record. With creation, the class must be default
// constructible; without it (VX_IMPLEMENT_CLASS_NOCREATE) no object can be made from a record.
#define VX_IMPLEMENT_CLASS(cls, base)                                                          \
    std::unique_ptr<CObject> cls::CreateObject() { return std::unique_ptr<CObject>(new cls); } \
    const CRuntimeClass cls::class##cls = {#cls, &base::class##base, &cls::CreateObject};

#define VX_IMPLEMENT_CLASS_NOCREATE(cls, base)                                        \
    [[maybe_unused]] std::unique_ptr<CObject> cls::CreateObject() { return nullptr; } \
    const CRuntimeClass cls::class##cls = {#cls, &base::class##base, nullptr};

// A record that only names a class, without creation function: for a class that is never made
// from, nor written to, an object record (a document, a window, a connection) but whose name
// the registry holds, so that a record naming it is refused as a class that cannot be created.
// In one source file: VX_NAMED_CLASS(kServerDocClass, CServerDoc, &CObject::classCObject).
#define VX_NAMED_CLASS(record, cls, baseRecord) \
    const CRuntimeClass record = {#cls, baseRecord, nullptr};
