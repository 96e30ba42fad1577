#pragma once
// The archive that carries the format version in front of a stored stream, and the object
// records that store one object of any registered class.

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

class EEXObject;
struct CRuntimeClass;

// Decides, on the class name alone, whether an object record may be read: installed on a loading
// archive (CVersionArchive::SetClassFilter), it is asked for every record read through it before
// an object of the class is made. A reader of outside input uses it to keep to the classes that
// may stand where it reads.
class CRecordClassFilter {
public:
    virtual bool AcceptsClass(const std::string& className) const = 0;

protected:
    ~CRecordClassFilter() = default;
};

class CVersionArchive : public CArchive {
public:
    // The current format version of documents, questionnaires and session files.
    static constexpr int32_t kCurrentVersion = 46;
    // The version a network archive (opened with 0) reports.
    static constexpr int32_t kNetworkVersion = 999999999;
    // How deeply object records may nest in a stream that is read.
    static constexpr int kMaxObjectNesting = 2000;
    // How deeply the nodes of one of the language's trees may nest (EEXObject::IsTreeNode; a
    // program held in place counts as a node too), wherever the tree is made: typed, imported
    // or read. Every walk of such a tree (print, check, compile, evaluate, copy, store, delete)
    // recurses at most this deep, which stays well inside the default stack of every thread,
    // also under the sanitizers. Long chains of one operator and long statement lists are not
    // deep: they are walked without recursion.
    static constexpr int kMaxTreeNesting = 1000;

    // With a version above 0, a storing archive writes it and a loading archive reads it and
    // refuses a newer one (cause 7, "unreadable version"); with 0 nothing is written or read and
    // the archive reports kNetworkVersion.
    CVersionArchive(CByteStream* stream, unsigned mode, int32_t version, size_t bufferSize = 4096);

    int32_t GetVersion() const { return m_version; }

    // Nesting guard for LoadObject.
    int& LoadDepth() { return m_loadDepth; }
    // How deeply the tree nodes being read nest (CTreeNestingGuard).
    int& TreeDepth() { return m_treeDepth; }

    // The filter asked for each object record read from now on (not owned; null: every
    // registered class is read). A record of a class it refuses raises the archive error
    // "class not accepted here" (cause badClass) before any object is made.
    void SetClassFilter(const CRecordClassFilter* filter) { m_classFilter = filter; }
    const CRecordClassFilter* GetClassFilter() const { return m_classFilter; }

private:
    int32_t m_version;
    const CRecordClassFilter* m_classFilter = nullptr;
    int m_loadDepth = 0;
    int m_treeDepth = 0;
};

// An empty memory stream on one of the thread's kept buffers (CThreadBuffer), which gets the
// memory back when the stream ends.
class CKeptStream {
public:
    CKeptStream() : m_stream(std::move(m_kept.Bytes())) {}
    ~CKeptStream() { m_kept.Bytes().swap(m_stream.Data()); }
    CKeptStream(const CKeptStream&) = delete;
    CKeptStream& operator=(const CKeptStream&) = delete;

    CMemoryStream& Stream() { return m_stream; }

private:
    CThreadBuffer m_kept;
    CMemoryStream m_stream;
};

// Stores what fill writes with a storing archive of version 0 into memory that the thread keeps
// (CKeptStream), then calls take with the bytes, valid until take returns: the session builds
// every record of its log and its journal so.
template <class Fill, class Take>
void StoreInKeptMemory(Fill&& fill, Take&& take)
{
    CKeptStream kept;
    {
        CVersionArchive ar(&kept.Stream(), CArchive::store, 0, 4096);
        fill(ar);
        ar.Close();
    }
    take(std::as_const(kept.Stream().Data()));
}

// Counts one level of tree nesting while a tree node is read; refuses a level beyond
// kMaxTreeNesting with the archive error "program is nested too deeply" (cause badSchema).
class CTreeNestingGuard {
public:
    explicit CTreeNestingGuard(CVersionArchive& ar, int levels = 1);
    ~CTreeNestingGuard() { m_depth -= m_levels; }
    CTreeNestingGuard(const CTreeNestingGuard&) = delete;
    CTreeNestingGuard& operator=(const CTreeNestingGuard&) = delete;

private:
    int& m_depth;
    int m_levels;
};

// Writes one object record (tag 0, class name, fields; or tag 1 for null). Errors while the
// record is written reach the caller.
CVersionArchive& StoreObject(CVersionArchive& ar, const EEXObject* object);
// Reads one object record: the new object, or null for a null record.
std::unique_ptr<EEXObject> LoadObject(CVersionArchive& ar);

// The two halves of an object record, for a class that stores a long chain of its own records
// nested in each other and walks the chain without recursion: the tag and the class name, and
// the fields (the object's Serialize).
void StoreObjectStart(CVersionArchive& ar, const EEXObject& object);
// Reads the tag and the class name and makes the object without reading its fields; null for
// the null record. Errors as LoadObject.
std::unique_ptr<EEXObject> LoadObjectStart(CVersionArchive& ar);
// Reads the fields of an object made by LoadObjectStart, with LoadObject's nesting limits.
void LoadObjectFields(CVersionArchive& ar, EEXObject& object);
// The same with read in place of the object's Serialize: a reader that reads the fields of a
// class in a way of its own (the session log's reader passes over tables it need not build).
void LoadObjectFieldsWith(CVersionArchive& ar, EEXObject& object,
                          const std::function<void()>& read);

// Reads one object record and checks that it is of class T (or null). A record of another
// class is refused with an archive error of cause 6.
template <class T>
std::unique_ptr<T> LoadObjectAs(CVersionArchive& ar)
{
    std::unique_ptr<EEXObject> obj = LoadObject(ar);
    if (!obj)
        return nullptr;
    if (T* t = dynamic_cast<T*>(obj.get())) {
        obj.release();
        return std::unique_ptr<T>(t);
    }
    throw CArchiveException(CArchiveException::badClass, "unexpected class");
}

// Registers the runtime class under its class name (the class registry, ClassRegistry.h); a
// second registration of a name replaces the first.
void RegisterClass(const CRuntimeClass* runtimeClass);

// With a runtime class: registers it (RegisterClass) and returns null. Without one: returns a
// new object of the class registered under name; an unknown name raises CInvalidArgException,
// a class without creation function a CArchiveException.
std::unique_ptr<EEXObject> CreateOrRegisterClass(const std::string& name,
                                                 const CRuntimeClass* runtimeClass);
