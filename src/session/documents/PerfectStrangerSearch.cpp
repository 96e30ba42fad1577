// The perfect stranger searches of the matching commands (DocumentCommandsMatching.h).
//
// A depth-first search with backtracking across periods. The first period is fixed: the groups
// in the order of their first member, each taking the first subjects that fit. Every later
// period is built one group at a time: the subject with the fewest possible partners left in
// the period chooses its group, whose other members are tried in increasing order (a group is a
// set: no order of its members, no number, is tried twice); a subject left without enough
// possible partners ends the branch at once. A period that cannot be completed takes the search
// back into the period before; stepping back into the first period ends it: every possibility
// has been tried.
//
// Nothing that could lead to a matching is left out; only choices that a relabelling would
// repeat are:
//  - fixing the first period relabels the subjects;
//  - group numbers are given when a period is written (in the order of the groups' first
//    members), so no numbering of the same groups is tried twice;
//  - periods can be put in any order, so from the third period on, subject 0's smallest
//    partner grows from period to period;
//  - when every pair of subjects must meet (the periods asked for are as many as there are new
//    partners to meet), the period that comes next has subject 0 meet the smallest subject it
//    has not met, and a completed period whose pairs that have not met yet cannot all still
//    meet (too few subjects that neither has met) ends the branch.
//
// Every step (a subject tested for a place in a group, or a pair of subjects compared) counts
// against the step limit, and the cancel question is asked between steps.

#include "session/documents/DocumentCommandsMatching.h"

#include "core/containers/Matrices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// What a search looks for: periods x subjects in groupCount groups of groupSize, with subject
// types (empty: one type, no quotas) and the number of periods after which it ends as
// impossible.
struct CSearchShape {
    int m_periods = 0;
    int m_subjects = 0;
    int m_groupCount = 0;
    int m_groupSize = 0;
    std::vector<int> m_types;          // per subject; empty without types
    std::vector<int32_t> m_typeSizes;  // per type: the members of that type in every group
    int m_earlyEnd = 0;
    bool m_everyPairMeets = false;  // the periods aimed at make every pair meet once
};

class CPerfectStrangerSearch {
public:
    CPerfectStrangerSearch(CLong2DArray& matrix, CSearchShape shape,
                           const CMatchingSearchLimits& limits)
        : m_matrix(matrix),
          m_shape(std::move(shape)),
          m_limits(limits),
          m_periods(m_shape.m_periods),
          m_subjects(m_shape.m_subjects),
          m_groupSize(m_shape.m_groupSize),
          m_work(size_t(m_periods) * size_t(m_subjects), 0),
          m_possible(size_t(m_periods) * size_t(m_subjects), 0),
          m_groupsPlaced(size_t(m_periods), 0),
          m_subjectsPlaced(size_t(m_periods), 0),
          m_smallestPartner(size_t(m_periods), -1),
          m_unmetByFirst(size_t(m_periods), 0),
          m_group(size_t(m_groupSize), 0),
          m_nextCancel(CMatchingSearchLimits::kCancelInterval)
    {
        if (m_subjects > 0 && m_subjects <= m_limits.m_maxPairTableSubjects)
            m_met.assign((size_t(m_subjects) * size_t(m_subjects) + 63) / 64, 0);
    }

    CMatchingSearchOutcome Run()
    {
        if (m_periods <= 0)
            return {matchingFound, 0};
        m_period = 0;
        EnterPeriod();
        for (;;) {
            if (m_end != endNone)
                return Ended();
            const int p = m_period;
            if (m_subjectsPlaced[size_t(p)] == m_subjects) {
                if (p + 1 > m_best) {
                    m_best = p + 1;
                    KeepBest();
                    if (m_best >= m_periods)
                        return {matchingFound, m_best};
                    if (m_best >= m_shape.m_earlyEnd)
                        return {matchingImpossible, m_best};
                }
                if (PairsCanStillMeet(p)) {
                    ++m_period;
                    EnterPeriod();
                } else if (!Backtrack()) {
                    return Ended();
                }
                continue;
            }
            const int subject = ChooseSubject(p);
            if (subject >= 0 && m_groupsPlaced[size_t(p)] < m_shape.m_groupCount) {
                m_group[0] = subject;
                if (FindGroup(0, 0)) {
                    Place();
                    continue;
                }
            }
            if (!Backtrack())
                return Ended();
        }
    }

private:
    enum EEnd { endNone, endExhausted, endStopped, endCancelled };
    enum ECandidate { candidateTaken, candidateRefused, candidateNoneLater };

