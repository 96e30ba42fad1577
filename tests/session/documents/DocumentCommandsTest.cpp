// The treatment document's commands on its treatment: the matchings, Import Variable Table,
// Make Stage Names Unique and the text export.

#include "protocol/MessageTestSupport.h"

#include "calc/lang/statements/CalcProgram.h"
#include "calc/values/Random.h"
#include "core/files/ImportFile.h"
#include "core/containers/Matrices.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "session/documents/DocumentCommands.h"
#include "session/registry/SessionClasses.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Stage.h"

#include <map>
#include <set>

namespace {

// A treatment of subjects in groups over periods (the table brought to the numbers), every
// group number 9.
std::unique_ptr<CGameParam> Treatment(int subjects, int groups, int periods, int practice = 0)
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& g = treatment->GetGenParam();
    g.numsubjects = subjects;
    g.numgroups = groups;
    g.numpracticeperiods = practice;
    g.numactualperiods = periods;
    treatment->AdjustParamTable();
    for (int r = 0; r < treatment->GetParamTable().GetRows(); ++r)
        for (int c = 0; c < treatment->GetParamTable().GetColumns(); ++c)
            treatment->GetParamTable().GetCell(r, c)->SetGroup(9);
    return treatment;
}

// The groups of one period, separated by blanks.
std::string Row(const CGameParam& t, int row)
{
    std::string text;
    for (int c = 0; c < t.GetParamTable().GetColumns(); ++c)
        text += (c ? " " : "") + std::to_string(t.GetParamTable().GetCell(row, c)->GetGroup());
    return text;
}

std::vector<std::string> Rows(const CGameParam& t)
{
    std::vector<std::string> rows;
    for (int r = 0; r < t.GetParamTable().GetRows(); ++r)
        rows.push_back(Row(t, r));
    return rows;
}

// True when no two subjects share a group in two of the periods, and every period has groups
// 1 .. groups of equal size.
::testing::AssertionResult IsPerfectStranger(const CLong2DArray& m, int periods, int groups)
{
    const int n = m.GetColumnCount();
    for (int p = 0; p < periods; ++p) {
        std::map<int, int> sizes;
        for (int s = 0; s < n; ++s)
            ++sizes[m.GetAt(p, s)];
        if (int(sizes.size()) != groups || sizes.begin()->first != 1)
            return ::testing::AssertionFailure() << "period " << p << " has other groups";
        for (const auto& entry : sizes)
            if (entry.second != n / groups)
                return ::testing::AssertionFailure() << "period " << p << " has unequal groups";
    }
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            int met = 0;
            for (int p = 0; p < periods; ++p)
                met += m.GetAt(p, a) == m.GetAt(p, b);
            if (met > 1)
                return ::testing::AssertionFailure() << a << " and " << b << " meet " << met;
        }
    return ::testing::AssertionSuccess();
}

class DocumentCommands : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        RegisterSessionClasses();
        GetRandomGenerator().Seed(12345);
    }

    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    CTempDir m_dir;
};

const char* const kNotMultiple = "The number of subjects must be a multiple of the groupsize.";

TEST_F(DocumentCommands, PartnerNumbersTheSubjectsInBlocks)
{
    const struct {
        int subjects, groups, periods;
        const char* row;  // every period; null: refused, table unchanged
    } cases[] = {
        {6, 2, 3, "1 1 1 2 2 2"}, {8, 4, 2, "1 1 2 2 3 3 4 4"}, {6, 6, 1, "1 2 3 4 5 6"},
        {6, 1, 2, "1 1 1 1 1 1"}, {6, 4, 2, nullptr},           {5, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        m_ui.m_shown.clear();
        auto t = Treatment(c.subjects, c.groups, c.periods, 1);
        const std::vector<std::string> before = Rows(*t);
        EXPECT_EQ(MatchPartner(*t), c.row != nullptr) << c.subjects << "/" << c.groups;
        if (c.row) {
            EXPECT_EQ(Rows(*t), std::vector<std::string>(size_t(c.periods) + 1, c.row));
            EXPECT_TRUE(m_ui.m_shown.empty());
        } else {
            EXPECT_EQ(Rows(*t), before);
            EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{kNotMultiple});
        }
    }
}

