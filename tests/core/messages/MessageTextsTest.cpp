/*
 * Checks the built-in message texts, the language table and the way EEXApp looks up and formats
 * texts. The texts are checked from two sides: English and German against a fixed list of bytes,
 * and all languages against the UTF-8 source, which ReadSource parses, unescapes, substitutes and
 * converts with iconv to each language's code page. Further tests pin the rules each language must
 * keep, such as equal numbers of placeholders and unique command ids and keywords. The EEXApp
 * tests then follow a lookup: own texts first, then the language, then the message number, with
 * fixed error texts where the last two fail.
 */
#include "core/services/EEXApp.h"
#include "core/messages/Languages.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"

#include "ScopedLanguage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Counts matches of "%s" from left to right, moving two characters on after each, so "%s and %s"
// gives 2.
int CountPlaceholders(const std::string& text)
{
    int count = 0;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2))
        ++count;
    return count;
}

// The English and German texts, byte for byte in Windows-1252.
struct CEnglishGerman {
    // Must equal GetMessageIds() at the same index, so the rows have to stay in the table's order.
    int id;
    const char* english;
    const char* german;
};
// Some literals are split after a hex escape, as in "h\xF6" "chstens". An escape takes in every
// hex digit that follows, so without the split the "c" would become part of the number. Blanks and
// spelling are compared too, so a changed byte here needs the same change in the table.
const CEnglishGerman kEnglishGerman[] = {
    {0, "", ""},
    {1, "You have not yet made an entry into field \"%s\"",
     "Sie m\xFCssen noch das Feld \"%s\" ausf\xFCllen."},
    {2, "In field \"%s\" you must enter a NUMBER.",
     "Sie m\xFCssen in das Feld \"%s\" eine ZAHL eingeben."},
    {3, "Field \"%s\": You entered a comma instead of a decimal POINT.",
     "Feld \"%s\": Kommazahlen m\xFCssen Sie mit einem Punkt eingeben, nicht mit einem  Komma."},
    {4, "In field \"%s\" the lowest possible entry is %s.",
     "Sie m\xFCssen in das Feld \"%s\" mindestens %s eingeben."},
    {5, "In field \"%s\" the highest possible entry is %s.",
     "Sie k\xF6nnen in das Feld \"%s\" h\xF6"
     "chstens %s eingeben."},
    {6, "In field \"%s\" only integer numbers are allowed.",
     "Sie k\xF6nnen im Feld \"%s\" nur ganzzahlige Werte eingeben."},
    {7, "In field \"%s\" you have to enter a multiple of %s.",
     "Sie k\xF6nnen im Feld \"%s\" nur Vielfache von %s eingeben."},
    {8, "In field \"%s\" only the predefined values are allowed.",
     "In das Feld \"%s\" k\xF6nnen nur bestimmte Werte eingegeben werden."},
    {9, "You have not yet  made an entry in ALL fields.",
     "Sie m\xFCssen jeweils ALLE Felder ausf\xFCllen."},
    {10, "Yes", "Ja"},
    {11, "No", "Nein"},
    {12, "You have to make an entry.", "Sie m\xFCssen eine Eingabe machen !"},
    {13, "You have to select a line.", "Sie m\xFCssen eine Zeile markieren!"},
    {14, "You have to enter at least %s characters into field \"%s\".",
     "Sie m\xFCssen in das Feld \"%s\" mindestens %s Zeichen eingeben."},
    {15, "You cannot enter more than %s characters into field \"%s\".",
     "Sie k\xF6nnen in das Feld \"%s\" h\xF6"
     "chstens %s Zeichen eingeben."},
    {101, "You have not yet made an entry into the marked field.",
     "Sie m\xFCssen noch das markierte Feld ausf\xFCllen."},
    {102, "In the marked field you must enter a NUMBER.",
     "Sie m\xFCssen in das markierte Feld eine ZAHL eingeben."},
    {103, "In the marked field you entered a comma instead of a decimal POINT.",
     "Im markierten Feld m\xFCssen Sie einen Punkt eingeben, nicht ein einem  Komma."},
    {104, "In the marked field the lowest possible entry is %s.",
     "Sie m\xFCssen in das markierte Feld mindestens %s eingeben."},
    {105, "In the marked field the highest possible entry is %s.",
     "Sie k\xF6nnen in das markierte Feld h\xF6"
     "chstens %s eingeben."},
    {106, "In the marked field only integer round numbers are allowed.",
     "Sie k\xF6nnen im Feld markierten Feld nur ganzzahlige Werte eingeben."},
    {107, "In the marked field you have to enter a multiple of %s.",
     "Sie k\xF6nnen im markierten Feld nur Vielfache von %s eingeben."},
    {108, "In the marked field only the predefined values are allowed.",
     "In das markierte Feld k\xF6nnen nur bestimmte Werte eingegeben werden."},
    {2000, "Period", "Periode"},
    {2001, "of", "von"},
    {2002, "Trial ", "Probe "},
    {2003, "Remaining time [sec]:", "Verbleibende Zeit [sec]:"},
    {2004, "Please reach a decision.", "Bitte entscheiden Sie sich jetzt!"},
    {2005, "Please wait until the experiment continues.",
     "Bitte warten Sie, bis das Experiment weitergeht."},
    {2006, " Help ", " Hilfe "},
    {2007, "Press \"OK\" to continue.",
     "Dr\xFC"
     "cken Sie \"OK\", um weiterzufahren."},
    {2008, "You are making losses. Do you want to invest the showupfee in order to continue?",
     "Sie haben Verlust gemacht. Wollen Sie das Startgeld einsetzen, um diesen Verlust zu decken?"},
    {2009, "You are  making losses. Do you want to continue?",
     "Sie haben Verlust gemacht. Wollen Sie weiterfahren?"},
    {2010, "Please wait until the experimenter unlocks your PC.",
     "Bitte warten Sie bis Ihr Computer wieder freigegeben wird."},
    {2011, "Address", "Adresse"},
    {2012, "Address", "Adresse"},
    {2013, "First Name", "Vorname"},
    {2014, "Surname", "Nachname"},
    {2015, "Street", "Adresse"},
    {2016, "Postal code", "Postleitzahl"},
    {2017, "Town", "Ort"},
    {2018, "Telephone", "Telefon"},
    {2019, "Email", "E-Mail"},
    {2020, "Would you like to participate in further experiments?",
     "M\xF6"
     "chten Sie an weiteren Experimenten teilnehmen?"},
    {2021, "continue", "weiter"},
    {2022, "Help", "Hilfe"},
    {2023, "Please enter your name and adress.\v\n\rYour entries are confidential.\n\n",
     "Bitte geben Sie Namen und Adresse ein.\v\n\rIhre Angaben werden vertraulich behandelt.\n\n"},
};
}  // namespace

