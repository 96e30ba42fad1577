// The dialogs as the treatment tree opens them: the general parameters and a stage of the
// example treatment edited through the tree, saved, and read back.

#include "DialogTestSupport.h"
#include "editor/TreeTestSupport.h"

#include "dialogs/DialogHost.h"
#include "dialogs/ElementForms.h"
#include "dialogs/ParamForms.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Stage.h"

// Imports the example treatment, edits its general parameters and one stage through the tree, and
// checks that the new values survive a save and a reopen. Before each EditItem the runner is
// handed a scripted OK with field texts, so the answer is waiting when the dialog opens. A second
// document reads the saved file, so the last checks see what was written and not what is still in
// memory.
TEST(TreeEditing, GeneralParametersAndAStageAreEditedSavedAndReadBack)
{
    RegisterTreeTestClasses();
    CTempDir dir;
    CRecordingMessageUi ui;
    CScopedMessageUi uiScope(ui);
    CScriptedRunner runner;
    CDialogHost host(runner);
    CElementEditHostScope hostScope(&host);

    CServerDoc document;
    ASSERT_TRUE(document.ImportTextFile(VX_SOURCE_DIR "/examples/public-goods.txt"));
    // Cleared so that the IsModified check further down speaks for the edits and not for the
    // import.
    document.SetModifiedFlag(false);
    CTreatmentTree tree(document);
    // The stage's item, its label beginning with the stage's name.
    auto node = [&tree](const std::string& name) {
        // The blank after the name keeps "Contribution" from matching a label such as
        // "Contribution2 ...", and items with a parent are passed over.
        for (CTreeNode* n : tree.PreOrder())
            if (!n->GetParent() && n->GetLabel().rfind(name + " ", 0) == 0)
                return n;
        ADD_FAILURE() << name;
        return static_cast<CTreeNode*>(nullptr);
    };

    tree.SelectItem(tree.PreOrder().front());
    runner.Then(
        OkWith({{CGenParamForm::idExchangeRate, "0.25"}, {CGenParamForm::idShowUpFee, "10"}}));
    EXPECT_TRUE(tree.EditItem());
    tree.SelectItem(node("Contribution"));
    runner.Then(OkWith({{CStageForm::idName, "Contribute"}, {CStageForm::idTimeout, "60"}}));
    EXPECT_TRUE(tree.EditItem());
    EXPECT_EQ(runner.m_opened, (std::vector<int32_t>{163, 168}));
    EXPECT_NE(node("Contribute"), nullptr) << "the item shows the stage's new label";
    EXPECT_TRUE(document.IsModified());

    const std::string path = dir.Path("edited.vxt");
    ASSERT_TRUE(document.OnSaveDocument(path)) << (ui.m_shown.empty() ? "" : ui.m_shown.back());
    CServerDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path));
    const CGenParam& g = reread.GetTreatment().GetGenParam();
    EXPECT_EQ(g.exchangerate, 0.25);
    EXPECT_EQ(g.showupfee, 10.0);
    ASSERT_EQ(g.m_stages.GetSize(), 1);
    const auto* stage = static_cast<const EEXStage*>(g.m_stages.GetItem(0));
    EXPECT_EQ(stage->m_name, "Contribute");
    EXPECT_EQ(stage->GetTimeout(), "60");
}
