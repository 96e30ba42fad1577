#pragma once
// Texts that show values of variables, and the layouts of items.
//
// A text that begins with "<>" holds inserts: "<expression|format>" shows the value of the
// expression in the format; "<<" stands for one "<"; every other character is shown as it
// is. The format is a step of precision (a number, or a real expression giving it), the
// maximum length of a string, or an option list "!kind:value="label";..." that shows the label
// of the option nearest to the value. Labels of option lists may hold inserts of their own.
//
// A layout tells how an item shows or takes its value: a number format, "!string", or a kind
// word with an option list ("!radio:1=\"yes\";0=\"no\"").
//
// The texts come from treatment documents: a damaged text ends in an error text, never in a
// crash or an endless read, and the nesting of option lists inside labels is bounded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMultiVarTable;
class CValue;
class EEXObArray;

class CStringParser {
public:
    // The value the reads give at the end of the text.
    static constexpr int kEnd = -1;

    explicit CStringParser(std::string text);
    virtual ~CStringParser();
    CStringParser(const CStringParser&) = delete;
    CStringParser& operator=(const CStringParser&) = delete;

    // The display text of the text in context. A text that does not begin with "<>" is shown
    // unchanged. An insert with an empty expression part takes defaultExpression (when that is
    // not empty). error is empty on success; otherwise it is the first error, and displayText
    // holds what was produced before it.
    void Evaluate(std::string& error, CMultiVarTable& context, std::string& displayText,
                  const std::string& defaultExpression);

    // Lets every expression in the inserts, formats and option lists of a text that begins with
    // "<>" declare its variables in collector, with their types from source. A text that breaks
    // off ends the walk silently.
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source);

    // Decodes the text as the layout of an item whose value is variableText (bInput: the
    // subject enters it). On success error is empty and the outputs say what the item shows:
    // kind "number" with its step; kind "string" (type 3) with a maximum length in step for an
    // output item; kind "text" with displayText for an output item with a "<>!text" layout; or
    // a kind word with the option lists (the values owned by optionValues, their texts as
    // written, their labels), typeCode being the options' type and displayText the label of the
    // option nearest to referenceValue when that is given. Outputs a case does not name are left
    // as they are.
    void ParseItemLayout(std::string& error, CMultiVarTable& context, const CValue* referenceValue,
                         const std::string& variableText, bool bInput, int32_t& typeCode,
                         std::string& kind, double& step, std::string& displayText,
                         EEXObArray& optionValues, std::vector<std::string>& optionValueTexts,
                         std::vector<std::string>& optionLabels);

    // ---- Reading the text forward -----------------------------------------------------------

    // The next character (0 to 255), or kEnd at the end of the text.
    int Next();
    // The next character that is not a tab, line feed, carriage return or space, or kEnd.
    int NextNonBlank();
    // Gives back the character just read (nothing when it was kEnd).
    void StepBack(int character);
    // Reads up to the stop character, which is consumed and not put into part. False when the
    // text ends first; part then holds the rest of the text.
    bool ReadUpTo(char stop, std::string& part);

    size_t GetPosition() const { return m_position; }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    size_t m_position;
};