TEST(MessageTexts, EnglishAndGermanAreTheFixedTexts)
{
    // Both arrays are indexed by the same i below, so a difference in length has to end the test
    // first.
    ASSERT_EQ(std::size(kEnglishGerman), size_t(kMessageCount));
    for (int i = 0; i < kMessageCount; ++i) {
        const auto& row = kEnglishGerman[i];
        EXPECT_EQ(GetMessageIds()[i], row.id);
        // EXPECT_STREQ accepts a null pointer, so a missing message is reported as a failure and
        // does not crash the test.
        EXPECT_STREQ(GetBuiltInMessage(languageEnglish, row.id), row.english) << row.id;
        EXPECT_STREQ(GetBuiltInMessage(languageGerman, row.id), row.german) << row.id;
    }
}

TEST(MessageTexts, EveryLanguageHasEveryMessageWithTheEnglishPlaceholders)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        for (int id : GetMessageIds()) {
            const char* text = GetBuiltInMessage(language, id);
            // Must stop the test here: the std::string objects built from text below may not be
            // made from a null pointer.
            ASSERT_NE(text, nullptr) << language << " " << id;
            const std::string english = GetBuiltInMessage(languageEnglish, id);
            EXPECT_EQ(CountPlaceholders(text), CountPlaceholders(english)) << language << " " << id;
            // No other conversion: a "%" is always the start of a "%s".
            std::string rest = text;
            // Takes out each "%s" so that a percent sign left over belongs to something else. "%d"
            // and "%%" would both leave one behind and fail.
            for (size_t at = rest.find("%s"); at != std::string::npos; at = rest.find("%s"))
                rest.erase(at, 2);
            EXPECT_EQ(rest.find('%'), std::string::npos) << language << " " << id;
            if (id == msgEmpty)
                EXPECT_STREQ(text, "") << language;
            else
                EXPECT_STRNE(text, "") << language << " " << id;
        }
        // 16 lies in the gap between 15 and 101, so it is an unused number inside the overall
        // range. The two checks after the loop do the same for the language, just below and just
        // above its valid range.
        EXPECT_EQ(GetBuiltInMessage(language, 16), nullptr);
    }
    EXPECT_EQ(GetBuiltInMessage(-1, msgYes), nullptr);
    EXPECT_EQ(GetBuiltInMessage(kLanguageCount, msgYes), nullptr);
}

