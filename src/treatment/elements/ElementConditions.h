#pragma once
// The conditions of elements beside the plain parsed texts of ParsedTexts.h: the condition that
// holds when it is left empty (box display conditions, connectors, inlets, outlets, on/off
// triggers) and the compiled form of a condition for a run.

#include <memory>
#include <string>

class CCalcExpression;
class CMultiVarTable;
class CPrecompiledBooleanExpression;

// A condition that holds when it is left empty: its text and its parsed form, which is always
// the parse of the text, or of "TRUE" for the empty text (null only when the text does not
// parse). The parsed form is never shared: copying the condition parses the copied text again.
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

// The compiled form of a condition in the table set: parsed compiled as a truth value, or the
// constant true when there is no parsed form (null when the parsed form has no truth value).
std::unique_ptr<CPrecompiledBooleanExpression> CompileConditionOrTrue(const CCalcExpression* parsed,
                                                                      CMultiVarTable& tables);
