// The edit operations: which form each class opens with which parts of the context, that
// Cancel leaves everything as it was, the question about negative practice periods, and the
// subject cell drawn on the grid's canvas.

#include "DialogTestSupport.h"

#include "dialogs/DialogHost.h"
#include "dialogs/ElementForms.h"
#include "dialogs/SubjectCell.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"

#include <sstream>

// Offers each element to both Edit and EditConnector and compares the forms that were opened. The
// runner has no steps, so it records the form's number and closes it as if cancelled.
TEST(DialogHost, EachClassOpensItsForm)
{
    CEditTables edit;
    const CElementEditContext context{nullptr, &edit.m_genParam.m_tables, &edit.m_tables};
    struct Case {
        std::unique_ptr<EEXStageTreeItem> element;
        int32_t resource;           // 0: no form through Edit
        int32_t connectorResource;  // 0: no form through EditConnector
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<EEXStage>(), 168, 0});
    cases.push_back({std::make_unique<EEXScreen>(), 227, 0});
    cases.push_back({std::make_unique<EEXDatabaseInfo>("t"), 195, 0});
    cases.push_back({std::make_unique<EEXChecker>(), 180, 0});
    cases.push_back({std::make_unique<EEXConnectorIn>(), 240, 0});
    cases.push_back({std::make_unique<EEXConnectorOut>(), 239, 0});
    cases.push_back({std::make_unique<EEXExternalProgram>(), 233, 0});
    cases.push_back({std::make_unique<EEXTableLoader>(), 234, 0});
    cases.push_back({std::make_unique<EEXTableDumper>(), 235, 0});
    // Connectors and triggers open their form through EditConnector only; Edit must not open one
    // for them.
    cases.push_back({std::make_unique<EEXConnector>(), 0, 237});
    cases.push_back({std::make_unique<EEXOnOffTrigger>(), 0, 236});
    cases.push_back({std::make_unique<EEXProgram>(), 171, 0});
    // A class with no form on either path: the expected list stays empty.
    cases.push_back({std::make_unique<EEXWindow>(), 0, 0});
    for (Case& c : cases) {
        // At most one of the two numbers is non-zero, so their sum names the form.
        SCOPED_TRACE(c.resource + c.connectorResource);
        // A new runner for each case, because m_opened would otherwise still hold the forms of the
        // cases before.
        CScriptedRunner runner;
        CDialogHost host(runner);
        // False is also the answer for an element without a form, so these two results alone prove
        // little; the comparison of m_opened below tells the cases apart.
        EXPECT_FALSE(host.Edit(*c.element, context)) << "nothing was confirmed";
        EXPECT_FALSE(host.EditConnector(*c.element, nullptr, edit.m_tables));
        std::vector<int32_t> expected;
        // Zeros are skipped, and the order matches the calls above, Edit first. For the connector
        // the expected list is just 237.
        for (int32_t resource : {c.resource, c.connectorResource})
            if (resource)
                expected.push_back(resource);
        EXPECT_EQ(runner.m_opened, expected);
    }
}

// Edits the same stage twice, first with a refused OK followed by Cancel, then with a valid entry.
TEST(DialogHost, CancelLeavesTheElementEvenAfterInvalidEntries)
{
    CEditTables edit;
    const CElementEditContext context{nullptr, &edit.m_genParam.m_tables, &edit.m_tables};
    EEXStage stage;
    CScriptedRunner runner;
    CDialogHost host(runner);
    // The step runs inside RunModal, after the form was opened. The timeout "+" is no complete
    // expression, so OK is refused; returning false then closes the form as Cancel does.
    runner.Then([](CForm& form) {
        // Lives inside the step so that the message of the refused OK is collected there.
        CShownMessages shown;
        EXPECT_FALSE(
            TypeAndOk(form, {{CStageForm::idName, "typed"}, {CStageForm::idTimeout, "+"}}));
        return false;
    });
    EXPECT_FALSE(host.Edit(stage, context));
    EXPECT_EQ(stage.m_name, "Stage");
    EXPECT_EQ(stage.GetTimeout(), "30");

    // The first step was used up, so this one serves the second Edit. It types only the name, and
    // OK passes because the timeout is again the stage's own "30" and not the "+" typed before.
    runner.Then(OkWith({{CStageForm::idName, "Decision"}}));
    EXPECT_TRUE(host.Edit(stage, context));
    EXPECT_EQ(stage.m_name, "Decision");
}