TEST(MessageTexts, TheAddressIntroductionKeepsItsControlCharacters)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        const std::string text = GetBuiltInMessage(language, msgAddressIntro);
        // The text has the form: introduction, "\v\n\r", second part, "\n\n". The sequence may not
        // stand at the very start, since the introduction would then be empty.
        const size_t at = text.find("\v\n\r");
        ASSERT_NE(at, std::string::npos) << language;
        EXPECT_GT(at, 0u) << language;
        // Three bytes for "\v\n\r" and two for the closing "\n\n" make 5. This also guarantees
        // that the positions counted back from the end below exist.
        ASSERT_GE(text.size(), at + 5) << language;
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << language;
        // Together with the line above this demands exactly two line feeds at the end, not three
        // or more.
        EXPECT_NE(text[text.size() - 3], '\n') << language;
    }
}

namespace {
// One text of the UTF-8 source, converted to its code page with the system's converter.
struct CSourceText {
    // Language and id together identify a text; ReadSource takes the language from the section
    // header and the id from the text's own line.
    int language;
    int id;
    std::string converted;
};

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'v' ? '\v' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// UTF-8 characters that have no form in the code page, and what the language writes instead.
using CSubstitutions = std::vector<std::pair<std::string, std::string>>;

// Works on its own copy of the text and applies the pairs in order, so a later pair also sees what
// an earlier one has put in.
std::string Replace(std::string text, const CSubstitutions& substitutions)
{
    // The search goes on behind the inserted text. A replacement that contains its own source
    // character is therefore not replaced again and again. The source side of a pair must not be
    // empty, or the search would not end.
    for (const auto& [from, to] : substitutions)
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), to), at += to.size();
    return text;
}

// Returns true only if the whole text could be converted. On a failed conversion out holds the
// part written so far; if the converter cannot be opened, out is left as it was.
bool Convert(const std::string& utf8, int codePage, std::string& out)
{
    // iconv_open takes the target first and the source second; code page 1252 becomes "CP1252". An
    // unknown name gives iconv_t(-1), which must not be passed to iconv or iconv_close.
    iconv_t cd = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
    if (cd == iconv_t(-1))
        return false;
    std::string in = utf8;
    // Gives iconv room to write: four bytes for each input byte and 16 more. The string must not
    // be resized until both iconv calls are done, since outPtr points into it.
    out.assign(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // A call without input writes the bytes that bring a stateful encoding back to its initial
    // state. It has to come before the length is worked out, because it may use up more of
    // outLeft.
    const size_t flushed = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    // outLeft is what iconv has not used, so this cuts the buffer to the bytes really written.
    out.resize(out.size() - outLeft);
    // iconv returns size_t(-1) for a character it cannot convert, for broken input and for a full
    // buffer.
    return done != size_t(-1) && flushed != size_t(-1) && inLeft == 0;
}

// Reads the source line by line. A "[" line opens a language and sets the code page for what
// follows, a "substitute" line adds pairs for that language, and a line with a number and a quoted
// text gives one entry. If the file cannot be opened the result is empty, and the caller's check
// of the count fails.
std::vector<CSourceText> ReadSource()
{
    std::ifstream file(std::string(VX_SOURCE_DIR) + "/src/core/messages/MessageTexts.utf8");
    std::vector<CSourceText> texts;
    std::string line;
    int language = -1;
    int codePage = 0;
    CSubstitutions substitutions;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // std::stoi stops at the first character that is no digit, so "[0 1252]" gives
            // language 0 and, from behind the first blank, code page 1252.
            language = std::stoi(line.substr(1));
            codePage = std::stoi(line.substr(line.find(' ') + 1));
            // Substitutions belong to one language only; without this they would carry over into
            // the next section.
            substitutions.clear();
            continue;
        }
        // rfind with position 0 can match only at the start of the line, so this asks whether the
        // line begins with the word.
        if (line.rfind("substitute ", 0) == 0) {
            // Pairs of UTF-8 characters separated by blanks.
            size_t at = line.find(' ');
            // at stands on the blank in front of a pair and becomes npos once the last pair is
            // found. For that pair at - start is a huge count, which substr cuts to the end of the
            // line.
            while (at != std::string::npos) {
                const size_t start = at + 1;
                at = line.find(' ', start);
                const std::string pair = line.substr(start, at - start);
                // Finds the end of the first UTF-8 character. Its continuation bytes have the form
                // 10xxxxxx, which the mask 0xC0 reduces to 0x80. For the bytes E2 80 93 2D split
                // goes from 1 to 3, so the three-byte character is replaced by "-". The
                // replacement is all the rest and may be longer than one character.
                size_t split = 1;
                while (split < pair.size() && (pair[split] & 0xC0) == 0x80)
                    ++split;
                substitutions.emplace_back(pair.substr(0, split), pair.substr(split));
            }
            continue;
        }
        const size_t first = line.find('"');
        // The last quote of the line closes the text, so escaped quotes inside it need no special
        // care here. A line with fewer than two quotes is skipped.
        const size_t last = line.rfind('"');
        if (first == std::string::npos || last == first)
            continue;
        // The line must begin with the message number; std::stoi throws if it finds none.
        CSourceText text{language, std::stoi(line), {}};
        // The order matters: escapes are resolved first, then substitutions are made while the
        // text is still UTF-8, and the conversion comes last.
        const std::string utf8 =
            Replace(Unescape(line.substr(first + 1, last - first - 1)), substitutions);
        // A text that fails is reported but still added, so one bad character does not also upset
        // the count of texts or hide later failures.
        EXPECT_TRUE(Convert(utf8, codePage, text.converted))
            << "language " << language << ", message " << text.id << " has no form in code page "
            << codePage;
        texts.push_back(text);
    }
    return texts;
}
}  // namespace

