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