TEST_F(DocumentCommands, StrangerGivesEveryGroupItsSizeInEveryPeriod)
{
    const struct {
        int subjects, groups;
        bool refused;
    } cases[] = {{6, 3, false}, {12, 4, false}, {7, 7, false}, {4, 1, false}, {6, 4, true}};
    for (const auto& c : cases) {
        m_ui.m_shown.clear();
        auto t = Treatment(c.subjects, c.groups, 20);
        EXPECT_EQ(MatchStranger(*t), !c.refused);
        if (c.refused) {
            EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{kNotMultiple});
            EXPECT_EQ(Row(*t, 0), "9 9 9 9 9 9");
            continue;
        }
        std::set<std::string> distinct;
        for (int p = 0; p < 20; ++p) {
            std::map<int, int> sizes;
            for (int s = 0; s < c.subjects; ++s)
                ++sizes[t->GetParamTable().GetCell(p, s)->GetGroup()];
            ASSERT_EQ(int(sizes.size()), c.groups) << c.subjects << "/" << c.groups;
            for (int g = 1; g <= c.groups; ++g)
                EXPECT_EQ(sizes[g], c.subjects / c.groups) << c.subjects << "/" << c.groups;
            distinct.insert(Row(*t, p));
        }
        // The periods are drawn independently of each other.
        if (c.groups > 1) {
            EXPECT_GT(distinct.size(), 1u) << c.subjects << "/" << c.groups;
        }
    }
}

TEST_F(DocumentCommands, AsFirstSelectedPeriodCopiesTheFirstRow)
{
    auto t = Treatment(3, 1, 3, 1);
    for (int c = 0; c < 3; ++c)
        t->GetParamTable().GetCell(0, c)->SetGroup(c + 1);
    MatchAsFirstSelectedPeriod(*t);
    EXPECT_EQ(Rows(*t), (std::vector<std::string>(4, "1 2 3")));
}

TEST_F(DocumentCommands, PerfectStrangerAsksAndWritesWhatItFound)
{
    // 8 subjects in 4 groups of 2 meet at most 7 partners: 7 periods succeed.
    {
        auto t = Treatment(8, 4, 7);
        m_ui.QueueAnswer(true);
        EXPECT_EQ(MatchPerfectStrangerCommand(*t), perfectStrangerWritten);
        EXPECT_EQ(m_ui.m_asked,
                  std::vector<std::string>{"Warning: This operation can take some time.\n\nDo you "
                                           "want to continue?"});
        EXPECT_EQ(Row(*t, 0), "1 1 2 2 3 3 4 4");
        EXPECT_TRUE(IsPerfectStranger(CopyGroups(*t), 7, 4));
    }
    // 8 periods cannot be found: "Yes, fill" writes 7 and one group of everybody after them.
    {
        m_ui.m_asked.clear();
        auto t = Treatment(8, 4, 8);
        m_ui.QueueAnswer(true);
        m_ui.QueueAnswer(true);
        EXPECT_EQ(MatchPerfectStrangerCommand(*t), perfectStrangerWritten);
        ASSERT_EQ(m_ui.m_asked.size(), 2u);
        EXPECT_EQ(m_ui.m_asked[1],
                  "Is is not possible to find an perfect strange matching for that many periods. "
                  "Do you nevertheless want to fill in the matching for the first periods?");
        EXPECT_TRUE(IsPerfectStranger(CopyGroups(*t), 7, 4));
        EXPECT_EQ(Row(*t, 7), "1 1 1 1 1 1 1 1");
    }
    // "No, keep old matching" and "NO, cancel" leave the table as it was.
    for (const std::vector<bool>& answers :
         {std::vector<bool>{true, false}, std::vector<bool>{false}}) {
        auto t = Treatment(8, 4, 8);
        for (bool answer : answers)
            m_ui.QueueAnswer(answer);
        EXPECT_EQ(MatchPerfectStrangerCommand(*t), perfectStrangerDeclined);
        EXPECT_EQ(Rows(*t), std::vector<std::string>(8, "9 9 9 9 9 9 9 9"));
    }
    // A group size of 1 allows no search.
    m_ui.m_shown.clear();
    auto single = Treatment(4, 4, 2);
    m_ui.QueueAnswer(true);
    EXPECT_EQ(MatchPerfectStrangerCommand(*single), perfectStrangerRefused);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"WARNING: Your groupsize is 1. No matching is done."});
    EXPECT_EQ(Row(*single, 1), "9 9 9 9");
}

