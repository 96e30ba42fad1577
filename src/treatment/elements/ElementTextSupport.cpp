/*
 * Turns treatment elements into text and back. On import, a block loop reads one word at a time
 * and offers it to the element's option handler, then to its child handler. A COptionReader
 * holding that word compares it with the name it is asked about and touches the file only on a
 * match, so its calls can be tried one after another. Handlers for children append a new element
 * to a list and let it read its own text. Problems are reported to the shared import file, whose
 * error state decides the result of the block and header readers.
 */
#include "treatment/elements/ElementTextSupport.h"

#include "core/messages/Message.h"
#include "core/text/TextUtil.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Programs.h"

// True means that the name matched, not that a value was read: after a failed read the flag keeps
// its old value, and the identifier still counts as taken.
bool COptionReader::Flag(const char* name, int32_t& flag)
{
    if (!Is(name))
        return false;
    bool value = false;
    if (m_file.ReadBoolean(m_identifier, value))
        flag = value ? 1 : 0;
    return true;
}

bool COptionReader::Integer(const char* name, int32_t& value)
{
    if (!Is(name))
        return false;
    int number = 0;
    if (m_file.ReadInteger(m_identifier, number))
        value = number;
    return true;
}

bool COptionReader::Real(const char* name, double& value)
{
    if (!Is(name))
        return false;
    // Reads straight into the caller's variable, without the local copy that Flag and Integer use.
    // The result is ignored because the identifier is taken either way; false would send the block
    // loop on to the child handler.
    m_file.ReadReal(m_identifier, value);
    return true;
}

bool COptionReader::String(const char* name, std::string& text)
{
    if (!Is(name))
        return false;
    m_file.ReadString(m_identifier, text);
    return true;
}

bool COptionReader::Word(const char* name, std::string& word)
{
    if (!Is(name))
        return false;
    m_file.ReadWordItem(m_identifier, word);
    return true;
}

bool COptionReader::Expression(const char* name, std::string& text)
{
    if (!Is(name))
        return false;
    m_file.ReadExpression(m_identifier, text);
    return true;
}

bool COptionReader::SortList(const char* name, std::string& text)
{
    if (!Is(name))
        return false;
    std::string value;
    if (m_file.ReadExpression(m_identifier, value)) {
        // A quoted list loses its outer quotes before unescaping: "a; b" with its quotes has 6
        // characters, so substr(1, 4) leaves a; b. The size test keeps a lone quote from matching
        // as both ends, where size - 2 would wrap around.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = UnescapeFromExport(value.substr(1, value.size() - 2));
        text = value;
    }
    return true;
}

bool COptionReader::Keyword(const char* name, int32_t& value,
                            bool (*parse)(const std::string& word, int32_t& value))
{
    if (!Is(name))
        return false;
    std::string word;
    // The word is parsed only after a successful read, so a failed read does not also bring the
    // unknown option message.
    if (m_file.ReadWordItem(m_identifier, word) && !parse(word, value))
        m_file.ReportError("unknown option in " + m_identifier);
    return true;
}

bool COptionReader::QuietExpression(const char* name,
                                    const std::function<void(const std::string&)>& set)
{
    if (!Is(name))
        return false;
    std::string text;
    if (m_file.ReadExpression(m_identifier, text)) {
        // Must be alive while set runs, and ends with this block. It is created after the read, so
        // it covers only messages raised by set.
        CMessageCollector dropped;
        set(text);
    }
    return true;
}

void WriteSortList(EEXExportFile& file, const std::string& name, const std::string& sortList)
{
    // One separator anywhere is enough for the quoted form; an empty list has none and goes out as
    // an expression.
    if (sortList.find(';') != std::string::npos)
        file.WriteString(name, sortList);
    else
        file.WriteExpression(name, sortList);
}

// The name is set on the file before each screen is written, so the order of these calls matters.
// The words must match those that ImportScreen compares.
void ExportScreens(EEXExportFile& file, const EEXScreen& active, const EEXScreen& waiting)
{
    file.SetScreenName("action");
    active.ExportText(file);
    file.SetScreenName("wait");
    waiting.ExportText(file);
}

EEXScreen* ImportScreen(EEXImportFile& file, EEXScreen& active, EEXScreen& waiting,
                        std::string& name)
{
    // An unknown word is not reported here; the caller has to act on the null result.
    file.ReadWord(name);
    EEXScreen* screen = name == "action" ? &active : name == "wait" ? &waiting : nullptr;
    if (screen)
        screen->ImportText(file);
    return screen;
}

bool ImportBlockContents(EEXImportFile& file,
                         const std::function<bool(const std::string& identifier)>& option,
                         const std::function<bool(const std::string& identifier)>& child)
{
    std::string word;
    while (file.ReadWord(word)) {
        // An option that takes the word stops the child handler from being asked. An unknown word
        // is reported, yet the loop goes on with the next one, so one pass can report several.
        if (!option(word) && !child(word))
            file.ReportError("Unknown identifier: " + word);
    }
    if (!file.ReadCloseBrace())
        file.ReportError("parse problem");
    return !file.HasError();
}

bool ImportProgramBlock(EEXImportFile& file,
                        const std::function<bool(const std::string& code)>& set)
{
    std::string code;
    // Code that could not be read never reaches set; both failures share the one message.
    if (file.ReadProgram(code) && set(code))
        return true;
    file.ReportError("Syntax error in program.");
    return false;
}

bool ImportNamedHeader(EEXImportFile& file, std::string& name)
{
    std::string text;
    // The local text protects the name when no quoted string follows. A missing brace is not
    // checked here, so it fails the header only if the file has recorded an error.
    if (file.ReadQuotedString(text))
        name = text;
    file.ReadOpenBrace();
    return !file.HasError();
}

// A child whose block had errors still comes back non-null, so its keyword counts as taken; null
// makes the block loop report the word as unknown.
EEXStageTreeItem* ImportAnyProgram(EEXImportFile& file, const std::string& keyword,
                                   EEXStageTreeItemArray& list)
{
    if (keyword == "program")
        return ImportNewChild<EEXProgram>(file, list);
    if (keyword == "externalprogram")
        return ImportNewChild<EEXExternalProgram>(file, list);
    if (keyword == "tabledumper")
        return ImportNewChild<EEXTableDumper>(file, list);
    if (keyword == "tableloader")
        return ImportNewChild<EEXTableLoader>(file, list);
    return nullptr;
}

EEXStageTreeItem* ImportChecker(EEXImportFile& file, const std::string& keyword,
                                EEXStageTreeItemArray& checkers)
{
    return keyword == "checker" ? ImportNewChild<EEXChecker>(file, checkers) : nullptr;
}
