/*
 * Formats into a stack buffer first and, when the result does not fit, a second time into a heap
 * buffer of the exact size, with the calling thread in the C locale for both passes.
 */
#include "platform/Format.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {
locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// Switches the calling thread to the C locale for its lifetime.
class CThreadCLocale {
public:
    CThreadCLocale() : m_old(uselocale(CLocale())) {}
    ~CThreadCLocale() { uselocale(m_old); }

private:
    locale_t m_old;
};
}  // namespace

std::string StrFormatV(const char* format, va_list args)
{
    CThreadCLocale cLocale;
    char small[256];
    va_list copy;
    // The first pass uses up the copy, so args is still unread for the second.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n leaves out the terminating null: 255 characters fit in small, 256 need the second pass.
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    std::vector<char> big(size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), size_t(n));
}

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = StrFormatV(format, args);
    va_end(args);
    return s;
}
