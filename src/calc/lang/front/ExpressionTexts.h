#pragma once
// Work on texts of the language against a table set: checking an expression text, collecting
// its variables, evaluating it, writing through a variable text, reading array element texts
// whose index is an expression, checking a name, writing a colour as program text. Each parses
// the text with the parser (whose messages are shown) and deletes the tree afterwards. The
// tables themselves read only element names with a plain number as index
// (SplitArrayElementName).

#include <cstdint>
#include <string>
#include <string_view>

class CMultiVarTable;
class CValue;

// The text parses, its tree passes its check in tables and its type fits wantedType
// (IsAssignableType).
bool CheckExpressionText(std::string_view text, int32_t wantedType, CMultiVarTable& tables);
// True for the empty text, otherwise CheckExpressionText.
bool CheckOptionalExpressionText(std::string_view text, int32_t wantedType, CMultiVarTable& tables);
// Declares the variables of the expression in collector, with their types from source; nothing
// for the empty text or a text that does not parse.
void CollectExpressionVariables(std::string_view text, CMultiVarTable& collector,
                                CMultiVarTable& source);
// The packed colour (0x00BBGGRR) of the expression evaluated in tables; defaultColour for the
// empty text or a text that does not parse.
int32_t EvaluateColorExpression(std::string_view text, CMultiVarTable& tables,
                                int32_t defaultColour);
// True when the scanner reads the text back as one identifier: an ASCII letter or "_", then
// ASCII letters, digits and "_", and none of the reserved words (statement and type keywords,
// TRUE, FALSE).
bool IsValidIdentifier(std::string_view text);
// "rgb(r,g,b)" of a packed colour, each component its byte divided by 256 with two decimals.
std::string FormatColorRgb(int32_t colour);

// "_" resets the value; otherwise the text is parsed, type-checked against the value's type,
// checked and evaluated into the value in the tables' current context.
bool EvaluateText(CMultiVarTable& tables, const std::string& text, CValue& value);
// The type code of the expression in the tables' current context, 0 if it does not parse.
int32_t GetExpressionType(CMultiVarTable& tables, const std::string& text);
// Parses the text as a variable reference and stores the value through it: the empty text
// when stored, otherwise the text unchanged.
std::string SetVariableByText(CMultiVarTable& tables, const std::string& text, const CValue& value);

// Whether the text is an array reference "base[index expression]": base trimmed of blanks,
// index the value of the expression, evaluated without context levels. False without message
// when the text has no brackets; an index that does not parse shows a message after the
// parser's own (false).
bool StrVarIsArray(const std::string& text, std::string& baseName, double& index);
// The same with the index evaluated in the tables' current context (a plain number needs no
// parsing).
bool StrVarIsArray(CMultiVarTable& tables, const std::string& text, std::string& baseName,
                   double& index);
// The same after trimming the text and counting its leading ':' into level (blanks after each
// ':' are dropped too).
bool StrVarIsArray(CMultiVarTable& tables, const std::string& text, std::string& baseName,
                   double& index, int& level);
// An array element text, or a name whose first character is a lowercase letter or has a code
// from 65 to 127 and whose further characters are letters, digits or '_'; not "_".
bool IsValidVariableName(CMultiVarTable& tables, const std::string& text);
