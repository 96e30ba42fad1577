// The context stack of a table set and the lookup of names against it.

#include "calc/MultiVarTableTestSupport.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tableset_test;

namespace {
using Texts = std::vector<std::string>;

// "name:record" per level, outermost first, and whether GetContexts succeeded.
std::string Levels(const CMultiVarTable& set)
{
    Texts names;
    CLongArray records;
    const bool ok = set.GetContexts(names, records);
    // A failed GetContexts puts "!" in front, and the names it filled in still follow, so one
    // comparison checks both the result and the levels. An empty stack gives an empty text.
    std::string text = ok ? "" : "!";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? " " : "") + names[i] + ":" + std::to_string(records[int(i)]);
    return text;
}
}  // namespace

// The texts list the outermost level first, while the level argument of GetContext counts from the
// innermost, 0, outward; -1 is the outermost level. With two levels, 1 and -1 both mean "globals",
// and 2 and -2 find nothing.
TEST(MultiVarTableContext, LevelsCountFromTheInnermostOutward)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    EXPECT_EQ(Levels(set), "globals:0 subjects:1");
    EXPECT_TRUE(set.HasContexts("globals", "subjects"));
    EXPECT_FALSE(set.HasContexts("subjects", "globals"));
    EXPECT_EQ(set.GetCurrentTableName(), "subjects");

    struct Case {
        int level;
        const char* table;
        int record;
    };
    for (const Case& c : {Case{0, "subjects", 1},
                          {1, "globals", 0},
                          {-1, "globals", 0},
                          {2, "", -1},
                          {-2, "", -1}}) {
        CVarTable* table = nullptr;
        // The start value 7 is neither an expected record nor the -1 for a level not found, so the
        // check fails if GetContext leaves the output untouched.
        int record = 7;
        set.GetContext(c.level, table, record);
        EXPECT_EQ(table ? table->GetName() : "", c.table) << c.level;
        EXPECT_EQ(record, c.record) << c.level;
        std::string name = "?";
        set.GetContextName(c.level, name, record);
        EXPECT_EQ(name, c.table) << c.level;
    }

    // -1 stands for the last record; a missing table gives a level without records.
    set.PushContext("subjects", -1);
    set.PushContext("missing", -1);
    EXPECT_EQ(Levels(set), "globals:0 subjects:1 subjects:2 missing:-1");
    std::string name;
    int record = 0;
    set.GetCurrentContext(name, record);
    EXPECT_EQ(name + ":" + std::to_string(record), "missing:-1");
    CValueReal out;
    // The innermost level has no table, and the search ends there although the levels further out
    // have an "x".
    EXPECT_FALSE(set.GetVariable("x", out, 0));

    // The two pops take off "missing" and the second "subjects". SetContext3 then replaces what is
    // left instead of adding to it, and the same table may stand on two levels.
    set.PopContext();
    set.PopContext();
    set.SetContext3("globals", 0, "subjects", 2, "globals", 0);
    EXPECT_EQ(Levels(set), "globals:0 subjects:2 globals:0");
    set.ClearContexts();
    EXPECT_EQ(Levels(set), "");
    EXPECT_EQ(set.GetCurrentTableName(), "");
    // On an empty stack GetCurrentTableName answers with an empty name, but popping and asking for
    // the current context throw.
    EXPECT_THROW(set.PopContext(), CInvalidArgException);
    EXPECT_THROW(set.GetCurrentContext(name, record), CInvalidArgException);
}

// The saver puts back the whole stack it found. The guard takes off one level and does not push
// one itself, so it is created after the push. The stack goes from "subjects:0 globals:0" to
// "subjects:0" with the guard and back to "globals:0 subjects:1" with the saver.
TEST(MultiVarTableContext, SaverRestoresTheStackAndGuardPopsItsLevel)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    {
        CVarTableContextSaver saver(set);
        set.SetContext1("subjects", 0);
        set.PushContext("globals", 0);
        {
            CVarTableContextGuard guard(set);
            EXPECT_EQ(Levels(set), "subjects:0 globals:0");
        }
        EXPECT_EQ(Levels(set), "subjects:0");
    }
    EXPECT_EQ(Levels(set), "globals:0 subjects:1");
    // The same holds while an exception unwinds: the saver's destructor brings back both levels
    // although ClearContexts had emptied the stack.
    EXPECT_THROW(
        {
            CVarTableContextSaver saver(set);
            set.ClearContexts();
            throw CInvalidArgException();
        },
        CInvalidArgException);
    EXPECT_EQ(Levels(set), "globals:0 subjects:1");
}

