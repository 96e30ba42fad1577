#pragma once
// Binary search over a sorted run of size entries, shared by the sorted number sets and the
// sorted name list.

// compareAt(i) compares the value sought with entry i: negative when the value is smaller,
// 0 when equal, positive when larger. Returns true with the entry's index in position when the
// value is present; otherwise false with the index at which it would be inserted (the index of
// the first larger entry, or size).
template <class Compare>
bool FindSortedIndex(int size, Compare compareAt, int& position)
{
    int low = -1;
    int high = size;
    while (high > low + 1) {
        const int probe = (low + high) / 2;  // never negative: high >= low + 2 and low >= -1
        const int c = compareAt(probe);
        if (c == 0) {
            position = probe;
            return true;
        }
        if (c < 0)
            high = probe;
        else
            low = probe;
    }
    position = high;
    return false;
}
