/*
 * Translates between the numbers kept in treatment elements and the words that stand for them in
 * the treatment text, and creates windows from box keywords. Reading goes through one search: a
 * parse function hands its range of values and the matching name function to ParseByName, which
 * compares the word with each name in turn. Because reading uses a name function too, a spelling
 * is kept in one place. Words must match exactly, including case, and a word that is not found
 * gives false and leaves the caller's value as it was.
 */
#include "treatment/text/TextKeywords.h"

#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <iterator>

namespace {
// The value among first .. last whose word is word (the empty word names no value).
template <class NameOf>
bool ParseByName(const std::string& word, int32_t first, int32_t last, NameOf nameOf,
                 int32_t& value)
{
    // Name functions such as KeyModifierName answer the empty word for a value they do not know,
    // so without this test an empty word could match such a value.
    if (word.empty())
        return false;
    // Both ends belong to the range and first must be the lower one; if two values share a name,
    // the lower value is found.
    for (int32_t v = first; v <= last; ++v) {
        if (word == nameOf(v)) {
            value = v;
            return true;
        }
    }
    return false;
}

// The word at value in a table of words, or the empty word outside it.
template <size_t N>
const char* WordAt(const char* const (&words)[N], int32_t value)
{
    // The sign is tested before the cast, since a negative number would become a huge size_t. With
    // the three plot scales, 2 gives LOGARITHMIC while 3 and -1 give the empty word.
    return value >= 0 && size_t(value) < N ? words[value] : "";
}

// The position of a word is its value in this and the following tables, so reordering or inserting
// words changes what existing numbers mean.
const char* const kPlotScales[] = {"CATEGORICAL", "LINEAR", "LOGARITHMIC"};
const char* const kPlotEvents[] = {"LEFTCLICK", "RIGHTCLICK", "KEYPRESSED", "MOUSEENTER",
                                   "MOUSELEAVE"};
const char* const kPlotActions[] = {"NEW", "SELECT", "DRAG"};
const char* const kHorizontalAlignments[] = {"LEFT", "CENTER", "RIGHT"};
// CENTER is 2 here but 1 in the horizontal table, so the two alignments cannot share a table.
const char* const kVerticalAlignments[] = {"TOP", "FIRSTLINE", "CENTER", "BOTTOM"};
} // namespace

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
    // A value other than period or treatment gets the session word, so a stray number is still
    // written as a lifetime.
    return TableLifetimeName(lifetime == lifetimePeriod || lifetime == lifetimeTreatment
                                 ? lifetime
                                 : lifetimeSession);
}

const char* ExecuteWord(int32_t execute)
{
    // Here the fallback is the word of executeWithLast, for the same reason as in LifetimeWord.
    return TableExecuteName(execute == executeWithFirst || execute == executeWithEach
                                ? execute
                                : executeWithLast);
}

bool ParseTableLifetime(const std::string& word, int32_t& value)
{
    return ParseByName(word, lifetimePeriod, lifetimeSession, TableLifetimeName, value);
}

bool ParseTableExecute(const std::string& word, int32_t& value)
{
    return ParseByName(word, executeWithFirst, executeWithLast, TableExecuteName, value);
}

const char* TriggerActionName(int32_t what) { return what == triggerOn ? "ON" : "OFF"; }

// Since TriggerActionName calls everything but triggerOn OFF, no other value may lie between
// triggerOn and triggerOff, or OFF would be read as that value.
bool ParseTriggerAction(const std::string& word, int32_t& value)
{
    return ParseByName(word, triggerOn, triggerOff, TriggerActionName, value);
}

const char* PlotScaleName(int32_t scale) { return WordAt(kPlotScales, scale); }

bool ParsePlotScale(const std::string& word, int32_t& value)
{
    // The last index is taken from the table, here 3 - 1 = 2, so a word added at the end is found
    // without a change to this range.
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
    return ParseByName(word, 0, int32_t(std::size(kPlotActions)) - 1, PlotInputActionName,
                       value);
}

const char* KeyModifierName(int32_t modifier)
{
    switch (modifier) {
    case keyModifierShift: return "SHIFT";
    case keyModifierAlt: return "ALT";
    case keyModifierCtrl: return "CTRL";
    default: return "";
    }
}

bool ParseKeyModifier(const std::string& word, int32_t& value)
{
    // A value between the two ends that has no name is passed over, because its empty name equals
    // no word that gets as far as the comparison.
    return ParseByName(word, keyModifierShift, keyModifierCtrl, KeyModifierName, value);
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
    return ParseByName(word, 0, int32_t(std::size(kVerticalAlignments)) - 1,
                       VerticalAlignmentName, value);
}

std::unique_ptr<EEXWindow> CreateBoxByKeyword(const std::string& keyword)
{
    using Create = std::unique_ptr<EEXWindow> (*)();
    // The lambdas capture nothing and so convert to plain function pointers; each call makes a new
    // window. Several keywords may lead to one class, as with headerbox and headerzone or the two
    // spellings of the calculator box.
    static const std::pair<const char*, Create> kBoxes[] = {
        {"headerbox", [] { return std::unique_ptr<EEXWindow>(new EEXHeaderWindow); }},
        {"headerzone", [] { return std::unique_ptr<EEXWindow>(new EEXHeaderWindow); }},
        {"standardbox", [] { return std::unique_ptr<EEXWindow>(new EEXDialogWindow); }},
        {"historybox", [] { return std::unique_ptr<EEXWindow>(new EEXHistoryWindow); }},
        {"helpbox", [] { return std::unique_ptr<EEXWindow>(new EEXHelpWindow); }},
        {"containerbox", [] { return std::unique_ptr<EEXWindow>(new EEXContainerWindow); }},
        {"gridbox", [] { return std::unique_ptr<EEXWindow>(new EEXGridWindow); }},
        {"calculatorbox", [] { return std::unique_ptr<EEXWindow>(new EEXButtonWindow); }},
        {"calulatorbox", [] { return std::unique_ptr<EEXWindow>(new EEXButtonWindow); }},
        {"messagebox", [] { return std::unique_ptr<EEXWindow>(new EEXMessageWindow); }},
        {"makecontractbox",
         [] { return std::unique_ptr<EEXWindow>(new EEXMakeContractWindow); }},
        {"plotbox", [] { return std::unique_ptr<EEXWindow>(new EEXPlotWindow); }},
        {"selectcontractbox",
         [] { return std::unique_ptr<EEXWindow>(new EEXShowContractWindow(tableLayoutList)); }},
        {"editcontractbox",
         [] {
             // The layout given here is all that sets this box apart from selectcontractbox.
             return std::unique_ptr<EEXWindow>(new EEXShowContractWindow(tableLayoutHorizontal));
         }},
        {"slideshow", [] { return std::unique_ptr<EEXWindow>(new EEXSlideShowWindow); }},
        {"multimediabox", [] { return std::unique_ptr<EEXWindow>(new EEXMultimediaWindow); }},
        {"chatterbox", [] { return std::unique_ptr<EEXWindow>(new EEXChatterbox); }},
    };
    for (const auto& [word, create] : kBoxes)
        if (keyword == word)
            return create();
    // An unknown keyword gives null, which the caller has to test for.
    return nullptr;
}
