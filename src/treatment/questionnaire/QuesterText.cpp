// The text form of the questionnaire elements: "questionnaire" and "adress" blocks with their
// options and their "ruler", "button" and "item" children.

#include "treatment/elements/ElementTextSupport.h"
#include "treatment/questionnaire/Quester.h"

#include <algorithm>

// ---- Screens ------------------------------------------------------------------------------------

bool EEXQuesterScreen::ImportHeader(EEXImportFile& file)
{
    // The name is everything up to the brace, trimmed; surrounding quotes are dropped as they
    // stand (escapes inside stay).
    std::string text;
    // The text before the brace becomes the name, so the blanks that stand between the name and
    // the brace arrive here too and have to be trimmed below.
    file.ReadUntil('{', text);
    static constexpr const char* kBlanks = " \t\r\n\f\v";
    // With the header text `  "A b" ` the first non-blank is at 2 and the last at 6, so 5
    // characters are kept, quotes included. The quotes go in the next step, which leaves `A b`.
    const size_t first = text.find_first_not_of(kBlanks);
    // A header of blanks alone has no first position. It gives an empty name here, because substr
    // with npos as its start would throw.
    text = first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    // A lone quote character is both front and back of the text, so the length check keeps it as
    // the name. Two quotes with nothing between them give an empty name.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    name = text;
    return !file.HasError();
}

// Title, program and children are written in this fixed order inside one block. ImportOption and
// ImportChild take their keywords one at a time, so neither relies on that order.
void EEXQuesterQuestionnaire::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "questionnaire", name);
    file.WriteString("title", title);
    file.WriteProgram(m_programText, true);
    children.ExportText(file);
    file.CloseBlock();
}

// A return of true means that the identifier was handled here, not that its value was good.
// Identifiers other than "title" and "do" give false.
bool EEXQuesterQuestionnaire::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader read(file, identifier);
    if (read.String("title", title))
        return true;
    if (!read.Is("do"))
        return false;
    // The text is stored first and m_parsedProgram is looked at afterwards, so the answer is about
    // the new program. Testing before the call would judge the previous one. The option counts as
    // handled either way.
    ImportProgramBlock(file, [&](const std::string& code) {
        SetProgramText(code);
        return m_parsedProgram != nullptr;
    });
    return true;
}

// The keyword alone selects the type of the new element, and null tells the caller that the
// keyword names no child of a questionnaire.
EEXStageTreeItem* EEXQuesterQuestionnaire::ImportChild(EEXImportFile& file,
                                                       const std::string& identifier)
{
    if (identifier == "ruler")
        return ImportNewChild<EEXQuesterRuler>(file, children);
    if (identifier == "button")
        return ImportNewChild<EEXQuesterButton>(file, children);
    if (identifier == "item")
        return ImportNewChild<EEXQuesterItem>(file, children);
    return nullptr;
}

// Export and ImportOption both run over kTexts, so an entry added to that table is written and
// read under the same keyword. A new text that may span lines must also be named in the condition
// below.
void EEXQuesterAdress::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "adress", name);
    for (const CNamedText& text : kTexts) {
        const std::string keyword = text.keyword;
        // The two long texts may span lines.
        if (keyword == "furtherexpquestiontext" || keyword == "helptext")
            file.WriteText(keyword, this->*text.field);
        else
            file.WriteString(keyword, this->*text.field);
    }
    children.ExportText(file);
    file.CloseBlock();
}

// The search has a side effect: the test itself fills the field of the entry that accepts the
// identifier. any_of stops there, so the entries after it are not tried.
bool EEXQuesterAdress::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader read(file, identifier);
    return std::any_of(std::begin(kTexts), std::end(kTexts), [&](const CNamedText& text) {
        return read.String(text.keyword, this->*text.field);
    });
}

EEXStageTreeItem* EEXQuesterAdress::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    return identifier == "item" ? ImportNewChild<EEXQuesterItem>(file, children) : nullptr;
}

// ---- Item ---------------------------------------------------------------------------------------

