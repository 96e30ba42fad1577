#pragma once
// Reading and writing the parts of a stored treatment that many classes share: the object
// records of the treatment's lists.
//
// A stored treatment is outside input (a document, or the background a client receives): every
// record read through these functions is checked before anyone uses it. A record of an
// unexpected class, of a class name that is not registered, or a null record where no null is
// allowed ends the reading with CArchiveException (bad schema); nothing half-read stays in the
// list that was being read.

#include "core/EEXObject.h"
#include "platform/Exceptions.h"

#include <memory>

class CVersionArchive;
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
