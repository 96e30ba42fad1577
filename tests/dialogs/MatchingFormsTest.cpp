// The Group Type and Matching Transformation forms and the parameter table's dialogs: what is
// typed gives the values handed back or the exact message (the form then stays open), Cancel
// hands back nothing, and the matching commands of the parameter table take their values
// through the forms.

#include "dialogs/DialogTestSupport.h"

#include "dialogs/MatchingForms.h"
#include "dialogs/MatchingTestSupport.h"
#include "dialogs/ParamForms.h"
#include "session/documents/DocumentCommandsMatching.h"
#include "session/documents/ServerDoc.h"
#include "session/registry/SessionClasses.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/Params.h"

#include <optional>

namespace {

using Sizes = std::vector<int32_t>;

// Here the form is built directly, without the dialogs or a runner, on the group size and a
// reference to the caller's list. It may write that list only when OK passes.
TEST(GroupTypeForm, TheTypedSizesAreHandedBackOrRefusedWithTheirMessage)
{
    struct CCase {
        const char* text;
        int groupSize;
        std::optional<Sizes> sizes;  // none: refused with the message
        const char* message;
    };
    // Two tests are told apart. "2+3" for a group of 6 is well formed but adds up to 5, so it gets
    // the sum message. "0+4" and "-1+5" add up to the group size of 4 and are still refused as
    // syntax, because a size must be positive. "3x" shows that text left over after a number
    // counts as an error.
    const CCase cases[] = {
        {"2+3+5", 10, Sizes{2, 3, 5}, nullptr},
        {" 1 + 1 ", 2, Sizes{1, 1}, nullptr},
        {"4", 4, Sizes{4}, nullptr},
        {"2+3", 6, std::nullopt, kTypeSizesSumMessage},
        {"2+x", 5, std::nullopt, kTypeSizesSyntaxMessage},
        {"0+4", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"-1+5", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"3x", 3, std::nullopt, kTypeSizesSyntaxMessage},
        {"2++3", 5, std::nullopt, kTypeSizesSyntaxMessage},
        {"", 2, std::nullopt, kTypeSizesSyntaxMessage},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        CShownMessages shown;
        // The 7 stands in none of the accepted lists, so finding it again after a refusal proves
        // that nothing was written.
        Sizes handed{7};
        CGroupPartitionForm form(c.groupSize, handed);
        form.Open();
        EXPECT_EQ(form.Values().Get(CGroupPartitionForm::idType), "");
        const bool ok = TypeAndOk(form, {{CGroupPartitionForm::idType, c.text}});
        EXPECT_EQ(ok, c.sizes.has_value());
        EXPECT_EQ(handed, c.sizes.value_or(Sizes{7}));
        if (c.message)
            EXPECT_EQ(shown.Shown(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(shown.Shown().empty());
    }
}

TEST(MatchingTransformationForm, TheActionAndValueAreHandedBackAsChosen)
{
    struct CCase {
        const char* action;  // the radio index typed
        const char* value;
        bool ok;
        int kind;
        int32_t handedValue;
    };
    // An unchosen action (-1) is not an error: it passes and hands back matchingNoTransformation.
    // The value is tested as an integer with blanks around it allowed, so " -3 " gives -3 while
    // "1.5", "ten" and an empty text are refused.
    const CCase cases[] = {
        {"0", "10", true, matchingAdd, 10},
        {"1", "0", true, matchingMultiply, 0},
        {"1", " -3 ", true, matchingMultiply, -3},
        {"2", "5", true, matchingShuffle, 5},
        {"-1", "0", true, matchingNoTransformation, 0},
        {"0", "1.5", false, 0, 0},
        {"0", "ten", false, 0, 0},
        {"2", "", false, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.value);
        CShownMessages shown;
        CScriptedRunner runner;
        // The step is queued now and runs when AskTransformation opens the form further down. The
        // case and the runner it belongs to are still alive then, so capturing by reference holds.
        // Its return value decides what AskTransformation reports.
        runner.Then([&](CForm& form) {
            // The dialog opens with no action chosen and the value 0.
            EXPECT_EQ(form.Descriptor().m_caption, "Matching Transformation");
            EXPECT_EQ(form.Values().GetRadio(CMatchingTransformationForm::idAdd), -1);
            EXPECT_EQ(form.Values().Get(CMatchingTransformationForm::idValue), "0");
            return TypeAndOk(form, {{CMatchingTransformationForm::idAdd, c.action},
                                    {CMatchingTransformationForm::idValue, c.value}});
        });
        CParamTableDialogs dialogs(runner);
        // 99 is neither a handed value nor an expected kind in the table, so a refusal that wrote
        // to either variable would show.
        int kind = 99;
        int32_t value = 99;
        EXPECT_EQ(dialogs.AskTransformation(kind, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(value, c.handedValue);
            EXPECT_TRUE(shown.Shown().empty());
        } else {
            EXPECT_EQ(kind, 99);
            EXPECT_EQ(value, 99);
            EXPECT_EQ(shown.Shown(), std::vector<std::string>{kEnterAnInteger});
        }
    }
}

TEST(ParamTableDialogs, GroupTypeStaysOpenAfterARefusalAndCancelHandsBackNothing)
{
    CShownMessages shown;
    CScriptedRunner runner;
    // One step makes both attempts on the same open form: 1+2 is 3 against a group size of 4 and
    // is refused, then 2+2 passes.
    runner.Then([](CForm& form) {
        EXPECT_EQ(form.Descriptor().m_caption, "Group Type");
        EXPECT_FALSE(TypeAndOk(form, {{CGroupPartitionForm::idType, "1+2"}}));
        return TypeAndOk(form, {{CGroupPartitionForm::idType, "2 + 2"}});
    });
    runner.Then(Cancel());
    CParamTableDialogs dialogs(runner);
    Sizes sizes;
    EXPECT_TRUE(dialogs.AskTypeSizes(4, sizes));
    EXPECT_EQ(sizes, (Sizes{2, 2}));
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{kTypeSizesSumMessage});
    Sizes untouched{1};
    EXPECT_FALSE(dialogs.AskTypeSizes(4, untouched));
    EXPECT_EQ(untouched, Sizes{1});
    int kind = 5;
    int32_t value = 6;
    // Queued after the dialogs object was built, so that object must work on this same runner and
    // not on a snapshot of its steps.
    runner.Then(Cancel());
    EXPECT_FALSE(dialogs.AskTransformation(kind, value));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(value, 6);
    // Three openings for three questions: the refused "1+2" did not open the Group Type form (178)
    // a second time.
    EXPECT_EQ(runner.m_opened, (std::vector<int32_t>{178, 178, 194}));
}

// The parameter table's commands with the real forms on a scripted runner.
class ParamTableForms : public testing::Test {
protected:
    // The view is updated after the treatment has been filled, so it starts from the finished
    // table. The modified flag is cleared last, so that a set flag in a test can come only from
    // the command under test.
    void SetUp() override
    {
        RegisterSessionClasses();
        MakeMatchingTreatment(m_doc);
        m_view.SetCellEditor(&m_dialogs);
        m_view.SetMatchingDialogs(&m_dialogs);
        m_view.OnInitialUpdate();
        m_doc.SetModifiedFlag(false);
    }
    CSubjectParam& Cell(int r, int c)
    {
        return *m_doc.GetTreatment().GetParamTable().GetCell(r, c);
    }

    CShownMessages m_shown;
    CServerDoc m_doc;
    CScriptedRunner m_runner;
    // Members are built in the order of declaration: the dialogs take the runner and the view
    // takes the document, so each must stay below what it refers to.
    CParamTableDialogs m_dialogs{m_runner};
    CExpTableView m_view{m_doc};
};

TEST_F(ParamTableForms, TransformAddsTheValueChosenInTheForm)
{
    m_runner.Then(OkWith(
        {{CMatchingTransformationForm::idAdd, "0"}, {CMatchingTransformationForm::idValue, "10"}}));
    m_view.OnTransform();
    // Row 3 is the last period, which shows that the command reaches beyond the first one. The
    // setup gave column c the group c / 2 + 1, and 10 is added: column 5 had group 3 and now has
    // 13.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(Cell(3, c).GetGroup(), c / 2 + 11);
    EXPECT_TRUE(m_doc.IsModified());
    m_doc.SetModifiedFlag(false);
    m_runner.Then(Cancel());
    m_view.OnTransform();
    // Still 11 from the first command; a cancelled form that added its value again would give 21.
    EXPECT_EQ(Cell(0, 0).GetGroup(), 11);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(ParamTableForms, TypedPerfectStrangerTakesTheTypeSizesOfTheForm)
{
    // The command asks twice: first the form for the type sizes, then a yes or no question, whose
    // answer is queued separately with the message support.
    m_runner.Then(OkWith({{CGroupPartitionForm::idType, "1+1"}}));
    m_shown.m_ui.QueueAnswer(true);  // "YES, calculate"
    EXPECT_EQ(m_view.OnTypedPerfectStranger(), perfectStrangerWritten);
    ExpectOneOfEachType(m_doc.GetTreatment());
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(ParamTableForms, ACellOpensTheFormOfItsObject)
{
    m_runner.Then(OkWith({{CSubjectParamForm::idName, "first"}}));
    // The view counts its heading row and column, so its cell 1, 1 is cell 0, 0 of the parameter
    // table. In the heading row, column 2 stands for the role with index 1.
    m_view.OnCellDoubleClicked(0, 1, 1);
    m_runner.Then(OkWith({{CRoleForm::idName, "buyer"}}));
    m_view.OnCellDoubleClicked(0, 0, 2);
    EXPECT_EQ(m_runner.m_opened, (std::vector<int32_t>{162, 172}));
    EXPECT_EQ(Cell(0, 0).GetName(), "first");
    EXPECT_EQ(m_doc.GetTreatment().GetRoles().GetAt(1)->GetName(), "buyer");
    EXPECT_TRUE(m_doc.IsModified());
}

}  // namespace
