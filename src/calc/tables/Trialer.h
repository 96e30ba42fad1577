#pragma once
// Trial values: while a trial runs on a table set, the writes by name become pending items that
// the reads by name already see; the items are written into the tables when the trial is
// committed and dropped when it is discarded.

#include "calc/values/Value.h"

#include <memory>
#include <string>

class CMultiVarTable;
class CVarTable;

// One pending assignment. The record may equal the table's record count: the record is then
// appended when the trial is committed.
class CVarListTrialItem : public CObject {
public:
    // Takes a copy of value.
    CVarListTrialItem(CVarTable* table, std::string variableName, int column, int record,
                      const CValue& value)
        : m_table(table),
          m_variableName(std::move(variableName)),
          m_column(column),
          m_record(record),
          m_value(value.Clone())
    {
    }
    CVarListTrialItem(const CVarListTrialItem&) = delete;
    CVarListTrialItem& operator=(const CVarListTrialItem&) = delete;

    CVarTable* m_table;  // not owned
    // The name the change is recorded under (an array element's own name, as "x[2]").
    std::string m_variableName;
    int m_column;
    int m_record;
    std::unique_ptr<CValue> m_value;
};

// The scope of one trial: the constructor begins it; Commit or Discard ends it, and the
// destructor discards a trial that is still running.
class EEXDBTrialer : public CObject {
public:
    explicit EEXDBTrialer(CMultiVarTable& tables);
    ~EEXDBTrialer() override;
    EEXDBTrialer(const EEXDBTrialer&) = delete;
    EEXDBTrialer& operator=(const EEXDBTrialer&) = delete;

    void Commit();
    void Discard();
    bool IsActive() const { return m_active; }

private:
    CMultiVarTable& m_tables;
    bool m_active = false;
};
