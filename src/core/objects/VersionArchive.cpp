/*
 * Writes and reads objects as self-describing records: a tag byte, the class name, then the fields
 * the object serializes itself. Loading reads the name, creates an empty object through the class
 * registry and lets it read its fields, which may call LoadObject again for its children. Two
 * depth counters in the archive, one for all objects and one for tree nodes, bound this recursion.
 */
#include "core/objects/VersionArchive.h"

#include "core/objects/EEXObject.h"
#include "platform/ClassRegistry.h"
#include "platform/Exceptions.h"
#include "platform/RuntimeClass.h"

#include <cstring>

// A version of 0 selects kNetworkVersion and a negative one is kept as given; in both cases the
// stream holds no version number. A positive version stands at the head of the stream.
CVersionArchive::CVersionArchive(CByteStream* stream, unsigned mode, int32_t version,
                                 size_t bufferSize)
    : CArchive(stream, mode, bufferSize), m_version(version)
{
    if (version == 0) {
        m_version = kNetworkVersion;
    } else if (version > 0) {
        if (IsStoring()) {
            WriteInt32(version);
        } else {
            int32_t v = ReadInt32();
            // When loading, version is the newest one accepted: with 10, a stream marked 8 is read
            // as version 8 and one marked 11 is refused.
            if (v > version)
                throw CArchiveException(CArchiveException::badSchema, "unreadable version");
            m_version = v;
        }
    }
}

namespace {
// Streams of earlier versions name some classes by their former names.
constexpr const char* kOldNames[][2] = {
    {"CPGXGame", "CGame"},           {"CPGXPeriodParam", "CPeriodParam"},
    {"CPGXRole", "CRole"},           {"CPGXSubjectParam", "CSubjectParam"},
    {"CPGXGameParam", "CGameParam"}, {"CPGXGenParam", "CGenParam"},
};

// Creates a new object of the class registered under name.
std::unique_ptr<EEXObject> CreateByName(const std::string& name)
{
    const CRuntimeClass* cls = ClassRegistry().Lookup(name);
    if (!cls)
        throw CInvalidArgException();
    std::unique_ptr<CObject> obj = cls->CreateObject();
    auto* eex = dynamic_cast<EEXObject*>(obj.get());
    if (!eex)
        throw CArchiveException(CArchiveException::badClass, "class cannot be created");
    // Released only after the cast has succeeded, so an object of an unsuitable class is still
    // deleted when the exception leaves.
    obj.release();
    return std::unique_ptr<EEXObject>(eex);
}

struct DepthGuard {
    explicit DepthGuard(int& depth) : m_depth(depth)
    {
        if (++m_depth > CVersionArchive::kMaxObjectNesting) {
            // The destructor does not run for a constructor that throws, so the count is taken
            // back by hand.
            --m_depth;
            throw CArchiveException(CArchiveException::genericException,
                                    "objects nested too deeply");
        }
    }
    ~DepthGuard() { --m_depth; }
    int& m_depth;
};
}  // namespace

// Counts levels at once and, like DepthGuard, undoes its addition before throwing. A depth equal
// to the limit is still accepted.
CTreeNestingGuard::CTreeNestingGuard(CVersionArchive& ar, int levels)
    : m_depth(ar.TreeDepth()), m_levels(levels)
{
    m_depth += levels;
    if (m_depth > CVersionArchive::kMaxTreeNesting) {
        m_depth -= levels;
        throw CArchiveException(CArchiveException::badSchema, "program is nested too deeply");
    }
}

void StoreObjectStart(CVersionArchive& ar, const EEXObject& object)
{
    if (ar.IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    ar.WriteByte(0);
    ar.WriteString(object.GetRuntimeClass()->m_lpszClassName);
}

// A null pointer is stored as the single byte 1; an object starts with the byte 0.
CVersionArchive& StoreObject(CVersionArchive& ar, const EEXObject* object)
{
    if (ar.IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    if (!object) {
        ar.WriteByte(1);
        return ar;
    }
    StoreObjectStart(ar, *object);
    // Serialize is logically const when storing.
    const_cast<EEXObject*>(object)->Serialize(ar);
    return ar;
}

std::unique_ptr<EEXObject> LoadObjectStart(CVersionArchive& ar)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::writeOnly);
    uint8_t tag = ar.ReadByte();
    if (tag == 1)
        return nullptr;
    if (tag != 0)
        throw CArchiveException(CArchiveException::badSchema, "illegal tag");
    std::string name = ar.ReadString();
    // Former names are replaced before the filter is asked, so a filter needs to know the current
    // names only.
    for (const auto& entry : kOldNames)
        if (name == entry[0])
            name = entry[1];
    if (ar.GetClassFilter() && !ar.GetClassFilter()->AcceptsClass(name))
        throw CArchiveException(CArchiveException::badClass, "class not accepted here");
    return CreateByName(name);
}

void LoadObjectFields(CVersionArchive& ar, EEXObject& object)
{
    LoadObjectFieldsWith(ar, object, [&] { object.Serialize(ar); });
}

// Takes the reading step from the caller, so that fields read in another way than by Serialize
// count towards the same limits. The guards restore both counters even when read throws.
void LoadObjectFieldsWith(CVersionArchive& ar, EEXObject& object, const std::function<void()>& read)
{
    DepthGuard guard(ar.LoadDepth());
    if (object.IsTreeNode()) {
        CTreeNestingGuard treeGuard(ar);
        read();
    } else {
        read();
    }
}

std::unique_ptr<EEXObject> LoadObject(CVersionArchive& ar)
{
    std::unique_ptr<EEXObject> object;
    {
        // Checks the depth before the record's name is read and its object created. This guard
        // ends before LoadObjectFields sets its own, so that an object counts as one level and not
        // two.
        DepthGuard guard(ar.LoadDepth());
        object = LoadObjectStart(ar);
    }
    if (object)
        LoadObjectFields(ar, *object);
    return object;
}

void RegisterClass(const CRuntimeClass* runtimeClass) { ClassRegistry().Register(runtimeClass); }

// Has two modes: with a runtimeClass it registers that class, ignores name and returns null;
// without one it creates an object by name, which throws CInvalidArgException for an unknown name.
std::unique_ptr<EEXObject> CreateOrRegisterClass(const std::string& name,
                                                 const CRuntimeClass* runtimeClass)
{
    if (runtimeClass) {
        RegisterClass(runtimeClass);
        return nullptr;
    }
    return CreateByName(name);
}
