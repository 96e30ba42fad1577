#pragma once
// The application services that the model asks for: the message texts of the current language,
// the language, the table font size and the screen scale. The server application derives from
// EEXApp and installs itself; until then a plain English one answers.

#include <map>
#include <string>

class EEXApp {
public:
    EEXApp() = default;
    virtual ~EEXApp() = default;

    // The text of a message id in the current language: a text the application holds under
    // the id first, then the built-in text; "ERROR: MISSING STRING" when there is none.
    void GetMessage(std::string& text, int id) const;
    std::string GetMessage(int id) const;
    // The text of GetMessage used as a format with one "%s" and filled with argument.
    void FormatMessage1(std::string& text, int id, const std::string& argument) const;

    // The application's own texts, which take precedence over the built-in ones.
    void SetMessageText(int id, const std::string& text) { m_ownTexts[id] = text; }
    void ClearMessageTexts() { m_ownTexts.clear(); }

    int GetLanguage() const { return m_language; }
    void SetLanguage(int language) { m_language = language; }
    int GetTableFontSize() const { return m_tableFontSize; }
    void SetTableFontSize(int points) { m_tableFontSize = points; }
    double GetDpiScale() const { return m_dpiScale; }
    void SetDpiScale(double scale) { m_dpiScale = scale < 1.0 ? 1.0 : scale; }

    // The built-in text of an id in a language, or null.
    virtual const char* BuiltInText(int language, int id) const;

private:
    std::map<int, std::string> m_ownTexts;
    int m_language = 0;
    int m_tableFontSize = 12;
    double m_dpiScale = 1.0;
};

// The one application object; never null.
EEXApp& GetApp();
// Installs the application object (null restores the default one). Called at start-up and by
// tests.
void SetApp(EEXApp* app);
