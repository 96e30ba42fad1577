#pragma once
// A treatment: its general parameters and element tree (CGenParam), and its parameter table of
// periods x subjects with one CPeriodParam per period row and one CRole per subject column.
//
// The treatment keeps the present size of its table in its own counts: P practice periods, A
// actual periods and S subjects. The wanted numbers are the general parameters'
// (numpracticeperiods, numactualperiods, numsubjects); AdjustParamTable brings the table to
// them, and the insert and delete operations change both at once.
//
// Invariants (kept by every operation, checked when a treatment is read):
// - The table has P + A >= 0 rows, practice periods first. P may be negative: then the first -P
//   actual periods have no row, and the first row is actual period -P + 1.
// - The table has C columns, C = S, or 1 when S is -1 (an open number of subjects, fixed when
//   the treatment starts).
// - The period list has one period per row and the role list one role per column, in order.
// - The counts stay within the limits of ParamTable.h. An operation that would leave them raises
//   CInvalidArgException before it changes anything.
// - Practice periods are named "Trial 1", "Trial 2", ...; the other rows carry their actual
//   period number ("%d", row index - P + 1). Roles are named "S 1", "S 2", ... when they are
//   renamed; the subject resizing names only the roles it adds.

#include "treatment/params/GenParam.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/Params.h"

#include <cstdint>

class CCellBlockText;
class CRepeatedCellBlock;

class CGameParam : public EEXObject {
    VX_DECLARE_CLASS(CGameParam)
public:
    // The default general parameters, and the table brought to them: one subject column with
    // the role "S 1", one actual period named "1" and one default cell.
    CGameParam();
    // A deep copy: the counts, a copy of the general parameters, clones of the periods, roles
    // and cells (empty positions stay empty).
    CGameParam(const CGameParam& other);
    CGameParam& operator=(const CGameParam& other);
    ~CGameParam() override;

    CGameParam* Clone() const override { return new CGameParam(*this); }

    CGenParam& GetGenParam() { return m_genParam; }
    const CGenParam& GetGenParam() const { return m_genParam; }
    CParamTable& GetParamTable() { return m_paramTable; }
    const CParamTable& GetParamTable() const { return m_paramTable; }
    CPeriodParamArray& GetPeriodParams() { return m_periods; }
    const CPeriodParamArray& GetPeriodParams() const { return m_periods; }
    CRoleArray& GetRoles() { return m_roles; }
    const CRoleArray& GetRoles() const { return m_roles; }

    int32_t GetNumTableSubjects() const { return m_numSubjects; }
    int32_t GetNumTablePracticePeriods() const { return m_numPracticePeriods; }
    int32_t GetNumTableActualPeriods() const { return m_numActualPeriods; }

    // Brings the table to the general parameters' numbers: subjects, then practice periods, then
    // actual periods, each only where it differs from the table's count.
    void AdjustParamTable();
    // The memory that AdjustParamTable would add, estimated before it runs: per new cell, period
    // and role the object with its heap block and table slot, plus the longest name (and
    // prompt) it may copy; the new cells and periods share their programs, which cost nothing.
    int64_t EstimateAdjustmentBytes() const;
    // The bytes of texts that storing the treatment writes for its periods, roles and cells:
    // names, prompts and programs, each as often as it is written.
    int64_t CountStoredTextBytes() const;
    // Brings the columns to count (-1: one column for an open number). New columns are appended
    // with a new role "S %d" (the column's number) and, in every row, a copy of the row's last
    // old cell (a default cell when there was no column); surplus columns go with their cells
    // and roles. Roles kept keep their names.
    void SetNumSubjects(int32_t count);
    // Brings the practice part to count, which may be negative (see the class comment); new
    // rows copy the last practice row and its period (default cells and periods when there is
    // none). Names the periods.
    void SetNumPracticePeriods(int32_t count);
    // Brings the actual part to count; new rows are appended, copying the last old row (default
    // cells when there is none), each with a new period. Names the periods.
    void SetNumActualPeriods(int32_t count);
    // Inserts n rows of default cells at row start (0 .. P + A), with clones of the period at
    // start (or of the last period); they are practice periods when P > 0 and start <= P,
    // else actual periods. The general parameters' period numbers follow; names the periods.
    // Does nothing unless n > 0 and start is in range.
    void InsertPeriods(int32_t start, int32_t n);
    // Inserts n columns of default cells at column start (0 .. S), with clones of the role at
    // start (or of the last role). numsubjects follows; names the roles. Does nothing unless
    // n > 0 and start is in range.
    void InsertSubjects(int32_t start, int32_t n);
    // Removes rows start .. start + n - 1 with their periods; the general parameters' period
    // numbers follow; names the periods. Does nothing unless the rows exist and n > 0.
    void DeletePeriods(int32_t start, int32_t n);
    // Removes columns start .. start + n - 1 with their roles; numsubjects follows; names the
    // roles. Does nothing unless the columns exist and n > 0.
    void DeleteSubjects(int32_t start, int32_t n);
    void RenamePeriods();
    void RenameRoles();