TEST(MultiVarTableContext, ANewLevelStandsOnItsOwnTableAfterOthersWereRemoved)
{
    // The set uses the descriptors of removed levels again: nothing of their old level (table
    // found, kind) may remain.
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    set.AddTable("gone");
    set.FindTable("gone")->AddVariable("x", CValueReal(5));
    set.FindTable("gone")->AddRecord();
    set.PushContext("gone", 0);
    CValueReal value(0);
    // This read makes the level find its table, so that something of it could be left over when
    // its descriptor is used again.
    ASSERT_TRUE(set.GetVariable("x", value, 0));
    EXPECT_EQ(value.GetValue(), 5);
    set.PopContext();
    // The returned table is not kept and so is deleted here. A pointer to it left in a reused
    // descriptor would dangle.
    set.RemoveTable("gone");

    set.PushContext("subjects", 2);
    CVarTable* table = nullptr;
    int record = -1;
    set.GetContext(0, table, record);
    EXPECT_EQ(table, set.FindTable("subjects"));
    EXPECT_EQ(record, 2);
    ASSERT_TRUE(set.GetVariable("x", value, 0));
    EXPECT_EQ(value.GetValue(), 30);
    set.PopContext();

    // A level of a table that is missing has no table, whatever the level before it had.
    set.PushContext("missing", 0);
    // The variable table still points to "subjects" from the call above, so the null checked next
    // must have been written by GetContext.
    set.GetContext(0, table, record);
    EXPECT_EQ(table, nullptr);
    set.PopContext();
    EXPECT_EQ(Levels(set), "globals:0 subjects:1");
}

TEST(MultiVarTableContext, SettingTheStackAgainKeepsTheLevelsWhoseTableIsNamedAgain)
{
    // A runner sets the stack for every record: a level whose table is named again at its place
    // stays (its stamp, on which compiled code relies, with it) and only moves to the record;
    // any other level is made anew, and the stack is what clearing it and pushing the levels
    // gives.
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    set.AddTable("offers");
    set.FindTable("offers")->AddVariable("x", CValueReal(7));
    set.FindTable("offers")->AddRecords(4);
    // This counts levels from the innermost, as GetContext does, whereas GetLevelStamp counts from
    // the outermost. With two levels, table(0) and GetLevelStamp(1) speak of the same level.
    const auto table = [&](int level) {
        CVarTable* found = nullptr;
        int record = -1;
        set.GetContext(level, found, record);
        return found;
    };

    set.SetContext2("globals", 0, "subjects", 0);
    const uint64_t globals = set.GetLevelStamp(0);
    const uint64_t subjects = set.GetLevelStamp(1);
    set.SetContext2("globals", 0, "subjects", 2);
    EXPECT_EQ(Levels(set), "globals:0 subjects:2");
    EXPECT_EQ(set.GetLevelStamp(0), globals);
    EXPECT_EQ(set.GetLevelStamp(1), subjects);

    // A level more, its -1 the last record; then the level at its place on another table.
    set.SetContext3("globals", 0, "subjects", -1, "offers", -1);
    EXPECT_EQ(Levels(set), "globals:0 subjects:2 offers:3");
    EXPECT_EQ(set.GetLevelStamp(1), subjects);
    const uint64_t offers = set.GetLevelStamp(2);
    // Each place is compared on its own. Place 1 changes from "subjects" to "offers" and gets a
    // new stamp; place 2 keeps "offers" and its stamp while its record goes from 3 to 0. A change
    // further out does not renew the levels inside it.
    set.SetContext3("globals", 0, "offers", 1, "offers", 0);
    EXPECT_EQ(Levels(set), "globals:0 offers:1 offers:0");
    EXPECT_EQ(set.GetLevelStamp(0), globals);
    EXPECT_NE(set.GetLevelStamp(1), subjects);
    EXPECT_EQ(set.GetLevelStamp(2), offers);
    EXPECT_EQ(table(1), set.FindTable("offers"));
    EXPECT_EQ(table(0), set.FindTable("offers"));

    // Fewer levels; a table replaced under its name (the level finds the new one); a table
    // renamed behind the set's back (the level is made anew, on what the name gives now).
    CLongArray records;
    records.Add(0);
    records.Add(1);
    set.SetContexts({"globals", "subjects"}, records);
    EXPECT_EQ(Levels(set), "globals:0 subjects:1");
    const uint64_t again = set.GetLevelStamp(1);
    // The clone is made while the old table still exists, so the two have different addresses and
    // a level that kept the old pointer would be noticed.
    std::unique_ptr<CVarTable> copy(set.FindTable("subjects")->Clone());
    set.RemoveTable("subjects");
    set.InsertTable("subjects", copy);
    set.SetContext2("globals", 0, "subjects", 0);
    EXPECT_EQ(table(0), set.FindTable("subjects"));
    // The stamp stays although the table is another object, since the name at this place is the
    // same. An equal stamp therefore does not prove that the table is the same object.
    EXPECT_EQ(set.GetLevelStamp(1), again);
    set.SetContext2("globals", 0, "offers", 0);
    EXPECT_EQ(table(0), set.FindTable("offers"));
    const uint64_t named = set.GetLevelStamp(1);
    // SetName goes to the table directly, not through the set. Afterwards "offers" names no table,
    // so the level made anew has a null table but still keeps its name and the record 2 it was
    // given.
    set.FindTable("offers")->SetName("offers2");
    set.SetContext2("globals", 0, "offers", 2);
    EXPECT_NE(set.GetLevelStamp(1), named);
    EXPECT_EQ(table(0), nullptr);
    EXPECT_EQ(Levels(set), "globals:0 offers:2");

    // A level that visits a cursor's selection is no named level: it is made anew.
    CRecordSelection selection;
    selection.m_records.Add(1);
    // One level is left, so that the iteration level comes to place 1, where "subjects" is named
    // next. Place and table name then agree, and the kind of the level alone forces a new one.
    set.SetContext1("globals", 0);
    set.BeginTableIteration(CVarTableDescriptor::kCursorTable, "subjects", &selection);
    const uint64_t cursor = set.GetLevelStamp(1);
    set.SetContext2("globals", 0, "subjects", 0);
    EXPECT_NE(set.GetLevelStamp(1), cursor);
    EXPECT_EQ(Levels(set), "globals:0 subjects:0");
}