// The rows of a search's matrix: the periods it found are a perfect stranger matching of
// groups numbered in the order of their first member, every later entry is 1.
::testing::AssertionResult HoldsPeriodsFound(const CLong2DArray& m, int found, int groups)
{
    if (auto ok = IsPerfectStranger(m, found, groups); !ok)
        return ok;
    for (int p = 0; p < m.m_rows; ++p) {
        int next = 1;
        for (int s = 0; s < m.GetColumnCount(); ++s) {
            const int32_t group = m.GetAt(p, s);
            if (p >= found ? group != 1 : group > next)
                return ::testing::AssertionFailure() << "period " << p << " subject " << s;
            if (group == next)
                ++next;
        }
    }
    return ::testing::AssertionSuccess();
}

// The search over periods x subjects in groups ends with result after finding that many
// periods, written to the matrix; the same with the pairs that met kept in a table and looked
// up in the periods.
void ExpectSearchEnds(int subjects, int groups, int periods, EMatchingSearchResult result,
                      int found)
{
    CMatchingSearchLimits lookUp;
    lookUp.m_maxPairTableSubjects = 0;
    for (const CMatchingSearchLimits& limits : {CMatchingSearchLimits{}, lookUp}) {
        SCOPED_TRACE(StrFormat("%d/%d over %d, pair table up to %d", subjects, groups, periods,
                               limits.m_maxPairTableSubjects));
        CLong2DArray m(periods, subjects);
        const CMatchingSearchOutcome outcome =
            MatchPerfectStranger(m, periods, subjects, groups, limits);
        EXPECT_EQ(outcome.m_result, result);
        EXPECT_EQ(outcome.m_periods, found);
        EXPECT_TRUE(HoldsPeriodsFound(m, found, groups));
    }
}

TEST(PerfectStrangerSearch, FindsTheKnownDesignsWithinItsBound)
{
    // Designs in which every pair meets exactly once (15 in triples over 7 periods; 16 and 25
    // in groups as large as their number, over one period more than that size), and others
    // with room left; each within the default limit of steps.
    const struct {
        int subjects, groups, periods;
    } cases[] = {{15, 5, 7},  {16, 4, 5}, {25, 5, 6}, {9, 3, 4}, {8, 4, 7},
                 {16, 8, 15}, {20, 5, 5}, {12, 4, 4}, {21, 7, 5}};
    for (const auto& c : cases)
        ExpectSearchEnds(c.subjects, c.groups, c.periods, matchingFound, c.periods);
}

TEST(PerfectStrangerSearch, EndsAsImpossibleOnlyWhenItRanToItsEnd)
{
    // Asking more periods than subjects have new partners for ends at that number; the other
    // cases are refuted by trying every possibility: two triples cannot mix, two groups of
    // four cannot either, and no 12 subjects in triples have a fifth period.
    const struct {
        int subjects, groups, periods, found;
    } cases[] = {{8, 4, 8, 7}, {9, 3, 5, 4}, {15, 5, 9, 7},
                 {6, 2, 2, 1}, {8, 2, 3, 1}, {12, 4, 5, 4}};
    for (const auto& c : cases)
        ExpectSearchEnds(c.subjects, c.groups, c.periods, matchingImpossible, c.found);
    // Typed: two of each of two types in groups of 4 meet nobody new in a second period; one
    // of each in pairs meets each of the other type once, in 4 periods.
    CLong2DArray mixed(2, 8);
    EXPECT_EQ(MatchTypedPerfectStranger(mixed, 2, 8, {2, 2}).m_result, matchingImpossible);
    CLong2DArray pairs(5, 8);
    const CMatchingSearchOutcome paired = MatchTypedPerfectStranger(pairs, 5, 8, {1, 1});
    EXPECT_EQ(paired.m_result, matchingImpossible);
    EXPECT_EQ(paired.m_periods, 4);
    EXPECT_TRUE(HoldsPeriodsFound(pairs, 4, 4));
}

