#pragma once
// The group matching generators: they fill a matrix of group numbers (rows = periods, columns =
// subjects, entries 1 .. number of groups) for the matching commands of a treatment document
// and of its parameter table.
//
// The perfect stranger searches are exhaustive depth-first searches with backtracking across
// periods (no two subjects may meet in a group twice). Their time grows steeply with the
// numbers, so every search runs under limits: at most a number of cell tests, and a cancel
// question asked every few thousand tests (a window can ask its own cancel button; a search
// running on the user-interface thread never blocks it without end). A search stopped by its
// limit or cancelled ends like one that ran out of possibilities: the matrix then holds the
// best matching found (the periods completed and 1 in every later entry).

#include <cstdint>
#include <functional>
#include <vector>

class CLong2DArray;

// The limits of a perfect stranger search.
struct CMatchingSearchLimits {
    // The number of cell tests after which the search stops; a few seconds of work.
    int64_t m_maxSteps = 200'000'000;
    // Asked every kCancelInterval cell tests; true stops the search. May be empty.
    std::function<bool()> m_cancel;
    static constexpr int64_t kCancelInterval = 4096;
};

// How a search ended.
enum EMatchingSearchResult {
    matchingFound,       // every period has a perfect stranger matching
    matchingIncomplete,  // no matching of that many periods exists (or none within the bound)
    matchingStopped,     // the limit of steps was reached before the search ended
    matchingCancelled,   // the cancel question said stop
    matchingRefused,     // the group size allows no search (after its message); matrix untouched
};

inline constexpr const char* kGroupSizeOneMessage =
    "WARNING: Your groupsize is 1. No matching is done.";
inline constexpr const char* kTypedGroupsTooSmallMessage =
    "You need groups of at least two persons to be able to distinguish types.";

// A perfect stranger matching of periods x subjects into groups of subjects / groups: the
// matrix is written at each new best (see above). periods, subjects and groups must fit the
// matrix.
EMatchingSearchResult MatchPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
                                           int groups,
                                           const CMatchingSearchLimits& limits = {});
// The same with subject types: typeSizes[k] subjects of type k in every group; the subjects
// are typed in blocks (the first typeSizes[0] x (subjects / sum) columns type 0, and so on).
EMatchingSearchResult MatchTypedPerfectStranger(CLong2DArray& matrix, int periods, int subjects,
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