// The table is generated from the UTF-8 source: every text there is the table's text in the
// language's code page.
TEST(MessageTexts, TheTableIsItsSourceInTheLanguagesCodePages)
{
    const std::vector<CSourceText> texts = ReadSource();
    // The right count, no pair twice and a table entry for each pair together show that the source
    // covers every message of every language exactly once.
    ASSERT_EQ(texts.size(), size_t(kLanguageCount * kMessageCount));
    std::set<std::pair<int, int>> seen;
    for (const CSourceText& text : texts) {
        // insert returns false in second if the pair was already there, which means the source has
        // the same message twice for one language.
        EXPECT_TRUE(seen.insert({text.language, text.id}).second);
        const char* table = GetBuiltInMessage(text.language, text.id);
        ASSERT_NE(table, nullptr) << text.language << " " << text.id;
        EXPECT_EQ(text.converted, table) << "language " << text.language << ", message " << text.id;
        const CLanguageInfo* info = GetLanguageInfo(text.language);
        ASSERT_NE(info, nullptr);
    }
}

TEST(Languages, TheTableRows)
{
    const CLanguageInfo* english = GetLanguageInfo(languageEnglish);
    ASSERT_NE(english, nullptr);
    EXPECT_STREQ(english->menuEntry, "English");
    EXPECT_EQ(english->commandId, 32867);
    // The literal is split because the "a" of "ais" is a hex digit and would be read as part of
    // \xE7.
    EXPECT_STREQ(GetLanguageInfo(languageFrench)->menuEntry,
                 "Fran\xE7"
                 "ais");
    EXPECT_STREQ(GetLanguageInfo(languageNorwegian)->menuEntry, "Norsk (bokm\xE5l)");
    EXPECT_STREQ(GetLanguageInfo(languageHaldiGerman)->menuEntry, "Haldi-T\xFC\xFCtsch");
    EXPECT_EQ(GetLanguageInfo(languageHaldiGerman)->commandId, 32918);
    EXPECT_EQ(GetLanguageInfo(languageSerbian)->commandId, 32948);
    EXPECT_EQ(GetLanguageInfo(languageJapanese)->codePage, 932);
    EXPECT_EQ(GetLanguageInfo(-1), nullptr);
    EXPECT_EQ(GetLanguageInfo(kLanguageCount), nullptr);
    // Each id is inserted into a set, so two languages sharing a command id fail at the second
    // one.
    std::set<int> commandIds;
    for (int language = 0; language < kLanguageCount; ++language)
        EXPECT_TRUE(commandIds.insert(GetLanguageInfo(language)->commandId).second) << language;
}

