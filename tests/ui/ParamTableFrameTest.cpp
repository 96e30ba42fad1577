// The parameter table window in the main window: Treatment > Parameter Table opens it once per
// treatment (again: the open one comes to the front), Stage Tree brings the tree back, closing
// the table keeps the document and the table's layout; Rename Table from the tree window's
// menu renames the selected declaration and the tree shows the new name.

#include "MainFrameFixture.h"
#include "TempDir.h"
#include "app/AppTestSupport.h"
#include "app/CommandTestSupport.h"
#include "editor/TreeCommands.h"
#include "session/documents/ServerDoc.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Stage.h"
#include "ui/GridWidget.h"
#include "ui/MainFrame.h"
#include "ui/ParamTableFrame.h"
#include "ui/ParamTableWindow.h"
#include "ui/QtText.h"
#include "ui/TreeView.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ParamTableFrameTest : public CMainFrameTest {
protected:
    static void Settle() { QTest::qWait(20); }

    COpenDocument& NewTreatment()
    {
        m_frame->ExecuteCommand(cmdNewTreatment);
        return *m_frame->GetDocuments().GetDocuments().back();
    }
    // A new treatment read from the text, unmodified, its tree built from it; null on failure.
    CStageTreeWidget* NewTreatmentFromText(const std::string& text)
    {
        COpenDocument& document = NewTreatment();
        CTempDir dir;
        const std::string path = dir.Path("treatment.txt");
        CTempDir::WriteBytes(path, text);
        if (!document.GetTreatment()->ImportTextFile(path))
            return nullptr;
        document.GetTreatment()->SetModifiedFlag(false);
        auto* widget = dynamic_cast<CStageTreeWidget*>(Windows(menuStageTree).back()->widget());
        if (widget)
            widget->GetTree().RebuildTree();
        return widget;
    }
    std::vector<EEXWEMDIChildWindow*> Windows(EMenuResource resource) const
    {
        std::vector<EEXWEMDIChildWindow*> found;
        for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
            if (child->GetMenuResource() == resource)
                found.push_back(child);
        return found;
    }
};

TEST_F(ParamTableFrameTest, ParameterTableOpensOncePerTreatmentAndStageTreeComesBack)
{
    COpenDocument& document = NewTreatment();
    EXPECT_TRUE(m_frame->GetCommandState(cmdParameterTable).enabled);
    m_frame->ExecuteCommand(cmdParameterTable);
    ASSERT_EQ(Windows(menuParameterTable).size(), 1u);
    EEXWEMDIChildWindow* table = Windows(menuParameterTable)[0];
    EXPECT_EQ(m_frame->GetActiveChild(), table);
    EXPECT_EQ(m_frame->GetShownMenu(), menuParameterTable);
    EXPECT_EQ(table->windowTitle(), QStringLiteral("Treatment1/Table[*]"));
    EXPECT_EQ(table->GetDocument(), &document);
    EXPECT_EQ(WindowEntries(*m_frame),
              (std::vector<std::string>{"Treatment1", "Treatment1/Table"}));
    // The table's grid shows the treatment: a row per period and a column per subject, plus one.
    auto* contents = dynamic_cast<CParamTableFrameWidget*>(table->widget());
    ASSERT_NE(contents, nullptr);
    const CGenParam& general = document.GetTreatment()->GetTreatment().GetGenParam();
    EXPECT_EQ(contents->GetView().GetColumnCount(), general.numsubjects + 1);
    // The table's commands are on the route (the view's), with the document's.
    EXPECT_TRUE(m_frame->GetCommandState(cmdPartner).enabled);
    EXPECT_TRUE(m_frame->GetCommandState(cmdCheck).enabled);

    m_frame->ExecuteCommand(cmdStageTree);
    EXPECT_EQ(m_frame->GetActiveChild(), Windows(menuStageTree)[0]);
    EXPECT_EQ(m_frame->GetShownMenu(), menuStageTree);
    m_frame->ExecuteCommand(cmdParameterTable);
    ASSERT_EQ(Windows(menuParameterTable).size(), 1u);
    EXPECT_EQ(m_frame->GetActiveChild(), table);

    // Each treatment has its own table; a questionnaire has none.
    NewTreatment();
    m_frame->ExecuteCommand(cmdParameterTable);
    EXPECT_EQ(Windows(menuParameterTable).size(), 2u);
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    EXPECT_FALSE(m_frame->GetCommandState(cmdParameterTable).enabled);
}

