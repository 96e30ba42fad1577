#pragma once
// Selects a language of the installed application object for the lifetime of a scope, so that
// a test sees the message texts it expects whatever language it starts with.

#include "core/services/EEXApp.h"
#include "core/messages/Languages.h"

class CScopedLanguage {
public:
    explicit CScopedLanguage(int language) : m_previous(GetApp().GetLanguage())
    {
        GetApp().SetLanguage(language);
    }
    ~CScopedLanguage() { GetApp().SetLanguage(m_previous); }
    CScopedLanguage(const CScopedLanguage&) = delete;
    CScopedLanguage& operator=(const CScopedLanguage&) = delete;

private:
    int m_previous;
};
