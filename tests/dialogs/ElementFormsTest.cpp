// The forms of stages, screens, table declarations and checkers: what they open with, the rules
// that follow a click, and their OK rules (the exact message and an unchanged element, or the
// changed fields).

#include "DialogTestSupport.h"

#include "dialogs/ElementForms.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"

namespace {
using S = CStageForm;
}

// Each test builds an element, hands it to its form, calls Open and then works on the control
// texts that Values exposes. A click takes two steps, first the new value and then
// OnControlChanged with the control's id, and the tests read back what the rules showed, hid or
// reset. OK is tried through TypeAndOk or OnOK, and the result is read from the element itself,
// since the form writes into the object it was given. Forms whose fields hold expressions also
// receive the tables from CEditTables, which supply the names those expressions may use. Messages
// are collected by a CShownMessages that has to exist before OK is tried.
TEST(StageForm, OpensWithTheStartChoiceOfTheStage)
{
    struct Case {
        int32_t waitForAll;
        const char* condition;
        int32_t timeoutType;
        int32_t start;
        bool conditionShown;
        // Zero-based position in the timeout group, or -1 when no button is chosen.
        int32_t timeoutRadio;
    };
    // The flag is looked at before the condition: row two has waitForAll 1 and "x > 1" and still
    // opens as "wait for all" with the condition hidden. With the flag at 0 the text decides, so
    // "" gives startIfPossible and "x > 1" gives startIf. A timeout type of 7 matches no button,
    // so that group opens at -1.
    const Case cases[] = {
        {1, "", timeoutIfNoInput, startWaitForAll, false, 0},
        {1, "x > 1", timeoutAlways, startWaitForAll, false, 1},
        {0, "", timeoutNever, startIfPossible, false, 2},
        {0, "x > 1", timeoutIfNoInput, startIf, true, 0},
        {0, "", 7, startIfPossible, false, -1},
    };
    for (const Case& c : cases) {
        CEditTables edit;
        EEXStage stage;
        stage.startwaitforall = c.waitForAll;
        stage.SetStartCondition(c.condition);
        stage.timeouttype = c.timeoutType;
        CStageForm form(stage, edit.m_tables);
        form.Open();
        EXPECT_EQ(form.Values().GetRadio(S::idWaitForAll), c.start);
        EXPECT_EQ(form.Values().IsShown(S::idCondition), c.conditionShown);
        EXPECT_EQ(form.Values().GetRadio(S::idTimeoutIfNoInput), c.timeoutRadio);
        // No case sets singleentry, and the continuation stays hidden for a stage that keeps the
        // default.
        EXPECT_FALSE(form.Values().IsShown(S::idSingleEntryContinuation));
    }
}