    int32_t& At(int period, int subject)
    {
        return m_work[size_t(period) * size_t(m_subjects) + size_t(subject)];
    }
    int32_t& Possible(int period, int subject)
    {
        return m_possible[size_t(period) * size_t(m_subjects) + size_t(subject)];
    }
    bool IsPlaced(int period, int subject) { return At(period, subject) != 0; }

    // True when subjects a and b shared a group in a period before `period`. Asked only where
    // at most one of them is placed in `period`, or after `period` - 1 is complete, so the pairs
    // of the groups placed so far answer it when they are kept.
    bool MetBefore(int period, int a, int b)
    {
        if (!m_met.empty()) {
            const size_t bit = size_t(a) * size_t(m_subjects) + size_t(b);
            return (m_met[bit / 64] >> (bit % 64)) & 1u;
        }
        for (int q = 0; q < period; ++q)
            if (At(q, a) == At(q, b))
                return true;
        return false;
    }

    // Marks (or clears) the pairs of m_group as met.
    void MarkPairs(bool met)
    {
        if (m_met.empty())
            return;
        for (int32_t a : m_group)
            for (int32_t b : m_group) {
                if (a == b)
                    continue;
                const size_t bit = size_t(a) * size_t(m_subjects) + size_t(b);
                const uint64_t mask = uint64_t(1) << (bit % 64);
                m_met[bit / 64] = met ? (m_met[bit / 64] | mask) : (m_met[bit / 64] & ~mask);
            }
    }

    // Counts n steps; false (and the search ends) once the limit is passed or the cancel
    // question says stop.
    bool Step(int64_t n = 1)
    {
        if (m_end != endNone)
            return false;
        m_steps += n;
        if (m_steps > m_limits.m_maxSteps) {
            m_end = endStopped;
            return false;
        }
        if (m_limits.m_cancel && m_steps >= m_nextCancel) {
            m_nextCancel = m_steps + CMatchingSearchLimits::kCancelInterval;
            if (m_limits.m_cancel()) {
                m_end = endCancelled;
                return false;
            }
        }
        return true;
    }

    CMatchingSearchOutcome Ended() const
    {
        switch (m_end) {
        // More periods than the count allows (m_earlyEnd) are not possible, whenever the
        // search stops: it only looked for the first periods to fill.
        case endStopped:
            return {m_periods > m_shape.m_earlyEnd ? matchingImpossible : matchingStopped, m_best};
        case endCancelled: return {matchingCancelled, m_best};
        default: return {matchingImpossible, m_best};
        }
    }

    // A new period m_period with nobody placed: every subject's possible partners are those it
    // has not met.
    void EnterPeriod()
    {
        const int p = m_period;
        m_groupsPlaced[size_t(p)] = 0;
        m_subjectsPlaced[size_t(p)] = 0;
        m_smallestPartner[size_t(p)] = -1;
        for (int y = 0; y < m_subjects; ++y) {
            if (!Step(m_subjects))
                return;
            int32_t possible = 0;
            for (int z = 0; z < m_subjects; ++z)
                if (z != y && !MetBefore(p, y, z))
                    ++possible;
            Possible(p, y) = possible;
        }
        // Subject 0's smallest partner not met yet: when every pair must meet, this is the
        // period in which it meets it.
        int32_t& unmet = m_unmetByFirst[size_t(p)];
        unmet = m_subjects;
        for (int z = 1; z < m_subjects; ++z)
            if (!MetBefore(p, 0, z)) {
                unmet = z;
                break;
            }
    }

