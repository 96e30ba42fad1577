/*
 * Keeps names sorted and their values parallel by inserting both at the position a binary search
 * yields.
 */
#include "core/containers/SortedNameList.h"

#include "platform/Exceptions.h"

void CSortedNameList::Add(const std::string& name, int32_t value)
{
    int position;
    // std::string compares its characters as unsigned bytes.
    if (FindSortedIndex(
            GetSize(), [&](int i) { return name.compare(m_names[size_t(i)]); }, position))
        return;
    // Both arrays must take the same position: adding "B" to "A", "C" puts name and value at index
    // 1.
    m_names.insert(m_names.begin() + position, name);
    m_values.InsertAt(position, value);
}

void CSortedNameList::GetAt(int index, std::string& name, int32_t& value) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    name = m_names[size_t(index)];
    value = m_values[index];
}