// The steps share one form, and each starts from the state the step before it left behind.
TEST(StageForm, ClicksShowAndHideTheConditionAndTheContinuation)
{
    CEditTables edit;
    EEXStage stage;
    stage.startwaitforall = 0;
    stage.SetStartCondition("x > 1");
    // With single entry on, the continuation box is visible from the start, although the stage
    // also has a start condition.
    stage.singleentry = 1;
    stage.singleentrycontinuation = 0;
    CStageForm form(stage, edit.m_tables);
    form.Open();
    CFormValues& v = form.Values();
    EXPECT_TRUE(v.IsShown(S::idSingleEntryContinuation));

    // "... and in previous stage(s)" switches to "Start if possible" and hides the condition.
    v.SetChecked(S::idSingleEntryContinuation, true);
    // The handler receives only the control id, so the new check state must already be in the
    // values when it runs.
    form.OnControlChanged(S::idSingleEntryContinuation);
    EXPECT_EQ(v.GetRadio(S::idWaitForAll), startIfPossible);
    // The condition is emptied as well as hidden, so the old "x > 1" cannot reach the stage
    // through a later OK.
    EXPECT_EQ(v.Get(S::idCondition), "");
    EXPECT_FALSE(v.IsShown(S::idCondition));

    // "Start if..." unchecks the continuation and shows the condition.
    v.SetRadio(S::idWaitForAll, startIf);
    // The click names the button itself, while the value of the group is set through the id of its
    // first button, idWaitForAll.
    form.OnControlChanged(S::idStartIf);
    EXPECT_FALSE(v.IsChecked(S::idSingleEntryContinuation));
    EXPECT_TRUE(v.IsShown(S::idCondition));

    // "Wait for all" hides it again; "Start if possible" too.
    v.SetChecked(S::idSingleEntryContinuation, true);
    v.SetRadio(S::idWaitForAll, startWaitForAll);
    form.OnControlChanged(S::idWaitForAll);
    // The continuation was checked again just before, so this shows that "Wait for all" excludes
    // it just as "Start if" does.
    EXPECT_FALSE(v.IsChecked(S::idSingleEntryContinuation));
    EXPECT_FALSE(v.IsShown(S::idCondition));

    // Unchecking "At most one per group in stage" hides and unchecks the continuation.
    v.SetChecked(S::idSingleEntryContinuation, true);
    v.SetChecked(S::idSingleEntry, false);
    form.OnControlChanged(S::idSingleEntry);
    EXPECT_FALSE(v.IsShown(S::idSingleEntryContinuation));
    EXPECT_FALSE(v.IsChecked(S::idSingleEntryContinuation));
    v.SetChecked(S::idSingleEntry, true);
    form.OnControlChanged(S::idSingleEntry);
    EXPECT_TRUE(v.IsShown(S::idSingleEntryContinuation));
    // Hiding the box dropped its check mark for good; showing it again does not bring the mark
    // back.
    EXPECT_FALSE(v.IsChecked(S::idSingleEntryContinuation));
}