    // The subject of period p that chooses the next group: the one with the fewest possible
    // partners (the first of them); -1 when one of them has fewer than a group needs.
    int ChooseSubject(int p)
    {
        if (!Step(m_subjects))
            return -1;
        int chosen = -1;
        int32_t fewest = std::numeric_limits<int32_t>::max();
        for (int y = 0; y < m_subjects; ++y) {
            if (IsPlaced(p, y))
                continue;
            const int32_t possible = Possible(p, y);
            if (possible < m_groupSize - 1)
                return -1;
            if (possible < fewest) {
                fewest = possible;
                chosen = y;
            }
        }
        return chosen;
    }

    bool HoldsFirstSubject(int members) const
    {
        return m_group[0] == 0 || (members >= 1 && m_group[1] == 0);
    }

    // Whether subject c may join m_group[0 .. members] in period p.
    ECandidate TestCandidate(int p, int members, int c)
    {
        for (int j = 0; j <= members; ++j)
            if (MetBefore(p, m_group[size_t(j)], c))
                return candidateRefused;
        if (!m_shape.m_types.empty()) {
            const int type = m_shape.m_types[size_t(c)];
            int sameType = 0;
            for (int j = 0; j <= members; ++j)
                if (m_shape.m_types[size_t(m_group[size_t(j)])] == type)
                    ++sameType;
            if (sameType >= m_shape.m_typeSizes[size_t(type)])
                return candidateRefused;
        }
        if (p == 0)
            return candidateTaken;
        // Subject 0's partners: larger than in the period before (from the third period on).
        const int32_t before = p >= 2 ? m_smallestPartner[size_t(p - 1)] : -1;
        if (c == 0)
            return m_group[0] > before ? candidateTaken : candidateRefused;
        if (!HoldsFirstSubject(members))
            return candidateTaken;
        if (c <= before)
            return candidateRefused;
        // When every pair must meet: the smallest subject it has not met is among them.
        const int32_t unmet = m_unmetByFirst[size_t(p)];
        if (m_shape.m_everyPairMeets && m_group[0] != unmet) {
            bool present = false;
            for (int j = 1; j <= members; ++j)
                present = present || m_group[size_t(j)] == unmet;
            if (!present && c != unmet)
                return c > unmet ? candidateNoneLater : candidateRefused;
        }
        return candidateTaken;
    }

    // A complete group passes the rules that only a whole group can be tested for.
    bool AcceptsWholeGroup(int p)
    {
        if (p == 0 || !m_shape.m_everyPairMeets || !HoldsFirstSubject(m_groupSize - 1))
            return true;
        for (int j = 0; j < m_groupSize; ++j)
            if (m_group[size_t(j)] == m_unmetByFirst[size_t(p)])
                return true;
        return false;
    }

    // The next group of m_group[0] in period m_period, in increasing order of its other
    // members: from candidate `from` on for member number members + 1, the members before it
    // kept. False when there is none (or the search ended).
    bool FindGroup(int members, int from)
    {
        const int p = m_period;
        const int wanted = m_groupSize - 1;
        int c = from;
        for (;;) {
            if (members == wanted) {
                if (AcceptsWholeGroup(p))
                    return true;
                c = m_group[size_t(members)] + 1;
                --members;
                continue;
            }
            bool taken = false;
            for (; c < m_subjects; ++c) {
                if (c == m_group[0] || IsPlaced(p, c))
                    continue;
                if (!Step())
                    return false;
                const ECandidate verdict = TestCandidate(p, members, c);
                if (verdict == candidateTaken) {
                    taken = true;
                    break;
                }
                if (verdict == candidateNoneLater)
                    break;
            }
            if (taken) {
                m_group[size_t(++members)] = c;
                c = c + 1;
                continue;
            }
            if (members == 0)
                return false;
            c = m_group[size_t(members)] + 1;
            --members;
        }
    }

