#pragma once
// How elements turn their texts into parsed expressions and programs, and copy those. Every
// element field that keeps a parsed form beside its text goes through these, so the element
// code depends on the language only here. A text that does not parse gives no parsed form (the
// parser has shown its message); the editor's check reports it later.

#include <memory>
#include <string>
#include <string_view>

class CCalcExpression;
class CCalcProgram;
class CMultiVarTable;
class CPrecompiledBooleanExpression;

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

// The compiled form of a condition in the table set: parsed compiled as a truth value, or the
// constant true when there is no parsed form (null when the parsed form has no truth value).
std::unique_ptr<CPrecompiledBooleanExpression> CompileConditionOrTrue(
    const CCalcExpression* parsed, CMultiVarTable& tables);

// Deep copies; null for null.
std::unique_ptr<CCalcExpression> CloneExpression(const CCalcExpression* expression);
std::unique_ptr<CCalcProgram> CloneProgram(const CCalcProgram* program);

// A condition that holds when it is left empty (box display conditions, connectors, inlets,
// outlets, on/off triggers): its text and its parsed form, which is always the parse of the
// text, or of "TRUE" for the empty text (null only when the text does not parse). The parsed
// form is never shared: copying the condition parses the copied text again.
class CDefaultTrueCondition {
public:
    // The empty text, parsed as "TRUE".
    CDefaultTrueCondition();
    CDefaultTrueCondition(const CDefaultTrueCondition&) = delete;
    CDefaultTrueCondition& operator=(const CDefaultTrueCondition&) = delete;
    ~CDefaultTrueCondition();

    const std::string& GetText() const { return m_text; }
    const CCalcExpression* GetParsed() const { return m_parsed.get(); }
    // Sets the text and parses it.
    void Set(const std::string& text);
    // Takes the other condition's text and parses it again (nothing when other is this one).
    void CopyFrom(const CDefaultTrueCondition& other);

private:
    std::string m_text;
    std::unique_ptr<CCalcExpression> m_parsed;
};