TEST_F(ParamTableFrameTest, TheTreesMatchingCommandsWorkOnTheWholeTable)
{
    COpenDocument& document = NewTreatment();
    CGameParam& treatment = document.GetTreatment()->GetTreatment();
    treatment.GetGenParam().numsubjects = 4;
    treatment.GetGenParam().numgroups = 2;
    treatment.GetGenParam().numactualperiods = 2;
    treatment.AdjustParamTable();
    document.GetTreatment()->SetModifiedFlag(false);
    EXPECT_EQ(m_frame->GetShownMenu(), menuStageTree);
    ASSERT_TRUE(m_frame->GetCommandState(cmdPartner).enabled);
    m_frame->ExecuteCommand(cmdPartner);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(treatment.GetParamTable().GetCell(r, c)->GetGroup(), c / 2 + 1);
    EXPECT_TRUE(document.IsModified());
    // Refused (no groups): the message, nothing changed.
    document.GetTreatment()->SetModifiedFlag(false);
    treatment.GetGenParam().numgroups = 0;
    m_frame->ExecuteCommand(cmdStranger);
    EXPECT_EQ(m_ui.m_shown.back(), kNoGroupsMessage);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(ParamTableFrameTest, NewWindowsOpenInsideTheMainWindow)
{
    // Two treatments take the upper part of the main window; the table opens where it is in
    // sight as a whole, not partly below the bottom (which only a scroll bar would reveal).
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    NewTreatment();
    NewTreatment();
    m_frame->ExecuteCommand(cmdParameterTable);
    Settle();
    const QRect room = m_frame->GetMdiArea()->viewport()->rect();
    ASSERT_EQ(m_frame->GetChildWindows().size(), 3u);
    for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
        EXPECT_TRUE(room.contains(child->geometry()))
            << FromQString(child->windowTitle()) << " at " << child->x() << "," << child->y() << " "
            << child->width() << "x" << child->height() << " in " << room.width() << "x"
            << room.height();
}

TEST_F(ParamTableFrameTest, ClosingTheTableKeepsTheDocumentAndTheTablesLayout)
{
    COpenDocument& document = NewTreatment();
    m_frame->ExecuteCommand(cmdParameterTable);
    EEXWEMDIChildWindow* table = Windows(menuParameterTable)[0];
    auto* contents = dynamic_cast<CParamTableFrameWidget*>(table->widget());
    ASSERT_NE(contents, nullptr);
    contents->GetView().SetColumnWidth(1, 44);
    table->close();
    Settle();
    EXPECT_TRUE(Windows(menuParameterTable).empty());
    ASSERT_EQ(m_frame->GetDocuments().GetDocuments().size(), 1u);
    EXPECT_EQ(document.GetTreatment()->m_columnWidths[1], 44);
    EXPECT_EQ(WindowEntries(*m_frame), std::vector<std::string>{"Treatment1"});
    // Opened again, the table takes the kept layout.
    m_frame->ExecuteCommand(cmdParameterTable);
    contents = dynamic_cast<CParamTableFrameWidget*>(Windows(menuParameterTable)[0]->widget());
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->GetView().GetColumnWidth(1), 44);
    // Closing the document closes its table too.
    m_frame->ExecuteCommand(cmdStageTree);
    m_frame->ExecuteCommand(cmdFileClose);
    Settle();
    EXPECT_TRUE(m_frame->GetChildWindows().empty());
    EXPECT_TRUE(m_frame->GetDocuments().GetDocuments().empty());
}

TEST_F(ParamTableFrameTest, RenameTableFromTheTreeMenuShowsTheNewName)
{
    CStageTreeWidget* widget = NewTreatmentFromText(
        "treatment \"M\"{\n\tbackground{\n\t\ttable market{\n\t\t}\n"
        "\t\tnumsubjects = 2;\n\t\tnumgroups = 1;\n"
        "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 1;\n"
        "\t\tprogram{\n\t\t\ttable = market;\n\t\t\tdo{\n"
        "\t\t\t\tx = market.sum(a);\n\t\t\t}\n\t\t}\n\t}\n}\n");
    ASSERT_NE(widget, nullptr);
    COpenDocument& document = *m_frame->GetDocuments().GetDocuments().back();
    CTreatmentTree& tree = widget->GetTree();
    CTreeNode* market = nullptr;
    for (CTreeNode* node : tree.PreOrder())
        if (auto* table = dynamic_cast<EEXDatabaseInfo*>(node->GetElement()))
            if (table->m_name == "market")
                market = node;
    ASSERT_NE(market, nullptr);
    tree.SelectItem(tree.GetRootItem());
    m_frame->UpdateCommandStates();
    ASSERT_FALSE(m_frame->FindActions(cmdRenameTable).empty());
    EXPECT_FALSE(m_frame->FindActions(cmdRenameTable)[0]->isEnabled());
    widget->setCurrentIndex(widget->IndexOf(market));
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(m_frame->FindActions(cmdRenameTable)[0]->isEnabled());

    m_ui.QueueString("offers");
    m_frame->FindActions(cmdRenameTable)[0]->trigger();
    Settle();
    EXPECT_EQ(m_ui.m_prefilled, std::vector<std::string>{"market"});
    const CTreeNode* selected = tree.GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(widget->currentIndex(), widget->IndexOf(selected));
    EXPECT_EQ(widget->currentIndex().data().toString().toStdString(), selected->GetLabel());
    EXPECT_NE(selected->GetLabel().find("offers"), std::string::npos) << selected->GetLabel();
    EXPECT_TRUE(document.IsModified());
    bool lineShown = false;
    for (CTreeNode* node : tree.PreOrder())
        lineShown |= node->GetLabel().find("x = offers.sum(a);") != std::string::npos;
    EXPECT_TRUE(lineShown);
}