TEST(StageForm, OkValidatesTheTimeoutAndTheStartCondition)
{
    struct Case {
        const char* name;
        // Pairs of control id and text. A radio group takes the index as text, so "2" on
        // idWaitForAll picks startIf.
        CTyped typed;
        const char* message;  // "" when OK passes; "*" when only the language reports
    };
    // The names x and g are declared nowhere in this test; they come from the tables in
    // CEditTables, while "nope" is in none of them.
    const Case cases[] = {
        {"start if without condition",
         {{S::idWaitForAll, "2"}, {S::idCondition, ""}},
         "You must enter a start condition."},
        {"start condition does not parse",
         {{S::idWaitForAll, "2"}, {S::idCondition, "x >"}},
         "Error in start condition."},
        {"start condition with an unknown variable",
         {{S::idWaitForAll, "2"}, {S::idCondition, "nope > 1"}},
         "*"},
        {"timeout does not parse", {{S::idTimeout, "30 +"}}, "*"},
        {"timeout with an unknown variable", {{S::idTimeout, "nope"}}, "*"},
        {"timeout of a global", {{S::idTimeout, "g * 10"}}, ""},
        {"start if with a subject's condition",
         {{S::idWaitForAll, "2"}, {S::idCondition, "x > 1"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditTables edit;
        EEXStage stage;
        CStageForm form(stage, edit.m_tables);
        form.Open();
        // Created before OK so that it collects what OK reports.
        CShownMessages shown;
        const bool ok = TypeAndOk(form, c.typed);
        // As a std::string the expected text is compared by content; two const char pointers would
        // be compared by address.
        const std::string message = c.message;
        EXPECT_EQ(ok, message.empty());
        if (message.empty())
            continue;
        // An assertion rather than an expectation, because calling back() on an empty vector is
        // undefined.
        ASSERT_FALSE(shown.Shown().empty());
        if (message != "*") {
            // Just the last message is compared, so the language may report its own error ahead of
            // it.
            EXPECT_EQ(shown.Shown().back(), message);
        }
        // These three are the values of a new stage. In the "start if" cases the form held index 2
        // when OK refused, so a startwaitforall of 1 shows that nothing was written halfway.
        EXPECT_EQ(stage.GetTimeout(), "30");
        EXPECT_EQ(stage.startwaitforall, 1);
        EXPECT_EQ(stage.GetStartCondition(), "");
    }
}

TEST(StageForm, OkWritesEveryField)
{
    CEditTables edit;
    EEXStage stage;
    stage.startwaitforall = 0;
    stage.SetStartCondition("x > 1");
    CStageForm form(stage, edit.m_tables);
    form.Open();
    // "Start if possible" empties the condition on OK.
    ASSERT_TRUE(TypeAndOk(form, {{S::idName, "Decision"},
                                 {S::idWaitForAll, "1"},
                                 {S::idSingleEntry, "1"},
                                 {S::idSingleEntryContinuation, "1"},
                                 {S::idTimeoutIfNoInput, "2"},
                                 {S::idTimeout, "45"}}));
    EXPECT_EQ(stage.m_name, "Decision");
    // "Start if possible" and "start if" both store 0 here, and the condition text alone tells
    // them apart. Had the old text stayed, the stage would reopen as "start if".
    EXPECT_EQ(stage.startwaitforall, 0);
    EXPECT_EQ(stage.GetStartCondition(), "");
    // The parsed form has to go together with the text, or the stage would keep a condition that
    // its text no longer shows.
    EXPECT_EQ(stage.GetParsedStartCondition(), nullptr);
    EXPECT_EQ(stage.singleentry, 1);
    EXPECT_EQ(stage.singleentrycontinuation, 1);
    EXPECT_EQ(stage.timeouttype, timeoutNever);
    EXPECT_EQ(stage.GetTimeout(), "45");
    EXPECT_NE(stage.GetParsedTimeout(), nullptr);

    // A second form on the stage just written goes the other way, from no condition to one, so the
    // parsed condition has to be built anew.
    CStageForm again(stage, edit.m_tables);
    again.Open();
    ASSERT_TRUE(TypeAndOk(again, {{S::idWaitForAll, "2"}, {S::idCondition, "x > 2"}}));
    EXPECT_EQ(stage.GetStartCondition(), "x > 2");
    EXPECT_NE(stage.GetParsedStartCondition(), nullptr);
    EXPECT_EQ(stage.startwaitforall, 0);
}

TEST(ScreenForm, OkCopiesTheThreeFlags)
{
    EEXScreen screen;
    CScreenForm form(screen);
    form.Open();
    // The background box opens checked, so typing "0" below proves that OK also writes a cleared
    // box.
    EXPECT_EQ(form.Values().Get(CScreenForm::idUsesBackground), "1");
    ASSERT_TRUE(TypeAndOk(form, {{CScreenForm::idUsesBackground, "0"},
                                 {CScreenForm::idWithAlert, "1"},
                                 {CScreenForm::idWithoutAlert, "1"}}));
    EXPECT_EQ(screen.usesbg, 0);
    EXPECT_EQ(screen.withalertscreen, 1);
    EXPECT_EQ(screen.noalertscreen, 1);
}

TEST(TableForm, StandardTablesKeepTheirBehaviour)
{
    using T = CTableForm;
    CEditTables edit;
    EEXDatabaseInfo subjects("subjects");
    // Nothing but the name was given, so the constructor itself recognises "subjects" as a
    // standard table.
    ASSERT_TRUE(subjects.m_isStandard);
    CTableForm form(subjects, edit.m_tables);
    form.Open();
    CFormValues& v = form.Values();
    EXPECT_FALSE(v.IsShown(T::idUses)) << "the used variables show only for Session";

    // A click in either group springs back to the stored values (the name too).
    v.Set(T::idName, "typed");
    // No click has been reported yet, so the typed name and the new lifetime are both pending when
    // the handler restores them.
    v.SetRadio(T::idPeriod, lifetimeSession);
    form.OnControlChanged(T::idSession);
    EXPECT_EQ(v.GetRadio(T::idPeriod), subjects.lifetime);
    EXPECT_EQ(v.Get(T::idName), "subjects");
    EXPECT_FALSE(v.IsShown(T::idUses));
    v.SetRadio(T::idWithFirst, executeWithLast);
    form.OnControlChanged(T::idWithLast);
    EXPECT_EQ(v.GetRadio(T::idWithFirst), subjects.execute);

    // OK with a changed lifetime is refused.
    CShownMessages shown;
    // Picks a lifetime that differs from the stored one, whichever that is. OnControlChanged is
    // left out on purpose of the check: it would put the stored value back and leave OK nothing to
    // refuse.
    v.SetRadio(T::idPeriod, subjects.lifetime == lifetimePeriod ? lifetimeSession : lifetimePeriod);
    EXPECT_FALSE(form.OnOK());
    EXPECT_EQ(shown.Shown(),
              std::vector<std::string>{"You cannot modify the behavior of standard tables."});
}

TEST(TableForm, UserTablesChooseTheirLifetimeAndNamesTakeFixedProperties)
{
    using T = CTableForm;
    CEditTables edit;
    EEXDatabaseInfo table("mine");
    // A recognisable id, so that the check after OK can tell that editing keeps it.
    table.SetId(17);
    CTableForm form(table, edit.m_tables);
    form.Open();
    CFormValues& v = form.Values();
    v.SetRadio(T::idPeriod, lifetimeSession);
    form.OnControlChanged(T::idSession);
    EXPECT_TRUE(v.IsShown(T::idUses));
    v.SetRadio(T::idPeriod, lifetimeTreatment);
    form.OnControlChanged(T::idTreatment);
    EXPECT_FALSE(v.IsShown(T::idUses));

    ASSERT_TRUE(
        TypeAndOk(form, {{T::idPeriod, "2"}, {T::idWithFirst, "2"}, {T::idUses, "a, string b"}}));
    EXPECT_EQ(table.lifetime, lifetimeSession);
    EXPECT_EQ(table.execute, executeWithLast);
    // The type word in "string b" belongs to the declaration and not to the name.
    EXPECT_EQ(table.GetDeclaredNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table.GetId(), 17);

    // Renamed to a standard table, the declaration takes that table's fixed lifetime.
    EEXDatabaseInfo renamed("other");
    CTableForm rename(renamed, edit.m_tables);
    rename.Open();
    ASSERT_TRUE(TypeAndOk(rename, {{T::idName, "globals"}, {T::idPeriod, "0"}}));
    // A fresh table of that name supplies the expected lifetime, so the test does not repeat the
    // fixed value.
    const EEXDatabaseInfo globals("globals");
    EXPECT_EQ(renamed.m_name, "globals");
    EXPECT_EQ(renamed.lifetime, globals.lifetime);
    // The standard mark follows the new name; the table was built as "other".
    EXPECT_EQ(renamed.m_isStandard, 1);
}

TEST(CheckerForm, OkParsesAndChecksTheCondition)
{
    // An empty condition is refused, unlike the empty start condition of a stage that starts if
    // possible. "x + 1" passes, so the check does not insist on a comparison.
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"x >", false}, {"nope > 1", false}, {"x > 1", true}, {"x + 1", true}};
    for (const auto& [condition, passes] : cases) {
        SCOPED_TRACE(condition);
        CEditTables edit;
        EEXChecker checker;
        CCheckerForm form(checker, edit.m_tables);
        form.Open();
        CShownMessages shown;
        // The message and button texts are valid in every case, so a refusal caused by the
        // condition alone must hold them back too.
        const bool ok = TypeAndOk(form, {{CCheckerForm::idCondition, condition},
                                         {CCheckerForm::idMessage, "Too much"},
                                         {CCheckerForm::idYes, "Yes"},
                                         {CCheckerForm::idNo, "No"}});
        EXPECT_EQ(ok, passes);
        // On refusal the expected values are those of a new checker: condition "TRUE", no message
        // and "OK" on the no button.
        EXPECT_EQ(checker.GetCondition(), passes ? condition : "TRUE");
        EXPECT_EQ(checker.message, passes ? "Too much" : "");
        EXPECT_EQ(checker.noButtonStr, passes ? "No" : "OK");
        if (passes) {
            EXPECT_NE(checker.GetParsedCondition(), nullptr);
        }
    }
}
