/*
 * Fills and transforms matrices of group numbers, and carries a perfect stranger command from its
 * first question to the written result. The search runs on a worker thread while the calling
 * thread sits in the installed progress interface; the two signal each other through one
 * CMatchingSearchTask. Results pass through two copies, one for the worker and one for the
 * command, so the caller's groups change only at the very end. The checks show their own message
 * and return false, so a caller just stops.
 */
#include "session/documents/DocumentCommandsMatching.h"

#include "calc/values/Random.h"
#include "core/containers/Matrices.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "treatment/params/GenParam.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <thread>

std::vector<int32_t> RandomPermutation(int n)
{
    std::vector<int32_t> pool;
    for (int i = 0; i < n; ++i)
        pool.push_back(i);
    std::vector<int32_t> result;
    while (!pool.empty()) {
        // The bound is the last index of the shrinking pool. Erasing each number drawn rules out
        // duplicates: from 0, 1, 2, position 1 yields 1 and leaves 0, 2.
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
                const int64_t cell = matrix.GetAt(r, c);
                // Worked out in 64 bits, where neither the sum nor the product of two 32-bit
                // numbers can overflow.
                const int64_t result = kind == matchingAdd ? cell + value : cell * value;
                matrix.SetAt(r, c, static_cast<int32_t>(result));
            }
        break;
    case matchingShuffle: {
        const std::vector<int32_t> permutation = RandomPermutation(columns);
        // The copy is needed because writing in place would overwrite columns still to be read.
        // One permutation serves all rows, so a column moves as a whole: with 2, 0, 1 the old
        // column 0 lands in column 2.
        const CLong2DArray old(matrix);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                matrix.SetAt(r, permutation[size_t(c)], old.GetAt(r, c));
        break;
    }
    default: break;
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
    // Goes first because the remainder below needs a divisor other than zero.
    if (!CheckGroupCount(background))
        return false;
    if (groups.GetColumnCount() % background.numgroups == 0)
        return true;
    ShowMessage(kGroupDivisibilityMessage);
    return false;
}

void FillPartner(CLong2DArray& groups, int groupCount)
{
    // More groups than columns gives size 0, and the matrix stays as it is. Six columns in 2
    // groups give size 3: columns 0 to 2 get 1, columns 3 to 5 get 2.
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
        // -1 marks a column as free, which no group number can be.
        for (int c = 0; c < columns; ++c)
            groups.SetAt(r, c, -1);
        int group = 1;
        for (int given = 0; given < columns;) {
            const int c = RandomInteger(columns - 1);
            // A redraw advances neither the count nor the group, so the group sizes in a row
            // differ by at most one.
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

std::optional<std::vector<int32_t>> ParseTypeSizes(const std::string& text, int groupSize)
{
    std::vector<int32_t> sizes;
    int64_t sum = 0;
    size_t position = 0;
    for (;;) {
        const size_t plus = text.find('+', position);
        // After a trailing "+" the position equals the text's length, which substr accepts; the
        // empty part then fails the syntax check.
        const std::string part =
            text.substr(position, plus == std::string::npos ? std::string::npos : plus - position);
        size_t first = 0;
        size_t last = part.size();
        while (first < last && std::isspace(static_cast<unsigned char>(part[first])))
            ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(part[last - 1])))
            --last;
        int64_t value = 0;
        // Nine digits at most keep the value below 2^31, so the later cast to int32_t loses
        // nothing.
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
    // The predicate returns at once if the worker has already finished, and sleeps again after a
    // spurious wake-up.
    m_doneSignal.wait(lock, [this] { return m_done.load(); });
}

void CMatchingSearchTask::SetDone()
{
    {
        // Setting the flag under the lock keeps it from falling between a waiter's test and its
        // sleep, where the notification would be lost.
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

}  // namespace

IMatchingProgressUi& GetMatchingProgressUi() { return *g_progressUi; }

void SetMatchingProgressUi(IMatchingProgressUi* ui)
{
    g_progressUi = ui ? ui : &g_waitingProgressUi;
}

bool CheckPerfectStrangerGroups(int subjects, int groups)
{
    // Testing groups first avoids a division by zero. The division rounds down: 7 subjects in 4
    // groups count as size 1 and are refused.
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
    if (!typeSizes.empty() && sum >= 2)
        return true;
    ShowMessage(kTypedGroupsTooSmallMessage);
    return false;
}

CMatchingSearchOutcome RunMatchingSearch(CLong2DArray& matrix, const MatchingSearch& search,
                                         const CMatchingSearchLimits& limits)
{
    CMatchingSearchTask task;
    CLong2DArray work(matrix);
    CMatchingSearchLimits workerLimits;
    workerLimits.m_maxSteps = limits.m_maxSteps;
    workerLimits.m_maxPairTableSubjects = limits.m_maxPairTableSubjects;
    // Joins both sources of a stop. It refers to locals of this function, which is why every way
    // out joins the worker first.
    workerLimits.m_cancel = [&] {
        return task.IsCancelled() || (limits.m_cancel && limits.m_cancel());
    };
    CMatchingSearchOutcome outcome;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            outcome = search(work, workerLimits);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept and
            // rethrown on the calling thread. SetDone follows either way, or the waiting side
            // would never wake.
            failure = std::current_exception();
        }
        task.SetDone();
    });
    try {
        GetMatchingProgressUi().ShowSearchProgress(task);
    } catch (...) {
        // A thread destroyed while joinable also ends the program; cancelling first keeps the join
        // short.
        task.Cancel();
        worker.join();
        throw;
    }
    // Only after the join may this thread read outcome, failure and work. A failure takes
    // precedence over a cancel.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if (task.IsCancelled())
        return {matchingCancelled, 0};
    // Stopped and impossible searches are copied back too, since their first periods may still be
    // used.
    if (outcome.m_result != matchingCancelled && outcome.m_result != matchingRefused)
        matrix = work;
    return outcome;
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
    // Keeps the old groups intact until the user has agreed to a partial fill.
    CLong2DArray found(groups);
    const CMatchingSearchOutcome outcome = RunMatchingSearch(found, search, limits);
    switch (outcome.m_result) {
    case matchingFound: break;
    case matchingRefused: return perfectStrangerRefused;
    case matchingCancelled: return perfectStrangerCancelled;
    case matchingImpossible:
        if (!AskQuestion(questions.m_fillQuestion, kFill, kKeepOldMatching))
            return perfectStrangerDeclined;
        break;
    case matchingStopped:
        if (!AskQuestion(StrFormat(kStoppedFillQuestion, static_cast<long long>(limits.m_maxSteps),
                                   outcome.m_periods),
                         kFill, kKeepOldMatching))
            return perfectStrangerDeclined;
        break;
    }
    groups = found;
    return perfectStrangerWritten;
}
