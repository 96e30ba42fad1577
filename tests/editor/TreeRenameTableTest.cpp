// The tree's Rename Table: the selected declaration renamed throughout the treatment (the
// declaration, the table options and every program that refers to it), the document modified
// and the tree built again; invalid, keyword, standard and declared names refused with their
// message; the command enabled only on a declaration of a table that is not standard.

#include "TreeTestSupport.h"

#include "app/Commands.h"
#include "editor/TreeCommands.h"
#include "platform/Format.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/Programs.h"
#include "treatment/rename/TableRename.h"
#include "treatment/params/TreatmentTextSupport.h"

namespace {

const char* const kRenameFixture = R"(treatment "Rename"{
	background{
		table market{
		}
		table other{
		}
		numsubjects = 2;
		numgroups = 1;
		numpracticeperiods = 0;
		numactualperiods = 1;
		program{
			table = market;
			do{
				y = market.sum(a) + market.maximum(b);
			}
		}
	}
	stage "S"{
		program{
			table = subjects;
			do{
				v = market.find(a == 1, b) + Market.sum(c);
			}
		}
	}
	roles{
		role "R"{
			do{
				w = market.sum(a);
			}
		}
		role "Q"{
		}
	}
}
)";

class TreeRenameTable : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        Open(kRenameFixture);
        m_commands = std::make_unique<CTreeCommands>(*m_tree, FindDialogFunction{});
    }
    // The tree's node of the declaration named name.
    CTreeNode* Declaration(const std::string& name) const
    {
        for (CTreeNode* node : m_tree->PreOrder())
            if (auto* table = dynamic_cast<EEXDatabaseInfo*>(node->GetElement()))
                if (table->m_name == name)
                    return node;
        return nullptr;
    }
    bool Enabled() { return CCommandRoute({m_commands.get()}).Update(cmdRenameTable).enabled; }
    void Rename() { CCommandRoute({m_commands.get()}).Execute(cmdRenameTable, "Rename Table"); }
    std::string Text() { return ExportTreatmentText(m_document->GetTreatment()); }

    std::unique_ptr<CTreeCommands> m_commands;
};

TEST_F(TreeRenameTable, RenamesTheDeclarationAndEveryReferenceAndRebuildsTheTree)
{
    // A collapsed stage and an opened program: the new tree has every item expanded but the
    // programs.
    CTreeNode* stage = m_tree->GetRoot(1);
    ASSERT_NE(stage, nullptr);
    m_tree->ExpandItem(stage, false);
    m_tree->ExpandItem(stage->GetChild(0));
    m_tree->SelectItem(Declaration("market"));
    ASSERT_TRUE(Enabled());
    m_ui.QueueString("offers");
    Rename();

    ASSERT_EQ(m_ui.m_asked.size(), 1u);
    EXPECT_EQ(m_ui.m_asked[0], "Rename table  \"market\" into");
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_TRUE(m_document->IsModified());
    const std::string text = Text();
    EXPECT_NE(text.find("table offers{"), std::string::npos) << text;
    EXPECT_NE(text.find("table = offers;"), std::string::npos) << text;
    EXPECT_NE(text.find("y = offers.sum(a) + offers.maximum(b);"), std::string::npos) << text;
    EXPECT_NE(text.find("v = offers.find(a == 1, b) + Market.sum(c);"), std::string::npos) << text;
    EXPECT_NE(text.find("w = offers.sum(a);"), std::string::npos) << text;
    EXPECT_EQ(text.find("market"), std::string::npos) << text;
    // The tree shows the renamed treatment, the renamed declaration selected.
    CTreeNode* renamed = Declaration("offers");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(m_tree->GetSelectedItem(), renamed);
    EXPECT_EQ(Declaration("market"), nullptr);
    bool lineShown = false;
    for (CTreeNode* node : m_tree->PreOrder())
        lineShown |= node->GetLabel().find("v = offers.find(a == 1, b)") != std::string::npos;
    EXPECT_TRUE(lineShown) << Outline();
    for (CTreeNode* node : m_tree->PreOrder())
        if (node->GetChildCount() > 0) {
            EXPECT_EQ(node->IsExpanded(), !dynamic_cast<EEXAnyProgram*>(node->GetElement()))
                << node->GetLabel();
        }
    // Saving takes the tree's (renamed) elements.
    m_document->UpdateModel();
    EXPECT_EQ(Text(), text);
}

TEST_F(TreeRenameTable, RefusedOrCancelledNamesChangeNothing)
{
    struct CCase {
        const char* answer;   // null: Cancel
        std::string message;  // empty: none
    };
    const CCase cases[] = {
        {nullptr, ""},
        {"Market", ""},  // the same name in other case
        {"2market", StrFormat(kBadTableNameMessage, "2market")},
        {"my table", StrFormat(kBadTableNameMessage, "my table")},
        {"if", StrFormat(kBadTableNameMessage, "if")},
        {"subjects", StrFormat(kBadTableNameMessage, "subjects")},
        {"Globals", StrFormat(kBadTableNameMessage, "Globals")},
        {"", StrFormat(kBadTableNameMessage, "")},
        {"OTHER", StrFormat(kTableExistsMessage, "OTHER")},
    };
    const std::string before = Text();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(cancel)");
        m_ui.m_shown.clear();
        m_tree->SelectItem(Declaration("market"));
        if (c.answer)
            m_ui.QueueString(c.answer);
        else
            m_ui.QueueCancel();
        Rename();
        if (c.message.empty())
            EXPECT_TRUE(m_ui.m_shown.empty());
        else
            EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{c.message});
        EXPECT_FALSE(m_document->IsModified());
        EXPECT_EQ(Text(), before);
        EXPECT_NE(Declaration("market"), nullptr);
    }
}

TEST_F(TreeRenameTable, IsEnabledOnlyOnTheDeclarationOfATableThatIsNotStandard)
{
    m_tree->SelectItem(Declaration("other"));
    EXPECT_TRUE(Enabled());
    m_tree->SelectItem(nullptr);
    EXPECT_FALSE(Enabled());
    m_tree->SelectItem(m_tree->GetRootItem());
    EXPECT_FALSE(Enabled());
    m_tree->SelectItem(Node("S"));
    EXPECT_FALSE(Enabled());
    // A standard table's declaration (the new treatment's "subjects").
    OpenNew();
    m_commands = std::make_unique<CTreeCommands>(*m_tree, FindDialogFunction{});
    CTreeNode* standard = Declaration("subjects");
    ASSERT_NE(standard, nullptr);
    m_tree->SelectItem(standard);
    EXPECT_FALSE(Enabled());
    Rename();
    EXPECT_TRUE(m_ui.m_asked.empty());
}

}  // namespace
