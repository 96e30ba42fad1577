/*
 * Looks up message texts and fills in their arguments. A text comes from the own texts if they
 * hold the number, otherwise from the built-in table of the current language, and the
 * FormatMessage methods pass it through FillPlaceholders. Callers reach the object through g_app,
 * which SetApp keeps from becoming null.
 */
#include "core/services/EEXApp.h"

#include "core/messages/Languages.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"

#include <initializer_list>

namespace {
EEXApp g_defaultApp;
EEXApp* g_app = &g_defaultApp;

// Fills the "%s" of format in order with the arguments; "%%" is one "%"; everything else, and a
// "%s" beyond the arguments, stays as it is.
std::string FillPlaceholders(const std::string& format,
                             std::initializer_list<const std::string*> arguments)
{
    std::string text;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // A "%" at the very end has no partner and is copied as it is.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            // Arguments are appended without being scanned: "%%: %s" with the argument "%s" gives
            // "%: %s".
            if (format[i + 1] == 's' && next != arguments.end()) {
                text += **next++;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}
}  // namespace

void EEXApp::GetMessage(std::string& text, int id) const
{
    // Searched before the language is checked, so an own text is found even under an unknown
    // language index.
    if (m_ownTexts) {
        auto it = m_ownTexts->find(id);
        if (it != m_ownTexts->end()) {
            text = it->second;
            return;
        }
    }
    if (!GetLanguageInfo(m_language)) {
        text = "ERROR: UNKNOWN LANGUAGE";
        return;
    }
    const char* builtIn = GetBuiltInMessage(m_language, id);
    text = builtIn ? builtIn : "ERROR: MISSING STRING";
}

std::string EEXApp::GetMessage(int id) const
{
    std::string text;
    GetMessage(text, id);
    return text;
}

void EEXApp::FormatMessage1(std::string& text, int id, const std::string& a) const
{
    // The result is built apart and assigned last, so text may be the same string as an argument.
    text = FillPlaceholders(GetMessage(id), {&a});
}

void EEXApp::FormatMessage2(std::string& text, int id, const std::string& a,
                            const std::string& b) const
{
    text = FillPlaceholders(GetMessage(id), {&a, &b});
}

void EEXApp::FormatMessage3(std::string& text, int id, const std::string& a, const std::string& b,
                            const std::string& c) const
{
    text = FillPlaceholders(GetMessage(id), {&a, &b, &c});
}

void EEXApp::SetLanguage(int language)
{
    // The new index is in force before the question is asked and stays whatever the answer.
    m_language = language;
    if (m_ownTexts && AskQuestion("Do you really want to forget your own texts?", "YES", "NO"))
        m_ownTexts.reset();
}

bool EEXApp::SetLanguageByKeyword(const std::string& keyword)
{
    int language = FindLanguageByKeyword(keyword);
    if (language < 0)
        return false;
    SetLanguage(language);
    return true;
}

void EEXApp::SetMessageText(int id, const std::string& text)
{
    if (!m_ownTexts)
        m_ownTexts.emplace();
    (*m_ownTexts)[id] = text;
}

EEXApp& GetApp() { return *g_app; }

void SetApp(EEXApp* app) { g_app = app ? app : &g_defaultApp; }