TEST(MultiVarTableContext, ResolveFindsTheInnermostLevelThatHasTheName)
{
    struct Case {
        const char* what;
        const char* name;
        int level;
        bool autoscope;
        const char* table;  // "" when not found
        // Counts from the outermost level, against the direction of the field level: 0 is
        // "globals" and 1 is "subjects". It is compared when the name is found.
        int contextIndex;
    };
    // The search starts at the given level and goes outward. "Period" from level 0 passes
    // "subjects" and is found in "globals"; "Profit" from -1 starts at "globals" and does not come
    // back in to "subjects". With autoscope off the search stays in the level where it starts.
    const Case cases[] = {
        {"in both: the inner level wins", "x", 0, true, "subjects", 1},
        {"one ':'", "x", 1, true, "globals", 0},
        {"'\\'", "x", -1, true, "globals", 0},
        {"only outside, autoscope", "Period", 0, true, "globals", 0},
        {"only outside, no autoscope", "Period", 0, false, "", 0},
        {"'\\' to an inner-only variable", "Profit", -1, true, "", 0},
        {"beyond the outermost level", "x", 2, true, "", 0},
        {"unknown", "nothing", 0, true, "", 0},
        {"case counts", "profit", 0, true, "", 0},
    };
    for (const Case& c : cases) {
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        set.SetAutoscope(c.autoscope ? 1 : 0);
        CVarTable* table = nullptr;
        int contextIndex = -5, column = -5, type = -5;
        const bool found = set.ResolveVariable(c.name, c.level, table, contextIndex, column, type);
        EXPECT_EQ(found, *c.table != 0) << c.what;
        EXPECT_EQ(table ? table->GetName() : "", c.table) << c.what;
        if (found) {
            EXPECT_EQ(contextIndex, c.contextIndex) << c.what;
            EXPECT_EQ(table->GetVariableName(column), c.name) << c.what;
            EXPECT_EQ(type, table->GetColumnPrototype(column)->GetType()) << c.what;
        }
    }
}

TEST(MultiVarTableContext, ALevelWithoutTableStopsTheSearch)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    set.PushContext("missing", 0);
    CVarTable* table = nullptr;
    int contextIndex, column, type;
    // "missing" is the innermost level, index 2. Starting at 0 the search meets it and stops,
    // though "subjects" has an "x"; starting at 1 leaves it out and finds index 1.
    EXPECT_FALSE(set.ResolveVariable("x", 0, table, contextIndex, column, type));
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(set.ResolveVariable("x", 1, table, contextIndex, column, type));
    EXPECT_EQ(contextIndex, 1);
}

TEST(MultiVarTableContext, TypedResolutionAcceptsOnlyItsTypes)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    CVarTable* table = nullptr;
    int contextIndex, column;
    EXPECT_TRUE(set.ResolveRealVariable("x", 0, table, contextIndex, column));
    // A real may be read from an int column. Otherwise the type has to fit: the string "only" is
    // refused as a real, and the numbers "x" and "Subject" are refused as boolean and colour.
    EXPECT_TRUE(set.ResolveRealVariable("Subject", 0, table, contextIndex, column));  // int
    EXPECT_FALSE(set.ResolveRealVariable("only", 0, table, contextIndex, column));
    EXPECT_TRUE(set.ResolveStringVariable("only", 0, table, contextIndex, column));
    EXPECT_FALSE(set.ResolveBooleanVariable("x", 0, table, contextIndex, column));
    EXPECT_FALSE(set.ResolveColorVariable("Subject", 0, table, contextIndex, column));
}

