#pragma once
// Reading and writing the parts of a stored treatment that many classes share: the object records
// of the treatment's lists, the version test of its fields, reserved fields and conditions.
//
// A stored treatment is outside input (a document, or the background a client receives): every
// record read through these functions is checked before anyone uses it. A record of an
// unexpected class, of a class name that is not registered, or a null record where no null is
// allowed ends the reading with CArchiveException (bad schema); nothing half-read stays in the
// list that was being read.
//
// Every Serialize of the treatment reads and writes with one routine, decided by the archive's
// mode. Writing always produces the newest form; reading takes a field only when the archive's
// version has it (StoredSince), a network archive having every field. The plain fields use the
// archive's field functions (SerializeInt16, SerializeInt32, SerializeString, ...).

#include "core/objects/EEXObject.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class CDefaultTrueCondition;
class EEXStageTreeItemArray;
struct CRuntimeClass;

// Reads one object record: null for the null record, else an object of class expected or of a
// class derived from it.
std::unique_ptr<EEXObject> LoadTreatmentObject(CVersionArchive& ar, const CRuntimeClass* expected);

// Reads one object record: null for the null record, else an object of class T or of a class
// derived from it.
template <class T>
std::unique_ptr<T> LoadTreatmentObjectAs(CVersionArchive& ar)
{
    std::unique_ptr<EEXObject> object = LoadTreatmentObject(ar, VX_RUNTIME_CLASS(EEXObject));
    if (!object)
        return nullptr;
    T* typed = dynamic_cast<T*>(object.get());
    if (!typed)
        throw CArchiveException(CArchiveException::badSchema, "unexpected class in treatment");
    object.release();
    return std::unique_ptr<T>(typed);
}

// An element list: int32 count, then one object record per member. Loading deletes the
// members held first and then reads members of class expected (or derived from it), none null.
void SerializeElementList(CVersionArchive& ar, EEXStageTreeItemArray& list,
                          const CRuntimeClass* expected);
// The same for a list whose members are each of one of the expected classes (or derived from
// one of them).
void SerializeElementList(CVersionArchive& ar, EEXStageTreeItemArray& list,
                          std::initializer_list<const CRuntimeClass*> expected);

// The checkers and programs of an element that takes an input or reacts to an event: a list of
// checkers, then a list of programs of any kind.
void SerializeCheckersAndPrograms(CVersionArchive& ar, EEXStageTreeItemArray& checkers,
                                  EEXStageTreeItemArray& programs);

// True when the archive writes, or reads a version that has a field added in version since.
inline bool StoredSince(const CVersionArchive& ar, int32_t since)
{
    return ar.IsStoring() || ar.GetVersion() >= since;
}

// Texts one after the other (SerializeString of each).
void SerializeStrings(CVersionArchive& ar, std::initializer_list<std::string*> texts);
// A reserved field: written as the constant, read and dropped.
void SerializeReservedInt16(CVersionArchive& ar, int32_t written);
void SerializeReservedInt32(CVersionArchive& ar, int32_t written);
void SerializeReservedText(CVersionArchive& ar, const std::string& written);
// While it is alive, the parser's messages are dropped: a stored text that does not parse is no
// error while a treatment is read (its parsed form stays empty; the editor's check reports the
// text).
class CStoredTextParsing {
public:
    CStoredTextParsing() = default;
    CStoredTextParsing(const CStoredTextParsing&) = delete;
    CStoredTextParsing& operator=(const CStoredTextParsing&) = delete;

private:
    CMessageCollector m_dropped;
};

// A text that the element keeps parsed beside it (a condition, an expression): writing writes
// text; reading reads it and hands it to set, which parses it, without the parser's messages.
template <class TSet>
void SerializeParsedText(CVersionArchive& ar, const std::string& text, TSet set)
{
    if (ar.IsStoring()) {
        ar.WriteString(text);
        return;
    }
    const std::string read = ar.ReadString();
    CStoredTextParsing quiet;
    set(read);
}
// The same for a condition that holds when it is left empty.
void SerializeCondition(CVersionArchive& ar, CDefaultTrueCondition& condition);
