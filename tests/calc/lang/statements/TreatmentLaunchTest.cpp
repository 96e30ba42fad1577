/*
 * Builds treatment launch statements from option lists as the parser would hand them over and
 * checks how the options are sorted into start mode, conditions, selection and programs. It then
 * checks how a launch is stored, loaded, cloned and printed. The builders return raw pointers that
 * pass from part to part until a unique_ptr holds the finished launch. The record helpers spell
 * out the expected bytes field by field, so a changed field order or width shows as a mismatch. An
 * option's number and time are set after construction: a stored record carries them, a clone
 * starts without them.
 */
#include "calc/StatementRecords.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/tables/MultiVarTable.h"

#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using Launch = std::unique_ptr<CStatementTreatmentLaunch>;
using Option = CLaunchSpecification;

CCalcExpression* Num(double v) { return new CCalcNumber(1, v); }
CCalcVar* Var(const std::string& name) { return new CCalcVar(1, name); }

// A program with the single statement name = v, so a test can tell programs apart by the assigned
// name.
CCalcProgram* AssignmentProgram(const std::string& name, double v)
{
    auto* program = new CCalcProgram;
    program->Add(new CStatementAssignment(Var(name), Num(v)));
    return program;
}

// The owning option list of the parser, in program order.
EEXObArray* Options(std::initializer_list<Option*> options)
{
    // An empty initializer list gives an empty list object, not null; a launch has to accept both,
    // and they are tested separately.
    auto* list = new EEXObArray;
    for (Option* o : options)
        list->Add(o);
    return list;
}

// Target n and file t.vxt are fixed here and repeated in LaunchRecord, so both places must change
// together. The options may be null.
Launch MakeLaunch(EEXObArray* options)
{
    return std::make_unique<CStatementTreatmentLaunch>(Var("n"), new CCalcString(1, "t.vxt"),
                                                       options);
}

// Collects the kinds in list order, so one comparison covers the number of conditions as well as
// their sequence.
std::vector<int32_t> ConditionKinds(const CStatementTreatmentLaunch& launch)
{
    std::vector<int32_t> kinds;
    for (int i = 0; i < launch.GetConditionCount(); ++i)
        kinds.push_back(launch.GetCondition(i)->GetKind());
    return kinds;
}

// A missing expression becomes "-", which lets the expectation tables state it as plain text.
std::string TextOf(const CCalcExpression* e) { return e ? e->GetText() : "-"; }

// if(x); afterstart(2); select(y) sortedby(1); posttreatmentprogram { a = 1; }
// donowintreatment { b = 2; } preselectionprogram { }
Launch FullLaunch()
{
    // Three of the six options stay conditions: if (kind 3), afterstart (6) and
    // preselectionprogram (8). Select and the two other programs leave the list, so the
    // preselection program, given last, is GetCondition(2).
    Launch launch = MakeLaunch(Options({
        new Option(Option::kIf, Var("x")),
        new Option(Option::kAfterStart, Num(2)),
        new Option(Option::kSelect, Var("y"), Num(1)),
        new Option(Option::kPostTreatmentProgram, nullptr, nullptr, AssignmentProgram("a", 1)),
        new Option(Option::kDoNowInTreatment, nullptr, nullptr, AssignmentProgram("b", 2)),
        new Option(Option::kPreselectionProgram, nullptr, nullptr, new CCalcProgram),
    }));
    return launch;
}

// The fields stand in stored order. Absent parts are passed as kNullRecord; an option whose number
// and time were not set has -1 and 0 there.
Bytes OptionRecord(int32_t kind, const Bytes& argument, const Bytes& order, const Bytes& program,
                   int32_t number, int64_t time)
{
    return Record("CLaunchSpecification",
                  Concat({I32(kind), argument, order, program, I32(number), I64(time)}));
}

// The conditions, post and doNow arguments must each begin with their own count as I32, while
// selection and order are single records. The repeat flag sits between the conditions and the
// selection.
Bytes LaunchRecord(int32_t startMode, const Bytes& conditions, int32_t repeat,
                   const Bytes& selection, const Bytes& order, const Bytes& post,
                   const Bytes& doNow)
{
    return Record("CStatementTreatmentLaunch",
                  Concat({I32(startMode), VarRecord("n"), StringRecord("t.vxt"), conditions,
                          I32(repeat), selection, order, post, doNow}));
}