// No steps are scripted, so each call returns false and the recorded numbers are the real result.
// Five calls give four forms.
TEST(DialogHost, ParameterObjectsOpenTheirForms)
{
    CGenParam genParam;
    CPeriodParam period;
    CRole role;
    CSubjectParam cell;
    CScriptedRunner runner;
    CDialogHost host(runner);
    EXPECT_FALSE(host.EditParam(genParam, genParam, nullptr, nullptr));
    EXPECT_FALSE(host.EditParam(period, genParam, &period, &role));
    EXPECT_FALSE(host.EditParam(role, genParam, &period, &role));
    EXPECT_FALSE(host.EditParam(cell, genParam, &period, &role));
    // A subject cell without its period opens nothing, which is why 162 appears once in the
    // expected list.
    EXPECT_FALSE(host.EditParam(cell, genParam, nullptr, &role));
    EXPECT_EQ(runner.m_opened, (std::vector<int32_t>{163, 161, 172, 162}));
}

// Each case queues the answers, runs the question and checks both the result and how often it was
// asked.
TEST(DialogHost, ConfirmPeriodNumbersAsksOnlyForNegativePracticePeriods)
{
    struct Case {
        int32_t practice;
        std::vector<bool> answers;
        bool result;
        size_t asked;
    };
    // Zero and positive counts pass without a question. For -1 the user's answer becomes the
    // result.
    const Case cases[] = {
        {0, {}, true, 0}, {3, {}, true, 0}, {-1, {false}, false, 1}, {-1, {true}, true, 1}};
    for (const Case& c : cases) {
        CRecordingMessageUi ui;
        // Declared after the recorder and therefore destroyed before it, so the scope never
        // outlasts the object it refers to.
        CScopedMessageUi scope(ui);
        for (bool answer : c.answers)
            ui.QueueAnswer(answer);
        CGenParam genParam;
        genParam.numpracticeperiods = c.practice;
        EXPECT_EQ(ConfirmPeriodNumbers(genParam), c.result);
        // Has to stop the test on a mismatch, since the first question is read by index below.
        ASSERT_EQ(ui.m_asked.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(ui.m_asked[0],
                      "There is a negative number of practice periods\n\nIs this OK?");
        }
    }
}

namespace {
// Writes every call as a line.
class CRecordingCanvas : public CGridCanvas {
public:
    // A fixed area well beyond the cell drawn in the test, so clipping plays no part.
    CPixelRect GetClipBox() const override { return {0, 0, 1000, 1000}; }
    void SelectFont(const CGridFont& font) override
    {
        Line() << "font " << font.m_face << " " << font.m_height << " " << font.m_weight;
    }
    void FillBackground(const CPixelRect& r) override { Line() << "fill " << Rect(r); }
    // The end points are not recorded, so a test can tell that a line was drawn but not where.
    void DrawLine(CPixelPoint, CPixelPoint) override { Line() << "line"; }
    void DrawText(const CPixelRect& r, const std::string& text, ETextAlign align,
                  EVerticalAlign vertical) override
    {
        // The alignments are written as their enum numbers, which is what the expected lines in
        // the test contain.
        Line() << "text " << Rect(r) << " \"" << text << "\" " << static_cast<int>(align) << " "
               << static_cast<int>(vertical);
    }
    void DrawFrame(const CPixelRect& r) override { Line() << "frame " << Rect(r); }
    void InvertRect(const CPixelRect& r) override { Line() << "invert " << Rect(r); }

    std::vector<std::string> m_calls;

private:
    // Gathers the pieces of one call and adds them to the list as a single entry when the
    // temporary dies, at the end of the full statement.
    struct CLine {
        std::vector<std::string>& calls;
        std::ostringstream text;
        // Pushing here means that each CLine object adds one entry, so a copy of it would add
        // another.
        ~CLine() { calls.push_back(text.str()); }
        template <class T>
        CLine& operator<<(const T& value)
        {
            text << value;
            return *this;
        }
    };
    // The object is returned as a temporary built in place, so only one destructor runs and each
    // call gives one line.
    CLine Line() { return CLine{m_calls, {}}; }
    static std::string Rect(const CPixelRect& r)
    {
        std::ostringstream text;
        text << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        return text.str();
    }
};
}  // namespace

// For the cell 100,40 to 180,60 the group box starts one pixel outside the corner, at 99,39, and
// is 15 wide and 13 high. The name's area starts 12 pixels into the cell and runs to its right and
// bottom edges.
TEST(SubjectCell, TheGroupBoxSitsAtTheTopLeftAndTheNameBesideIt)
{
    CSubjectParam cell;
    cell.SetGroup(12);
    cell.SetName("buyer");
    CRecordingCanvas canvas;
    const CGridFont cellFont{"DejaVu Sans", -12, CGridFont::Normal};
    DrawSubjectCell(canvas, {100, 40, 180, 60}, cell, cellFont);
    // The order is part of the result: the bold font for the group comes first, and the cell's
    // font has to be selected again before the name is drawn.
    EXPECT_EQ(canvas.m_calls, (std::vector<std::string>{
                                  "font  -10 700",
                                  "text 99,39-114,52 \"12\" 1 1",
                                  "frame 99,39-114,52",
                                  "font DejaVu Sans -12 400",
                                  "text 112,40-180,60 \"buyer\" 1 2",
                              }));
}
