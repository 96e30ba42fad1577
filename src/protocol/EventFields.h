#pragma once
// The field forms that the messages share, one operation for both directions of an archive: a
// storing archive writes the field, a loading one reads it into the field. And the dump line of
// a number list.

#include "core/containers/NumberArrays.h"
#include "core/objects/VersionArchive.h"

#include <cstdint>
#include <string>
#include <vector>

// int32.
inline void SerializeField(CVersionArchive& ar, int32_t& value)
{
    if (ar.IsStoring())
        ar.WriteInt32(value);
    else
        value = ar.ReadInt32();
}

// 8-byte IEEE double.
inline void SerializeField(CVersionArchive& ar, double& value)
{
    if (ar.IsStoring())
        ar.WriteDouble(value);
    else
        value = ar.ReadDouble();
}

// Archive string.
inline void SerializeField(CVersionArchive& ar, std::string& value)
{
    if (ar.IsStoring())
        ar.WriteString(value);
    else
        value = ar.ReadString();
}

// String list: the count (16 bits, or 0xFFFF and 32 bits), then the archive strings.
inline void SerializeField(CVersionArchive& ar, std::vector<std::string>& value)
{
    if (ar.IsStoring())
        ar.WriteStringArray(value);
    else
        value = ar.ReadStringArray();
}

// Index list: int32 count, then the int32 values.
inline void SerializeField(CVersionArchive& ar, CLongArray& value) { value.Serialize(ar); }

// A flag stored as its low 16 bits and read back widened with zeros.
inline void SerializeFlag16(CVersionArchive& ar, int32_t& flag)
{
    if (ar.IsStoring())
        ar.WriteWord(uint16_t(uint32_t(flag)));
    else
        flag = ar.ReadWord();
}

// linePrefix + name, then "\t%d" for each value in order, then a line feed: a list is one line.
std::string FormatListLine(const std::string& linePrefix, const char* name,
                           const CLongArray& values);