// The record tests need a suite name of their own, because googletest refuses a suite that mixes
// TEST and TEST_F, and TreatmentLaunch is used with TEST.
class TreatmentLaunchRecords : public StatementRecordTest {};
}  // namespace

TEST(TreatmentLaunch, ParserOptionsBecomeModeConditionsSelectionAndPrograms)
{
    struct Case {
        const char* what;
        // Called when its row runs, so the raw list goes straight into MakeLaunch and none is
        // built for a row that is not reached.
        std::function<EEXObArray*()> options;
        // 0 after welcome, 1 after dropout, 2 when the options hold neither of them.
        int32_t startMode;
        // Select, post-treatment and do-now options do not appear here, as they go to places of
        // their own.
        std::vector<int32_t> conditions;
        std::string selection, order;
        int postPrograms, doNowPrograms;
    };
    const Case cases[] = {
        {"no options", [] { return nullptr; }, 2, {}, "-", "-", 0, 0},
        {"empty list", [] { return Options({}); }, 2, {}, "-", "-", 0, 0},
        {"welcome", [] { return Options({new Option(Option::kWelcome)}); }, 0, {0}, "-", "-", 0, 0},
        {"dropout after welcome: the last one wins",
         [] {
             // Both options remain as conditions 0 and 1; it is just the start mode that the later
             // one overwrites.
             return Options({new Option(Option::kWelcome), new Option(Option::kDropout, Num(3))});
         },
         1,
         {0, 1},
         "-",
         "-",
         0,
         0},
        {"conditions in program order",
         [] {
             // None of these five kinds touches the start mode, so it stays 2, and the
             // preselection program counts as a condition although it carries a program.
             return Options(
                 {new Option(Option::kWhenever, Var("go")),
                  new Option(Option::kAtTime, new CCalcString(1, "12:00")),
                  new Option(Option::kAfterEnd, Num(1)), new Option(Option::kWhen, Var("w")),
                  new Option(Option::kPreselectionProgram, nullptr, nullptr, new CCalcProgram)});
         },
         2,
         {5, 2, 7, 4, 8},
         "-",
         "-",
         0,
         0},
        {"a later select replaces condition and order",
         [] {
             // The second select has no order, and "-" is expected: the replacement clears the
             // earlier "rank" instead of keeping it beside the new condition.
             return Options({new Option(Option::kSelect, Var("first"), Var("rank")),
                             new Option(Option::kSelect, Var("second"))});
         },
         2,
         {},
         "second",
         "-",
         0,
         0},
        {"programs go to their lists",
         [] {
             // The post-treatment program stands between two do-now programs, so the counts 1 and
             // 2 come out right just when the kind decides the list.
             return Options({new Option(Option::kDoNowInTreatment, nullptr, nullptr,
                                        AssignmentProgram("a", 1)),
                             new Option(Option::kPostTreatmentProgram, nullptr, nullptr,
                                        AssignmentProgram("b", 1)),
                             new Option(Option::kDoNowInTreatment, nullptr, nullptr,
                                        AssignmentProgram("c", 1))});
         },
         2,
         {},
         "-",
         "-",
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch = MakeLaunch(c.options());
        EXPECT_EQ(launch->GetStartMode(), c.startMode);
        // The row with dropout after welcome matters here: a welcome option among the conditions
        // is not enough, the final start mode decides.
        EXPECT_EQ(launch->IsWelcome(), c.startMode == 0);
        EXPECT_EQ(ConditionKinds(*launch), c.conditions);
        EXPECT_EQ(TextOf(launch->GetSelectionCondition()), c.selection);
        EXPECT_EQ(TextOf(launch->GetSelectionOrder()), c.order);
        EXPECT_EQ(launch->GetPostTreatmentProgramCount(), c.postPrograms);
        EXPECT_EQ(launch->GetDoNowProgramCount(), c.doNowPrograms);
        EXPECT_FALSE(launch->IsRepeating());
    }
}

// The counts checked above would not notice swapped programs, so this test identifies each one by
// the variable it assigns.
TEST(TreatmentLaunch, ProgramListsKeepTheirOrder)
{
    Launch launch = MakeLaunch(Options({
        new Option(Option::kDoNowInTreatment, nullptr, nullptr, AssignmentProgram("first", 1)),
        new Option(Option::kDoNowInTreatment, nullptr, nullptr, AssignmentProgram("second", 1)),
    }));
    auto nameIn = [](const CCalcProgram* p) {
        // The cast holds because AssignmentProgram puts exactly one assignment into the program,
        // at index 0.
        return static_cast<const CStatementAssignment*>(p->GetStatement(0))
            ->GetLeftSide()
            ->GetName();
    };
    EXPECT_EQ(nameIn(launch->GetDoNowProgram(0)), "first");
    EXPECT_EQ(nameIn(launch->GetDoNowProgram(1)), "second");
}

TEST_F(TreatmentLaunchRecords, StoredFormKeepsTheOptions)
{
    Launch launch = FullLaunch();
    launch->SetRepeating(1);
    launch->GetCondition(1)->SetNumber(1);
    // 2 to the power of 40 does not fit into 32 bits; a time stored or read through a narrower
    // field would come back as 0.
    launch->GetCondition(0)->SetTime(int64_t(1) << 40);
    // Expected bytes of FullLaunch with the settings above. The select option shows up as
    // selection y and order 1 behind the repeat flag, not as a fourth condition. The option never
    // given a number keeps -1, and the empty preselection program is a program record with count
    // 0.
    const Bytes record = LaunchRecord(
        2,
        Concat({I32(3),
                OptionRecord(3, VarRecord("x"), kNullRecord, kNullRecord, -1, int64_t(1) << 40),
                OptionRecord(6, NumberRecord(2), kNullRecord, kNullRecord, 1, 0),
                OptionRecord(8, kNullRecord, kNullRecord, Record("CCalcProgram", I32(0)), -1, 0)}),
        1, VarRecord("y"), NumberRecord(1),
        Concat({I32(1), Record("CCalcProgram", ProgramBody({AssignmentRecord("a", 1)}))}),
        Concat({I32(1), Record("CCalcProgram", ProgramBody({AssignmentRecord("b", 2)}))}));
    EXPECT_EQ(StoreRecord(*launch), record);

    Launch loaded = LoadExactly<CStatementTreatmentLaunch>(record);
    ASSERT_TRUE(loaded);
    // Storing the loaded launch again covers the fields that the getters below do not look at,
    // such as the target, the file name and the programs.
    EXPECT_EQ(StoreRecord(*loaded), record);
    EXPECT_TRUE(loaded->IsRepeating());
    EXPECT_EQ(ConditionKinds(*loaded), (std::vector<int32_t>{3, 6, 8}));
    EXPECT_EQ(loaded->GetCondition(1)->GetNumber(), 1);
    EXPECT_EQ(loaded->GetCondition(0)->GetTime(), int64_t(1) << 40);
    EXPECT_EQ(TextOf(loaded->GetCondition(0)->GetArgument()), "x");
    // An empty program must load as a program object and not collapse to null.
    ASSERT_NE(loaded->GetCondition(2)->GetProgram(), nullptr);
}

TEST_F(TreatmentLaunchRecords, OptionsWithoutStoredFieldsReadAsOptionsWithoutKind)
{
    // Earlier writers stored each option as a plain object record without fields.
    const Bytes record =
        LaunchRecord(0, Concat({I32(2), Record("EEXObject", {}), Record("EEXObject", {})}), 0,
                     kNullRecord, kNullRecord, I32(0), I32(0));
    Launch loaded = LoadExactly<CStatementTreatmentLaunch>(record);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsWelcome());
    ASSERT_EQ(loaded->GetConditionCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CLaunchSpecification* option = loaded->GetCondition(i);
        // Without stored fields the option keeps its unset state; the record built further down
        // writes this kind as -1.
        EXPECT_EQ(option->GetKind(), CLaunchSpecification::kNoKind);
        EXPECT_EQ(option->GetArgument(), nullptr);
        EXPECT_EQ(option->GetProgram(), nullptr);
    }
    // Such a launch cannot pass its check: its options are unknown.
    {
        CMultiVarTable tables;
        tables.AddTable("globals");
        tables.SetContext1("globals", 0);
        // Created before Check, so that it is in place when the message is shown.
        CMessageCollector collector;
        EXPECT_FALSE(loaded->Check(tables));
        // The text is there once although both options lack a kind.
        EXPECT_EQ(collector.GetMessages(), "Error in option");
    }
    // Stored again, they carry their (missing) kind.
    const Bytes option = OptionRecord(-1, kNullRecord, kNullRecord, kNullRecord, -1, 0);
    // Loading and storing does not reproduce the old bytes: each plain object record turns into a
    // full option record with its six fields.
    EXPECT_EQ(StoreRecord(*loaded), LaunchRecord(0, Concat({I32(2), option, option}), 0,
                                                 kNullRecord, kNullRecord, I32(0), I32(0)));
}

