// Plot elements: made by keyword, and what they tell the stage about input and buttons.

#include "core/messages/Message.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"

#include <gtest/gtest.h>

// Builds plot items in memory, without loading a document, and checks what they answer. A keyword
// goes through the factory to an item of the matching class. Questions about input and ending
// buttons are then put at the top of a small tree and have to travel down through the children to
// the inputs. The last test empties an input that has been filled.
TEST(PlotElements, ItemsAreMadeByTheirExactKeyword)
{
    const std::pair<const char*, const char*> kinds[] = {
        {"plotaxis", "EEXPlotAxis"}, {"plotgraph", "EEXPlotGraph"}, {"plotinput", "EEXPlotInput"},
        {"plotline", "EEXPlotLine"}, {"plotpie", "EEXPlotPie"},     {"plotpoint", "EEXPlotPoint"},
        {"plotrect", "EEXPlotRect"}, {"plottext", "EEXPlotText"},
    };
    for (const auto& [keyword, className] : kinds) {
        const std::unique_ptr<EEXPlotItem> item = CreatePlotItemByKeyword(keyword);
        ASSERT_NE(item, nullptr) << keyword;
        EXPECT_STREQ(item->GetRuntimeClass()->m_lpszClassName, className);
        EXPECT_EQ(item->GetId(), -1);
    }
    // Matching is exact: a capital, a trailing blank or the empty text gives null, and so does the
    // base class's own "plotitem".
    for (const char* other : {"plotitem", "Plotaxis", "plotbox", "plotaxis ", ""})
        EXPECT_EQ(CreatePlotItemByKeyword(other), nullptr) << other;
}

TEST(PlotElements, AnInputCountsAsOneEndingButtonWhereverItStands)
{
    CMessageCollector quiet;
    EEXPlotInput input;
    EXPECT_TRUE(input.HasInput());
    EXPECT_TRUE(input.HasEndingButton());
    EXPECT_EQ(input.CountEndingButtons(), 1);
    EXPECT_FALSE(input.HasNoRecordButton());

    // Other items answer for their children; the box for its plot items, not its triggers.
    EEXPlotWindow box;
    box.m_triggers.Add(std::make_unique<EEXOnOffTrigger>());
    auto* graph = box.m_plotItems.Add(std::make_unique<EEXPlotGraph>());
    auto* point = graph->m_children.Add(std::make_unique<EEXPlotPoint>());
    EXPECT_FALSE(box.HasInput());
    EXPECT_FALSE(box.HasEndingButton());
    EXPECT_EQ(box.CountEndingButtons(), 0);
    // This input lies three levels below the box (graph, point, input) and the next lies two
    // below, so the graph's count of 2 is one through the point plus one of its own.
    point->m_children.Add(std::make_unique<EEXPlotInput>());
    graph->m_children.Add(std::make_unique<EEXPlotInput>());
    box.m_plotItems.Add(std::make_unique<EEXPlotText>());
    EXPECT_TRUE(point->HasInput());
    EXPECT_EQ(graph->CountEndingButtons(), 2);
    EXPECT_TRUE(box.HasInput());
    EXPECT_TRUE(box.HasEndingButton());
    EXPECT_EQ(box.CountEndingButtons(), 2);
    EXPECT_FALSE(box.HasNoRecordButton());
}

TEST(PlotElements, ClearingAnInputEmptiesItsThreeLists)
{
    CMessageCollector quiet;
    EEXPlotInput input;
    input.m_name = "drag";
    input.action = plotInputDrag;
    input.m_children.Add(std::make_unique<EEXPlotText>());
    input.m_checkers.Add(std::make_unique<EEXChecker>());
    input.m_programs.Add(std::make_unique<EEXProgram>());
    // Clear is about contents, not settings: the name and the action must survive it.
    input.Clear();
    EXPECT_EQ(input.m_children.GetSize(), 0);
    EXPECT_EQ(input.m_checkers.GetSize(), 0);
    EXPECT_EQ(input.m_programs.GetSize(), 0);
    EXPECT_EQ(input.m_name, "drag");
    EXPECT_EQ(input.action, plotInputDrag);
}
