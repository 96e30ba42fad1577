#pragma once
// Work on expression texts for the element checks and dialogs: checking a text in a table set,
// collecting its variables, evaluating a colour, checking a name, writing a colour as program
// text. Each parses the text with ParseExpression (whose messages are shown) and deletes the
// tree afterwards.

#include <cstdint>
#include <string>
#include <string_view>

class CMultiVarTable;

// The text parses, its tree passes its check in tables and its type fits wantedType
// (IsAssignableType).
bool CheckExpressionText(std::string_view text, int32_t wantedType, CMultiVarTable& tables);
// True for the empty text, otherwise CheckExpressionText.
bool CheckOptionalExpressionText(std::string_view text, int32_t wantedType,
                                 CMultiVarTable& tables);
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
