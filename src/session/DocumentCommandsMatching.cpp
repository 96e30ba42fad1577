/*
 * Fills matrices of group numbers by fixed blocks, by random draws or by a backtracking search,
 * and transforms existing ones. The simple fills write straight into the caller's matrix. For a
 * perfect stranger matching, RunPerfectStrangerCommand asks first and hands a copy to
 * RunMatchingSearch, which searches on a worker thread while the calling thread stays in the
 * progress UI. The result reaches the caller's matrix after the worker is joined and, if the
 * search fell short, after a second question. The progress UI pointer is shared by all searches.
 */
#include "session/DocumentCommandsMatching.h"

#include "calc/values/Random.h"
#include "core/Matrices.h"
#include "core/Message.h"
#include "treatment/GenParam.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <thread>

namespace {

// The depth-first search shared by both perfect stranger searches. The work matrix starts with
// 1 everywhere; cells are tested subject by subject and period by period. A cell that fails is
// incremented (to at most groupCount, and subject s opens at most group s + 1, so groups are
// numbered in the order of their first member); a cell that cannot be incremented goes back to
// 1 and the increment moves to the subject before, and out of a period into the last subject of
// the period before. Period 0 is never revisited. Each new longest run of complete periods is
// copied into the matrix.
class CMatchingSearch {
public:
    // Negative sizes count as zero, since a negative int cast to size_t would request a huge
    // array. The limits are held by reference and must outlive the search.
    CMatchingSearch(CLong2DArray& matrix, int periods, int subjects, int groupCount,
                    int earlyEnd, const CMatchingSearchLimits& limits)
        : m_matrix(matrix), m_periods(periods), m_subjects(subjects), m_groupCount(groupCount),
          m_earlyEnd(earlyEnd), m_limits(limits),
          m_work(size_t(std::max(periods, 0)) * size_t(std::max(subjects, 0)), 1)
    {
    }

    int32_t& At(int period, int subject) { return m_work[size_t(period) * m_subjects + subject]; }

    // Every cell after the current position (p, s) holds 1, because backtracking resets a cell
    // before leaving it. Moving forward therefore needs no initialisation, and the test has to
    // look only at earlier subjects of period p and at earlier periods.
    template <class CellTest>
    EMatchingSearchResult Run(CellTest passes)
    {
        if (m_periods <= 0)
            return matchingFound;
        int best = 0;
        int p = 0;
        int s = 0;
        int64_t steps = 0;
        for (;;) {
            if (s == m_subjects) {
                ++p;
                s = 0;
                if (p > best) {
                    best = p;
                    KeepBest();
                    if (best >= m_periods)
                        return matchingFound;
                    // Tested after m_periods, so a request equal to the bound still counts as
                    // found. A larger request ends here instead of trying every remaining
                    // arrangement.
                    if (best >= m_earlyEnd)
                        return matchingIncomplete;
                }
                continue;
            }
            if (++steps > m_limits.m_maxSteps)
                return matchingStopped;
            // The first question comes at test 4096, so a shorter search ends without asking.
            if (m_limits.m_cancel && steps % CMatchingSearchLimits::kCancelInterval == 0 &&
                m_limits.m_cancel())
                return matchingCancelled;
            if (passes(p, s)) {
                ++s;
                continue;
            }
            for (;;) {
                int32_t& v = At(p, s);
                // Subject 0 thus stays in group 1, and subject 2 tries at most 1, 2 and 3. Without
                // the second bound many steps would go into the same groupings under other
                // numbers.
                if (v + 1 <= m_groupCount && v + 1 <= s + 1) {
                    ++v;
                    break;
                }
                v = 1;
                if (--s < 0) {
                    // Stepping back from period 1 would change period 0, so the search ends here.
                    if (p <= 1)
                        return matchingIncomplete;
                    --p;
                    s = m_subjects - 1;
                }
            }
        }
    }

    // True when subject t met subject s in an earlier period than p.
    bool MetBefore(int p, int t, int s)
    {
        // Period p itself is left out: the callers ask about two subjects who share a group there,
        // so including it would report every pair.
        for (int q = 0; q < p; ++q)
            if (At(q, t) == At(q, s))
                return true;
        return false;
    }

private:
    // Copies all rows, not just the completed ones. The later rows hold 1 at this moment and
    // replace whatever the matrix had there.
    void KeepBest()
    {
        for (int r = 0; r < m_periods; ++r)
            for (int c = 0; c < m_subjects; ++c)
                m_matrix.SetAt(r, c, At(r, c));
    }

