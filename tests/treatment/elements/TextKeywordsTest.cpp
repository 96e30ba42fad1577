// The words of the treatment text for numbered settings, both ways, and the box keywords.

#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/plots/BoxTextImport.h"
#include "treatment/plots/PlotKeywords.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/TextKeywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each row of the table pairs a function that turns a number into a word with the one that reads
// the word back. Both directions are checked against the same word list, so a word changed in just
// one of the two functions fails here. The second half feeds in words that must be refused.
TEST(TextKeywords, EveryWordReadsBackToItsValue)
{
    struct Table {
        const char* option;
        const char* (*name)(int32_t);
        bool (*parse)(const std::string&, int32_t&);
        // The order carries the meaning: the number of a word is `first` plus its index, so
        // "BOTTOMRIGHT" at index 8 stands for 8. Moving a word changes the number the test expects
        // for it.
        std::vector<std::string> words;  // by value from `first`
        int32_t first;
    };
    const Table tables[] = {
        {"buttonposition",
         ButtonPositionName,
         ParseButtonPosition,
         {"TOPLEFT", "TOPMIDDLE", "TOPRIGHT", "MIDDLELEFT", "MIDDLEMIDDLE", "MIDDLERIGHT",
          "BOTTOMLEFT", "BOTTOMMIDDLE", "BOTTOMRIGHT"},
         0},
        {"buttonsequence", ButtonSequenceName, ParseButtonSequence, {"HORIZONTAL", "VERTICAL"}, 0},
        {"tablelayout", TableLayoutName, ParseTableLayout, {"HORIZONTAL", "VERTICAL", "LIST"}, 0},
        {"timeouttype", TimeoutTypeName, ParseTimeoutType, {"ifnoinput", "always", "never"}, 0},
        {"lifetime", LifetimeWord, ParseTableLifetime, {"PERIOD", "TREATMENT", "SESSION"}, 0},
        {"execute", ExecuteWord, ParseTableExecute, {"WITHFIRST", "WITHEACH", "WITHLAST"}, 0},
        {"what", TriggerActionName, ParseTriggerAction, {"ON", "OFF"}, 0},
        {"xaxistype", PlotScaleName, ParsePlotScale, {"CATEGORICAL", "LINEAR", "LOGARITHMIC"}, 0},
        {"event",
         PlotInputEventName,
         ParsePlotInputEvent,
         {"LEFTCLICK", "RIGHTCLICK", "KEYPRESSED", "MOUSEENTER", "MOUSELEAVE"},
         0},
        {"action", PlotInputActionName, ParsePlotInputAction, {"NEW", "SELECT", "DRAG"}, 0},
        {"horizontalalignment",
         HorizontalAlignmentName,
         ParseHorizontalAlignment,
         {"LEFT", "CENTER", "RIGHT"},
         0},
        {"verticalalignment",
         VerticalAlignmentName,
         ParseVerticalAlignment,
         {"TOP", "FIRSTLINE", "CENTER", "BOTTOM"},
         0},
    };
    for (const Table& t : tables) {
        // The rows share the same loop body, so without the trace a failure would not tell which
        // option it belongs to.
        SCOPED_TRACE(t.option);
        for (size_t i = 0; i < t.words.size(); ++i) {
            const int32_t value = t.first + int32_t(i);
            EXPECT_EQ(t.name(value), t.words[i]);
            // -7 is a value of no table, so a parser that returns true without storing anything
            // fails at the comparison below.
            int32_t read = -7;
            EXPECT_TRUE(t.parse(t.words[i], read));
            EXPECT_EQ(read, value);
        }
        // Case matters, and the empty word names nothing; the value stays.
        int32_t kept = -7;
        // The first word is enough to test case. Flipping bit 0x20 swaps the case of an ASCII
        // letter: 'T' (0x54) becomes 't' (0x74), and "ifnoinput" becomes "IFNOINPUT". This works
        // only while the first words consist of letters.
        std::string lower = t.words[0];
        for (char& c : lower)
            c = char(c ^ 0x20);
        EXPECT_FALSE(t.parse(lower, kept));
        EXPECT_FALSE(t.parse("", kept));
        // One check covers both refused words, since neither call may have written to `kept`.
        EXPECT_EQ(kept, -7);
    }
}

// Outside their range the functions fall into two groups: some give an empty word, the others fall
// back to their last word, such as "SESSION" for 7 or "WITHLAST" for -1.
TEST(TextKeywords, ValuesOutsideTheirTablesHaveTheWriterWord)
{
    EXPECT_STREQ(ButtonPositionName(9), "");
    EXPECT_STREQ(ButtonSequenceName(5), "VERTICAL");
    EXPECT_STREQ(TableLayoutName(-1), "");
    EXPECT_STREQ(TimeoutTypeName(3), "");
    EXPECT_STREQ(LifetimeWord(7), "SESSION");
    EXPECT_STREQ(ExecuteWord(-1), "WITHLAST");
    EXPECT_STREQ(TriggerActionName(3), "OFF");
    EXPECT_STREQ(PlotScaleName(3), "");
    // The modifiers are not numbered without gaps: 3 has no word although "CTRL" is 4. They
    // therefore don't fit the table above, which counts up by one.
    EXPECT_STREQ(KeyModifierName(3), "");
    int32_t modifier = 0;
    EXPECT_TRUE(ParseKeyModifier("CTRL", modifier));
    EXPECT_EQ(modifier, 4);
}

TEST(TextKeywords, BoxKeywordsMakeTheirBoxes)
{
    struct Case {
        const char* keyword;
        const char* className;
    };
    // Several keywords may lead to one class, and both "calculatorbox" and "calulatorbox" are
    // accepted spellings.
    const Case cases[] = {
        {"headerbox", "EEXHeaderWindow"},
        {"headerzone", "EEXHeaderWindow"},
        {"standardbox", "EEXDialogWindow"},
        {"historybox", "EEXHistoryWindow"},
        {"helpbox", "EEXHelpWindow"},
        {"containerbox", "EEXContainerWindow"},
        {"gridbox", "EEXGridWindow"},
        {"calculatorbox", "EEXButtonWindow"},
        {"calulatorbox", "EEXButtonWindow"},
        {"messagebox", "EEXMessageWindow"},
        {"makecontractbox", "EEXMakeContractWindow"},
        {"plotbox", "EEXPlotWindow"},
        {"selectcontractbox", "EEXShowContractWindow"},
        {"editcontractbox", "EEXShowContractWindow"},
        {"slideshow", "EEXSlideShowWindow"},
        {"multimediabox", "EEXMultimediaWindow"},
        {"chatterbox", "EEXChatterbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        const std::unique_ptr<EEXWindow> box = CreateBoxByKeyword(c.keyword);
        // Must end the test on null, because the next line dereferences the box.
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->GetRuntimeClass()->m_lpszClassName, c.className);
    }
    // These two keywords give the same class and differ only in the layout set at creation, which
    // the class names above can't show.
    EXPECT_EQ(
        static_cast<EEXShowContractWindow&>(*CreateBoxByKeyword("selectcontractbox")).tablelayout,
        tableLayoutList);
    EXPECT_EQ(
        static_cast<EEXShowContractWindow&>(*CreateBoxByKeyword("editcontractbox")).tablelayout,
        tableLayoutHorizontal);
    for (const char* other : {"box", "Standardbox", "plotitem", ""})
        EXPECT_EQ(CreateBoxByKeyword(other), nullptr) << other;
}
