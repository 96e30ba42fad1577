#pragma once
// The group matching generators: they fill a matrix of group numbers (rows = periods, columns =
// subjects, entries 1 .. number of groups) for the matching commands of a treatment document
// and of its parameter table.
//
// The perfect stranger searches (no two subjects meet in a group twice) are exhaustive
// depth-first searches with backtracking across periods (PerfectStrangerSearch.cpp): the first
// period is fixed, later periods are built group by group, and only choices that no relabelling
// of subjects, groups or periods could tell apart are left out, so a search that runs to its
// end has tried every possibility. Their time grows steeply with the numbers, so every search
// runs under limits: at most a number of steps, and a cancel question asked every few thousand
// steps (a window can ask its own cancel button; a search running on the user-interface thread
// never blocks it without end). Whatever ends it, the matrix holds the best matching found: the
// periods completed (each period's groups numbered in the order of their first member) and 1
// in every later entry; a search that completed no period leaves the matrix as it was.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CGenParam;
class CLong2DArray;

// The limits of a perfect stranger search.
struct CMatchingSearchLimits {
    // The number of steps (a step tests one subject for a place in a group, or one pair of
    // subjects) after which the search stops; a few seconds of work.
    int64_t m_maxSteps = 200'000'000;
    // Asked every kCancelInterval steps; true stops the search. May be empty.
    std::function<bool()> m_cancel;
    static constexpr int64_t kCancelInterval = 4096;
    // Up to this many subjects the pairs that have met are kept in a table of subjects x
    // subjects bits (8 MB at most); with more, each pair is looked up in the periods found,
    // which takes no memory but a time that grows with the periods.
    int m_maxPairTableSubjects = 8192;
};

// How a search ended.
enum EMatchingSearchResult {
    matchingFound,  // every period has a perfect stranger matching
    // No matching of that many periods exists: the search ran to its end, or the periods are
    // more than a subject has new partners for (then also when the limit of steps stopped
    // the search for the first periods)
    matchingImpossible,
    matchingStopped,    // the limit of steps was reached before the search decided
    matchingCancelled,  // the cancel question said stop
    matchingRefused,    // the group size allows no search (after its message); matrix untouched
};

// What a search ended with: how, and the number of periods of the best matching it found (the
// periods written to the matrix; all of them when it was found).
struct CMatchingSearchOutcome {
    EMatchingSearchResult m_result = matchingCancelled;
    int m_periods = 0;
};

inline constexpr const char* kGroupSizeOneMessage =
    "WARNING: Your groupsize is 1. No matching is done.";
inline constexpr const char* kTypedGroupsTooSmallMessage =
    "You need groups of at least two persons to be able to distinguish types.";

// A perfect stranger matching of periods x subjects into groups of subjects / groups: the
// matrix is written at each new best (see above). periods, subjects and groups must fit the
// matrix. The search ends early, as impossible, at the most periods in which every subject can
// still meet new partners ((subjects - 1) / (group size - 1)).
CMatchingSearchOutcome MatchPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                            int groups, const CMatchingSearchLimits& limits = {});
// The same with subject types: typeSizes[k] subjects of type k in every group; the subjects
// are typed in blocks (the first typeSizes[0] x (subjects / sum) columns type 0, and so on).
// With one type the early end is that of MatchPerfectStranger, with several it is the number of
// groups.
CMatchingSearchOutcome MatchTypedPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                                 const std::vector<int32_t>& typeSizes,
                                                 const CMatchingSearchLimits& limits = {});

// The transformations of Treatment > Matching > Transform.
enum EMatchingTransformation {
    matchingNoTransformation = -1,
    matchingAdd = 0,       // the value added to every entry
    matchingMultiply = 1,  // every entry multiplied by the value
    matchingShuffle = 2,   // the subject columns permuted at random
};
void TransformMatching(CLong2DArray& matrix, int kind, int32_t value);
// A random permutation of 0 .. n - 1, drawn from a pool with the shared random generator.
std::vector<int32_t> RandomPermutation(int n);

// ---- Shared steps of the matching commands (the document's and the parameter table's) ------

inline constexpr const char* kNoGroupsMessage = "The number of groups must be at least 1.";
inline constexpr const char* kGroupDivisibilityMessage =
    "The number of (selected) subjects must be a multiple of the groupsize.";
inline constexpr const char* kTypeSizesSyntaxMessage = "Syntax error";
inline constexpr const char* kTypeSizesSumMessage = "The sum must be equal to the groupsize.";
inline constexpr const char* kCalculate = "YES, calculate";
inline constexpr const char* kCancelCalculation = "NO, cancel";
inline constexpr const char* kFill = "Yes, fill";
inline constexpr const char* kKeepOldMatching = "No, keep old matching";

// numgroups of the general parameters is at least 1; else kNoGroupsMessage and false. Every
// command that divides by the number of groups asks this first.
bool CheckGroupCount(const CGenParam& background);
// The matrix's column count is a multiple of numgroups (after CheckGroupCount); else
// kGroupDivisibilityMessage and false.
bool CheckGroupDivisibility(const CGenParam& background, const CLong2DArray& groups);

// Partner: in every row column j gets j / (columns / groupCount) + 1. groupCount >= 1.
void FillPartner(CLong2DArray& groups, int groupCount);
// Stranger: row by row the groups 1, 2, ..., groupCount, 1, ... are handed out in turn, each to
// a column drawn with the shared random generator (a column drawn twice is drawn again).
void FillStranger(CLong2DArray& groups, int groupCount);
// Every row from the second on becomes a copy of the first.
void FillAsFirstPeriod(CLong2DArray& groups);

