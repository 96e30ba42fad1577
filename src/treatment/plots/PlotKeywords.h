#pragma once
// The words of the treatment text for the modifier keys of a plot input (PlotText.cpp), both
// ways, as TextKeywords.h gives those of the other numbered settings: "SHIFT" 1, "ALT" 2,
// "CTRL" 4; the empty word for any other value. The reader compares a word exactly; a word
// outside the table is false with the value unchanged.

#include <cstdint>
#include <string>

const char* KeyModifierName(int32_t modifier);
bool ParseKeyModifier(const std::string& word, int32_t& value);
