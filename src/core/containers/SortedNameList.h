#pragma once
// Names in ascending byte order (unsigned, case-sensitive: "B" before "a"), each with an int32
// value; no name occurs twice.

#include "core/containers/NumberArrays.h"

#include <string>
#include <vector>

class CSortedNameList {
public:
    CSortedNameList() = default;

    int GetSize() const { return int(m_names.size()); }
    // Inserts the name with its value at its sorted place; a name that is present already keeps
    // its value.
    void Add(const std::string& name, int32_t value);
    // The name and value at index; CInvalidArgException outside 0..size-1.
    void GetAt(int index, std::string& name, int32_t& value) const;

private:
    std::vector<std::string> m_names;
    CLongArray m_values;  // m_values[i] belongs to m_names[i]
};
