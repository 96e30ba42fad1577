#pragma once
// Where a variable's name was last found: the table, its structure generation and column
// count, and the column. A lookup whose level stands on that table with the same structure and
// column count takes the column without looking for the name (the names of a table change only
// with its structure generation or its column count). A reference keeps one for the lookups of
// its evaluations.

#include <cstdint>

class CVarTable;

struct CNameBinding {
    const CVarTable* table = nullptr;
    uint64_t generation = 0;
    int columns = -1;
    int column = -1;
};