TEST(MultiVarTableContext, ResolveVariableTextCountsColonsAndNamesArrayElements)
{
    struct Case {
        const char* text;
        const char* table;
        const char* columnName;
    };
    // Each leading ':' moves one level out, and blanks after it do not matter. An index is
    // evaluated and written anew, so "offer [ 2.0 ]" becomes "offer[2]": an array element is a
    // column of its own with the index in its name.
    const Case cases[] = {
        {"x", "subjects", "x"},
        {":x", "globals", "x"},
        {": x", "globals", "x"},
        {"::x", "", "x"},  // two levels out: beyond the outermost
        {"offer[2]", "subjects", "offer[2]"},
        {"offer [ 2.0 ]", "subjects", "offer[2]"},
        {"offer[7]", "", "offer[7]"},  // no such element column
        {"Period", "globals", "Period"},
    };
    for (const Case& c : cases) {
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        CVarTable* table = nullptr;
        int contextIndex, column, type;
        std::string columnName;
        const bool found =
            set.ResolveVariableText(c.text, 0, table, contextIndex, column, type, columnName);
        EXPECT_EQ(found, *c.table != 0) << c.text;
        EXPECT_EQ(table ? table->GetName() : "", c.table) << c.text;
        // The column name is checked before found is looked at, since it is also filled in for
        // names that are not found, such as "offer[7]".
        EXPECT_EQ(columnName, c.columnName) << c.text;
        if (found) {
            EXPECT_EQ(table->GetVariableName(column), c.columnName) << c.text;
        }
    }
}

TEST(MultiVarTableContext, StrVarIsArrayAndValidNames)
{
    struct Case {
        const char* text;
        bool array;
        const char* base;
        double index;
        int level;
        size_t messages;
    };
    // Without a '[' and a ']' after it the text is quietly no array. With both, an index that
    // cannot be evaluated gives an error message. "x[2 * 3 - 1]" gives 6 - 1 = 5, a fraction such
    // as -0.5 is kept, and text after the ']' is ignored.
    const Case cases[] = {
        {"x [2]", true, "x", 2, 0, 0},
        {" x[ -0.5 ]tail", true, "x", -0.5, 0, 0},
        {"x", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
        {"x]y[", false, "", 0, 0, 0},
        {"x[", false, "", 0, 0, 0},
        {"x[)]", false, "", 0, 0, 2},  // the parser's message, then the index error
        {"x[]", false, "", 0, 0, 1},
        {": :x[3]", true, "x", 3, 2, 0},
        {"x[2 * 3 - 1]", true, "x", 5, 0, 0},
    };
    for (const Case& c : cases) {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CMultiVarTable set(1);
        std::string base;
        double index = 0;
        int level = 0;
        EXPECT_EQ(StrVarIsArray(set, c.text, base, index, level), c.array) << c.text;
        if (c.array) {
            EXPECT_EQ(base, c.base) << c.text;
            EXPECT_EQ(index, c.index) << c.text;
            EXPECT_EQ(level, c.level) << c.text;
        }
        // This has to be an ASSERT, which leaves the test on failure: calling back() on an empty
        // list below would be undefined.
        ASSERT_EQ(ui.m_shown.size(), c.messages) << c.text;
        if (c.messages) {
            EXPECT_EQ(ui.m_shown.back(),
                      "Please inform the Experimenter: ERROR in CMultiVarTable::StrVarIsArray");
        }
    }

    struct NameCase {
        const char* text;
        bool valid;
    };
    // A digit cannot come first, "_" alone is no name, and bytes from 0x80 up are refused at the
    // start and further in, while 0x7f is accepted. The text "\x7f" "a" is written in two parts
    // because the 'a' would otherwise be read as one more hex digit of the escape.
    for (const NameCase& c : {NameCase{"a_1", true},
                              {"_a", true},
                              {"Profit", true},
                              {"x[2]", true},
                              {"_", false},
                              {"", false},
                              {"1a", false},
                              {"a b", false},
                              {"a-b", false},
                              {"~a", true},
                              {"\x7f"
                               "a",
                               true},
                              {"\x80"
                               "a",
                               false},
                              {"a\xe4", false}}) {
        CMultiVarTable set(1);
        EXPECT_EQ(IsValidVariableName(set, c.text), c.valid) << c.text;
    }
}