    // Places m_group in the current period as its next group and keeps it for backtracking.
    void Place()
    {
        const int p = m_period;
        const int32_t label = ++m_groupsPlaced[size_t(p)];
        for (int32_t member : m_group)
            At(p, member) = label;
        m_subjectsPlaced[size_t(p)] += m_groupSize;
        AdjustPossible(p, -1);
        MarkPairs(true);
        if (HoldsFirstSubject(m_groupSize - 1)) {
            int32_t smallest = m_subjects;
            for (int32_t member : m_group)
                if (member != 0)
                    smallest = std::min(smallest, member);
            m_smallestPartner[size_t(p)] = smallest;
        }
        m_placed.insert(m_placed.end(), m_group.begin(), m_group.end());
    }

    // The subjects not placed in period p lose (-1) or win back (+1) each member of m_group
    // they have not met as a possible partner.
    void AdjustPossible(int p, int32_t change)
    {
        m_steps += int64_t(m_subjects) * m_groupSize;
        for (int y = 0; y < m_subjects; ++y) {
            if (IsPlaced(p, y))
                continue;
            for (int32_t member : m_group)
                if (!MetBefore(p, y, member))
                    Possible(p, y) += change;
        }
    }

    // Takes back the latest group (going back into its period) and places its next
    // alternative; repeated while a group has none. False when no group is left to change:
    // the search has tried everything (or ended).
    bool Backtrack()
    {
        const size_t size = size_t(m_groupSize);
        for (;;) {
            if (m_end != endNone)
                return false;
            // The first period is fixed: going back into it ends the search.
            if (m_placed.empty() || m_period == 0 ||
                (m_groupsPlaced[size_t(m_period)] == 0 && m_period == 1)) {
                m_end = endExhausted;
                return false;
            }
            if (m_groupsPlaced[size_t(m_period)] == 0)
                --m_period;
            const int p = m_period;
            std::copy(m_placed.end() - std::ptrdiff_t(size), m_placed.end(), m_group.begin());
            m_placed.resize(m_placed.size() - size);
            for (int32_t member : m_group)
                At(p, member) = 0;
            MarkPairs(false);
            AdjustPossible(p, +1);
            --m_groupsPlaced[size_t(p)];
            m_subjectsPlaced[size_t(p)] -= m_groupSize;
            if (HoldsFirstSubject(m_groupSize - 1))
                m_smallestPartner[size_t(p)] = -1;
            if (FindGroup(m_groupSize - 2, m_group[size - 1] + 1)) {
                Place();
                return true;
            }
        }
    }

    // After period p is complete, when every pair must meet: each pair that has not met still
    // has enough subjects that neither has met to form its group.
    bool PairsCanStillMeet(int p)
    {
        if (!m_shape.m_everyPairMeets || m_groupSize < 3 || p + 1 >= m_periods)
            return true;
        const int after = p + 1;
        for (int a = 0; a < m_subjects; ++a)
            for (int b = a + 1; b < m_subjects; ++b) {
                if (!Step(m_subjects))
                    return false;
                if (MetBefore(after, a, b))
                    continue;
                int common = 0;
                for (int z = 0; z < m_subjects && common < m_groupSize - 2; ++z)
                    if (z != a && z != b && !MetBefore(after, a, z) && !MetBefore(after, b, z))
                        ++common;
                if (common < m_groupSize - 2)
                    return false;
            }
        return true;
    }

    // The matrix takes the best matching: its periods with their groups numbered in the order
    // of their first member, 1 in every later entry.
    void KeepBest()
    {
        std::vector<int32_t> numbers;
        for (int r = 0; r < m_periods; ++r) {
            numbers.assign(size_t(m_shape.m_groupCount) + 1, 0);
            int32_t next = 0;
            for (int c = 0; c < m_subjects; ++c) {
                if (r >= m_best) {
                    m_matrix.SetAt(r, c, 1);
                    continue;
                }
                int32_t& number = numbers[size_t(At(r, c))];
                if (number == 0)
                    number = ++next;
                m_matrix.SetAt(r, c, number);
            }
        }
    }

