#include "calc/StatementRecords.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/colors/CalcColorFunctions.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
using Designation = std::unique_ptr<CVarTableExpression>;
using Loop = CVarTableExpression::LoopVariable;

CCalcExpression* Num(double v, int32_t line = 1) { return new CCalcNumber(line, v); }

std::string TextOf(const CCalcExpression* e) { return e ? e->GetText() : "-"; }
int32_t LineOf(const CCalcExpression* e) { return e ? e->GetLine() : -99; }

class VarTableExpressionRecords : public StatementRecordTest {};
}  // namespace

TEST(VarTableExpression, ConstructorsGiveKindNameBoundsAndSourceLocation)
{
    struct Case {
        const char* what;
        std::function<CVarTableExpression*()> build;
        int32_t kind;
        std::string name;
        std::string from, to, step;  // program texts, "-" when absent
        int32_t line, firstColumn, lastColumn;
    };
    const Case cases[] = {
        {"default", [] { return new CVarTableExpression; }, 0, "", "-", "-", "-", -1, -1, -1},
        {"current table", [] { return new CVarTableExpression(7); }, 0, "", "-", "-", "-", 7, -1,
         -1},
        {"standard table by name", [] { return new CVarTableExpression("globals"); }, 1, "globals",
         "-", "-", "-", -1, -1, -1},
        {"table name as parsed", [] { return new CVarTableExpression("prices", 3, 5, 10); }, 1,
         "prices", "-", "-", "-", 3, 5, 10},
        {"array over the subjects", [] { return new CVarTableExpression(Loop{"a"}, 2); }, 3, "a",
         "-", "-", "-", 2, -1, -1},
        {"array with upper bound", [] { return new CVarTableExpression(Loop{"a"}, Num(9), 2); }, 4,
         "a", "1", "9", "1", 2, -1, -1},
        {"array with both bounds",
         [] { return new CVarTableExpression(Loop{"a"}, Num(0), Num(9), 2); }, 4, "a", "0", "9",
         "1", 2, -1, -1},
        {"array with bounds and step",
         [] { return new CVarTableExpression(Loop{"a"}, Num(0), Num(9), Num(3), 2); }, 4, "a", "0",
         "9", "3", 2, -1, -1},
        {"loop over the subjects", [] { return new CVarTableExpression(new CCalcVar(4, "i"), 4); },
         3, "i", "-", "-", "-", 4, -1, -1},
        {"loop with upper bound",
         [] { return new CVarTableExpression(new CCalcVar(4, "i"), Num(5), 4); }, 4, "i", "1", "5",
         "1", 4, -1, -1},
        {"loop with both bounds",
         [] { return new CVarTableExpression(new CCalcVar(4, "i"), Num(5), Num(1), 4); }, 4, "i",
         "5", "1", "1", 4, -1, -1},
        {"loop with bounds and step",
         [] {
             return new CVarTableExpression(new CCalcVar(4, "i", 2), Num(5), Num(1), Num(-1), 4);
         },
         4, "i", "5", "1", "-1", 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Designation d(c.build());
        EXPECT_EQ(d->GetKind(), c.kind);
        EXPECT_EQ(d->GetTableName(), c.name);
        EXPECT_EQ(d->IsNamedTable(), c.kind == 1);
        EXPECT_EQ(d->IsIterator(), c.kind >= 3);
        EXPECT_EQ(TextOf(d->GetFrom()), c.from);
        EXPECT_EQ(TextOf(d->GetTo()), c.to);
        EXPECT_EQ(TextOf(d->GetStep()), c.step);
        int32_t line = 0, first = 0, last = 0;
        d->GetSourceLocation(line, first, last);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(first, c.firstColumn);
        EXPECT_EQ(last, c.lastColumn);
        EXPECT_FALSE(d->IsCompiled());
    }
}

TEST(VarTableExpression, DefaultBoundsAreNewNumbersOnTheDesignationsLine)
{
    CVarTableExpression upper(Loop{"a"}, Num(9, 1), 6);
    EXPECT_EQ(LineOf(upper.GetFrom()), 6);
    EXPECT_EQ(LineOf(upper.GetStep()), 6);
    EXPECT_NE(upper.GetFrom(), upper.GetStep());

    CVarTableExpression both(new CCalcVar(8, "i"), Num(0, 1), Num(9, 1), 8);
    EXPECT_EQ(LineOf(both.GetStep()), 8);
    EXPECT_EQ(LineOf(both.GetFrom()), 1);  // given bounds keep their own line
}

TEST(VarTableExpression, LoopVariableReferenceIsKeptAndNamesTheIterator)
{
    auto* variable = new CCalcVar(3, "counter", 1);
    CVarTableExpression d(variable, Num(3), 3);
    EXPECT_EQ(d.GetVariable(), variable);
    EXPECT_EQ(d.GetTableName(), "counter");
    EXPECT_EQ(d.GetVariable()->GetLevel(), 1);

    // Iterators by name have no reference.
    EXPECT_EQ(CVarTableExpression(Loop{"a"}, 1).GetVariable(), nullptr);
}

TEST(VarTableExpression, CheckFindsTheTableAndNumberBounds)
{
    const auto text = [](int32_t line) { return new CCalcString(line, "t"); };
    struct Case {
        const char* what;
        std::function<CVarTableExpression*()> build;
        std::vector<std::string> messages;
        int32_t line;  // of the message
    };
    const Case cases[] = {
        {"current table", [] { return new CVarTableExpression(5); }, {}, -1},
        {"a table of the set", [] { return new CVarTableExpression("prices", 5, 1, 6); }, {}, -1},
        {"iterator over the subjects",
         [] { return new CVarTableExpression(Loop{"i"}, 5); },
         {},
         -1},
        {"iterator with number bounds",
         [] { return new CVarTableExpression(Loop{"i"}, Num(1), Num(5), Num(2), 5); },
         {},
         -1},
        {"a missing table",
         [] { return new CVarTableExpression("costs", 5, 1, 5); },
         {"No DB \"costs\" available."},
         5},
        {"a previous period's table outside the check",
         [] { return new CVarTableExpression("OLDprices", 5, 1, 9); },
         {"No DB \"OLDprices\" available."},
         5},
        {"text as minimum",
         [&] { return new CVarTableExpression(Loop{"i"}, text(1), Num(5), Num(1), 5); },
         {"Iterator minimum has wrong type"},
         5},
        {"text as maximum",
         [&] { return new CVarTableExpression(Loop{"i"}, text(1), 5); },
         {"Iterator maximum has wrong type"},
         5},
        {"text as increment",
         [&] { return new CVarTableExpression(Loop{"i"}, Num(1), Num(5), text(1), 5); },
         {"Iterator increment has wrong type"},
         5},
        {"a bound that fails its own check",
         [] {
             return new CVarTableExpression(Loop{"i"}, new CCalcValueOfColor(2, 0, Num(1)), Num(5),
                                            new CCalcString(1, "t"), 5);
         },
         {"Argument of getred(c) has wrong type"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMultiVarTable set;
        set.AddTable("prices");
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        const Designation d(c.build());
        CurrentSourceLine() = -1;
        EXPECT_EQ(d->Check(set), c.messages.empty());
        EXPECT_EQ(ui.m_shown, c.messages);
        EXPECT_EQ(CurrentSourceLine(), c.line);
    }

    CMultiVarTable set;
    set.AddTable("prices");
    CCheckModeScope checking(set);
    EXPECT_TRUE(CVarTableExpression("OLDprices").Check(set));
}

TEST(VarTableExpression, IteratorsAreRefusedWhereATableIsExpected)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    EXPECT_TRUE(CheckNotIterator(CVarTableExpression(3)));
    EXPECT_TRUE(CheckNotIterator(CVarTableExpression("prices", 3, 1, 6)));
    EXPECT_TRUE(ui.m_shown.empty());
    CurrentSourceLine() = -1;
    EXPECT_FALSE(CheckNotIterator(CVarTableExpression(Loop{"i"}, Num(4), 3)));
    EXPECT_FALSE(CheckNotIterator(CVarTableExpression(Loop{"j"}, 3)));
    const std::string refusal =
        "In this version, iterators are not supported. Please use for( "
        "i, ... ) { statements } instead.";
    EXPECT_EQ(ui.m_shown, (std::vector<std::string>{refusal, refusal}));
    EXPECT_EQ(CurrentSourceLine(), 3);
}

TEST_F(VarTableExpressionRecords, CloneIsDeepAndKeepsTheSourceLocation)
{
    auto original =
        std::make_unique<CVarTableExpression>(new CCalcVar(2, "i"), Num(1), Num(3), Num(2), 2);
    const Bytes before = StoreRecord(*original);
    Designation clone(original->Clone());
    EXPECT_NE(clone->GetFrom(), original->GetFrom());
    EXPECT_NE(clone->GetTo(), original->GetTo());
    EXPECT_NE(clone->GetStep(), original->GetStep());
    EXPECT_NE(clone->GetVariable(), original->GetVariable());
    original.reset();  // the clone must not share anything with it
    EXPECT_EQ(StoreRecord(*clone), before);

    CVarTableExpression named("prices", 4, 2, 7);
    Designation namedClone(named.Clone());
    int32_t line = 0, first = 0, last = 0;
    namedClone->GetSourceLocation(line, first, last);
    EXPECT_EQ(namedClone->GetTableName(), "prices");
    EXPECT_EQ(line, 4);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 7);
}

TEST_F(VarTableExpressionRecords, StoredFormOfEachKind)
{
    struct Case {
        const char* what;
        std::function<CVarTableExpression*()> build;
        Bytes record;
    };
    const Case cases[] = {
        {"current table", [] { return new CVarTableExpression(5); },
         DesignationRecord(0, "", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 5)},
        {"named table with its location", [] { return new CVarTableExpression("prices", 2, 1, 6); },
         DesignationRecord(1, "prices", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 2, 1,
                           6)},
        {"array over the subjects", [] { return new CVarTableExpression(Loop{"n"}, 3); },
         DesignationRecord(3, "n", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 3)},
        {"loop with upper bound",
         [] { return new CVarTableExpression(new CCalcVar(1, "i"), Num(3), 1); },
         DesignationRecord(4, "i", NumberRecord(1), NumberRecord(3), NumberRecord(1),
                           VarRecord("i"), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Designation built(c.build());
        EXPECT_EQ(StoreRecord(*built), c.record);
        Designation loaded = LoadExactly<CVarTableExpression>(c.record);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(StoreRecord(*loaded), c.record);
        EXPECT_FALSE(loaded->IsCompiled());
    }
}

TEST_F(VarTableExpressionRecords, DamagedRecordsAreRefused)
{
    const Bytes good = DesignationRecord(4, "i", NumberRecord(1), NumberRecord(3), NumberRecord(1),
                                         VarRecord("i"), 1);
    // Every cut of the record ends in an archive error.
    for (size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(LoadRecord<CVarTableExpression>(cut), CArchiveException) << n;
    }

    struct Case {
        const char* what;
        Bytes record;
        int cause;
    };
    const Case cases[] = {
        // a designation record without fields: what follows is a program's statement count
        {"no stored form", Concat({Record("CVarTableExpression", I32(0)), I32(0)}), 7},
        {"kind 5", DesignationRecord(5, "x", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 1),
         7},
        {"kind -1",
         DesignationRecord(-1, "x", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 1), 7},
        {"loop variable that is a number",
         DesignationRecord(3, "i", kNullRecord, kNullRecord, kNullRecord, NumberRecord(1), 1), 6},
        {"bound that is no expression",
         DesignationRecord(4, "i", Record("EEXObject", {}), kNullRecord, kNullRecord, kNullRecord,
                           1),
         6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadErrorCause<CVarTableExpression>(c.record), c.cause) << c.what;
}
