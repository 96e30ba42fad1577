#pragma once
// What the writers and readers of the treatment text share (inside the treatment model only):
// the option lines of each value form, the element block loop, the named header, and making,
// reading and appending a new child.
//
// The export leaves many options out when they are empty. Where a new element's value of such
// an option is not empty, leaving it out would make the empty value come back as that default,
// so those options are written as an empty line ("name = ;", or "" for a quoted text): the
// ...KeepingEmpty writers.

#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/StageTreeItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// ---- Writing ------------------------------------------------------------------------------------

inline void WriteFlag(EEXExportFile& file, const std::string& name, int32_t flag)
{
    file.WriteBoolean(name, flag != 0);
}
// Only when the flag is set.
inline void WriteFlagIfSet(EEXExportFile& file, const std::string& name, int32_t flag)
{
    if (flag != 0)
        file.WriteBoolean(name, true);
}
inline void WriteWordIfNotEmpty(EEXExportFile& file, const std::string& name,
                                const std::string& word)
{
    if (!word.empty())
        file.WriteUnquoted(name, word);
}
inline void WriteStringIfNotEmpty(EEXExportFile& file, const std::string& name,
                                  const std::string& text)
{
    if (!text.empty())
        file.WriteString(name, text);
}
// An expression, and the empty line for an empty one.
inline void WriteExpressionKeepingEmpty(EEXExportFile& file, const std::string& name,
                                        const std::string& text)
{
    if (text.empty())
        file.WriteUnquoted(name, text);
    else
        file.WriteExpression(name, text);
}
// A sort list ("key; key; ..."): as an expression when it has one key, and as a quoted text
// when it has more, whose ";" would otherwise end the option.
void WriteSortList(EEXExportFile& file, const std::string& name, const std::string& sortList);
// The block of an element whose export is split in three (boxes, plot items): its keyword, the
// quoted name, its options and its children.
template <class T>
void ExportInThreeParts(EEXExportFile& file, const T& element, const std::string& name)
{
    element.ExportKeyword(file);
    file.WriteQuotedWord(name);
    file.OpenBlock();
    element.ExportOptions(file);
    element.ExportChildren(file);
    file.CloseBlock();
}
// The two screens of a stage or of the background: "screen action" and "screen wait".
void ExportScreens(EEXExportFile& file, const EEXScreen& active, const EEXScreen& waiting);
// The keyword and the quoted name of a named element, and its block opened.
inline void OpenNamedBlock(EEXExportFile& file, const std::string& keyword, const std::string& name)
{
    file.WriteKeyword(keyword);
    file.WriteQuotedWord(name);
    file.OpenBlock();
}

// ---- Reading ------------------------------------------------------------------------------------

// Reads the option of an identifier in the form its field takes; each operation is false when
// the identifier is another option's, and true when it is its own (read, or reported).
class COptionReader {
public:
    COptionReader(EEXImportFile& file, const std::string& identifier)
        : m_file(file), m_identifier(identifier)
    {
    }

    bool Is(const char* name) const { return m_identifier == name; }
    EEXImportFile& File() const { return m_file; }
    const std::string& Identifier() const { return m_identifier; }

    // "TRUE" or "FALSE" into a flag of 1 or 0.
    bool Flag(const char* name, int32_t& flag);
    bool Integer(const char* name, int32_t& value);
    bool Real(const char* name, double& value);
    // A quoted text.
    bool String(const char* name, std::string& text);
    // One word, or the empty word.
    bool Word(const char* name, std::string& word);
    // Everything up to the ";".
    bool Expression(const char* name, std::string& text);
    // A sort list: an expression, or a quoted text (WriteSortList).
    bool SortList(const char* name, std::string& text);
    // A word of the table that parse knows, stored as its value; any other word is reported as
    // "unknown option in <name>" and the value stays.
    bool Keyword(const char* name, int32_t& value,
                 bool (*parse)(const std::string& word, int32_t& value));
    // An expression text handed to set (which parses it) with the parser's messages dropped:
    // the conditions whose text may not parse without a report.
    bool QuietExpression(const char* name, const std::function<void(const std::string&)>& set);

private:
    EEXImportFile& m_file;
    const std::string& m_identifier;
};

// The element block after its header: every word is offered to option (true when it took
// it), then to child (true when it made a child of it), else "Unknown identifier: <word>" is
// reported; when no word follows, the closing brace must ("parse problem" otherwise). True
// when the file has no error.
bool ImportBlockContents(EEXImportFile& file,
                         const std::function<bool(const std::string& identifier)>& option,
                         const std::function<bool(const std::string& identifier)>& child);

// The program block after "do": its code is handed to set, which is true when the code parses;
// a block that cannot be read or code that does not parse is reported as "Syntax error in
// program.". True when the program was read and parsed.
bool ImportProgramBlock(EEXImportFile& file,
                        const std::function<bool(const std::string& code)>& set);

// The element's block after its keyword (one level deeper): its header, then its contents.
template <class T>
bool ImportElementBlock(EEXImportFile& file, T& element)
{
    const CImportNesting nesting(file);
    if (!nesting || !element.ImportHeader(file))
        return false;
    return ImportBlockContents(
        file, [&](const std::string& identifier) { return element.ImportOption(file, identifier); },
        [&](const std::string& identifier) {
            return element.ImportChild(file, identifier) != nullptr;
        });
}

// The screen that the word after "screen" names ("action" or "wait"), read in place; null, with
// the word in name, for any other word.
EEXScreen* ImportScreen(EEXImportFile& file, EEXScreen& active, EEXScreen& waiting,
                        std::string& name);

// The header of a named element: a quoted text becomes the name (any other character is
// dropped and the name stays), then an opening brace when one follows.
bool ImportNamedHeader(EEXImportFile& file, std::string& name);

// Prepares the new child for its block, reads the block and appends the child to list; the
// child stays in the list also when its block has an error.
template <class T>
T* ImportNewChild(EEXImportFile& file, EEXStageTreeItemArray& list, std::unique_ptr<T> child)
{
    child->ResetForImport();
    T* added = list.Add(std::move(child));
    added->ImportText(file);
    return added;
}
template <class T>
T* ImportNewChild(EEXImportFile& file, EEXStageTreeItemArray& list)
{
    return ImportNewChild(file, list, std::make_unique<T>());
}

// A new program of the kind a keyword names ("program", "externalprogram", "tabledumper",
// "tableloader"), read and appended to list; null for any other word.
EEXStageTreeItem* ImportAnyProgram(EEXImportFile& file, const std::string& keyword,
                                   EEXStageTreeItemArray& list);

// A new checker for "checker", read and appended to checkers; null for any other word.
EEXStageTreeItem* ImportChecker(EEXImportFile& file, const std::string& keyword,
                                EEXStageTreeItemArray& checkers);