    CLong2DArray& m_matrix;
    int m_periods;
    int m_subjects;
    int m_groupCount;
    int m_earlyEnd;
    const CMatchingSearchLimits& m_limits;
    std::vector<int32_t> m_work;
};

} // namespace

EMatchingSearchResult MatchPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                           int groups, const CMatchingSearchLimits& limits)
{
    if (!CheckPerfectStrangerGroups(subjects, groups))
        return matchingRefused;
    // The check above guarantees a group size of at least 2, so the divisor below is not zero. A
    // subject meets groupSize - 1 new subjects per period: 12 subjects in 4 groups of 3 allow at
    // most 11 / 2 = 5 periods.
    const int groupSize = subjects / groups;
    CMatchingSearch search(matrix, periods, subjects, groups, (subjects - 1) / (groupSize - 1),
                           limits);
    return search.Run([&](int p, int s) {
        const int32_t v = search.At(p, s);
        int members = 0;
        for (int t = 0; t < s; ++t) {
            if (search.At(p, t) != v)
                continue;
            // Counts the earlier members of the group. With groups of 3, a third earlier member
            // means the group is full without subject s.
            if (++members >= groupSize || search.MetBefore(p, t, s))
                return false;
        }
        return true;
    });
}

EMatchingSearchResult MatchTypedPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                                const std::vector<int32_t>& typeSizes,
                                                const CMatchingSearchLimits& limits)
{
    if (!CheckTypedPerfectStrangerGroups(typeSizes))
        return matchingRefused;
    int64_t sum = 0;
    for (int32_t size : typeSizes)
        sum += size;
    // With 12 subjects and sizes 2 and 1 there are 4 groups; columns 0 to 7 become type 0 and
    // columns 8 to 11 type 1.
    const int groupCount = static_cast<int>(subjects / sum);
    // The subjects' types in blocks of typeSizes[k] x groupCount columns; columns beyond the
    // blocks take the last type.
    std::vector<int> types(size_t(std::max(subjects, 0)), int(typeSizes.size()) - 1);
    int64_t column = 0;
    for (size_t k = 0; k < typeSizes.size(); ++k)
        for (int64_t i = 0; i < int64_t(typeSizes[k]) * groupCount && column < subjects; ++i)
            types[size_t(column++)] = int(k);
    // With several types, a subject meets typeSizes[k] subjects of another type k each period, out
    // of typeSizes[k] x groupCount, so new ones run out after groupCount periods.
    const int earlyEnd =
        typeSizes.size() == 1 ? static_cast<int>((subjects - 1) / (sum - 1)) : groupCount;
    CMatchingSearch search(matrix, periods, subjects, groupCount, earlyEnd, limits);
    return search.Run([&](int p, int s) {
        const int32_t v = search.At(p, s);
        const int type = types[size_t(s)];
        int sameType = 0;
        for (int t = 0; t < s; ++t) {
            if (search.At(p, t) != v)
                continue;
            if (types[size_t(t)] == type && ++sameType >= typeSizes[size_t(type)])
                return false;
            if (search.MetBefore(p, t, s))
                return false;
        }
        return true;
    });
}

std::vector<int32_t> RandomPermutation(int n)
{
    std::vector<int32_t> pool;
    for (int i = 0; i < n; ++i)
        pool.push_back(i);
    std::vector<int32_t> result;
    while (!pool.empty()) {
        // The drawn number leaves the pool, so none can repeat. The last remaining number also
        // costs a draw.
        const int32_t position = RandomInteger(static_cast<int32_t>(pool.size()) - 1);
        result.push_back(pool[size_t(position)]);
        pool.erase(pool.begin() + position);
    }
    return result;
}

