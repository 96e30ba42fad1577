#pragma once
// Renaming a table in the texts that refer to it: program and expression texts, where a table
// is named in front of a "." (market.sum(Price), market.do { ... }), and the "<>" inserts of
// display texts ("<>Profit: <market.sum(Profit)|1>").
//
// Only texts that parse are rewritten, and only the references themselves: the language's own
// scanner finds them, so a name inside a string literal or a comment, a variable of the same
// name and a reference spelled with other case stay as they are (names compare exactly). The
// rest of the text keeps its bytes, its layout and its line ends.

#include <string>

// The program text with every reference to the table oldName renamed; the text unchanged when
// it does not parse as a program or names no such table.
std::string RenameTableInProgramText(const std::string& code, const std::string& oldName,
                                     const std::string& newName);
// The same for an expression text.
std::string RenameTableInExpressionText(const std::string& code, const std::string& oldName,
                                        const std::string& newName);
// The expressions of the text's "<>" inserts renamed; a text that does not begin with "<>", and
// an insert whose expression does not parse, stay as they are.
std::string RenameTableInInsertText(const std::string& text, const std::string& oldName,
                                    const std::string& newName);

// ---- Renaming a table throughout a treatment ---------------------------------------------------

class CGameParam;

inline constexpr const char* kRenameTablePrompt = "Rename table  \"%s\" into";
inline constexpr const char* kTableExistsMessage = "Table \"%s\" already exists.";
inline constexpr const char* kBadTableNameMessage =
    "\"%s\" is not a valid table name: use letters, digits and \"_\", no keyword and no name of "
    "a standard table.";

// Renames the table declared (names compared without regard to case) as oldName to newName
// throughout the treatment: a declaration already named like newName first moves out of the way
// to newName + "_orig" (again "_orig" while that name is declared too); then every reference to
// the declaration's own spelling (exactly, case-sensitive) in the parameter table's programs,
// the background's and every stage's programs, connectors, screens and boxes, the table
// options of the elements and the "<>" inserts of their texts. A stage's timeout and its
// external programs keep their texts. The compiled forms are released when anything was
// renamed. True when a declaration was renamed. The caller marks the document modified.
bool RenameTable(CGameParam& treatment, const std::string& oldName, const std::string& newName);

// A name a table can be renamed to: a name of the language (letters, digits and "_", not
// beginning with a digit), no keyword and no standard table name (any case).
bool IsValidNewTableName(const std::string& name);

// The tree's Rename Table after the model is up to date: asks for the new name (kRenameTablePrompt
// with the current name, the field starting with it); Cancel or the same name (any case) ends
// it; a name that is not valid (kBadTableNameMessage) or already declared (kTableExistsMessage,
// any case) is refused with its message; otherwise RenameTable. True when the treatment
// changed.
bool AskAndRenameTable(CGameParam& treatment, const std::string& currentName);