    // The table's counts S, P and A (int32 each), the general parameters, the periods, the
    // roles and the table, reading the older forms too (documents up to version 3 hold an old
    // subject entry after the counts). Reading checks the invariants (CArchiveException, bad
    // schema, and a new default treatment when they fail); afterwards, when storing as well as
    // when reading, the table is brought to the general parameters' numbers. A stored table that
    // would need more than kMaxParamTableGrowthBytes for that is refused before it grows
    // (CArchiveException, bad schema, "parameter table too large").
    void Serialize(CVersionArchive& ar) override;

private:
    int32_t GetNumColumns() const { return m_numSubjects == -1 ? 1 : m_numSubjects; }
    int32_t GetNumRows() const { return m_numPracticePeriods + m_numActualPeriods; }
    // A clone of the cell at (row, column), or a default cell for an empty position.
    std::unique_ptr<CSubjectParam> CopyOfCell(int row, int column) const;
    // Fills row with copies of the cells of row source, or with default cells when source is
    // -1.
    void FillRow(int row, int source);
    // The actual periods that SetNumPracticePeriods(count) leaves with practice and actual
    // periods before it.
    static int64_t ActualPeriodsAfterPractice(int32_t practice, int32_t actual, int32_t count);
    // CInvalidArgException unless the counts describe a table within the limits.
    static void CheckCounts(int64_t subjects, int64_t practicePeriods, int64_t actualPeriods);
    void Load(CVersionArchive& ar);
    // True when the table, the lists and the counts agree.
    bool IsConsistent() const;

    int32_t m_numSubjects = 0;
    int32_t m_numPracticePeriods = 0;
    int32_t m_numActualPeriods = 0;
    CGenParam m_genParam;
    CPeriodParamArray m_periods;
    CRoleArray m_roles;
    CParamTable m_paramTable;

public:
    // Text form (TreatmentText.cpp): "treatment", the document title and a block with the
    // general parameters and the stages, the roles, and every period with its subject cells
    // (one per column, so one for an open number of subjects).
    void ExportText(EEXExportFile& file) const;
    // last (TreatmentText.cpp) keeps the text of the last cell block written, for the equal
    // cells after it.
    void ExportPeriod(EEXExportFile& file, int period, CCellBlockText* last = nullptr) const;
    // Reads a treatment text into this treatment, which is expected to be new: everything up
    // to the first opening brace outside a quoted text is skipped, then the blocks
    // "background", "stage", "roles" and "period" are read until none follows; at the end the
    // elements are numbered. True when no error was reported (the file's error report shows
    // the first one with its line and ends the reading).
    bool ImportText(EEXImportFile& file);
    // One period block; repeated (TreatmentText.cpp) carries the last cell block read over to
    // the next, so that cell blocks that repeat it are taken whole.
    bool ImportPeriod(EEXImportFile& file, CRepeatedCellBlock* repeated = nullptr);
    // The roles in order: the k-th role block goes to the k-th subject column and gives it its
    // name.
    bool ImportRoles(EEXImportFile& file);

    // The check of a treatment before it runs (TreatmentCheck.cpp): the background and the
    // stages against a table set of the declared tables (CheckBackground), the number of groups
    // and of stages, then the group numbers of every period. False after the first problem's
    // message; for an element the position names its place.
    bool CheckTreatment(CTreePosition& position);
    bool CheckBackground(CTreePosition& position);
    bool CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position);
};