void TransformMatching(CLong2DArray& matrix, int kind, int32_t value)
{
    const int rows = matrix.m_rows;
    const int columns = matrix.GetColumnCount();
    switch (kind) {
    case matchingAdd:
    case matchingMultiply:
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // Works in 64 bits so that the sum or product itself cannot overflow before it is
                // narrowed.
                const int64_t cell = matrix.GetAt(r, c);
                const int64_t result = kind == matchingAdd ? cell + value : cell * value;
                matrix.SetAt(r, c, static_cast<int32_t>(result));
            }
        break;
    case matchingShuffle: {
        // One permutation serves all rows, so whole columns move and subjects who never met twice
        // still don't. With {2, 0, 1}, column 0 goes to column 2.
        const std::vector<int32_t> permutation = RandomPermutation(columns);
        // Reading from a copy is necessary, because a target column may be overwritten before its
        // own turn to be read.
        const CLong2DArray old(matrix);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                matrix.SetAt(r, permutation[size_t(c)], old.GetAt(r, c));
        break;
    }
    default:
        break;
    }
}

// ---- Shared steps of the matching commands ---------------------------------------------------

bool CheckGroupCount(const CGenParam& background)
{
    if (background.numgroups >= 1)
        return true;
    ShowMessage(kNoGroupsMessage);
    return false;
}

bool CheckGroupDivisibility(const CGenParam& background, const CLong2DArray& groups)
{
    // Must come first: it keeps a zero group count out of the modulo below.
    if (!CheckGroupCount(background))
        return false;
    if (groups.GetColumnCount() % background.numgroups == 0)
        return true;
    ShowMessage(kGroupDivisibilityMessage);
    return false;
}

void FillPartner(CLong2DArray& groups, int groupCount)
{
    // 12 columns in 4 groups give size 3: columns 0 to 2 get 1, columns 9 to 11 get 4. Numbers
    // stay within groupCount when the columns divide evenly, as CheckGroupDivisibility tests. More
    // groups than columns leaves the matrix unchanged.
    const int groupSize = groupCount > 0 ? groups.GetColumnCount() / groupCount : 0;
    if (groupSize <= 0)
        return;
    for (int r = 0; r < groups.m_rows; ++r)
        for (int c = 0; c < groups.GetColumnCount(); ++c)
            groups.SetAt(r, c, c / groupSize + 1);
}

void FillStranger(CLong2DArray& groups, int groupCount)
{
    const int columns = groups.GetColumnCount();
    if (groupCount <= 0 || columns == 0)
        return;
    for (int r = 0; r < groups.m_rows; ++r) {
        for (int c = 0; c < columns; ++c)
            groups.SetAt(r, c, -1);
        // Group numbers are dealt in turn to randomly drawn free columns, with -1 marking a free
        // one, so group sizes differ by at most one. Periods are drawn independently, so subjects
        // may meet again.
        int group = 1;
        for (int given = 0; given < columns;) {
            const int c = RandomInteger(columns - 1);
            if (groups.GetAt(r, c) != -1)
                continue;
            groups.SetAt(r, c, group);
            ++given;
            group = group == groupCount ? 1 : group + 1;
        }
    }
}

void FillAsFirstPeriod(CLong2DArray& groups)
{
    for (int r = 1; r < groups.m_rows; ++r)
        for (int c = 0; c < groups.GetColumnCount(); ++c)
            groups.SetAt(r, c, groups.GetAt(0, c));
}

// Turns "2 + 1" with group size 3 into {2, 1}. Spaces around a number are dropped; an empty part,
// as in "2+", is a syntax error.
std::optional<std::vector<int32_t>> ParseTypeSizes(const std::string& text, int groupSize)
{
    std::vector<int32_t> sizes;
    int64_t sum = 0;
    size_t position = 0;
    for (;;) {
        const size_t plus = text.find('+', position);
        const std::string part =
            text.substr(position, plus == std::string::npos ? std::string::npos : plus - position);
        size_t first = 0;
        size_t last = part.size();
        while (first < last && std::isspace(static_cast<unsigned char>(part[first])))
            ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(part[last - 1])))
            --last;
        int64_t value = 0;
        // Nine digits at most keep the value within int32_t.
        bool valid = first < last && last - first <= 9;
        for (size_t i = first; valid && i < last; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(part[i])))
                valid = false;
            else
                value = value * 10 + (part[i] - '0');
        }
        if (!valid || value <= 0) {
            ShowMessage(kTypeSizesSyntaxMessage);
            return std::nullopt;
        }
        sizes.push_back(static_cast<int32_t>(value));
        sum += value;
        if (plus == std::string::npos)
            break;
        position = plus + 1;
    }
    if (sum != groupSize) {
        ShowMessage(kTypeSizesSumMessage);
        return std::nullopt;
    }
    return sizes;
}