    CLong2DArray& m_matrix;
    const CSearchShape m_shape;
    const CMatchingSearchLimits& m_limits;
    const int m_periods;
    const int m_subjects;
    const int m_groupSize;
    std::vector<int32_t> m_work;      // group labels per period and subject; 0: not placed
    std::vector<int32_t> m_possible;  // per period and subject not placed: possible partners
    std::vector<int32_t> m_groupsPlaced;
    std::vector<int32_t> m_subjectsPlaced;
    std::vector<int32_t> m_smallestPartner;  // subject 0's smallest partner per period, or -1
    std::vector<int32_t> m_unmetByFirst;     // per period: the first subject 0 has not met
    std::vector<int32_t> m_group;            // the group being built: its subject, then members
    std::vector<int32_t> m_placed;           // the groups placed, in order, m_groupSize each
    std::vector<uint64_t> m_met;             // subjects x subjects bits: met in a placed group
    int m_period = 0;
    int m_best = 0;
    int64_t m_steps = 0;
    int64_t m_nextCancel;
    EEnd m_end = endNone;
};

}  // namespace

namespace {
// Groups of groupSize without types: the search ends as impossible once no subject can meet new
// partners, and every pair must meet when the periods aimed at are that many exactly.
void SetUntypedEnd(CSearchShape& shape)
{
    const int size = shape.m_groupSize;
    shape.m_earlyEnd = (shape.m_subjects - 1) / (size - 1);
    shape.m_everyPairMeets =
        shape.m_subjects == shape.m_groupCount * size &&
        int64_t(std::min(shape.m_periods, shape.m_earlyEnd)) * (size - 1) == shape.m_subjects - 1;
}
}  // namespace

CMatchingSearchOutcome MatchPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                            int groups, const CMatchingSearchLimits& limits)
{
    if (!CheckPerfectStrangerGroups(subjects, groups))
        return {matchingRefused, 0};
    CSearchShape shape;
    shape.m_periods = periods;
    shape.m_subjects = subjects;
    shape.m_groupCount = groups;
    shape.m_groupSize = subjects / groups;
    SetUntypedEnd(shape);
    return CPerfectStrangerSearch(matrix, std::move(shape), limits).Run();
}

CMatchingSearchOutcome MatchTypedPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                                 const std::vector<int32_t>& typeSizes,
                                                 const CMatchingSearchLimits& limits)
{
    if (!CheckTypedPerfectStrangerGroups(typeSizes))
        return {matchingRefused, 0};
    int64_t sum = 0;
    for (int32_t size : typeSizes)
        sum += size;
    CSearchShape shape;
    shape.m_periods = periods;
    shape.m_subjects = subjects;
    shape.m_groupCount = static_cast<int>(subjects / sum);
    shape.m_groupSize = static_cast<int>(sum);
    if (typeSizes.size() == 1) {
        // One type: the group size is its only quota.
        SetUntypedEnd(shape);
        return CPerfectStrangerSearch(matrix, std::move(shape), limits).Run();
    }
    // The subjects' types in blocks of typeSizes[k] x groupCount columns; columns beyond the
    // blocks take the last type.
    shape.m_types.assign(size_t(std::max(subjects, 0)), int(typeSizes.size()) - 1);
    int64_t column = 0;
    for (size_t k = 0; k < typeSizes.size(); ++k)
        for (int64_t i = 0; i < int64_t(typeSizes[k]) * shape.m_groupCount && column < subjects;
             ++i)
            shape.m_types[size_t(column++)] = int(k);
    shape.m_typeSizes = typeSizes;
    // A subject meets typeSizes[k] subjects of every other type k in each period.
    shape.m_earlyEnd = shape.m_groupCount;
    return CPerfectStrangerSearch(matrix, std::move(shape), limits).Run();
}