TEST(Languages, KeywordsSelectWithoutRegardToCase)
{
    // The whole keyword has to match: a letter too many or a blank before or after it gives -1.
    // The two code page 1251 rows differ only in their first byte, CC and EC, so ignoring case has
    // to work beyond ASCII too. Some languages are listed both in their code page and in UTF-8.
    const struct {
        const char* keyword;
        int language;
    } cases[] = {
        {"SV", languageSlovak},
        {"SE", languageSwedish},
        {"sv", languageSlovak},
        {"svensks", languageSwedish},
        {"english", languageEnglish},
        {"English", languageEnglish},
        {"DE", languageGerman},
        {"German", languageGerman},
        {"Ruskii", languageRussian},
        {"cat", languageCatalan},
        {"NyNo", languageNynorsk},
        {"haldengerman", languageHaldiGerman},
        {"RS", languageSerbian},
        {"\xD6\xD0\xCE\xC4", languageChinese},                // code page 936
        {"\xE4\xB8\xAD\xE6\x96\x87", languageChinese},        // UTF-8
        {"\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC", languageGreek},  // code page 1253
        {"\xCC\xEE\xED\xE3\xEE\xEB", languageMongolian},      // code page 1251
        {"\xEC\xEE\xED\xE3\xEE\xEB", languageMongolian},      // the same, lower case
        {"\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB3\xD0\xBE\xD0\xBB", languageMongolian},  // UTF-8
        {"", -1},
        {"XX", -1},
        {"ENGLISHX", -1},
        {" EN", -1},
        {"Deutsch ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLanguageByKeyword(c.keyword), c.language) << c.keyword;
    // Every keyword selects its own row: no keyword occurs twice.
    for (int language = 0; language < kLanguageCount; ++language)
        for (const char* const* k = GetLanguageInfo(language)->keywords; *k; ++k)
            EXPECT_EQ(FindLanguageByKeyword(*k), language) << *k;
}

TEST(EEXApp, StartsInGermanAndSelectsLanguagesByKeyword)
{
    EEXApp app;
    EXPECT_EQ(app.GetLanguage(), languageGerman);
    EXPECT_EQ(app.GetMessage(msgYes), "Ja");
    // An unknown keyword returns false and leaves the current language as it is, here and in the
    // last lines of the test.
    EXPECT_FALSE(app.SetLanguageByKeyword("Klingon"));
    EXPECT_EQ(app.GetLanguage(), languageGerman);
    EXPECT_TRUE(app.SetLanguageByKeyword("sv"));
    EXPECT_EQ(app.GetLanguage(), languageSlovak);
    EXPECT_EQ(app.GetMessage(msgYes), "\xC1no");
    EXPECT_TRUE(app.SetLanguageByKeyword("ENGLISH"));
    EXPECT_EQ(app.GetMessage(msgYes), "Yes");
    EXPECT_FALSE(app.SetLanguageByKeyword(""));
    EXPECT_EQ(app.GetLanguage(), languageEnglish);
}

TEST(EEXApp, MessagesOfUnknownNumbersAndLanguages)
{
    EEXApp app;
    // Number 0 is a real message with an empty text, unlike 16, 100 and 2024, which do not exist.
    // The row with both an unknown language and the number 16 shows that the language is checked
    // before the number.
    const struct {
        int language;
        int id;
        const char* text;
    } cases[] = {
        {languageEnglish, 0, ""},
        {languageJapanese, 0, ""},
        {languageEnglish, 16, "ERROR: MISSING STRING"},
        {languageEnglish, 100, "ERROR: MISSING STRING"},
        {languageEnglish, 2024, "ERROR: MISSING STRING"},
        {languageGerman, -1, "ERROR: MISSING STRING"},
        {languageEnglish, 2011, "Address"},
        {languageEnglish, 2012, "Address"},
        {languageGerman, 2011, "Adresse"},
        {languageGerman, 2012, "Adresse"},
        {languageGerman, 2015, "Adresse"},
        {-1, msgYes, "ERROR: UNKNOWN LANGUAGE"},
        {kLanguageCount, msgYes, "ERROR: UNKNOWN LANGUAGE"},
        {kLanguageCount, 16, "ERROR: UNKNOWN LANGUAGE"},
        {languageEnglish, msgAddressIntro,
         "Please enter your name and adress.\v\n\rYour entries are confidential.\n\n"},
    };
    for (const auto& c : cases) {
        // SetLanguage takes any number, even one outside the table; the error appears only when a
        // text is fetched.
        app.SetLanguage(c.language);
        EXPECT_EQ(app.GetLanguage(), c.language);
        EXPECT_EQ(app.GetMessage(c.id), c.text) << c.language << " " << c.id;
        // Starts with some content so that the check also shows an empty message overwriting the
        // old text.
        std::string text = "old";
        app.GetMessage(text, c.id);
        EXPECT_EQ(text, c.text);
    }
}

TEST(EEXApp, OwnTextsComeFirstAndAreForgottenOnlyOnYes)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    EEXApp app;
    app.SetLanguage(languageEnglish);
    EXPECT_TRUE(ui.m_asked.empty());  // no own texts, no question
    app.SetMessageText(msgYes, "Jawohl");
    // 16 has no built-in text; an own text makes the number valid all the same.
    app.SetMessageText(16, "sixteen");
    app.SetLanguage(kLanguageCount + 5);
    ASSERT_EQ(ui.m_asked.size(), 1u);  // the default answer is the first button, YES
    EXPECT_EQ(ui.m_asked[0], "Do you really want to forget your own texts?");
    EXPECT_FALSE(app.HasOwnTexts());

    app.SetMessageText(msgYes, "Jawohl");
    app.SetMessageText(16, "sixteen");
    // Answering no keeps the own texts but does not stop the change of language: msgNo, which has
    // no own text, reports the unknown language below.
    ui.QueueAnswer(false);
    app.SetLanguage(kLanguageCount + 5);
    EXPECT_EQ(ui.m_asked.size(), 2u);
    ASSERT_TRUE(app.HasOwnTexts());
    // Own texts are found before the language is looked at.
    EXPECT_EQ(app.GetMessage(msgYes), "Jawohl");
    EXPECT_EQ(app.GetMessage(16), "sixteen");
    EXPECT_EQ(app.GetMessage(msgNo), "ERROR: UNKNOWN LANGUAGE");
    ui.QueueAnswer(false);
    app.SetLanguage(languageEnglish);
    EXPECT_EQ(app.GetMessage(msgNo), "No");
    EXPECT_EQ(app.GetMessage(msgYes), "Jawohl");
    // With the own text gone, msgYes falls back to the built-in English one.
    app.ClearMessageTexts();
    EXPECT_EQ(app.GetMessage(msgYes), "Yes");
}

TEST(EEXApp, FormatMessageFillsOnlyPlaceholders)
{
    EEXApp app;
    app.SetLanguage(languageEnglish);
    std::string text;
    app.FormatMessage1(text, msgFieldEmpty, "Price");
    EXPECT_EQ(text, "You have not yet made an entry into field \"Price\"");
    // Arguments are inserted as they are, never read as formats themselves.
    app.FormatMessage1(text, msgFieldEmpty, "%s%d%n");
    EXPECT_EQ(text, "You have not yet made an entry into field \"%s%d%n\"");
    // Arguments go to the placeholders from left to right, whatever they mean: message 4 takes the
    // field first, message 14 the number first.
    app.FormatMessage2(text, 4, "Price", "10");
    EXPECT_EQ(text, "In field \"Price\" the lowest possible entry is 10.");
    app.FormatMessage2(text, 14, "3", "Name");
    EXPECT_EQ(text, "You have to enter at least 3 characters into field \"Name\".");
    // Too few arguments leave the remaining placeholders; surplus ones are not used.
    app.FormatMessage1(text, 14, "3");
    EXPECT_EQ(text, "You have to enter at least 3 characters into field \"%s\".");
    app.FormatMessage3(text, msgYes, "a", "b", "c");
    EXPECT_EQ(text, "Yes");
    // Traced with "A", "B", "C": "%d" and "%x" are copied unchanged, "%%" becomes a single "%",
    // and the three "%s" take the arguments in turn. With only two arguments the last "%s"
    // remains.
    app.SetMessageText(3000, "%d %% %s %x %s %s");
    app.FormatMessage3(text, 3000, "A", "B", "C");
    EXPECT_EQ(text, "%d % A %x B C");
    app.FormatMessage2(text, 3000, "A", "B");
    EXPECT_EQ(text, "%d % A %x B %s");
    // A percent sign at the very end has no character after it to look at and must come out as it
    // is.
    app.SetMessageText(3001, "trailing %");
    app.FormatMessage1(text, 3001, "A");
    EXPECT_EQ(text, "trailing %");
}