TEST(PerfectStrangerSearch, StopsAtItsStepLimitAndCanBeCancelled)
{
    // 20 subjects in groups of 4 over 6 periods (as many as a subject has new partners for):
    // far more than its limit of steps to decide.
    CLong2DArray m(6, 20);
    CMatchingSearchLimits limits;
    limits.m_maxSteps = 200000;
    const CMatchingSearchOutcome stopped = MatchPerfectStranger(m, 6, 20, 5, limits);
    EXPECT_EQ(stopped.m_result, matchingStopped);
    EXPECT_GE(stopped.m_periods, 1);
    EXPECT_LT(stopped.m_periods, 6);
    EXPECT_TRUE(HoldsPeriodsFound(m, stopped.m_periods, 5));
    // Stopped before its first period: the matrix is untouched.
    CLong2DArray untouched(3, 16);
    limits.m_maxSteps = 10;
    EXPECT_EQ(MatchPerfectStranger(untouched, 3, 16, 4, limits).m_result, matchingStopped);
    EXPECT_EQ(untouched.GetAt(0, 0), 0);
    // The cancel question is asked between steps, and stops the search at once.
    int asked = 0;
    limits.m_maxSteps = int64_t(1) << 62;
    limits.m_cancel = [&] { return ++asked == 3; };
    EXPECT_EQ(MatchPerfectStranger(m, 6, 20, 5, limits).m_result, matchingCancelled);
    EXPECT_EQ(asked, 3);
}

// More periods than a subject has new partners for are not possible, also when the limit of
// steps stops the search for the first periods before it could tell: 20 subjects in groups of
// 4 meet 3 of 19 others a period (at most 6 periods); with types 2+2 in 5 groups a subject
// meets 2 of the 10 of the other type a period (at most 5).
TEST(PerfectStrangerSearch, MorePeriodsThanTheCountAllowsAreNotPossibleAtItsStepLimit)
{
    const struct {
        const char* name;
        std::vector<int32_t> typeSizes;  // empty: untyped, 5 groups
        int periods;
        EMatchingSearchResult result;
    } cases[] = {
        {"untyped, one period beyond the count", {}, 7, matchingImpossible},
        {"untyped, within the count", {}, 6, matchingStopped},
        {"one type", {4}, 7, matchingImpossible},
        {"two types, one period beyond the count", {2, 2}, 6, matchingImpossible},
        {"two types, within the count", {2, 2}, 5, matchingStopped},
    };
    CMatchingSearchLimits limits;
    limits.m_maxSteps = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLong2DArray m(c.periods, 20);
        const CMatchingSearchOutcome outcome =
            c.typeSizes.empty() ? MatchPerfectStranger(m, c.periods, 20, 5, limits)
                                : MatchTypedPerfectStranger(m, c.periods, 20, c.typeSizes, limits);
        EXPECT_EQ(outcome.m_result, c.result);
        EXPECT_LT(outcome.m_periods, c.periods);
        EXPECT_TRUE(HoldsPeriodsFound(m, outcome.m_periods, 5));
    }
}

