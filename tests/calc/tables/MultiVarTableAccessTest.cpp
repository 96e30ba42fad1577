// Reading and writing variables through a table set: by name, by position, record by record,
// trial values, change records and the modifications of a client's input.

#include "calc/MultiVarTableTestSupport.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/Trialer.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tableset_test;

namespace {
using Texts = std::vector<std::string>;

// Gives the text of a variable found by name, or a marker when there is no cell, so a missing
// variable cannot be taken for one with an empty text.
std::string Read(CMultiVarTable& set, const std::string& name, int level = 0)
{
    const CValueView cell = set.GetVariableCell(name, level, false);
    return cell ? cell->GetText() : "<none>";
}

class MultiVarTableAccess : public ::testing::Test {
protected:
    // The tests rely on this input: "globals" as outer context and "subjects" with three records
    // as inner one, standing at record 1. There x is 100 outside and 20 inside, Profit is 0 and
    // offer has the elements 1 to 3.
    void SetUp() override { MakeSubjectInput(m_set); }

    CRecordingMessageUi m_ui;
    // Declared after m_ui because it is built from a reference to it: members are constructed in
    // this order and destroyed in reverse, so the scope ends while the recorder still exists.
    CScopedMessageUi m_scope{m_ui};
    CMultiVarTable m_set{1};
};
}  // namespace