void EEXQuesterItem::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("item");
    file.OpenBlock();
    file.WriteString("label", label);
    // An item without a variable gets no "variable" line at all.
    WriteWordIfNotEmpty(file, "variable", variable);
    // The type is stored as a word, which ParseItemType turns back into the value on import. The
    // two functions must therefore agree on the words.
    file.WriteUnquoted("type", ItemTypeName(type));
    WriteFlag(file, "input", input);
    WriteFlag(file, "longformat", longformat);
    WriteFlag(file, "emptyallowed", emptyallowed);
    file.WriteReal("min", min);
    file.WriteReal("max", max);
    file.WriteReal("inc", inc);
    file.WriteInteger("numtextlines", numtextlines);
    // Zero and negative values are left out, so on import the field keeps whatever value the new
    // item started with.
    if (spacearoundmiddleradiobutton > 0)
        file.WriteInteger("spacearoundmiddleradiobutton", spacearoundmiddleradiobutton);
    // Only texts is exported. ImportOptionTexts builds optionsText again from the same strings, so
    // the two must hold the same options.
    if (!texts.empty()) {
        file.WriteKeyword("texts");
        file.OpenBlock();
        for (const std::string& text : texts) {
            file.WriteQuotedWord(text);
            file.WriteSemicolon();
        }
        file.CloseBlock();
    }
    file.CloseBlock();
}

namespace {
// The block of option texts after "texts": quoted strings, each followed by ";".
void ImportOptionTexts(EEXImportFile& file, std::string& optionsText,
                       std::vector<std::string>& texts)
{
    if (!file.ReadOpenBrace()) {
        file.ReportError("text option must be placed in curly brackets.");
        return;
    }
    // The error test comes first, so nothing more is read after a failure. An empty block ends at
    // once and adds no texts.
    while (!file.HasError() && !file.ReadCloseBrace()) {
        std::string text;
        if (!file.ReadQuotedString(text)) {
            file.ReportError("text option not readable (possibly due to missing \").");
            return;
        }
        // Both forms grow together: "yes"; "no"; gives two entries in texts and "yes\r\nno\r\n" in
        // optionsText. Texts read before an error stay in both.
        optionsText += text + "\r\n";
        texts.push_back(text);
        // The semicolon is required after the last text too, which is why ExportText writes one
        // after each.
        if (!file.SkipSemicolon()) {
            file.ReportError("text options must be separated by semicolons.");
            return;
        }
    }
}
}  // namespace

bool EEXQuesterItem::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader read(file, identifier);
    if (read.Is("type")) {
        std::string word;
        // An unknown word is reported here, yet the option still counts as handled. When no word
        // could be read, this line adds no message of its own.
        if (file.ReadWordItem(identifier, word) && !ParseItemType(word, type))
            file.ReportError("unknown type option: " + word);
        return true;
    }
    if (read.Is("texts")) {
        ImportOptionTexts(file, optionsText, texts);
        return true;
    }
    // The chain stops at the first reader that accepts the identifier, so the later ones are not
    // called. If none accepts it, the result is false.
    return read.String("label", label) || read.Word("variable", variable) ||
           read.Flag("input", input) || read.Flag("longformat", longformat) ||
           read.Flag("emptyallowed", emptyallowed) || read.Real("min", min) ||
           read.Real("max", max) || read.Real("inc", inc) ||
           read.Integer("numtextlines", numtextlines) ||
           read.Integer("spacearoundmiddleradiobutton", spacearoundmiddleradiobutton);
}

// ---- Ruler and button ---------------------------------------------------------------------------

void EEXQuesterRuler::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("ruler");
    file.OpenBlock();
    // The four measures are kept as text and written as they stand, without quotes, so that Word
    // can read them back. No number is checked or converted here.
    file.WriteUnquoted("leftborder", leftborder);
    file.WriteUnquoted("rightborder", rightborder);
    file.WriteUnquoted("space", space);
    file.WriteUnquoted("labelsize", labelsize);
    file.CloseBlock();
}

bool EEXQuesterRuler::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader read(file, identifier);
    return read.Word("leftborder", leftborder) || read.Word("rightborder", rightborder) ||
           read.Word("space", space) || read.Word("labelsize", labelsize);
}

void EEXQuesterButton::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("button");
    file.OpenBlock();
    file.WriteString("name", name);
    file.CloseBlock();
}

bool EEXQuesterButton::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    return COptionReader(file, identifier).String("name", name);
}