TEST_F(DocumentCommands, PerfectStrangerSaysWhetherTheSearchWasStoppedOrRanToItsEnd)
{
    // The known design of 15 in triples over 7 periods is found and written: no fill question.
    {
        auto t = Treatment(15, 5, 7);
        m_ui.QueueAnswer(true);
        EXPECT_EQ(MatchPerfectStrangerCommand(*t), perfectStrangerWritten);
        EXPECT_EQ(m_ui.m_asked.size(), 1u);
        EXPECT_EQ(Row(*t, 0), "1 1 1 2 2 2 3 3 3 4 4 4 5 5 5");
        EXPECT_TRUE(IsPerfectStranger(CopyGroups(*t), 7, 5));
    }
    // Stopped at its limit: the question says so and how many periods it found; "Yes, fill"
    // writes them and one group of everybody after them.
    {
        m_ui.m_asked.clear();
        auto t = Treatment(20, 5, 6);
        m_ui.QueueAnswer(true);
        m_ui.QueueAnswer(true);
        CMatchingSearchLimits limits;
        limits.m_maxSteps = 200000;
        EXPECT_EQ(MatchPerfectStrangerCommand(*t, limits), perfectStrangerWritten);
        ASSERT_EQ(m_ui.m_asked.size(), 2u);
        const CLong2DArray groups = CopyGroups(*t);
        // The periods found have 5 groups, the later ones only group 1.
        int found = 0;
        for (int p = 0; p < 6; ++p)
            for (int s = 0; s < 20; ++s)
                if (groups.GetAt(p, s) != 1) {
                    found = p + 1;
                    break;
                }
        EXPECT_GE(found, 1);
        EXPECT_TRUE(HoldsPeriodsFound(groups, found, 5));
        EXPECT_EQ(m_ui.m_asked[1], StrFormat(kStoppedFillQuestion, 200000LL, found));
        EXPECT_EQ(m_ui.m_asked[1].find("not possible"), std::string::npos);
        EXPECT_EQ(Row(*t, 5), "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    }
    // One period more than a subject has new partners for: "not possible", though the same
    // limit stopped the search.
    {
        m_ui.m_asked.clear();
        auto t = Treatment(20, 5, 7);
        m_ui.QueueAnswer(true);
        m_ui.QueueAnswer(false);
        CMatchingSearchLimits limits;
        limits.m_maxSteps = 200000;
        EXPECT_EQ(MatchPerfectStrangerCommand(*t, limits), perfectStrangerDeclined);
        ASSERT_EQ(m_ui.m_asked.size(), 2u);
        EXPECT_EQ(m_ui.m_asked[1], kFillQuestion);
    }
    // Ran to its end: "not possible", as before.
    {
        m_ui.m_asked.clear();
        auto t = Treatment(6, 2, 2);
        m_ui.QueueAnswer(true);
        m_ui.QueueAnswer(false);
        EXPECT_EQ(MatchPerfectStrangerCommand(*t), perfectStrangerDeclined);
        ASSERT_EQ(m_ui.m_asked.size(), 2u);
        EXPECT_EQ(m_ui.m_asked[1], kFillQuestion);
        EXPECT_EQ(Row(*t, 0), "9 9 9 9 9 9");
    }
    // A cancelled search writes nothing and asks nothing more.
    {
        m_ui.m_asked.clear();
        auto t = Treatment(20, 5, 7);
        m_ui.QueueAnswer(true);
        int asked = 0;
        CMatchingSearchLimits limits;
        limits.m_cancel = [&] { return ++asked == 3; };
        EXPECT_EQ(MatchPerfectStrangerCommand(*t, limits), perfectStrangerCancelled);
        EXPECT_EQ(m_ui.m_asked.size(), 1u);
        EXPECT_EQ(Row(*t, 0), "9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9");
    }
}

TEST_F(DocumentCommands, TypedPerfectStrangerKeepsTheTypesOfEveryGroup)
{
    // 8 subjects in 4 groups of 2, one of type A (columns 0-3) and one of type B (4-7) in
    // each: every A meets every B once in 4 periods.
    auto t = Treatment(8, 4, 4);
    m_ui.QueueAnswer(true);
    EXPECT_EQ(MatchTypedPerfectStrangerCommand(*t, {1, 1}), perfectStrangerWritten);
    EXPECT_EQ(m_ui.m_asked.back(),
              "Warning: This operation can take some time.\n\nDo you want to continue ?");
    const CLong2DArray m = CopyGroups(*t);
    for (int p = 0; p < 4; ++p)
        for (int g = 1; g <= 4; ++g) {
            int a = 0, b = 0;
            for (int s = 0; s < 8; ++s)
                if (m.GetAt(p, s) == g)
                    ++(s < 4 ? a : b);
            EXPECT_EQ(a, 1) << p;
            EXPECT_EQ(b, 1) << p;
        }
    EXPECT_TRUE(IsPerfectStranger(m, 4, 4));
    // Two types of two in groups of 4 cannot meet anew in a second period.
    auto mixed = Treatment(8, 2, 2);
    m_ui.m_asked.clear();
    m_ui.QueueAnswer(true);
    m_ui.QueueAnswer(false);
    EXPECT_EQ(MatchTypedPerfectStrangerCommand(*mixed, {2, 2}), perfectStrangerDeclined);
    EXPECT_EQ(m_ui.m_asked.size(), 2u);
    // The type sizes must add up to the group size; one type of size 1 is no group.
    m_ui.m_shown.clear();
    EXPECT_EQ(MatchTypedPerfectStrangerCommand(*t, {1, 2}), perfectStrangerRefused);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"The sum must be equal to the groupsize."});
    auto pairs = Treatment(2, 2, 1);
    m_ui.m_shown.clear();
    m_ui.QueueAnswer(true);
    EXPECT_EQ(MatchTypedPerfectStrangerCommand(*pairs, {1}), perfectStrangerRefused);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{
                  "You need groups of at least two persons to be able to distinguish types."});
}

