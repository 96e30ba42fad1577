/*
 * Translates between the numbered settings of elements and their words in the treatment text. Each
 * reader hands its writer function and an inclusive value range to ParseByName, which tries the
 * values in ascending order until the written word equals the given one. Reader and writer
 * therefore share one set of words and cannot drift apart. The plot words are held here in arrays
 * indexed by the value, while several other name functions come from the element headers.
 */
#include "treatment/elements/TextKeywords.h"

#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <iterator>

namespace {
// The word at value in a table of words, or the empty word outside it.
template <size_t N>
const char* WordAt(const char* const (&words)[N], int32_t value)
{
    // With three words, 2 gives the last one, while 3 and -1 give the empty word, which
    // ParseByName never accepts as input.
    return value >= 0 && size_t(value) < N ? words[value] : "";
}

// The position of a word is its numeric value, so LINEAR is 1. Inserting or reordering words
// renumbers the settings; this holds for all five arrays.
const char* const kPlotScales[] = {"CATEGORICAL", "LINEAR", "LOGARITHMIC"};
const char* const kPlotEvents[] = {"LEFTCLICK", "RIGHTCLICK", "KEYPRESSED", "MOUSEENTER",
                                   "MOUSELEAVE"};
const char* const kPlotActions[] = {"NEW", "SELECT", "DRAG"};
const char* const kHorizontalAlignments[] = {"LEFT", "CENTER", "RIGHT"};
// CENTER is 2 here but 1 in the horizontal table, so the two alignments need separate readers.
const char* const kVerticalAlignments[] = {"TOP", "FIRSTLINE", "CENTER", "BOTTOM"};
}  // namespace

bool ParseButtonPosition(const std::string& word, int32_t& value)
{
    return ParseByName(word, buttonTopLeft, buttonBottomRight, ButtonPositionName, value);
}

bool ParseButtonSequence(const std::string& word, int32_t& value)
{
    return ParseByName(word, sequenceHorizontal, sequenceVertical, ButtonSequenceName, value);
}

bool ParseTableLayout(const std::string& word, int32_t& value)
{
    return ParseByName(word, tableLayoutHorizontal, tableLayoutList, TableLayoutName, value);
}

bool ParseTimeoutType(const std::string& word, int32_t& value)
{
    return ParseByName(word, timeoutIfNoInput, timeoutNever, TimeoutTypeName, value);
}

const char* LifetimeWord(int32_t lifetime)
{
    // Values other than period and treatment are folded to session before the lookup, so the name
    // function is asked only for these three.
    return TableLifetimeName(
        lifetime == lifetimePeriod || lifetime == lifetimeTreatment ? lifetime : lifetimeSession);
}

const char* ExecuteWord(int32_t execute)
{
    return TableExecuteName(
        execute == executeWithFirst || execute == executeWithEach ? execute : executeWithLast);
}

bool ParseTableLifetime(const std::string& word, int32_t& value)
{
    // The scan stays between the two bounds, so it can use the plain name function without the
    // folding of LifetimeWord.
    return ParseByName(word, lifetimePeriod, lifetimeSession, TableLifetimeName, value);
}

bool ParseTableExecute(const std::string& word, int32_t& value)
{
    return ParseByName(word, executeWithFirst, executeWithLast, TableExecuteName, value);
}

const char* TriggerActionName(int32_t what) { return what == triggerOn ? "ON" : "OFF"; }

bool ParseTriggerAction(const std::string& word, int32_t& value)
{
    // The writer gives OFF for every value but triggerOn; the bounds of the scan are what limit
    // the value read for that word.
    return ParseByName(word, triggerOn, triggerOff, TriggerActionName, value);
}

const char* PlotScaleName(int32_t scale) { return WordAt(kPlotScales, scale); }

bool ParsePlotScale(const std::string& word, int32_t& value)
{
    // The upper bound is inclusive, hence the minus one: three scales are tried as 0 to 2. It
    // follows the array size, so an appended word is both written and read without a change here.
    return ParseByName(word, 0, int32_t(std::size(kPlotScales)) - 1, PlotScaleName, value);
}

const char* PlotInputEventName(int32_t event) { return WordAt(kPlotEvents, event); }

bool ParsePlotInputEvent(const std::string& word, int32_t& value)
{
    return ParseByName(word, 0, int32_t(std::size(kPlotEvents)) - 1, PlotInputEventName, value);
}

const char* PlotInputActionName(int32_t action) { return WordAt(kPlotActions, action); }

bool ParsePlotInputAction(const std::string& word, int32_t& value)
{
    return ParseByName(word, 0, int32_t(std::size(kPlotActions)) - 1, PlotInputActionName, value);
}

const char* HorizontalAlignmentName(int32_t alignment)
{
    return WordAt(kHorizontalAlignments, alignment);
}

bool ParseHorizontalAlignment(const std::string& word, int32_t& value)
{
    return ParseByName(word, 0, int32_t(std::size(kHorizontalAlignments)) - 1,
                       HorizontalAlignmentName, value);
}

const char* VerticalAlignmentName(int32_t alignment)
{
    return WordAt(kVerticalAlignments, alignment);
}

bool ParseVerticalAlignment(const std::string& word, int32_t& value)
{
    return ParseByName(word, 0, int32_t(std::size(kVerticalAlignments)) - 1, VerticalAlignmentName,
                       value);
}
