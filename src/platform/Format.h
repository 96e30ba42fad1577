#pragma once
// printf-style formatting that ignores the process locale: numbers always use a decimal point.

#include <cstdarg>
#include <string>

std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);
