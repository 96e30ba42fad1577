#pragma once
// The current source line of the language: set by the scanner while it reads a text, stored in
// every node the parser builds, set by the checks to the failing node's line before they report,
// and read by the program editor after a failed check (-1 means "no line").

#include <cstdint>

int32_t& CurrentSourceLine();