TEST_F(MultiVarTableAccess, WritesByNameRecordTheRecordWritten)
{
    // Subject 2 (record 1) sets its profit; an equal value records nothing.
    m_set.SetVariable("Profit", CValueReal(0), 0);
    EXPECT_EQ(Changes(m_set), "");
    m_set.SetVariable("Profit", CValueReal(12.5), 0);
    EXPECT_EQ(Cell(m_set, "subjects", "Profit", 1), "12.5");
    // A level number writes exactly that level's table, converting into the cell's type.
    m_set.SetVariable("x", CValueInt(3), 1);
    EXPECT_EQ(Cell(m_set, "globals", "x", 0), "3");
    EXPECT_EQ(Cell(m_set, "subjects", "x", 1), "20");
    // An array element is listed under its own name.
    EXPECT_TRUE(m_set.SetArrayElement("offer", 2, CValueReal(4), 0));
    EXPECT_EQ(Cell(m_set, "subjects", "offer[2]", 1), "4");
    EXPECT_FALSE(m_set.SetArrayElement("nothing", 2, CValueReal(4), 0));
    // Changes() names the records appended, the records changed and the variables written, per
    // table; a table with nothing to report is left out.
    EXPECT_EQ(Changes(m_set),
              "subjects new[] changed[1] vars[Profit,offer[2]]; "
              "globals new[] changed[0] vars[x]");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(MultiVarTableAccess, ANewVariableIsListedInEveryRecord)
{
    // The variable is unknown, so the write adds it to the table at level 0. The column takes the
    // type of the value but not the value itself: its prototype and the other records read 0, and
    // only record 1 gets 3. All three records count as changed, because all have gained a
    // variable.
    m_set.SetVariable("bid", CValueReal(3), 0);
    const CVarTable& subjects = *m_set.FindTable("subjects");
    EXPECT_EQ(subjects.GetPrototype("bid")->GetText(), "0");
    EXPECT_EQ(Cell(m_set, "subjects", "bid", 0), "0");
    EXPECT_EQ(Cell(m_set, "subjects", "bid", 1), "3");
    EXPECT_EQ(Changes(m_set), "subjects new[] changed[0,1,2] vars[bid]");
}

TEST_F(MultiVarTableAccess, ReadsByNameFollowTheLevels)
{
    struct Case {
        const char* name;
        int level;
        bool autoscope;
        const char* text;
    };
    // Level 0 is the innermost context, 1 the next one out and -1 the outermost. With autoscope
    // the search goes on outwards from the given level, which finds Period from level 0; it does
    // not turn inwards, so Profit stays unfound from -1.
    const Case cases[] = {
        {"x", 0, true, "20"},     {"x", 1, true, "100"},          {"x", -1, true, "100"},
        {"Period", 0, true, "2"}, {"Period", 0, false, "<none>"}, {"Profit", -1, true, "<none>"},
        {"only", 0, true, "s2"},
    };
    for (const Case& c : cases) {
        m_set.SetAutoscope(c.autoscope);
        EXPECT_EQ(Read(m_set, c.name, c.level), c.text) << c.name << " " << c.level;
    }
    m_set.SetAutoscope(1);

    CValueString text;
    EXPECT_TRUE(m_set.GetVariable("x", text, 0));
    EXPECT_EQ(text.GetValue(), "20");
    EXPECT_FALSE(m_set.GetVariable("nothing", text, 0));
    CValueReal element;
    m_set.FindTable("subjects")->SetValueByName("offer[3]", 1, CValueReal(8));
    EXPECT_TRUE(m_set.GetArrayElement("offer", 9, element, 0));  // clamped to offer[3]
    EXPECT_EQ(element.GetValue(), 8);
    EXPECT_TRUE(m_set.IsArrayVariable("offer", 0));
    EXPECT_FALSE(m_set.IsArrayVariable("offer", 1));
}

TEST_F(MultiVarTableAccess, TypeOfAVariableOfATableWithoutRecords)
{
    m_set.AddTable("empty");
    m_set.FindTable("empty")->AddVariable("s", CValueString(""));
    m_set.PushContext("empty", -1);
    // The new context is innermost and has no record, so the type can only come from the column. x
    // is found one context further out, in "subjects", and an unknown name gives 0.
    EXPECT_EQ(m_set.GetVariableType("s", 0), kTypeString);
    EXPECT_EQ(m_set.GetVariableType("x", 0), kTypeReal);
    EXPECT_EQ(m_set.GetVariableType("nothing", 0), 0);
}

TEST_F(MultiVarTableAccess, WritesIntoAMissingRecordAreReportedNotMade)
{
    m_set.AddTable("empty");
    m_set.FindTable("empty")->AddVariable("v", CValueReal(0));
    m_set.PushContext("empty", -1);  // no records: record -1
    // The context stands at record -1, where no cell exists. The write is dropped with a message,
    // and no record is created to take it.
    m_set.SetVariable("v", CValueReal(1), 0);
    EXPECT_EQ(m_ui.m_shown, Texts{"Variable \"v\" of table \"empty\" cannot be set: the table "
                                  "has no record -1."});
    EXPECT_EQ(m_set.FindTable("empty")->GetRecordCount(), 0);
    EXPECT_EQ(Changes(m_set), "");
}

TEST_F(MultiVarTableAccess, TrialValuesAreSeenByNameAndCommittedOrDiscarded)
{
    struct Case {
        const char* what;
        bool commit;
        const char* profitAfter;
        const char* changes;
    };
    const Case cases[] = {
        {"discard", false, "0", ""},
        {"commit", true, "6", "subjects new[] changed[1] vars[Profit,offer[2]]"},
    };
    for (const Case& c : cases) {
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        {
            // The trial lasts as long as this object. Until Commit() the writes by name below are
            // kept as pending items, and a second write to the same variable hides the first: 5,
            // then 6, reads as 6.
            EEXDBTrialer trial(set);
            set.SetVariable("Profit", CValueReal(5), 0);
            set.SetVariable("Profit", CValueReal(6), 0);
            EXPECT_TRUE(set.SetArrayElement("offer", 2, CValueReal(1.5), 0));
            // Reads by name see the latest pending value; the table is not written yet.
            EXPECT_EQ(Read(set, "Profit"), "6") << c.what;
            CValueReal element;
            EXPECT_TRUE(set.GetArrayElement("offer", 2, element, 0));
            EXPECT_EQ(element.GetValue(), 1.5) << c.what;
            EXPECT_EQ(Cell(set, "subjects", "Profit", 1), "0") << c.what;
            EXPECT_EQ(Changes(set), "") << c.what;
            // Bound reads and writes neither see nor make trial items.
            CVarTable* table = nullptr;
            int contextIndex, column;
            ASSERT_TRUE(set.ResolveRealVariable("x", 0, table, contextIndex, column));
            EXPECT_EQ(set.GetReal(table, contextIndex, column), 20);
            // This write takes effect at once and outlives a discard. It is not recorded either:
            // the discard case ends with no changes although x is now 21.
            set.SetReal(table, contextIndex, column, 21);
            EXPECT_EQ(Cell(set, "subjects", "x", 1), "21") << c.what;
            if (c.commit)
                trial.Commit();
        }  // a trial still running when the scope ends is discarded
        EXPECT_FALSE(set.IsTrial()) << c.what;
        EXPECT_EQ(set.GetTrialItemCount(), 0) << c.what;
        EXPECT_EQ(Read(set, "Profit"), c.profitAfter) << c.what;
        EXPECT_EQ(Cell(set, "subjects", "Profit", 1), c.profitAfter) << c.what;
        EXPECT_EQ(Changes(set), c.changes) << c.what;
    }
}

TEST_F(MultiVarTableAccess, ATrialItemForTheNextRecordAppendsItOnCommit)
{
    m_set.PushContext("subjects", 3);  // the record after the last
    m_set.BeginTrial();
    m_set.SetVariable("Profit", CValueReal(9), 0);
    // A variable that a trial write adds stays even when the trial is discarded.
    m_set.SetVariable("fresh", CValueInt(1), 0);
    // Record 3 does not exist yet, so the 9 can only come from the pending item.
    EXPECT_EQ(Read(m_set, "Profit"), "9");
    m_set.CommitTrial();
    EXPECT_EQ(m_set.FindTable("subjects")->GetRecordCount(), 4);
    EXPECT_EQ(Cell(m_set, "subjects", "Profit", 3), "9");
    EXPECT_EQ(Cell(m_set, "subjects", "fresh", 3), "1");
    // A record that is new is listed as such, and the variables written into it are not listed one
    // by one.
    EXPECT_EQ(Changes(m_set), "subjects new[3] changed[] vars[]");

    m_set.BeginTrial();
    m_set.SetVariable("late", CValueInt(1), 0);
    m_set.DiscardTrial();
    EXPECT_GE(m_set.FindTable("subjects")->FindColumn("late"), 0);
}

TEST_F(MultiVarTableAccess, TrialItemsOfATableThatLeavesTheSetAreDropped)
{
    m_set.BeginTrial();
    m_set.SetVariable("Profit", CValueReal(5), 0);
    m_set.SetVariable("x", CValueReal(5), 1);
    // The returned table now belongs to the test. Its pending item has to go with it, since a
    // commit would otherwise write to a table that is no longer in the set; the item for "globals"
    // stays, hence the count of 1.
    std::unique_ptr<CVarTable> removed(m_set.RemoveTable("subjects"));
    EXPECT_EQ(m_set.GetTrialItemCount(), 1);
    m_set.CommitTrial();
    EXPECT_EQ(Cell(m_set, "globals", "x", 0), "5");
    EXPECT_EQ(removed->GetValueCellByName("Profit", 1)->GetText(), "0");
}

TEST_F(MultiVarTableAccess, BoundAccessUsesTheRecordOfTheContextIndex)
{
    CVarTable* subjects = m_set.FindTable("subjects");
    CVarTable* globals = m_set.FindTable("globals");
    // The arguments are a table, a context index and a column. Context indexes count from the
    // outermost, so 1 is "subjects" at record 1, the reverse of level numbers, where that context
    // is 0.
    EXPECT_EQ(m_set.GetReal(subjects, 1, 0), 2);  // Subject, an int
    EXPECT_EQ(m_set.GetReal(globals, 0, 2), 100);
    EXPECT_EQ(m_set.GetString(subjects, 1, 6), "s2");
    m_set.SetString(subjects, 1, 6, "new");
    EXPECT_EQ(Cell(m_set, "subjects", "only", 1), "new");
    m_set.SetBoolean(subjects, 1, 0, 1);  // a boolean into an int cell converts
    EXPECT_EQ(m_set.GetColor(subjects, 1, 0), 1);
    EXPECT_EQ(m_set.GetBoolean(subjects, 1, 0), 1);
    EXPECT_TRUE(m_ui.m_shown.empty());
    // A payload of the wrong type for the column is refused with the table's message.
    m_set.SetColor(subjects, 1, 2, 0x0000ff);
    EXPECT_EQ(Cell(m_set, "subjects", "x", 1), "20");
    EXPECT_EQ(m_ui.m_shown.size(), 1u);
    // Two cells were written above, yet nothing is recorded: writes through a bound position leave
    // the change records alone.
    EXPECT_EQ(Changes(m_set), "");
    // Only context indexes 0 and 1 exist; an index on either side of that range throws.
    EXPECT_THROW(m_set.GetReal(subjects, 2, 0), CInvalidArgException);
    EXPECT_THROW(m_set.SetReal(subjects, -1, 0, 1), CInvalidArgException);
}

// ---------------------------------------------------------------------------------------------
// A client's input

namespace {
// Takes over the value, which may be null, so a case table can hold plain pointers and list each
// modification in one line.
EEXDBModification* Mod(const std::string& table, const std::string& text, int record, CValue* value)
{
    return new EEXDBModification(table, text, record, std::unique_ptr<CValue>(value));
}
}  // namespace

TEST_F(MultiVarTableAccess, ClientInputBecomesTrialValuesAndListsTheElementName)
{
    EEXDBModificationArray input;
    input.Add(Mod("subjects", "Profit", 1, new CValueReal(7)));
    input.Add(Mod("subjects", "offer[2]", 1, new CValueReal(3)));
    // The colon leads one level out from "subjects", and the table found there must be the one the
    // modification names.
    input.Add(Mod("globals", ":x", 0, new CValueReal(1)));
    Texts refusals;
    {
        EEXDBTrialer trial(m_set);
        m_set.ApplyModifications(input, "subjects", &refusals);
        // The set must come back with the two contexts it had, or the reads by name below would
        // start from another table.
        EXPECT_EQ(m_set.GetContextCount(), 2);
        EXPECT_EQ(Cell(m_set, "subjects", "Profit", 1), "0");
        EXPECT_EQ(Read(m_set, "Profit"), "7");
        trial.Commit();
    }
    EXPECT_EQ(refusals, Texts{});
    EXPECT_EQ(Cell(m_set, "subjects", "Profit", 1), "7");
    EXPECT_EQ(Cell(m_set, "subjects", "offer[2]", 1), "3");
    EXPECT_EQ(Cell(m_set, "globals", "x", 0), "1");
    EXPECT_EQ(Changes(m_set),
              "subjects new[] changed[1] vars[Profit,offer[2]]; "
              "globals new[] changed[0] vars[x]");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(MultiVarTableAccess, ClientInputIsCheckedBeforeItIsApplied)
{
    struct Case {
        const char* what;
        EEXDBModification* modification;
        const char* refusal;  // "" when applied
        const char* changes;
    };
    // With three records, record 3 is the next one and is appended, while 4 would leave a gap. An
    // index past the array is refused here and not clamped as GetArrayElement() does: offer[4]
    // does not become offer[3]. An int may go into a real, a string may not.
    const Case cases[] = {
        {"applied at its own record", Mod("subjects", "Profit", 2, new CValueReal(1)), "",
         "subjects new[] changed[2] vars[Profit]"},
        {"the next record is appended", Mod("subjects", "Profit", 3, new CValueReal(1)), "",
         "subjects new[3] changed[] vars[]"},
        {"an int into a real", Mod("subjects", "x", 0, new CValueInt(4)), "",
         "subjects new[] changed[0] vars[x]"},
        {"record beyond the next", Mod("subjects", "Profit", 4, new CValueReal(1)),
         "Modification of \"Profit\" in table \"subjects\" refused: record 4 is outside 0..3.", ""},
        {"negative record", Mod("subjects", "Profit", -1, new CValueReal(1)),
         "Modification of \"Profit\" in table \"subjects\" refused: record -1 is outside 0..3.",
         ""},
        {"an expression as index", Mod("subjects", "offer[1+1]", 1, new CValueReal(1)),
         "Modification of \"offer[1+1]\" in table \"subjects\" refused: it is not a variable "
         "name.",
         ""},
        {"unknown variable", Mod("subjects", "nothing", 1, new CValueReal(1)),
         "Modification of \"nothing\" in table \"subjects\" refused: there is no such variable.",
         ""},
        {"element outside the array", Mod("subjects", "offer[4]", 1, new CValueReal(1)),
         "Modification of \"offer[4]\" in table \"subjects\" refused: there is no such "
         "variable.",
         ""},
        {"a variable of another table", Mod("subjects", "Period", 1, new CValueInt(5)),
         "Modification of \"Period\" in table \"subjects\" refused: the variable belongs to "
         "table \"globals\".",
         ""},
        {"unknown table", Mod("prices", "p", 0, new CValueReal(1)),
         "Modification of \"p\" in table \"prices\" refused: there is no such table.", ""},
        {"a string into a real", Mod("subjects", "Profit", 1, new CValueString("a")),
         "Modification of \"Profit\" in table \"subjects\" refused: a value of type string does "
         "not fit the variable of type real.",
         ""},
        {"no value", Mod("subjects", "Profit", 1, nullptr),
         "Modification of \"Profit\" in table \"subjects\" refused: it has no value.", ""},
    };
    for (const Case& c : cases) {
        // A fresh set per case keeps one case's changes out of the next. No trial runs here, so an
        // accepted modification is written and recorded at once.
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        EEXDBModificationArray input;
        input.Add(c.modification);
        Texts refusals;
        set.ApplyModifications(input, "subjects", &refusals);
        // An empty refusal text stands for an empty list, not for a list holding one empty text.
        EXPECT_EQ(refusals, *c.refusal ? Texts{c.refusal} : Texts{}) << c.what;
        EXPECT_EQ(Changes(set), c.changes) << c.what;
        EXPECT_EQ(set.GetContextCount(), 2) << c.what;
    }
    // Outside input never opens a window.
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(MultiVarTableAccess, ARecordIsCopiedWholeOrAsTrialValues)
{
    CVarTable source("input");
    source.AddVariable("Profit", CValueReal(0));
    source.AddVariable("bid", CValueInt(0));
    source.AddRecord();
    // The column comes first and the record second: 2.5 goes into Profit and 4 into bid, both in
    // record 0.
    source.SetValue(0, 0, CValueReal(2.5));
    source.SetValue(1, 0, CValueInt(4));

    m_set.BeginTrial();
    // The two variables of the source become two pending items. "bid" is unknown to "subjects", so
    // its column is added at once with 0, and only the 4 waits for a commit.
    m_set.SetVariablesFromRecord(source, 0);
    EXPECT_EQ(m_set.GetTrialItemCount(), 2);
    EXPECT_EQ(Read(m_set, "bid"), "4");
    EXPECT_EQ(Cell(m_set, "subjects", "bid", 1), "0");
    m_set.DiscardTrial();

    m_set.SetVariablesFromRecord(source, 0);
    EXPECT_EQ(Cell(m_set, "subjects", "Profit", 1), "2.5");
    EXPECT_EQ(Cell(m_set, "subjects", "bid", 1), "4");
    // Written outright, the copy is recorded with * in place of the variable names.
    EXPECT_EQ(Changes(m_set), "subjects new[] changed[1] vars[*]");
    m_set.SetVariablesFromRecord(source, 1);  // no such source record: nothing
    EXPECT_EQ(Changes(m_set), "subjects new[] changed[1] vars[*]");
}

TEST_F(MultiVarTableAccess, CollectDeclaresWhatTheSourceSetDefines)
{
    CMultiVarTable declared(1);
    declared.AddTable("globals");
    declared.AddTable("subjects");
    // The contexts carry the same table names as in the source set, because a variable is declared
    // in the table of the name it was found in. Period is asked for at level 0 and still lands in
    // "globals".
    declared.SetContext2("globals", 0, "subjects", 0);
    declared.FindTable("subjects")->AddRecord();

    declared.CollectVariable("Profit", 0, m_set);   // found in "subjects"
    declared.CollectVariable("Period", 0, m_set);   // found one level out
    declared.CollectVariable("nothing", 0, m_set);  // nowhere
    declared.CollectArray("offer", 0, m_set);
    EXPECT_EQ(declared.FindTable("subjects")->GetVariableNames(),
              (Texts{"Profit", "offer[1]", "offer[2]", "offer[3]"}));
    EXPECT_EQ(declared.FindTable("globals")->GetVariableNames(), Texts{"Period"});
    EXPECT_EQ(declared.GetVariableType("Period", 0), kTypeInt);
    EXPECT_EQ(Changes(declared), "subjects new[] changed[0] vars[Profit]");
}

TEST_F(MultiVarTableAccess, TextsThatNeedNoParsing)
{
    CValueReal value(5);
    // The text "_" succeeds and gives 0, replacing the 5.
    EXPECT_TRUE(EvaluateText(m_set, "_", value));
    EXPECT_EQ(value.GetValue(), 0);
    // The return value is the text that could not be used, and it is empty on success.
    EXPECT_EQ(SetVariableByText(m_set, "Profit+", CValueReal(1)), "Profit+");
    EXPECT_EQ(Changes(m_set), "");
}

TEST_F(MultiVarTableAccess, TextsThroughTheParser)
{
    // References written by text: an element with an index expression, a level prefix.
    EXPECT_EQ(SetVariableByText(m_set, "offer[1+1]", CValueReal(4)), "");
    // The index expression is evaluated before the write, so 1+1 reaches offer[2]. In a client's
    // modification the same text is refused.
    EXPECT_EQ(Read(m_set, "offer[2]"), "4");
    EXPECT_EQ(SetVariableByText(m_set, ":x", CValueReal(5)), "");
    EXPECT_EQ(Read(m_set, "x", 1), "5");
    EXPECT_EQ(Read(m_set, "x"), "20");
    EXPECT_EQ(SetVariableByText(m_set, "fresh", CValueString("f")), "");
    EXPECT_EQ(Read(m_set, "fresh"), "f");
    // Texts that are no single reference are given back; nothing is written.
    EXPECT_EQ(SetVariableByText(m_set, "x + 1", CValueReal(1)), "x + 1");
    EXPECT_EQ(SetVariableByText(m_set, "x", CValue()), "x");
    EXPECT_EQ(Read(m_set, "x"), "20");

    CValueReal real(-1);
    EXPECT_TRUE(EvaluateText(m_set, "x * 2 + :x", real));
    // 20 * 2 + 5, where the 5 is the value written through ":x" above.
    EXPECT_EQ(real.GetValue(), 45);
    CValueString text;
    EXPECT_TRUE(EvaluateText(m_set, "only", text));
    EXPECT_EQ(text.GetValue(), "s2");
    // The type must fit the value's, and the expression must pass its check (with its message).
    real.SetValue(-1);
    EXPECT_FALSE(EvaluateText(m_set, "only", real));
    EXPECT_FALSE(EvaluateText(m_set, "x +", real));
    EXPECT_EQ(real.GetValue(), -1);
    // The failed parse of "x +" can leave a message of its own; clearing makes the next comparison
    // see just the one about the index.
    m_ui.m_shown.clear();
    EXPECT_FALSE(EvaluateText(m_set, "offer[\"a\"]", real));
    EXPECT_EQ(m_ui.m_shown, Texts{"Index has wrong type, array variable: offer"});
    EXPECT_EQ(real.GetValue(), -1);

    EXPECT_EQ(GetExpressionType(m_set, "only"), kTypeString);
    EXPECT_EQ(GetExpressionType(m_set, "x > 1"), kTypeBoolean);
    EXPECT_EQ(GetExpressionType(m_set, "nothere"), 0);
    // An unknown name and an incomplete expression both give 0, so the caller cannot tell them
    // apart by the result.
    EXPECT_EQ(GetExpressionType(m_set, "x >"), 0);
}

TEST_F(MultiVarTableAccess, EvaluateTextParsesChecksTheTypeAndEvaluates)
{
    CMessageCollector collector;
    CValueReal real(5);
    EXPECT_TRUE(EvaluateText(m_set, "1.5", real));
    EXPECT_EQ(real.GetValue(), 1.5);
    EXPECT_FALSE(EvaluateText(m_set, "\"a\"", real));  // a string does not fit a real
    EXPECT_EQ(real.GetValue(), 1.5);
    CValueString text("old");
    EXPECT_TRUE(EvaluateText(m_set, "\"a\"", text));
    EXPECT_EQ(text.GetValue(), "a");
    EXPECT_FALSE(EvaluateText(m_set, "1.5", text));
    // Two types that did not fit have given false without a message; only the syntax error below
    // leaves one.
    EXPECT_EQ(collector.GetMessages(), "");
    EXPECT_FALSE(EvaluateText(m_set, "1 +", real));
    EXPECT_EQ(collector.GetMessages(), "syntax error: line 1 (or above)");

    EXPECT_EQ(GetExpressionType(m_set, "\"a\""), kTypeString);
    EXPECT_EQ(GetExpressionType(m_set, "2.5"), kTypeReal);
    EXPECT_EQ(GetExpressionType(m_set, ""), kTypeNone);
}
