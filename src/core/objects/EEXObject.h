#pragma once
// Base of every persistent class.

#include "platform/RuntimeClass.h"

#include <memory>

class CVersionArchive;

class EEXObject : public CObject {
    VX_DECLARE_CLASS(EEXObject)
public:
    EEXObject() = default;
    ~EEXObject() override = default;

    // Stores the object's fields into a storing archive or reads them from a loading one;
    // the layout may depend on the archive's version. The base stores nothing.
    virtual void Serialize(CVersionArchive& ar);
    // A new object of the same class owning deep copies of everything this one owns.
    virtual EEXObject* Clone() const;
    // A copy with the object's own settings but none of its child elements.
    virtual EEXObject* CloneWithoutChildren() const { return Clone(); }
    // True for the nodes of the language's trees (expressions, statements, programs and their
    // parts): the loader limits how deeply their records nest (CVersionArchive::kMaxTreeNesting).
    virtual bool IsTreeNode() const { return false; }

protected:
    EEXObject(const EEXObject&) = default;
    EEXObject& operator=(const EEXObject&) = default;
};

// Clone of object, or null for null.
std::unique_ptr<EEXObject> CloneIfNotNull(const EEXObject* object);

// Clone with the static type of the argument, or null for null.
template <class T>
std::unique_ptr<T> CloneAs(const T* object)
{
    return std::unique_ptr<T>(object ? static_cast<T*>(object->Clone()) : nullptr);
}