// The type sizes of Typed Perfect Stranger: whole positive numbers joined by "+", blanks
// allowed around each ("2 + 3+5"). Anything else ("0+4", "-1+5", "3x", "2++3", "") shows
// kTypeSizesSyntaxMessage; a sum other than groupSize shows kTypeSizesSumMessage. None then.
std::optional<std::vector<int32_t>> ParseTypeSizes(const std::string& text, int groupSize);

// ---- Running a perfect stranger search off the user-interface thread -----------------------

// A search under way on its worker thread. The worker sets it done; the user's Cancel asks the
// search to stop at its next cancel question (it then ends promptly).
class CMatchingSearchTask {
public:
    bool IsDone() const { return m_done.load(); }
    bool IsCancelled() const { return m_cancelled.load(); }
    void Cancel() { m_cancelled = true; }
    // Blocks until the worker is done.
    void WaitUntilDone();
    // The worker's end (worker thread).
    void SetDone();

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancelled{false};
    std::mutex m_lock;
    std::condition_variable m_doneSignal;
};

// What shows a running search: returns once task.IsDone(). A window shows a progress dialog
// with Cancel and keeps the event loop running (the session goes on); its Cancel calls
// task.Cancel() and waits on for the end.
class IMatchingProgressUi {
public:
    virtual ~IMatchingProgressUi() = default;
    virtual void ShowSearchProgress(CMatchingSearchTask& task) = 0;
};
// The installed interface (one that just waits, until one is installed; null restores it).
IMatchingProgressUi& GetMatchingProgressUi();
void SetMatchingProgressUi(IMatchingProgressUi* ui);
class CScopedMatchingProgressUi {
public:
    explicit CScopedMatchingProgressUi(IMatchingProgressUi& ui)
        : m_previous(&GetMatchingProgressUi())
    {
        SetMatchingProgressUi(&ui);
    }
    ~CScopedMatchingProgressUi() { SetMatchingProgressUi(m_previous); }
    CScopedMatchingProgressUi(const CScopedMatchingProgressUi&) = delete;
    CScopedMatchingProgressUi& operator=(const CScopedMatchingProgressUi&) = delete;

private:
    IMatchingProgressUi* m_previous;
};

// A search over a matrix under limits (MatchPerfectStranger or MatchTypedPerfectStranger bound
// to its numbers).
using MatchingSearch =
    std::function<CMatchingSearchOutcome(CLong2DArray&, const CMatchingSearchLimits&)>;
// Runs the search on a worker thread on its own copy of the matrix while the installed progress
// interface shows it; the matrix takes the copy's result unless the user cancelled
// (matchingCancelled, the matrix untouched). The search must not show messages (its refusals
// are checked before, see CheckPerfectStrangerGroups). limits.m_cancel is asked on the worker.
CMatchingSearchOutcome RunMatchingSearch(CLong2DArray& matrix, const MatchingSearch& search,
                                         const CMatchingSearchLimits& limits = {});
// The refusals of the searches, on the user-interface thread before the search starts: a group
// size (subjects / groups) of 1 or less (kGroupSizeOneMessage), type sizes adding up to less
// than 2 (kTypedGroupsTooSmallMessage). True when the search may run.
bool CheckPerfectStrangerGroups(int subjects, int groups);
bool CheckTypedPerfectStrangerGroups(const std::vector<int32_t>& typeSizes);

// How a perfect stranger command ended.
enum EPerfectStrangerOutcome {
    perfectStrangerWritten,    // the matching (complete, or the first periods) is to be written
    perfectStrangerDeclined,   // "NO, cancel", or "No, keep old matching": nothing to write
    perfectStrangerCancelled,  // the search was cancelled: nothing to write
    perfectStrangerRefused,    // a message refused the command: nothing to write
};
// The texts of a perfect stranger command's questions: the time question, and the fill
// question after a search that ran to its end without a matching of every period.
struct CPerfectStrangerQuestions {
    const char* m_timeQuestion;
    const char* m_fillQuestion;
};
// The fill question after a search that its step limit stopped: a matching of every period may
// still exist. Filled with the limit and the number of periods found.
inline constexpr const char* kStoppedFillQuestion =
    "The search for a perfect stranger matching was stopped after %lld steps, before it found "
    "one for that many periods; one may still exist. The best it found matches the first %d "
    "periods. Do you nevertheless want to fill in the matching for the first periods?";
// The common course of both perfect stranger commands on a matrix holding the current groups:
// the time question ("YES, calculate" / "NO, cancel"), the search's refusals (canSearch, which
// shows its message; perfectStrangerRefused), the search (RunMatchingSearch), and when it finds
// no complete matching the fill question ("Yes, fill" / "No, keep old matching"):
// questions.m_fillQuestion when none exists, kStoppedFillQuestion when the step limit stopped
// the search. perfectStrangerWritten leaves the matching to write in groups; any other outcome
// leaves groups as it was.
EPerfectStrangerOutcome RunPerfectStrangerCommand(CLong2DArray& groups,
                                                  const CPerfectStrangerQuestions& questions,
                                                  const std::function<bool()>& canSearch,
                                                  const MatchingSearch& search,
                                                  const CMatchingSearchLimits& limits);
