/*
 * Builds a list's dump line: 3 and 5 give "name\t3\t5\n".
 */
#include "protocol/EventFields.h"

std::string FormatListLine(const std::string& linePrefix, const char* name,
                           const CLongArray& values)
{
    std::string line = linePrefix + name;
    values.WriteValues(line, "%d");
    return line + "\n";
}
