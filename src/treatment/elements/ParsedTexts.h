#pragma once
// How elements turn their texts into parsed expressions and programs, and copy those. Every
// element field that keeps a parsed form beside its text goes through these, so the element
// code depends on the language only here. A text that does not parse gives no parsed form (the
// parser has shown its message); the editor's check reports it later.

#include <memory>
#include <string_view>

class CCalcExpression;
class CCalcProgram;

// The parse of text, or null (the empty text included).
std::unique_ptr<CCalcExpression> ParseElementExpression(std::string_view text);
// The parse of text, or of "TRUE" when text is empty: the form of the conditions that hold when
// they are left out (box display conditions, connectors, triggers).
std::unique_ptr<CCalcExpression> ParseConditionOrTrue(std::string_view text);
// The parse of text when it is not empty, else null: the form of optional conditions.
std::unique_ptr<CCalcExpression> ParseOptionalExpression(std::string_view text);
// The program of text (the empty text is an empty program), or null.
std::unique_ptr<CCalcProgram> ParseElementProgram(std::string_view text);
// A new empty program.
std::unique_ptr<CCalcProgram> NewEmptyProgram();
// The parse of a program text read from a stored treatment, or null: as ParseElementProgram,
// but a text that does not parse shows no message (reading a treatment reports nothing about
// its texts; the editor's check does).
std::unique_ptr<CCalcProgram> ParseStoredProgram(std::string_view text);

// Deep copies; null for null.
std::unique_ptr<CCalcExpression> CloneExpression(const CCalcExpression* expression);
std::unique_ptr<CCalcProgram> CloneProgram(const CCalcProgram* program);
