#pragma once
// The words of the treatment text for the numbered settings of the elements, both ways (the
// box keywords are the plots' BoxTextImport.h, since one of them makes a plot box). Each table has
// one place: the writer's word of a value (the ...Name functions, some of them next to their
// element class) and the reader, which compares a word exactly (case-sensitive) with the words of
// the table and gives its value; a word outside the table is false with the value unchanged.
//
// The writer's words of values outside a table: "buttonposition", "tablelayout",
// "timeouttype" and the plot enumerations write the empty word; "buttonsequence" writes
// "VERTICAL", "lifetime" "SESSION", "execute" "WITHLAST" and "what" "OFF".

#include <cstdint>
#include <string>

bool ParseButtonPosition(const std::string& word, int32_t& value);
bool ParseButtonSequence(const std::string& word, int32_t& value);
bool ParseTableLayout(const std::string& word, int32_t& value);
bool ParseTimeoutType(const std::string& word, int32_t& value);
bool ParseTableLifetime(const std::string& word, int32_t& value);
bool ParseTableExecute(const std::string& word, int32_t& value);

// The writer's words of a table declaration's lifetime and execute value and of what an on/off
// trigger does (any value outside their tables has the last word).
const char* LifetimeWord(int32_t lifetime);
const char* ExecuteWord(int32_t execute);
// "ON" for 0 (the trigger switches its box on), "OFF" for any other value.
const char* TriggerActionName(int32_t what);
bool ParseTriggerAction(const std::string& word, int32_t& value);

// The plot enumerations: axis scales ("CATEGORICAL", "LINEAR", "LOGARITHMIC"), input events
// ("LEFTCLICK", "RIGHTCLICK", "KEYPRESSED", "MOUSEENTER", "MOUSELEAVE"), input actions
// ("NEW", "SELECT", "DRAG") and text alignments ("LEFT", "CENTER", "RIGHT"; "TOP",
// "FIRSTLINE", "CENTER", "BOTTOM"). The words of the modifier keys, which name the plot items'
// own values, are in plots/PlotKeywords.h.
const char* PlotScaleName(int32_t scale);
bool ParsePlotScale(const std::string& word, int32_t& value);
const char* PlotInputEventName(int32_t event);
bool ParsePlotInputEvent(const std::string& word, int32_t& value);
const char* PlotInputActionName(int32_t action);
bool ParsePlotInputAction(const std::string& word, int32_t& value);
const char* HorizontalAlignmentName(int32_t alignment);
bool ParseHorizontalAlignment(const std::string& word, int32_t& value);
const char* VerticalAlignmentName(int32_t alignment);
bool ParseVerticalAlignment(const std::string& word, int32_t& value);

// The value among first .. last whose word is word (the empty word names no value).
template <class NameOf>
bool ParseByName(const std::string& word, int32_t first, int32_t last, NameOf nameOf,
                 int32_t& value)
{
    if (word.empty())
        return false;
    for (int32_t v = first; v <= last; ++v) {
        if (word == nameOf(v)) {
            value = v;
            return true;
        }
    }
    return false;
}