// Treatment > Utilities > Make Stage Names Unique from the tree window and from the table window:
// the stages get their new names in the document and in the tree's labels.
TEST_F(ParamTableFrameTest, MakeStageNamesUniqueRenamesTheStagesInTheTree)
{
    CStageTreeWidget* widget = NewTreatmentFromText(
        "treatment \"S\"{\n\tbackground{\n\t\tnumsubjects = 2;\n"
        "\t\tnumgroups = 1;\n\t\tnumpracticeperiods = 0;\n"
        "\t\tnumactualperiods = 1;\n\t}\n\tstage \"A\"{\n\t}\n"
        "\tstage \"A\"{\n\t}\n}\n");
    ASSERT_NE(widget, nullptr);
    COpenDocument& document = *m_frame->GetDocuments().GetDocuments().back();
    CTreatmentTree& tree = widget->GetTree();
    m_frame->UpdateCommandStates();
    ASSERT_FALSE(m_frame->FindActions(cmdMakeStageNamesUnique).empty());
    EXPECT_TRUE(m_frame->FindActions(cmdMakeStageNamesUnique)[0]->isEnabled());
    m_frame->FindActions(cmdMakeStageNamesUnique)[0]->trigger();
    Settle();
    EXPECT_TRUE(document.GetTreatment()->IsModified());
    ASSERT_EQ(tree.GetRootCount(), 3);
    EXPECT_NE(tree.GetRoot(1)->GetLabel().find("A"), std::string::npos);
    EXPECT_NE(tree.GetRoot(2)->GetLabel().find("A 1"), std::string::npos)
        << tree.GetRoot(2)->GetLabel();
    const CGenParam& background = document.GetTreatment()->GetTreatment().GetGenParam();
    ASSERT_EQ(background.m_stages.GetSize(), 2);
    EXPECT_EQ(static_cast<const EEXStage*>(background.m_stages.GetItem(1))->m_name, "A 1");

    // From the table window too; nothing left to change leaves the document as it is.
    document.GetTreatment()->SetModifiedFlag(false);
    m_frame->ExecuteCommand(cmdParameterTable);
    Settle();
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(m_frame->GetCommandState(cmdMakeStageNamesUnique).enabled);
    m_frame->ExecuteCommand(cmdMakeStageNamesUnique);
    EXPECT_FALSE(document.GetTreatment()->IsModified());
}

// Treatment > Import Variable Table... in the table window: the variable's name, then the file;
// each field appends its assignment to the subject's program in that period.
TEST_F(ParamTableFrameTest, ImportVariableTableAppendsTheFileToTheSubjectsPrograms)
{
    COpenDocument& document = NewTreatment();
    CServerDoc& treatment = *document.GetTreatment();
    m_frame->ExecuteCommand(cmdParameterTable);
    Settle();
    ASSERT_EQ(Windows(menuParameterTable).size(), 1u);
    CTempDir dir;
    const std::string path = dir.Path("values.txt");
    CTempDir::WriteBytes(path, "7\r\n");
    CScriptedCommandDialog files;
    CScopedFileDialogUi scope(files);
    files.m_one = path;
    m_ui.QueueString("x");
    treatment.SetModifiedFlag(false);
    m_frame->UpdateCommandStates();
    ASSERT_FALSE(m_frame->FindActions(cmdImportVariableTable).empty());
    EXPECT_TRUE(m_frame->FindActions(cmdImportVariableTable)[0]->isEnabled());
    m_frame->ExecuteCommand(cmdImportVariableTable);
    EXPECT_EQ(files.m_asked, std::vector<std::string>{"one .txt *.txt"});
    EXPECT_EQ(treatment.GetTreatment().GetParamTable().GetCell(0, 0)->GetProgram(), "x = 7;");
    EXPECT_TRUE(treatment.IsModified());

    // Cancel of the name asks for no file and changes nothing.
    treatment.SetModifiedFlag(false);
    m_frame->ExecuteCommand(cmdImportVariableTable);
    EXPECT_EQ(files.m_asked.size(), 1u);
    EXPECT_FALSE(treatment.IsModified());
}

}  // namespace