TEST_F(TreatmentLaunchRecords, DamagedLaunchRecordsAreRefused)
{
    const Bytes noPrograms = I32(0);
    // A well-formed welcome option, which lets the loader get past the conditions to the bad entry
    // among the programs.
    const Bytes goodOption = OptionRecord(0, kNullRecord, kNullRecord, kNullRecord, -1, 0);
    struct Case {
        const char* what;
        Bytes record;
        // In these rows 6 goes with an object that is null or of the wrong class, and 7 with a
        // number outside its range.
        int cause;
    };
    const Case cases[] = {
        {"a value among the options",
         LaunchRecord(2, Concat({I32(1), Record("CValue", I32(1))}), 0, kNullRecord, kNullRecord,
                      noPrograms, noPrograms),
         6},
        {"a null option",
         LaunchRecord(2, Concat({I32(1), kNullRecord}), 0, kNullRecord, kNullRecord, noPrograms,
                      noPrograms),
         6},
        {"option of kind 12",
         LaunchRecord(
             2, Concat({I32(1), OptionRecord(12, kNullRecord, kNullRecord, kNullRecord, -1, 0)}), 0,
             kNullRecord, kNullRecord, noPrograms, noPrograms),
         7},
        {"a statement among the post-treatment programs",
         LaunchRecord(2, Concat({I32(1), goodOption}), 0, kNullRecord, kNullRecord,
                      Concat({I32(1), AssignmentRecord("x", 1)}), noPrograms),
         6},
        {"a null do-now program",
         LaunchRecord(2, I32(0), 0, kNullRecord, kNullRecord, noPrograms,
                      Concat({I32(1), kNullRecord})),
         6},
        {"start mode 5",
         LaunchRecord(5, I32(0), 0, kNullRecord, kNullRecord, noPrograms, noPrograms), 7},
        {"no target",
         Record("CStatementTreatmentLaunch",
                Concat({I32(2), kNullRecord, StringRecord("t.vxt"), I32(0), I32(0), kNullRecord,
                        kNullRecord, noPrograms, noPrograms})),
         6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadErrorCause<CStatementTreatmentLaunch>(c.record), c.cause) << c.what;

    const Bytes full = StoreRecord(*FullLaunch());
    // Tries each proper prefix, from no bytes at all up to one byte short of the whole. Each must
    // throw, so a missing tail is never filled with defaults.
    for (size_t n = 0; n < full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(LoadRecord<CStatementTreatmentLaunch>(cut), CArchiveException) << n;
    }
}

TEST_F(TreatmentLaunchRecords, CloneIsDeepButLeavesWhatTheSchedulerSets)
{
    Launch launch = FullLaunch();
    launch->SetRepeating(1);
    launch->GetCondition(1)->SetNumber(4);
    launch->GetCondition(0)->SetTime(99);
    // Clone hands out a raw pointer that the caller has to own.
    Launch clone(launch->Clone());

    // The settings made above are the ones that must not travel: repeating goes back to off,
    // number 4 to -1 and time 99 to 0.
    EXPECT_FALSE(clone->IsRepeating());
    EXPECT_EQ(clone->GetCondition(1)->GetNumber(), -1);
    EXPECT_EQ(clone->GetCondition(0)->GetTime(), 0);
    EXPECT_NE(clone->GetCondition(0), launch->GetCondition(0));
    EXPECT_NE(clone->GetCondition(2)->GetProgram(), launch->GetCondition(2)->GetProgram());
    EXPECT_NE(clone->GetDoNowProgram(0), launch->GetDoNowProgram(0));

    // Apart from those, the clone stores exactly as the source did before the scheduler's
    // settings.
    const Bytes expected = StoreRecord(*FullLaunch());
    // The source is destroyed before the clone is stored. If the two shared a part, the next line
    // would read freed memory.
    launch.reset();
    EXPECT_EQ(StoreRecord(*clone), expected);
}

TEST(TreatmentLaunch, OptionCloneCopiesKindAndOwnedParts)
{
    // Fills argument, order and program at once, so that one clone covers the three owned parts.
    Option option(Option::kSelect, Var("a"), Var("b"), AssignmentProgram("c", 1));
    option.SetNumber(3);
    option.SetTime(7);
    std::unique_ptr<Option> clone(option.Clone());
    EXPECT_EQ(clone->GetKind(), Option::kSelect);
    EXPECT_EQ(TextOf(clone->GetArgument()), "a");
    EXPECT_EQ(TextOf(clone->GetOrder()), "b");
    ASSERT_NE(clone->GetProgram(), nullptr);
    EXPECT_NE(clone->GetProgram(), option.GetProgram());
    EXPECT_EQ(clone->GetProgram()->GetSize(), 1);
    EXPECT_EQ(clone->GetNumber(), -1);
    EXPECT_EQ(clone->GetTime(), 0);
}

TEST(TreatmentLaunch, OptionsPrintAsProgramText)
{
    CMultiVarTable tables;
    struct Case {
        std::function<Option*()> build;
        // The printed count is this number plus one, not the argument. In the last afterend row
        // the argument is 1 and the number INT_MAX, which gives 2147483647 + 1 = 2147483648; the
        // sum does not fit into an int32_t and has to be formed in a wider type.
        int32_t number;  // as the scheduler sets it
        std::string text;
    };
    const Case cases[] = {
        {[] { return new Option(Option::kWelcome); }, -1, "welcome();"},
        {[] { return new Option(Option::kDropout); }, -1, "dropout();"},
        {[] { return new Option(Option::kDropout, Num(3)); }, 2, "dropout( 3 );"},
        {[] { return new Option(Option::kAtTime, new CCalcString(1, "T12:30")); }, -1,
         "attime( \"T12:30\" );"},
        {[] {
             // The arguments of if, when and whenever print without blanks inside the parentheses;
             // dropout, attime, afterstart and afterend put a blank on each side.
             return new Option(Option::kIf, new CCalcFunCmp(1, kCompareEqual, Var("x"), Num(1)));
         },
         -1, "if(x==1);"},
        {[] { return new Option(Option::kWhen, Var("ready")); }, -1, "when(ready);"},
        {[] { return new Option(Option::kWhenever, Var("ready")); }, -1, "whenever(ready);"},
        {[] { return new Option(Option::kAfterStart, Num(2)); }, 1, "afterstart( 2 );"},
        {[] { return new Option(Option::kAfterEnd, Num(1)); }, 0, "afterend( 1 );"},
        {[] { return new Option(Option::kAfterEnd, Num(1)); }, INT_MAX, "afterend( 2147483648 );"},
        {[] {
             // A preselection program, a select and an option without kind have no text of their
             // own and print as an empty string.
             return new Option(Option::kPreselectionProgram, nullptr, nullptr, new CCalcProgram);
         },
         -1, ""},
        {[] { return new Option(Option::kSelect, Var("a"), Var("b")); }, -1, ""},
        {[] { return new Option; }, -1, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Option> option(c.build());
        option->SetNumber(c.number);
        EXPECT_EQ(option->GetText(tables), c.text);
    }
}

TEST(TreatmentLaunch, ConditionsTextJoinsTheOptionsWithoutSeparators)
{
    CMultiVarTable tables;
    Launch launch = MakeLaunch(Options({
        new Option(Option::kIf, new CCalcFunCmp(1, kCompareEqual, Var("x"), Num(1))),
        new Option(Option::kSelect, Var("chosen")),
        new Option(Option::kAfterStart, Num(2)),
        new Option(Option::kAfterEnd, Num(3)),
    }));
    // Indexes count conditions, not options: select has left the list, so afterstart is 1 and
    // afterend is 2. Their numbers 1 and 2 print as 2 and 3.
    launch->GetCondition(1)->SetNumber(1);
    launch->GetCondition(2)->SetNumber(2);
    EXPECT_EQ(launch->GetConditionsText(tables), "if(x==1);afterstart( 2 );afterend( 3 );");
    EXPECT_EQ(MakeLaunch(nullptr)->GetConditionsText(tables), "");

    EXPECT_EQ(launch->EvaluateFileName(tables), "t.vxt");
    EXPECT_DOUBLE_EQ(launch->GetCondition(1)->EvaluateNumber(tables), 2.0);
    EXPECT_EQ(Option(Option::kAtTime, new CCalcString(1, "T9")).EvaluateText(tables), "T9");
    // With no argument to evaluate, the result is 0.
    EXPECT_EQ(Option(Option::kDropout).EvaluateNumber(tables), 0.0);
}