// ---- Running a search off the user-interface thread ------------------------------------------

void CMatchingSearchTask::WaitUntilDone()
{
    std::unique_lock lock(m_lock);
    m_doneSignal.wait(lock, [this] { return m_done.load(); });
}

void CMatchingSearchTask::SetDone()
{
    {
        // Setting the flag under the lock prevents a waiter from testing it, missing the signal
        // and then sleeping forever.
        std::lock_guard lock(m_lock);
        m_done = true;
    }
    m_doneSignal.notify_all();
}

namespace {

class CWaitingProgressUi : public IMatchingProgressUi {
public:
    void ShowSearchProgress(CMatchingSearchTask& task) override { task.WaitUntilDone(); }
};

CWaitingProgressUi g_waitingProgressUi;
IMatchingProgressUi* g_progressUi = &g_waitingProgressUi;

} // namespace

IMatchingProgressUi& GetMatchingProgressUi()
{
    return *g_progressUi;
}

void SetMatchingProgressUi(IMatchingProgressUi* ui)
{
    // The object is not owned and must stay alive while it is set; null restores the plain waiting
    // one.
    g_progressUi = ui ? ui : &g_waitingProgressUi;
}

bool CheckPerfectStrangerGroups(int subjects, int groups)
{
    if (groups > 0 && subjects / groups > 1)
        return true;
    ShowMessage(kGroupSizeOneMessage);
    return false;
}

bool CheckTypedPerfectStrangerGroups(const std::vector<int32_t>& typeSizes)
{
    int64_t sum = 0;
    for (int32_t size : typeSizes)
        sum += size;
    // The sum of at least 2 also keeps the divisor sum - 1 in MatchTypedPerfectStranger above
    // zero.
    if (!typeSizes.empty() && sum >= 2)
        return true;
    ShowMessage(kTypedGroupsTooSmallMessage);
    return false;
}

EMatchingSearchResult RunMatchingSearch(CLong2DArray& matrix, const MatchingSearch& search,
                                        const CMatchingSearchLimits& limits)
{
    CMatchingSearchTask task;
    CLong2DArray work(matrix);
    CMatchingSearchLimits workerLimits;
    workerLimits.m_maxSteps = limits.m_maxSteps;
    // Runs on the worker thread, so the caller's cancel function must be callable from there.
    workerLimits.m_cancel = [&] {
        return task.IsCancelled() || (limits.m_cancel && limits.m_cancel());
    };
    EMatchingSearchResult result = matchingCancelled;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            result = search(work, workerLimits);
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached after an exception too; otherwise the progress UI would wait without end.
        task.SetDone();
    });
    try {
        GetMatchingProgressUi().ShowSearchProgress(task);
    } catch (...) {
        // The worker uses locals of this function, and destroying a joinable std::thread
        // terminates the program, so it is stopped and joined before the exception goes on.
        task.Cancel();
        worker.join();
        throw;
    }
    // The join also makes result, failure and work readable here without a lock.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // A cancel wins even over a search that had already finished, and leaves the matrix untouched.
    if (task.IsCancelled())
        return matchingCancelled;
    // Incomplete and stopped searches are copied as well, so the caller can offer their partial
    // matching.
    if (result != matchingCancelled && result != matchingRefused)
        matrix = work;
    return result;
}

EPerfectStrangerOutcome RunPerfectStrangerCommand(CLong2DArray& groups,
                                                  const CPerfectStrangerQuestions& questions,
                                                  const std::function<bool()>& canSearch,
                                                  const MatchingSearch& search,
                                                  const CMatchingSearchLimits& limits)
{
    if (!AskQuestion(questions.m_timeQuestion, kCalculate, kCancelCalculation))
        return perfectStrangerDeclined;
    if (!canSearch())
        return perfectStrangerRefused;
    // Searching in a copy lets every early return below leave the old matching in place.
    CLong2DArray found(groups);
    switch (RunMatchingSearch(found, search, limits)) {
    case matchingFound:
        break;
    case matchingRefused:
        return perfectStrangerRefused;
    case matchingCancelled:
        return perfectStrangerCancelled;
    case matchingIncomplete:
    case matchingStopped:
        if (!AskQuestion(questions.m_fillQuestion, kFill, kKeepOldMatching))
            return perfectStrangerDeclined;
        break;
    }
    groups = found;
    return perfectStrangerWritten;
}
