#pragma once
// Sets a locale with a decimal comma (as a German desktop has it) for the lifetime of the scope,
// so that a test can show that numbers are written and read with a point whatever the process
// locale is. scripts/install-deps.sh generates de_DE.UTF-8; without any such locale the scope
// is not active and the test must fail, not pass without having tried.

#include <clocale>
#include <string>

class CCommaLocale {
public:
    CCommaLocale()
    {
        m_old = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "fr_FR", "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
                m_active = true;
                return;
            }
        }
        std::setlocale(LC_ALL, m_old.c_str());
    }
    ~CCommaLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    CCommaLocale(const CCommaLocale&) = delete;
    CCommaLocale& operator=(const CCommaLocale&) = delete;

    bool IsActive() const { return m_active; }

    static constexpr const char* kMissingMessage =
        "no locale with a decimal comma on this machine: run scripts/install-deps.sh, which "
        "generates de_DE.UTF-8";

private:
    std::string m_old;
    bool m_active = false;
};
