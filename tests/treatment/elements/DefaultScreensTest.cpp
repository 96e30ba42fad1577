// The ready-made screens that a new background and the editor start from.

#include "ElementFields.h"
#include "ScopedLanguage.h"

#include "treatment/elements/Boxes.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Screen.h"

#include <gtest/gtest.h>

namespace {
// A screen with two boxes and a checker, for the operations that replace its contents.
void Fill(EEXScreen& screen)
{
    // Neither box class is one that the ready-made screens put in, so a box left over from here
    // shows up in the comparisons below.
    screen.AddBox(std::make_unique<EEXMessageWindow>());
    screen.AddBox(std::make_unique<EEXContainerWindow>());
    screen.m_checkers.Add(std::make_unique<EEXChecker>());
}
}  // namespace

TEST(DefaultScreens, HeaderScreenReplacesTheBoxesAndKeepsTheCheckers)
{
    CScopedLanguage english(languageEnglish);
    EEXScreen screen;
    Fill(screen);
    screen.MakeDefaultHeaderScreen();
    CElementFields fields = DescribeElement(screen);
    EXPECT_EQ(fields["boxes"], "1");
    EXPECT_EQ(fields["boxes[0].class"], "EEXHeaderWindow");
    EXPECT_EQ(fields["boxes[0].m_name"], "Header");
    EXPECT_EQ(fields["boxes[0].top"], "0p");
    EXPECT_EQ(fields["boxes[0].height"], "10%");
    EXPECT_EQ(fields["boxes[0].cuttop"], "1");
    // The header screen leaves the checker from Fill in place, whereas the waiting and active
    // screens below drop it together with the boxes.
    EXPECT_EQ(fields["checkers"], "1");
    // The box is the new header box itself.
    EXPECT_EQ(DescribeElement(*screen.m_boxes.GetItem(0)), DescribeElement(EEXHeaderWindow()));
}

TEST(DefaultScreens, WaitingScreenInEnglishAndGerman)
{
    const std::pair<int, const char*> cases[] = {
        {languageEnglish, "Please wait until the experiment continues."},
        {languageGerman, "Bitte warten Sie, bis das Experiment weitergeht."}};
    for (const auto& [language, waitText] : cases) {
        // Set before the screen and the expected box are built, because texts filled in at
        // construction follow the language of that moment.
        CScopedLanguage scope(language);
        EEXScreen screen;
        Fill(screen);
        screen.MakeDefaultWaitingScreen();
        ASSERT_EQ(screen.m_boxes.GetSize(), 1);
        EXPECT_EQ(screen.m_checkers.GetSize(), 0);
        // The expected box is built by hand with its name and one item. Comparing the full
        // descriptions also covers the fields that both boxes leave at their defaults.
        EEXDialogWindow standard;
        standard.m_name = "Text";
        standard.m_items.Add(std::make_unique<EEXInfoItem>(std::string(waitText)));
        EXPECT_EQ(DescribeElement(*screen.m_boxes.GetItem(0)), DescribeElement(standard));
        const auto& box = dynamic_cast<const EEXDialogWindow&>(*screen.m_boxes.GetItem(0));
        ASSERT_EQ(box.m_items.GetSize(), 1);
        // The expected item was made by the same constructor, so the comparison alone could not
        // tell whether the text really arrived in the label.
        EXPECT_EQ(dynamic_cast<const EEXInfoItem&>(*box.m_items.GetItem(0)).label, waitText);
    }
}

TEST(DefaultScreens, ActiveScreenInEnglishAndGerman)
{
    const std::pair<int, const char*> cases[] = {{languageEnglish, " Help "},
                                                 {languageGerman, " Hilfe "}};
    for (const auto& [language, label] : cases) {
        CScopedLanguage scope(language);
        EEXScreen screen;
        Fill(screen);
        screen.MakeDefaultActiveScreen();
        EXPECT_EQ(screen.m_checkers.GetSize(), 0);
        ASSERT_EQ(screen.m_boxes.GetSize(), 2);
        // Only the help text is set by hand, so the equality below also shows that the translated
        // label is the one a new help box brings along.
        EEXHelpWindow help;
        help.help = "help text";
        CElementFields fields = DescribeElement(*screen.m_boxes.GetItem(0));
        EXPECT_EQ(fields, DescribeElement(help));
        EXPECT_EQ(fields["label"], label);
        EXPECT_EQ(fields["help"], "help text");
        EXPECT_EQ(DescribeElement(*screen.m_boxes.GetItem(1)), DescribeElement(EEXDialogWindow()));
        EXPECT_EQ(DescribeElement(*screen.m_boxes.GetItem(1))["buttonposition"], "8");
    }
}

TEST(DefaultScreens, AddBoxAppendsAndRemoveAllBoxesEmptiesBothLists)
{
    EEXScreen screen;
    Fill(screen);
    EEXWindow* added = screen.AddBox(std::make_unique<EEXGridWindow>());
    ASSERT_EQ(screen.m_boxes.GetSize(), 3);
    // The screen owns the box, and the pointer returned by AddBox refers to that very object, so
    // it is not used after the boxes are removed.
    EXPECT_EQ(screen.m_boxes.GetItem(2), added);
    screen.RemoveAllBoxes();
    EXPECT_EQ(screen.m_boxes.GetSize(), 0);
    EXPECT_EQ(screen.m_checkers.GetSize(), 0);
}
