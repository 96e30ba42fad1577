/*
 * Expands texts with embedded inserts into display text, finds the variables such texts use, and
 * reads item layouts into a kind, a type and a list of options. In a text that starts with "<>",
 * each "<expression|format>" is handled by free functions that read on from the same parser. Its
 * position is their shared cursor, so each must leave it just behind what it consumed. Evaluating
 * and collecting are two separate walks over nearly the same syntax, so a change of syntax
 * concerns both. Layout reading first expands the inserts of a layout and then splits the result
 * with a second parser.
 */
#include "calc/lang/front/StringParser.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/values/Value.h"
#include "core/objects/EEXObArray.h"
#include "core/text/NumberField.h"
#include "core/text/NumberText.h"
#include "platform/Format.h"

#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

namespace {
const char* const kIncludedVariableError = "Error while interpreting included variable";
const char* const kVariableNameError = "Illegal variable name";
const char* const kExpressionError = "error in expression";
const char* const kFormatError = "Format not recognized";

const char* const kEmptyLayout = "Layout is empty.";
const char* const kStringForInputOnly = "!string only allowed for input.";
const char* const kLayoutExpression =
    "Illegal expression in Layout. Possibly unknown variable or missing \"!\"";
const char* const kLayoutStringFormat =
    "Illegal expression in Layout. Format string must start with \"!\"";
const char* const kLayoutNoColon = "Illegal expression in Layout. Colon (:) not found";
const char* const kOptionValueError = "error in option value starting at ";
const char* const kOptionLabelError = "error in option label starting at ";

// Limits for texts from documents. An option list inside a label inside an option list ... is
// read recursively, and a format expression of string type brings in a new text that may hold
// such lists again (also itself, through a variable): the nesting is bounded, and so are the
// texts that format expressions bring in during one evaluation. Beyond a limit the format
// fails.
constexpr int kMaxNesting = 16;
// The 256th text still passes and the 257th fails the format. The count runs over a whole
// evaluation, not over one insert.
constexpr int kMaxExpansions = 256;
// 1048576 bytes, compared with the sum of all texts brought in, so many middle-sized texts reach
// the limit as well as one large text.
constexpr size_t kMaxExpandedLength = size_t(1) << 20;

constexpr std::string_view kBlanks = " \t\n\r";

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr cuts at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The kinds of option lists that a text with inserts can show.
bool IsInsertOptionKind(const std::string& kind)
{
    return kind == "text" || kind == "radio" || kind == "radiosequence" || kind == "button";
}

// The kinds of layouts whose option list may end with a third entry without a label.
bool TakesThirdEntry(const std::string& kind)
{
    return kind == "radioline" || kind == "slider" || kind == "scrollbar";
}

// A real, an int or a boolean (1 or 0) as a number.
bool GetNumber(const CValue& value, double& number)
{
    // A false result makes an option format fail, whether it comes from the value to show or from
    // the value of an option.
    if (const auto* real = value.As<CValueReal>())
        number = real->GetValue();
    else if (const auto* integer = value.As<CValueInt>())
        number = integer->GetValue();
    else if (const auto* boolean = value.As<CValueBoolean>())
        number = boolean->GetValue() ? 1.0 : 0.0;
    else
        return false;
    return true;
}

// A new value of the expression's type in context (untyped when the type has no values), filled
// by the expression.
std::unique_ptr<CValue> EvaluateToOwnType(const CCalcExpression& tree, CMultiVarTable& context)
{
    // Expects a tree that has passed Check in the same context; both callers see to that first.
    std::unique_ptr<CValue> value(CreateValue(tree.GetType(context)));
    if (!value)
        value = std::make_unique<CValue>();
    tree.Evaluate(context, *value);
    return value;
}

// The parsed, checked and evaluated value of an option's expression text; null when the text
// does not parse or the check fails.
std::unique_ptr<CValue> EvaluateOptionValue(const std::string& text, CMultiVarTable& context)
{
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    if (!tree || !tree->Check(context))
        return nullptr;
    return EvaluateToOwnType(*tree, context);
}

// The value as a number format with step shows it.
std::string FormatWithStep(const CValue& value, double step)
{
    std::string text;
    if (const auto* real = value.As<CValueReal>()) {
        FormatRealWithStep(text, real->GetValue(), step);
    } else if (const auto* integer = value.As<CValueInt>()) {
        // Zero-padded to as many digits as the step has decimals. Without decimals the number
        // is printed plainly: a precision of 0 would print nothing at all for 0.
        int digits = 0;
        // A step of 0.01 gives 2 digits, so 7 becomes "07"; 0.25 gives ceil(0.602) = 1 digit. The
        // small subtraction keeps a logarithm that rounds to just above a whole number from adding
        // a digit.
        if (step > 0.0 && step < 1.0)
            digits = int(std::ceil(-std::log10(step) - 0.0001));
        text = digits > 0 ? StrFormat("%.*d", digits, integer->GetValue())
                          : StrFormat("%d", integer->GetValue());
    } else if (const auto* string = value.As<CValueString>()) {
        // For a string the step is a maximum length in bytes, cut to a whole number: "abcdef"
        // becomes "abc" with 3 and "ab" with 2.9.
        text = string->GetValue();
        // A step that is not a number, -1 or at least the length shows the whole string; a
        // negative one shows nothing.
        if (step != -1.0 && step < double(text.size()))
            text.resize(step > 0.0 ? size_t(step) : 0);
    } else {
        text = value.GetText();
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Evaluating inserts

struct CInsertEvaluation {
    CMultiVarTable& context;
    // One state object is passed by reference through all nested labels and expanded texts of an
    // evaluation, so the limits hold for them together.
    int nesting = 0;
    int expansions = 0;
    size_t expandedLength = 0;
};

// Counts one level of option lists for the lifetime of the scope.
class CNestingLevel {
public:
    explicit CNestingLevel(int& nesting) : m_nesting(nesting) { ++m_nesting; }
    // Runs on every early return too, so option lists that stand side by side start from the same
    // depth.
    ~CNestingLevel() { --m_nesting; }
    CNestingLevel(const CNestingLevel&) = delete;
    CNestingLevel& operator=(const CNestingLevel&) = delete;
    // The count already includes this scope: 16 nested lists pass and the 17th is refused.
    bool IsTooDeep() const { return m_nesting > kMaxNesting; }

private:
    int& m_nesting;
};

// Declared ahead because the calls form a circle: a format may hold options, an option a label,
// and a label an insert with its own format.
bool FormatValue(CStringParser& parser, CInsertEvaluation& state, const CValue& value,
                 std::string& shown);

// Reads a quoted label of an option list (the reader stands before the opening quote): two
// quote characters in a row stand for one, "<<" for "<", and "<" opens an insert whose empty
// expression part stands for value.
bool ReadInsertLabel(CStringParser& parser, CInsertEvaluation& state, const CValue& value,
                     std::string& label)
{
    const int quote = parser.NextNonBlank();
    if (quote != '"' && quote != '\'')
        return false;
    for (;;) {
        const int c = parser.Next();
        if (c == CStringParser::kEnd)
            return false;
        // Only the character after a quote tells whether the label ends, so one more is read:
        // "a""b" yields a"b. At the end of the text StepBack does nothing and the label counts as
        // closed.
        if (c == quote) {
            const int following = parser.Next();
            if (following != quote) {
                parser.StepBack(following);
                return true;
            }
            label += char(quote);
        } else if (c == '<') {
            const int following = parser.Next();
            if (following == '<') {
                label += '<';
                continue;
            }
            parser.StepBack(following);
            std::string expressionText;
            if (!parser.ReadUpTo('|', expressionText))
                return false;
            expressionText = Trim(expressionText);
            if (expressionText.empty()) {
                // In an option label, "<|0.1>" therefore shows the very value whose option is
                // being chosen. The formatted text is appended straight to the label.
                if (!FormatValue(parser, state, value, label))
                    return false;
                continue;
            }
            const std::unique_ptr<CCalcExpression> tree(ParseExpression(expressionText));
            if (!tree || !tree->Check(state.context))
                return false;
            // Ints are shown like reals; booleans and colours with their own texts.
            std::unique_ptr<CValue> own;
            // The object must exist with its type before Evaluate fills it. This differs from
            // EvaluateToOwnType, which keeps an int as an int and so gives it zero padding in
            // FormatWithStep.
            switch (tree->GetType(state.context)) {
            case kTypeReal:
            case kTypeInt: own = std::make_unique<CValueReal>(); break;
            case kTypeString: own = std::make_unique<CValueString>(); break;
            case kTypeBoolean: own = std::make_unique<CValueBoolean>(); break;
            case kTypeColor: own = std::make_unique<CValueColor>(); break;
            default: return false;
            }
            tree->Evaluate(state.context, *own);
            if (!FormatValue(parser, state, *own, label))
                return false;
        } else {
            label += char(c);
        }
    }
}

// The option format after its "!": the label of the option nearest to the value.
bool FormatOptions(CStringParser& parser, CInsertEvaluation& state, const CValue& value,
                   std::string& shown)
{
    const CNestingLevel level(state.nesting);
    if (level.IsTooDeep())
        return false;
    std::string kind;
    if (!parser.ReadUpTo(':', kind) || !IsInsertOptionKind(Trim(kind)))
        return false;
    double number = 0.0;
    if (!GetNumber(value, number))
        return false;
    bool bFound = false;
    double bestDistance = 0.0;
    std::string bestLabel;
    // The list is read through to its ">" even after an exact match, because the text behind the
    // insert starts there. As a result, a bad value or label in any option fails the whole format,
    // not only one in the option shown.
    for (;;) {
        int c = parser.NextNonBlank();
        if (c == '>')
            break;
        if (c == CStringParser::kEnd)
            return false;
        parser.StepBack(c);
        std::string valueText;
        // Stops at the first "=", so the expression of an option value cannot contain that
        // character.
        if (!parser.ReadUpTo('=', valueText))
            return false;
        const std::unique_ptr<CValue> optionValue =
            EvaluateOptionValue(Trim(valueText), state.context);
        double optionNumber = 0.0;
        if (!optionValue || !GetNumber(*optionValue, optionNumber))
            return false;
        std::string label;
        if (!ReadInsertLabel(parser, state, value, label))
            return false;
        const double distance = std::fabs(optionNumber - number);
        // The first option is always taken, later ones only when strictly nearer. For the value 2
        // and options 1 and 3 both distances are 1, so the label of 1 stays; for 2.4 they are 1.4
        // and 0.6, so 3 wins.
        if (!bFound || distance < bestDistance) {
            bFound = true;
            bestDistance = distance;
            bestLabel = std::move(label);
        }
        // The separator is optional: another character is put back and read as the start of the
        // next option or as the closing ">".
        c = parser.NextNonBlank();
        if (c != ';')
            parser.StepBack(c);
    }
    // A list without options adds nothing and still succeeds.
    shown += bestLabel;
    return true;
}

// The number format: the format part up to ">" is a step, a real expression giving the step,
// or a string expression giving an option format.
bool FormatNumber(CStringParser& parser, CInsertEvaluation& state, const CValue& value,
                  std::string& shown)
{
    std::string formatText;
    // The first ">" ends the format, so a format expression cannot contain a comparison with that
    // character.
    if (!parser.ReadUpTo('>', formatText))
        return false;
    formatText = Trim(formatText);
    double step = 0.0;
    if (!ReadRealField(formatText, step, "")) {
        const std::unique_ptr<CCalcExpression> tree(ParseExpression(formatText));
        if (!tree)
            return false;
        // A plain number was accepted above; of the expressions, only real and string ones are, so
        // one of type int fails here.
        const int32_t type = tree->GetType(state.context);
        if (type != kTypeReal && type != kTypeString)
            return false;
        if (!tree->Check(state.context))
            return false;
        if (type == kTypeReal) {
            step = tree->EvaluateReal(state.context);
        } else {
            std::string layout = tree->EvaluateString(state.context);
            // Both limits are tested before the new text is read, so a text that brings itself in
            // again through a variable comes to an end.
            state.expandedLength += layout.size();
            if (++state.expansions > kMaxExpansions || state.expandedLength > kMaxExpandedLength)
                return false;
            // FormatOptions ends a list only at ">", which the string does not have to carry. For
            // the value 1, the string !text:0="off";1="on" shows "on".
            layout += '>';
            CStringParser second(std::move(layout));
            // The new text gets its own cursor, while the outer parser already stands behind the
            // insert. Sharing the state keeps the nesting and expansion counts running across
            // both.
            return second.NextNonBlank() == '!' && FormatOptions(second, state, value, shown);
        }
    }
    shown += FormatWithStep(value, step);
    return true;
}

// The format of an insert, after its "|".
bool FormatValue(CStringParser& parser, CInsertEvaluation& state, const CValue& value,
                 std::string& shown)
{
    const int c = parser.NextNonBlank();
    if (c == '!')
        return FormatOptions(parser, state, value, shown);
    parser.StepBack(c);
    return FormatNumber(parser, state, value, shown);
}

// One insert, after its "<": appends the formatted value to shown, or returns the error.
std::string EvaluateInsert(CStringParser& parser, CInsertEvaluation& state,
                           const std::string& defaultExpression, std::string& shown)
{
    std::string expressionText;
    // The "|" is required even when the expression before it is empty.
    if (!parser.ReadUpTo('|', expressionText))
        return kIncludedVariableError;
    expressionText = Trim(expressionText);
    std::unique_ptr<CCalcExpression> tree;
    if (!expressionText.empty()) {
        tree = ParseExpression(expressionText);
        if (!tree)
            return kIncludedVariableError;
    } else if (!defaultExpression.empty()) {
        // The caller's default expression stands in for an empty one and has its own error text,
        // so the two parse failures can be told apart.
        tree = ParseExpression(defaultExpression);
        if (!tree)
            return kVariableNameError;
    }
    std::unique_ptr<CValue> value;
    if (tree) {
        if (!tree->Check(state.context))
            return kExpressionError;
        value = EvaluateToOwnType(*tree, state.context);
    } else {
        // With neither expression an untyped value goes on, and the format decides whether it can
        // be shown.
        value = std::make_unique<CValue>();
    }
    // Formatted aside first, so that a failing insert leaves no half-built text in shown.
    std::string formatted;
    if (!FormatValue(parser, state, *value, formatted))
        return kFormatError;
    shown += formatted;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Collecting variables

struct CVariableCollection {
    CMultiVarTable& collector;
    CMultiVarTable& source;
    // The nesting is the only limit needed here: a string expression used as a format is searched
    // for variables but not evaluated, so it brings in no new text.
    int nesting = 0;

    void Collect(const std::string& expressionText)
    {
        // An empty text or one that does not parse adds nothing and does not stop the walk,
        // whereas an evaluation fails on an option value that does not parse.
        CollectExpressionVariables(expressionText, collector, source);
    }
};

// Declared ahead because labels in an option list can hold inserts, which can hold option lists
// again.
bool CollectInsert(CStringParser& parser, CVariableCollection& state);

// The option list of a format after its "!"; false when the walk is to end.
bool CollectOptions(CStringParser& parser, CVariableCollection& state)
{
    const CNestingLevel level(state.nesting);
    if (level.IsTooDeep())
        return false;
    std::string kind;
    if (!parser.ReadUpTo(':', kind) || !IsInsertOptionKind(Trim(kind)))
        return false;
    for (;;) {
        int c = parser.NextNonBlank();
        if (c == '>')
            return true;
        if (c == CStringParser::kEnd)
            return false;
        parser.StepBack(c);
        std::string valueText;
        if (!parser.ReadUpTo('=', valueText))
            return false;
        state.Collect(Trim(valueText));
        const int quote = parser.NextNonBlank();
        if (quote == '"' || quote == '\'') {
            for (;;) {
                // The characters of the label are dropped; it is walked only to find its end and
                // the inserts inside it.
                c = parser.Next();
                if (c == CStringParser::kEnd)
                    return false;
                if (c == quote) {
                    const int following = parser.Next();
                    if (following != quote) {
                        parser.StepBack(following);
                        break;
                    }
                } else if (c == '<') {
                    const int following = parser.Next();
                    if (following == '<')
                        continue;
                    parser.StepBack(following);
                    if (!CollectInsert(parser, state))
                        return false;
                }
            }
        } else {
            // An unquoted label is skipped up to its ";", which is then put back so that the
            // common code below takes the separator in both cases. Without a ";" the walk ends.
            parser.StepBack(quote);
            std::string label;
            if (!parser.ReadUpTo(';', label))
                return false;
            parser.StepBack(';');
        }
        c = parser.NextNonBlank();
        if (c != ';')
            parser.StepBack(c);
    }
}

// One insert after its "<"; false when the text breaks off.
bool CollectInsert(CStringParser& parser, CVariableCollection& state)
{
    std::string expressionText;
    if (!parser.ReadUpTo('|', expressionText))
        return false;
    state.Collect(Trim(expressionText));
    const int c = parser.NextNonBlank();
    if (c == '!')
        return CollectOptions(parser, state);
    parser.StepBack(c);
    std::string formatText;
    if (!parser.ReadUpTo('>', formatText))
        return false;
    formatText = Trim(formatText);
    double step = 0.0;
    // A number holds no variables; any other format text is treated as an expression.
    if (!ReadRealField(formatText, step, ""))
        state.Collect(formatText);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Item layouts

// Reads an unquoted label: up to the next ";" or double quote (neither consumed), or the end.
std::string ReadUnquotedLabel(CStringParser& parser)
{
    std::string label;
    for (;;) {
        const int c = parser.Next();
        if (c == CStringParser::kEnd)
            break;
        // A single quote does not end the label, and blanks before the ";" stay in it: from 1=low
        // ;2=high come "low " and "high".
        if (c == ';' || c == '"') {
            parser.StepBack(c);
            break;
        }
        label += char(c);
    }
    return label;
}

// Reads a label quoted with quote (already read): two quote characters in a row stand for one.
// False when the text ends first.
bool ReadQuotedLabel(CStringParser& parser, int quote, std::string& label)
{
    for (;;) {
        const int c = parser.Next();
        if (c == CStringParser::kEnd)
            return false;
        if (c == quote) {
            const int following = parser.Next();
            if (following != quote) {
                parser.StepBack(following);
                return true;
            }
        }
        // Also reached for a doubled quote, where c still holds the quote and one of the two is
        // added.
        label += char(c);
    }
}
}  // namespace

CStringParser::CStringParser(std::string text) : m_text(std::move(text)), m_position(0) {}

CStringParser::~CStringParser() = default;

int CStringParser::Next()
{
    if (m_position >= m_text.size())
        return kEnd;
    // The cast gives every byte a value from 0 to 255, so bytes above 127 do not turn negative
    // where char is signed.
    return static_cast<unsigned char>(m_text[m_position++]);
}

int CStringParser::NextNonBlank()
{
    int c;
    do
        c = Next();
    while (IsBlank(c));
    return c;
}

void CStringParser::StepBack(int character)
{
    // Next does not move at the end of the text, so stepping back after kEnd would deliver the
    // last character a second time. Otherwise the argument's value is not used; the text itself is
    // unchanged.
    if (character != kEnd && m_position > 0)
        --m_position;
}

bool CStringParser::ReadUpTo(char stop, std::string& part)
{
    part.clear();
    const size_t found = m_text.find(stop, m_position);
    if (found == std::string::npos) {
        // Without the stop character, part still receives the whole rest and the position goes to
        // the end. ParseItemLayout depends on this to read a last entry that has no "=".
        part.assign(m_text, m_position);
        m_position = m_text.size();
        return false;
    }
    part.assign(m_text, m_position, found - m_position);
    // The stop character is consumed but not stored: reading "x|0.1" up to "|" gives "x" and
    // leaves the position at 2. It can reach the text's length but not pass it, which the assign
    // calls rely on.
    m_position = found + 1;
    return true;
}

void CStringParser::Evaluate(std::string& error, CMultiVarTable& context, std::string& displayText,
                             const std::string& defaultExpression)
{
    error.clear();
    displayText.clear();
    m_position = 0;
    if (!StartsWith(m_text, "<>")) {
        displayText = m_text;
        return;
    }
    // Skips the "<>" that marks a text with inserts. From here "<<" stands for one "<", and any
    // other "<" opens an insert.
    m_position = 2;
    CInsertEvaluation state{context};
    for (;;) {
        int c = Next();
        if (c == kEnd)
            return;
        if (c != '<') {
            displayText += char(c);
            continue;
        }
        c = Next();
        if (c == '<') {
            displayText += '<';
            continue;
        }
        StepBack(c);
        // On an error the walk stops, and displayText keeps what was produced before the failing
        // insert.
        error = EvaluateInsert(*this, state, defaultExpression, displayText);
        if (!error.empty())
            return;
    }
}

void CStringParser::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source)
{
    m_position = 0;
    if (!StartsWith(m_text, "<>"))
        return;
    m_position = 2;
    CVariableCollection state{collector, source};
    for (;;) {
        int c = Next();
        if (c == kEnd)
            return;
        if (c != '<')
            continue;
        c = Next();
        if (c == '<')
            continue;
        StepBack(c);
        // A broken insert ends the walk silently; variables already declared in the collector stay
        // there.
        if (!CollectInsert(*this, state))
            return;
    }
}

void CStringParser::ParseItemLayout(std::string& error, CMultiVarTable& context,
                                    const CValue* referenceValue, const std::string& variableText,
                                    bool bInput, int32_t& typeCode, std::string& kind, double& step,
                                    std::string& displayText, EEXObArray& optionValues,
                                    std::vector<std::string>& optionValueTexts,
                                    std::vector<std::string>& optionLabels)
{
    error.clear();
    m_position = 0;
    // A function rather than a value computed up front, because finding the type parses
    // variableText and can show messages; it runs only where the answer is needed.
    const auto isStringOutput = [&] {
        return !bInput && GetExpressionType(context, variableText) == kTypeString;
    };
    if (m_text.empty()) {
        if (isStringOutput()) {
            kind = "string";
            typeCode = kTypeString;
            // FormatWithStep shows the whole string for -1.
            step = -1.0;
        } else {
            error = kEmptyLayout;
        }
        return;
    }
    std::string layout = Trim(m_text);
    if (layout == "!string") {
        if (bInput) {
            kind = "string";
            typeCode = kTypeString;
        } else {
            error = kStringForInputOnly;
        }
        return;
    }
    // A text with inserts never reads as an expression: it is not parsed here, so that no
    // syntax message is shown for it.
    if (!StartsWith(layout, "!") && !StartsWith(layout, "<>") && isStringOutput()) {
        // For a string output the layout may be a real expression giving the maximum length: "5"
        // yields step 5. Any other text falls through to the general reading below.
        CValueReal length;
        if (EvaluateText(context, layout, length)) {
            kind = "string";
            typeCode = kTypeString;
            step = length.GetValue();
            return;
        }
    }
    if (StartsWith(layout, "<>")) {
        if (!bInput && StartsWith(std::string_view(layout).substr(2), "!text")) {
            // Wraps the option list into an insert on the variable: for x, the layout
            // <>!text:1="a" becomes <><x|!text:1="a">. Inserts within the labels are then expanded
            // for the variable's value.
            CStringParser shown("<><" + variableText + "|" + layout.substr(2) + ">");
            shown.Evaluate(error, context, displayText, std::string());
            kind = "text";
            typeCode = kTypeReal;
            return;
        }
        std::string produced;
        // Inserts in any other layout are expanded once, and the resulting text is read as the
        // layout. With no default expression, an empty insert has no value of its own.
        CStringParser(layout).Evaluate(error, context, produced, std::string());
        if (!error.empty())
            return;
        layout = std::move(produced);
    }

    // From here on, the same index in the three lists belongs to the same option. The returns
    // above come before this point and leave the caller's lists as they were.
    optionValues.DeleteAll();
    optionValueTexts.clear();
    optionLabels.clear();

    if (!StartsWith(layout, "!")) {
        // Parsed once just for its syntax, so that a text that cannot be read stops here instead
        // of showing its messages again in both evaluations below.
        if (!ParseExpression(layout)) {
            error = kLayoutExpression;
            return;
        }
        CValueReal number;
        // The type sorts the cases: a real result is the step of a number layout, and a string
        // result must itself be a layout starting with "!".
        if (EvaluateText(context, layout, number)) {
            kind = "number";
            typeCode = kTypeReal;
            step = number.GetValue();
            return;
        }
        CValueString format;
        if (!EvaluateText(context, layout, format)) {
            error = kLayoutExpression;
            return;
        }
        if (!StartsWith(format.GetValue(), "!")) {
            error = kLayoutStringFormat;
            return;
        }
        layout = format.GetValue();
    }

    const size_t colon = layout.find(':');
    if (colon == std::string::npos) {
        error = kLayoutNoColon;
        return;
    }
    // The layout starts with "!" on every path that gets here, so the colon is at index 1 or later
    // and colon - 1 cannot wrap around. "!radio:..." gives "radio".
    kind = Trim(std::string_view(layout).substr(1, colon - 1));

    CStringParser list(layout.substr(colon + 1));
    // Error texts quote the list from the start of the failing entry to its end, which is why the
    // start positions are noted before reading.
    const auto rest = [&list](size_t from) { return list.GetText().substr(from); };
    for (;;) {
        int c = list.NextNonBlank();
        if (c == kEnd)
            break;
        list.StepBack(c);
        const size_t valueStart = list.GetPosition();
        std::string valueText;
        std::unique_ptr<CValue> value;
        // Without a "=" the value stays null, and valueText holds the rest of the list for the
        // attempt below.
        if (list.ReadUpTo('=', valueText))
            value = EvaluateOptionValue(Trim(valueText), context);
        if (!value) {
            // A slider or the like may end its list with a number without label.
            if (optionValues.GetSize() == 2 && TakesThirdEntry(kind)) {
                // In !slider:0="min";10="max";0.5; the third entry arrives as "0.5;", loses its
                // semicolon and is stored as a real with an empty label. The type comparison after
                // the loop then requires the first two values to be real as well.
                std::string entryText = Trim(valueText);
                if (!entryText.empty() && entryText.back() == ';')
                    entryText = Trim(std::string_view(entryText).substr(0, entryText.size() - 1));
                auto entry = std::make_unique<CValueReal>();
                if (EvaluateText(context, entryText, *entry)) {
                    // The pointer is released only after Add has returned, so an exception in Add
                    // cannot leak the value. Afterwards the array owns it.
                    optionValues.Add(entry.get());
                    entry.release();
                    optionValueTexts.push_back(std::move(entryText));
                    optionLabels.emplace_back();
                    continue;
                }
            }
            error = kOptionValueError + rest(valueStart);
            return;
        }
        std::string label;
        const int quote = list.NextNonBlank();
        if (quote == '"' || quote == '\'') {
            // The quote has just been read, so one position back makes the error text begin with
            // it.
            const size_t labelStart = list.GetPosition() - 1;
            if (!ReadQuotedLabel(list, quote, label)) {
                error = kOptionLabelError + rest(labelStart);
                return;
            }
        } else {
            list.StepBack(quote);
            label = ReadUnquotedLabel(list);
        }
        // Added only once the label has been read, so a failing label leaves the three lists
        // equally long.
        optionValues.Add(value.get());
        value.release();
        optionValueTexts.push_back(Trim(valueText));
        optionLabels.push_back(std::move(label));
        c = list.NextNonBlank();
        if (c != ';')
            list.StepBack(c);
    }

    const int count = optionValues.GetSize();
    const auto valueAt = [&optionValues](int i) {
        return static_cast<const CValue*>(optionValues.GetAt(i));
    };
    // Every value is compared with the first, because a single typeCode describes the whole list.
    for (int i = 1; i < count; ++i) {
        if (valueAt(i)->GetType() != valueAt(0)->GetType()) {
            error = StrFormat("Option values with diffent types; %s and %s",
                              optionValueTexts[0].c_str(), optionValueTexts[size_t(i)].c_str());
            return;
        }
    }
    // An empty list is no error: it gives kTypeNone. Option layouts do not write step, which keeps
    // the caller's value.
    typeCode = count > 0 ? valueAt(0)->GetType() : kTypeNone;
    if (referenceValue && count > 0) {
        int best = 0;
        for (int i = 1; i < count; ++i) {
            // The best option so far is replaced only when IsCloser says so; otherwise the earlier
            // one stays. Without a reference value displayText is left alone.
            if (referenceValue->IsCloser(*valueAt(best), *valueAt(i)))
                best = i;
        }
        displayText = optionLabels[size_t(best)];
    }
}
