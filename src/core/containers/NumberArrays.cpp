/*
 * Stores, loads and prints flat arrays of numbers. One Serialize template serves the four element
 * types; the printing methods append to the caller's text and never clear it.
 */
#include "core/containers/NumberArrays.h"

#include "core/text/NumberText.h"
#include "platform/Archive.h"
#include "platform/Format.h"

template <class T>
void CNumberArray<T>::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(this->GetSize());
        for (T element : *this)
            ar << element;
        return;
    }
    // The count is read before the old elements are removed, so a refused count leaves the array
    // as it was.
    const int32_t count = ar.ReadElementCount();
    this->RemoveAll();
    for (int32_t i = 0; i < count; ++i) {
        // Must come before ElementAt(i), which needs element i to exist.
        GrowForLoading(*this, i, count);
        ar >> this->ElementAt(i);
    }
}

template class CNumberArray<int32_t>;
template class CNumberArray<uint32_t>;
template void CNumberArray<float>::Serialize(CArchive&);
template void CNumberArray<double>::Serialize(CArchive&);

namespace {
void AppendIndexLabels(std::string& text, int count)
{
    // Two elements give "0." and "1.", each behind a tab; an empty array adds nothing.
    for (int i = 0; i < count; ++i)
        text += StrFormat("\t%d.", i);
}

template <class A>
void AppendNumbers(std::string& text, const A& array)
{
    // Floats are widened to double here, so 0.1f reaches NumberToString as about 0.10000000149.
    for (double element : array) {
        text += '\t';
        text += NumberToString(element);
    }
}
}  // namespace

void CLongArray::WriteIndexLabels(std::string& text) const { AppendIndexLabels(text, GetSize()); }

void CLongArray::WriteValues(std::string& text, const char* format) const
{
    for (int32_t element : *this) {
        text += '\t';
        text += StrFormat(format, element);
    }
}

void CFloatArray::WriteIndexLabels(std::string& text) const { AppendIndexLabels(text, GetSize()); }

void CDoubleArray::WriteIndexLabels(std::string& text) const { AppendIndexLabels(text, GetSize()); }

void CFloatArray::WriteValues(std::string& text) const { AppendNumbers(text, *this); }

void CDoubleArray::WriteValues(std::string& text) const { AppendNumbers(text, *this); }
