#pragma once
// What the kept forms of a table's column (its cells' texts, their stored form) were made
// from, and whether the kept forms of a table still belong to the table they were made of.

#include "calc/tables/VarColumn.h"

#include <cstddef>
#include <cstdint>

class CVarTable;

struct CKeptColumnStamp {
    bool made = false;
    uint64_t version = 0;  // the column's change version when the forms were made
    uint64_t writes = 0;   // the column's write version when the forms were made
    CVarColumn::Kind kind = CVarColumn::Kind::kObject;
};

class CKeptTableIdentity {
public:
    // Whether forms kept of keptColumns columns still belong to the table: the same object of
    // the same structure. When not, the table's identity is taken and the caller makes its
    // forms anew.
    bool Holds(const CVarTable& table, size_t keptColumns);

private:
    const CVarTable* m_table = nullptr;
    uint64_t m_generation = 0;
};