TEST_F(DocumentCommands, TransformAddsMultipliesOrShuffles)
{
    auto t = Treatment(4, 1, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            t->GetParamTable().GetCell(r, c)->SetGroup(r * 4 + c + 1);
    TransformMatchingCommand(*t, matchingAdd, 10);
    EXPECT_EQ(Rows(*t), (std::vector<std::string>{"11 12 13 14", "15 16 17 18"}));
    TransformMatchingCommand(*t, matchingMultiply, -1);
    EXPECT_EQ(Rows(*t), (std::vector<std::string>{"-11 -12 -13 -14", "-15 -16 -17 -18"}));
    TransformMatchingCommand(*t, matchingNoTransformation, 5);
    EXPECT_EQ(Row(*t, 0), "-11 -12 -13 -14");
    // A shuffle moves whole columns: the same permutation in every period.
    TransformMatchingCommand(*t, matchingShuffle, 0);
    std::multiset<int> first;
    for (int c = 0; c < 4; ++c) {
        const int a = t->GetParamTable().GetCell(0, c)->GetGroup();
        first.insert(a);
        EXPECT_EQ(t->GetParamTable().GetCell(1, c)->GetGroup(), a - 4);
    }
    EXPECT_EQ(first, (std::multiset<int>{-11, -12, -13, -14}));
    EXPECT_EQ(RandomPermutation(0), std::vector<int32_t>{});
    std::vector<int32_t> permutation = RandomPermutation(9);
    std::sort(permutation.begin(), permutation.end());
    EXPECT_EQ(permutation, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DocumentCommands, MakeStageNamesUnique)
{
    const struct {
        std::vector<std::string> names, expected;
    } cases[] = {
        {{"A", "A", "A 1"}, {"A", "A 2", "A 1"}},
        {{"A", "a"}, {"A", "a"}},
        {{"A", "A", "A"}, {"A", "A 1", "A 2"}},
        {{"B", "B 1", "B", "B"}, {"B", "B 1", "B 2", "B 3"}},
        {{"X 1", "X", "X"}, {"X 1", "X", "X 2"}},
        {{"A", "B", "A", "B"}, {"A", "B", "A 1", "B 1"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        CGenParam background;
        for (const std::string& name : c.names) {
            auto stage = std::make_unique<EEXStage>();
            stage->m_name = name;
            background.m_stages.Add(std::move(stage));
        }
        EXPECT_EQ(MakeStageNamesUnique(background), c.names != c.expected);
        std::vector<std::string> names;
        for (EEXObject* stage : background.m_stages)
            names.push_back(dynamic_cast<EEXStage&>(*stage).m_name);
        EXPECT_EQ(names, c.expected);
    }
}

TEST_F(DocumentCommands, ImportVariableTableAppendsAStatementPerField)
{
    const struct {
        const char* name;
        const char* file;                   // the file's bytes
        std::vector<std::string> programs;  // subject programs of periods 0 and 1, 3 each
        std::vector<std::string> messages;
    } cases[] = {
        {"a field per subject, one left empty",
         "1\t\t3\r\n",
         {"x = 1;", "", "x = 3;", "", "", ""},
         {}},
        {"two periods, LF only",
         "1\t2\t3\n4\t5\t6\n",
         {"x = 1;", "x = 2;", "x = 3;", "x = 4;", "x = 5;", "x = 6;"},
         {}},
        {"fields beyond the subjects are ignored",
         "1\t2\t3\t4\t5\r\n",
         {"x = 1;", "x = 2;", "x = 3;", "", "", ""},
         {}},
        {"a shorter line leaves the rest", "7\r\n", {"x = 7;", "", "", "", "", ""}, {}},
        {"an empty line ends the import", "\r\n1\t2\t3\r\n", {"", "", "", "", "", ""}, {}},
        {"an empty line in the middle ends it there",
         "1\r\n\r\n3\r\n",
         {"x = 1;", "", "", "", "", ""},
         {}},
        {"a line of a carriage return ends it", "\r\r\n1\r\n", {"", "", "", "", "", ""}, {}},
        {"more lines than periods", "1\r\n2\r\n3\r\n", {"x = 1;", "", "", "x = 2;", "", ""}, {}},
        {"a field that does not parse",
         ")\t2\r\n",
         {"", "x = 2;", "", "", "", ""},
         {"Error in period 0; subject 0"}},
        {"an empty file", "", {"", "", "", "", "", ""}, {}},
    };
    for (const auto& c : cases) {
        m_ui.m_shown.clear();
        auto t = Treatment(3, 1, 2);
        m_dir.Write("in.txt", c.file);
        EXPECT_TRUE(ImportVariableTable(*t, "x", m_dir.File("in.txt"))) << c.name;
        std::vector<std::string> programs;
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < 3; ++s)
                programs.push_back(t->GetParamTable().GetCell(p, s)->GetProgram());
        EXPECT_EQ(programs, c.programs) << c.name;
        if (c.messages.empty())
            EXPECT_TRUE(m_ui.m_shown.empty()) << c.name;
        else
            EXPECT_EQ(m_ui.m_shown.back(), c.messages.back()) << c.name;
    }
    // A cell with a program gets the statement on a line of its own, and a parsed program
    // that runs it.
    auto t = Treatment(1, 1, 1);
    t->GetParamTable().GetCell(0, 0)->SetProgram("y = 2;");
    m_dir.Write("in.txt", "5\r\n");
    EXPECT_TRUE(ImportVariableTable(*t, "y", m_dir.File("in.txt")));
    EXPECT_EQ(t->GetParamTable().GetCell(0, 0)->GetProgram(), "y = 2;\r\ny = 5;");
    ASSERT_NE(t->GetParamTable().GetCell(0, 0)->GetParsedProgram(), nullptr);
    EXPECT_EQ(t->GetParamTable().GetCell(0, 0)->GetParsedProgram()->GetSize(), 2);
    // A file that cannot be opened.
    m_ui.m_shown.clear();
    EXPECT_FALSE(ImportVariableTable(*t, "y", m_dir.File("missing.txt")));
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Error: Could not open file."});
}

TEST_F(DocumentCommands, ExportWritesTheTreatmentText)
{
    auto t = Treatment(4, 2, 3);
    MatchPartner(*t);
    ExportTreatment(*t, "pd", m_dir.File("export.txt"));
    CGameParam back;
    EEXImportFile in(m_dir.File("export.txt"));
    ASSERT_TRUE(back.ImportText(in));
    EXPECT_EQ(Rows(back), Rows(*t));
    ExportTreatment(back, "pd", m_dir.File("again.txt"));
    EXPECT_EQ(m_dir.Read("again.txt"), m_dir.Read("export.txt"));
}

}  // namespace
