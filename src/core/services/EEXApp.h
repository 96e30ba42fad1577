#pragma once
// The application services that the model asks for: the language of the texts that subjects see
// and the built-in message texts in it (MessageTexts.h), the table font size, the screen scale
// and the session's data folder. The server application derives from EEXApp and installs itself;
// until then a plain one answers, with the language every new application starts with (Deutsch,
// index 1).
//
// Own texts are an optional table of texts by message number that takes precedence over the
// built-in ones; while it exists, changing the language asks whether to forget it.

#include <map>
#include <optional>
#include <string>

class EEXApp {
public:
    EEXApp() = default;
    virtual ~EEXApp() = default;

    // The text of a message in the current language: an own text first; then, for a language
    // index outside the table, "ERROR: UNKNOWN LANGUAGE"; for a number that is not one of the
    // 48 messages "ERROR: MISSING STRING"; otherwise the built-in text.
    void GetMessage(std::string& text, int id) const;
    std::string GetMessage(int id) const;
    // The text of GetMessage with its "%s" filled, in order, by the arguments. Nothing else in
    // the text is interpreted except "%%", which stands for one "%"; a "%s" beyond the
    // arguments stays as it is.
    void FormatMessage1(std::string& text, int id, const std::string& a) const;
    void FormatMessage2(std::string& text, int id, const std::string& a,
                        const std::string& b) const;
    void FormatMessage3(std::string& text, int id, const std::string& a, const std::string& b,
                        const std::string& c) const;

    int GetLanguage() const { return m_language; }
    // Stores any index (one outside the table makes every message "ERROR: UNKNOWN LANGUAGE").
    // When own texts exist, asks "Do you really want to forget your own texts?" and forgets
    // them on "YES".
    void SetLanguage(int language);
    // Selects the language one of whose keywords equals keyword without regard to case
    // (Languages.h); false, with the language unchanged, when none does.
    bool SetLanguageByKeyword(const std::string& keyword);

    // Own texts: SetMessageText creates the table when there is none.
    void SetMessageText(int id, const std::string& text);
    void ClearMessageTexts() { m_ownTexts.reset(); }
    bool HasOwnTexts() const { return m_ownTexts.has_value(); }

    // The session's data folder, where the session's table files are written: table dumpers
    // and table loaders keep their files inside it. Empty: the working directory.
    const std::string& GetDataFolder() const { return m_dataFolder; }
    void SetDataFolder(const std::string& folder) { m_dataFolder = folder; }

    int GetTableFontSize() const { return m_tableFontSize; }
    void SetTableFontSize(int points) { m_tableFontSize = points; }
    double GetDpiScale() const { return m_dpiScale; }
    void SetDpiScale(double scale) { m_dpiScale = scale < 1.0 ? 1.0 : scale; }

private:
    std::optional<std::map<int, std::string>> m_ownTexts;
    std::string m_dataFolder;
    int m_language = 1;
    int m_tableFontSize = 12;
    double m_dpiScale = 1.0;
};

// The one application object; never null.
EEXApp& GetApp();
// Installs the application object (null restores the default one). Called at start-up and by
// tests.
void SetApp(EEXApp* app);
