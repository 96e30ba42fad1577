/*
 * Keeps the parameter table of a treatment, with a row per period and a column per subject, in
 * step with the period list, the role list and the counts. The counts exist twice: in the general
 * parameters, where they are requested, and in this object, where they describe the table as it
 * is. AdjustParamTable resizes the table until both agree, whereas the insert and delete methods
 * change the table first and write the new counts back. Practice rows come before actual ones; a
 * negative practice count means that many actual periods are skipped and have no row. Loading
 * checks the shape and the expected growth before it resizes anything.
 */
#include "treatment/params/GameParam.h"

#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <algorithm>

VX_IMPLEMENT_CLASS(CGameParam, EEXObject)

namespace {
// Marked as not returning, so the compiler knows that the code after a failed test in Load is not
// reached.
[[noreturn]] void ThrowDamaged()
{
    throw CArchiveException(CArchiveException::badSchema, "damaged parameter table");
}

// Gives the caller an object of its own in either case: a clone of the source, or a default object
// when there is none.
template <class T>
std::unique_ptr<T> CloneOrNew(const T* source)
{
    return std::unique_ptr<T>(source ? source->Clone() : new T);
}
}  // namespace

// ---- Construction and copies --------------------------------------------------------------------

CGameParam::CGameParam() { AdjustParamTable(); }

// Fields are listed by hand here and in the assignment below; a new field has to be added to both,
// or copies silently lose it.
CGameParam::CGameParam(const CGameParam& other)
    : EEXObject(other),
      m_numSubjects(other.m_numSubjects),
      m_numPracticePeriods(other.m_numPracticePeriods),
      m_numActualPeriods(other.m_numActualPeriods),
      m_genParam(other.m_genParam),
      m_periods(other.m_periods),
      m_roles(other.m_roles),
      m_paramTable(other.m_paramTable)
{
}

CGameParam& CGameParam::operator=(const CGameParam& other)
{
    if (&other == this)
        return *this;
    m_numSubjects = other.m_numSubjects;
    m_numPracticePeriods = other.m_numPracticePeriods;
    m_numActualPeriods = other.m_numActualPeriods;
    m_genParam = other.m_genParam;
    m_periods = other.m_periods;
    m_roles = other.m_roles;
    m_paramTable = other.m_paramTable;
    return *this;
}

CGameParam::~CGameParam() = default;

// ---- Cells --------------------------------------------------------------------------------------

std::unique_ptr<CSubjectParam> CGameParam::CopyOfCell(int row, int column) const
{
    // An empty cell yields a default cell, so the result is never null.
    return CloneOrNew<CSubjectParam>(m_paramTable.GetCell(row, column));
}

// A negative source fills the row with default cells. The source is read while the row is filled,
// so its index must be the one valid after any insertion of rows.
void CGameParam::FillRow(int row, int source)
{
    for (int c = 0; c < m_paramTable.GetColumns(); ++c)
        m_paramTable.SetCell(
            row, c, source >= 0 ? CopyOfCell(source, c) : std::make_unique<CSubjectParam>());
}

// The counts are 64 bits wide so that a sum such as subjects + n is tested before it is narrowed.
// Callers run this before their first change, so a refused count leaves the table untouched.
void CGameParam::CheckCounts(int64_t subjects, int64_t practicePeriods, int64_t actualPeriods)
{
    if (!IsValidParamTableShape(subjects, practicePeriods, actualPeriods))
        throw CInvalidArgException();
}

// ---- Resizing -----------------------------------------------------------------------------------

void CGameParam::AdjustParamTable()
{
    // The order matters: the practice step may also change the actual count, and the last
    // comparison has to see that result. Each setter is called only for a count that differs, so a
    // table already in step is left alone.
    if (m_genParam.numsubjects != m_numSubjects)
        SetNumSubjects(m_genParam.numsubjects);
    if (m_genParam.numpracticeperiods != m_numPracticePeriods)
        SetNumPracticePeriods(m_genParam.numpracticeperiods);
    if (m_genParam.numactualperiods != m_numActualPeriods)
        SetNumActualPeriods(m_genParam.numactualperiods);
}

// Gives the actual count that keeps the remaining rows valid when the practice count changes, in
// 64 bits because the result may not fit the stored type. It changes nothing itself, so the
// estimate and the setter can share it.
int64_t CGameParam::ActualPeriodsAfterPractice(int32_t practice, int32_t actual, int32_t count)
{
    // Skipped periods are dropped for good: with practice -2 and actual 10 there are 8 rows, and a
    // new practice count of 3 leaves 8 actual periods.
    if (count >= 0 && practice < 0)
        return int64_t(actual) + practice;
    // The skipping would leave no row, so the actual count grows by the number skipped. From
    // practice 0 and actual 4, a count of -5 gives 4 + 5 = 9 actual periods, and 9 - 5 = 4 rows
    // remain.
    if (count < 0 && int64_t(count) + actual <= 0)
        return practice < 0 ? int64_t(actual) + practice - count : int64_t(actual) - count;
    return actual;
}

// Computes what AdjustParamTable would allocate without allocating it, so that Load can refuse a
// small archive that asks for a huge table. It repeats the steps of the setters on plain numbers;
// a change to how they add rows or columns has to be made here as well.
int64_t CGameParam::EstimateAdjustmentBytes() const
{
    // An object costs its size, the bookkeeping of its heap block and its slot in the table or
    // list.
    constexpr int64_t kBlock = 16 + sizeof(void*);
    constexpr int64_t kCellBytes = sizeof(CSubjectParam) + kBlock;
    constexpr int64_t kPeriodBytes = sizeof(CPeriodParam) + kBlock;
    constexpr int64_t kRoleBytes = sizeof(CRole) + kBlock;
    // The texts a new cell or period may copy: the longest of the table's.
    size_t cellText = 0;
    for (int r = 0; r < m_paramTable.GetRows(); ++r)
        for (int c = 0; c < m_paramTable.GetColumns(); ++c)
            if (const CSubjectParam* cell = m_paramTable.GetCell(r, c))
                cellText = std::max(cellText, cell->GetName().size());
    size_t periodText = 0;
    for (int i = 0; i < m_periods.GetSize(); ++i)
        periodText = std::max(
            periodText, m_periods.GetAt(i)->GetName().size() + m_periods.GetAt(i)->m_prompt.size());

    // The steps of AdjustParamTable on the counts alone.
    int64_t columns = GetNumColumns();
    int64_t practice = m_numPracticePeriods;
    int64_t actual = m_numActualPeriods;
    int64_t cells = 0;
    int64_t periods = 0;
    int64_t roles = 0;
    // Counts growth only; removed rows earn nothing back. Going from 2 + 3 to 4 + 3 periods with 5
    // columns adds 2 periods and 10 cells.
    const auto toRows = [&](int64_t newPractice, int64_t newActual) {
        const int64_t added = (newPractice + newActual) - (practice + actual);
        if (added > 0) {
            cells += added * columns;
            periods += added;
        }
        practice = newPractice;
        actual = newActual;
    };
    if (m_genParam.numsubjects != m_numSubjects) {
        // A count of -1 stands for a table with a single column, as in SetNumSubjects.
        const int64_t newColumns = m_genParam.numsubjects == -1 ? 1 : m_genParam.numsubjects;
        if (newColumns > columns) {
            // New columns are charged for the rows present now; rows added by the later steps are
            // then charged at the new width.
            cells += (newColumns - columns) * (practice + actual);
            roles += newColumns - columns;
        }
        columns = newColumns;
    }
    if (m_genParam.numpracticeperiods != practice)
        toRows(m_genParam.numpracticeperiods,
               ActualPeriodsAfterPractice(int32_t(practice), int32_t(actual),
                                          m_genParam.numpracticeperiods));
    if (m_genParam.numactualperiods != actual)
        toRows(practice, m_genParam.numactualperiods);
    // (A text beyond the bound exceeds it with one copy; capped, no product overflows.)
    const auto text = [](size_t size) {
        return std::min(int64_t(size), kMaxParamTableGrowthBytes + 1);
    };
    // Every new cell and period is charged the longest text found, which keeps the estimate on the
    // high side when the copied ones are shorter.
    return cells * (kCellBytes + text(cellText)) + periods * (kPeriodBytes + text(periodText)) +
           roles * kRoleBytes;
}

// Columns are added and removed at the right end, so existing subjects keep their column and name.
// New cells copy the last old column of their row, while new roles start from defaults and get
// just a name: going from 2 to 4 subjects adds "S 3" and "S 4".
void CGameParam::SetNumSubjects(int32_t count)
{
    CheckCounts(count, m_numPracticePeriods, m_numActualPeriods);
    const int newColumns = count == -1 ? 1 : count;
    const int oldColumns = GetNumColumns();
    if (newColumns > oldColumns) {
        m_paramTable.AddColumns(newColumns - oldColumns);
        for (int k = oldColumns; k < newColumns; ++k) {
            auto role = std::make_unique<CRole>();
            role->SetName(StrFormat("S %d", k + 1));
            m_roles.InsertAt(k, std::move(role));
            for (int r = 0; r < m_paramTable.GetRows(); ++r)
                m_paramTable.SetCell(r, k,
                                     oldColumns > 0 ? CopyOfCell(r, oldColumns - 1)
                                                    : std::make_unique<CSubjectParam>());
        }
    } else if (newColumns < oldColumns) {
        m_paramTable.RemoveColumns(newColumns, oldColumns - newColumns);
        m_roles.RemoveAt(newColumns, oldColumns - newColumns);
    }
    // Stores the count as given, so -1 stays -1 although the table has one column.
    m_numSubjects = count;
}

// Works at the lower end of the table. With practice 2 and actual 3, a count of 5 adds rows 5 and
// 6 as copies of row 4; their periods are new defaults, not copies.
void CGameParam::SetNumActualPeriods(int32_t count)
{
    const int practice = m_numPracticePeriods;
    const int actual = m_numActualPeriods;
    CheckCounts(m_numSubjects, practice, count);
    if (count > actual) {
        // Without any old row this is -1, which makes FillRow create default cells.
        const int lastOldRow = practice + actual - 1;
        m_paramTable.AddRows(count - actual);
        for (int i = actual; i < count; ++i) {
            FillRow(practice + i, lastOldRow);
            m_periods.InsertAt(practice + i, std::make_unique<CPeriodParam>());
        }
    } else if (count < actual) {
        m_paramTable.RemoveRows(practice + count, actual - count);
        m_periods.RemoveAt(practice + count, actual - count);
    }
    m_numActualPeriods = count;
    RenamePeriods();
}

// Works at the boundary between practice and actual rows, or at the top when periods are skipped.
// The branches depend on the signs of the old and the new count; both members are set only at the
// end because the branches still need the old values.
void CGameParam::SetNumPracticePeriods(int32_t count)
{
    const int practice = m_numPracticePeriods;
    const int actual = m_numActualPeriods;
    // The actual count that goes with count; the rows are then count + that.
    const int64_t newActual = ActualPeriodsAfterPractice(practice, actual, count);
    CheckCounts(m_numSubjects, count, newActual);

    if (count >= 0 && practice >= 0) {
        if (count > practice) {
            // New practice rows after the old ones, copying the last of them.
            const CPeriodParam* source = practice > 0 ? m_periods.GetAt(practice - 1) : nullptr;
            // The clone is made before the insertions, so it does not depend on where the list
            // moves its items.
            const std::unique_ptr<CPeriodParam> proto = CloneOrNew(source);
            m_paramTable.InsertRows(practice, count - practice);
            for (int i = practice; i < count; ++i) {
                // The source row lies in front of the inserted ones and therefore keeps its index.
                FillRow(i, practice > 0 ? practice - 1 : -1);
                m_periods.InsertAt(i, std::unique_ptr<CPeriodParam>(proto->Clone()));
            }
        } else if (count < practice) {
            m_paramTable.RemoveRows(count, practice - count);
            m_periods.RemoveAt(count, practice - count);
        }
    } else if (count >= 0) {
        // From skipped periods to practice periods: the skipped ones are no longer counted.
        if (count > 0) {
            m_paramTable.InsertRows(0, count);
            for (int i = 0; i < count; ++i) {
                FillRow(i, -1);
                m_periods.InsertAt(i, std::make_unique<CPeriodParam>());
            }
        }
    } else if (int64_t(count) + actual > 0) {
        // Drops rows from the top: from practice 2 and actual 10 to a count of -3, 5 of the 12
        // rows go, and -3 + 10 = 7 remain.
        if (count <= practice) {
            m_paramTable.RemoveRows(0, practice - count);
            m_periods.RemoveAt(0, practice - count);
        } else {
            // Fewer periods skipped: rows in front, copying the first old row (default cells
            // and periods when there is no row).
            const int n = count - practice;
            const bool hasOldRow = m_paramTable.GetRows() > 0;
            const std::unique_ptr<CPeriodParam> proto =
                CloneOrNew(hasOldRow ? m_periods.GetAt(0) : nullptr);
            m_paramTable.InsertRows(0, n);
            for (int i = 0; i < n; ++i) {
                // The insertion moved the first old row from 0 to n. From practice -5 to -2, n is
                // 3, so rows 0 to 2 are filled from row 3.
                FillRow(i, hasOldRow ? n : -1);
                m_periods.InsertAt(i, std::unique_ptr<CPeriodParam>(proto->Clone()));
            }
        }
    } else if (practice > 0) {
        // The skipped periods would cover every actual period: the rows stay, as actual ones.
        m_paramTable.RemoveRows(0, practice);
        // Periods lose the same rows as the table; the actual count computed above already matches
        // what is left.
        m_periods.RemoveAt(0, practice);
    }
    m_numPracticePeriods = count;
    m_numActualPeriods = int32_t(newActual);
    RenamePeriods();
}

// Does nothing for a start outside the table or an n below 1. The new periods copy the one at
// start, or the last one when appended, but their cells are defaults.
void CGameParam::InsertPeriods(int32_t start, int32_t n)
{
    const int rows = GetNumRows();
    if (n <= 0 || start < 0 || start > rows)
        return;
    // A start right after the last practice row still adds practice periods. With practice 2,
    // start 2 extends the practice periods and start 3 the actual ones; without practice periods
    // every insertion is actual.
    const bool practice = m_numPracticePeriods > 0 && start <= m_numPracticePeriods;
    const int64_t newPractice = int64_t(m_numPracticePeriods) + (practice ? n : 0);
    const int64_t newActual = int64_t(m_numActualPeriods) + (practice ? 0 : n);
    CheckCounts(m_numSubjects, newPractice, newActual);
    const CPeriodParam* source =
        m_periods.IsEmpty() ? nullptr : m_periods.GetAt(start < rows ? start : rows - 1);
    const std::unique_ptr<CPeriodParam> proto = CloneOrNew(source);
    m_paramTable.InsertRows(start, n);
    for (int i = 0; i < n; ++i) {
        FillRow(start + i, -1);
        // Inserting at the same place each time is enough, as the copies are alike and
        // RenamePeriods numbers them afterwards.
        m_periods.InsertAt(start, std::unique_ptr<CPeriodParam>(proto->Clone()));
    }
    m_numPracticePeriods = int32_t(newPractice);
    m_numActualPeriods = int32_t(newActual);
    // Written back so that the next AdjustParamTable finds no difference and does not undo the
    // insertion.
    m_genParam.numpracticeperiods = m_numPracticePeriods;
    m_genParam.numactualperiods = m_numActualPeriods;
    RenamePeriods();
}

// With a subject count of -1 no start passes the test, so nothing is inserted. Otherwise the new
// roles copy the one at start, or the last when appended, and the new cells are defaults.
void CGameParam::InsertSubjects(int32_t start, int32_t n)
{
    if (n <= 0 || start < 0 || start > m_numSubjects)
        return;
    CheckCounts(int64_t(m_numSubjects) + n, m_numPracticePeriods, m_numActualPeriods);
    const CRole* source = m_roles.IsEmpty()
                              ? nullptr
                              : m_roles.GetAt(start < m_numSubjects ? start : m_numSubjects - 1);
    const std::unique_ptr<CRole> proto = CloneOrNew(source);
    m_paramTable.InsertColumns(start, n);
    for (int r = 0; r < m_paramTable.GetRows(); ++r)
        for (int c = start; c < start + n; ++c)
            m_paramTable.SetCell(r, c, std::make_unique<CSubjectParam>());
    for (int i = 0; i < n; ++i)
        m_roles.InsertAt(start, std::unique_ptr<CRole>(proto->Clone()));
    m_numSubjects += n;
    m_genParam.numsubjects = m_numSubjects;
    RenameRoles();
}

// A range that does not lie wholly inside the table is ignored, not shortened. The sum is 64 bits
// wide so that a large n cannot wrap around the test.
void CGameParam::DeletePeriods(int32_t start, int32_t n)
{
    if (n <= 0 || start < 0 || int64_t(start) + n > GetNumRows())
        return;
    m_paramTable.RemoveRows(start, n);
    m_periods.RemoveAt(start, n);
    // Splits the removed rows between the two counts. With practice 2, start 1 and n 3, the rows 1
    // to 3 contain 1 + 3 - 2 = 2 actual periods and 1 practice period. With skipped periods the
    // clamp makes all n actual.
    const int actualRemoved = std::clamp(start + n - m_numPracticePeriods, 0, n);
    m_numActualPeriods -= actualRemoved;
    m_numPracticePeriods -= n - actualRemoved;
    m_genParam.numpracticeperiods = m_numPracticePeriods;
    m_genParam.numactualperiods = m_numActualPeriods;
    RenamePeriods();
}

// Later subjects move left and are renamed: without the second of three, the former "S 3" becomes
// "S 2". A subject count of -1 fails the range test for any n above 0.
void CGameParam::DeleteSubjects(int32_t start, int32_t n)
{
    if (n <= 0 || start < 0 || int64_t(start) + n > m_numSubjects)
        return;
    m_paramTable.RemoveColumns(start, n);
    m_roles.RemoveAt(start, n);
    m_numSubjects -= n;
    m_genParam.numsubjects = m_numSubjects;
    RenameRoles();
}

// Practice rows count from "Trial 1" and actual rows start again at "1". With 2 skipped periods
// the first row is named "3", as r - practice + 1 is 0 + 2 + 1.
void CGameParam::RenamePeriods()
{
    const int practice = m_numPracticePeriods;
    for (int r = 0; r < m_periods.GetSize(); ++r)
        m_periods.GetAt(r)->SetName(practice > 0 && r < practice
                                        ? StrFormat("Trial %d", r + 1)
                                        : StrFormat("%d", r - practice + 1));
}

void CGameParam::RenameRoles()
{
    for (int i = 0; i < m_roles.GetSize(); ++i)
        m_roles.GetAt(i)->SetName(StrFormat("S %d", i + 1));
}

// ---- Stored form --------------------------------------------------------------------------------

int64_t CGameParam::CountStoredTextBytes() const
{
    // Adds up names, prompts and program texts for every holder, so a program shared by several
    // cells counts once per cell, as it would be written.
    int64_t bytes = 0;
    for (int i = 0; i < m_periods.GetSize(); ++i) {
        const CPeriodParam& period = *m_periods.GetAt(i);
        bytes +=
            int64_t(period.GetName().size() + period.m_prompt.size() + period.GetProgram().size());
    }
    for (int i = 0; i < m_roles.GetSize(); ++i)
        bytes +=
            int64_t(m_roles.GetAt(i)->GetName().size() + m_roles.GetAt(i)->GetProgram().size());
    for (int r = 0; r < m_paramTable.GetRows(); ++r)
        for (int c = 0; c < m_paramTable.GetColumns(); ++c)
            if (const CSubjectParam* cell = m_paramTable.GetCell(r, c))
                bytes += int64_t(cell->GetName().size() + cell->GetProgram().size());
    return bytes;
}

void CGameParam::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading()) {
        Load(ar);
        return;
    }
    // Nothing is written of a treatment whose copy could not be read again.
    if (CountStoredTextBytes() > kMaxStoredTextBytes)
        throw CArchiveException(CArchiveException::badSchema, "parameter table too large");
    // The order must match Load. These counts describe the table as it is stored, even when the
    // general parameters already ask for others.
    ar.WriteInt32(m_numSubjects);
    ar.WriteInt32(m_numPracticePeriods);
    ar.WriteInt32(m_numActualPeriods);
    m_genParam.Serialize(ar);
    m_periods.Serialize(ar);
    m_roles.Serialize(ar);
    m_paramTable.Serialize(ar);
    // Comes after the writing, so the archive holds the table before the adjustment; Load makes
    // the same adjustment on its side.
    AdjustParamTable();
}

// Reads into this object itself, checking in steps: the shape, then the agreement of counts and
// lists, then the cost of growing, and only then the resizing.
void CGameParam::Load(CVersionArchive& ar)
{
    const CProgramParam::CSharedProgramReads sharedReads;
    try {
        m_periods.RemoveAll();
        m_roles.RemoveAll();
        m_paramTable.RemoveAll();
        m_numSubjects = ar.ReadInt32();
        m_numPracticePeriods = ar.ReadInt32();
        m_numActualPeriods = ar.ReadInt32();
        if (!IsValidParamTableShape(m_numSubjects, m_numPracticePeriods, m_numActualPeriods))
            ThrowDamaged();
        if (ar.GetVersion() <= 3) {
            // The subject entry of the first versions, read and dropped.
            ar.ReadString();
            CSubjectParam().Serialize(ar);
        }
        m_genParam.Serialize(ar);
        m_periods.Serialize(ar);
        m_roles.Serialize(ar);
        m_paramTable.Serialize(ar);
        // The setters address rows and columns by the stored counts, so these have to agree with
        // the lists before AdjustParamTable may run.
        if (!IsConsistent())
            ThrowDamaged();
        if (EstimateAdjustmentBytes() > kMaxParamTableGrowthBytes)
            throw CArchiveException(CArchiveException::badSchema, "parameter table too large");
        try {
            AdjustParamTable();
        } catch (const CInvalidArgException&) {
            // Counts from the general parameters that a setter refuses are an error of the archive
            // here, so they are reported like other damage.
            ThrowDamaged();
        }
        // The grown table shares its programs in memory, but its copies would write each of
        // them again.
        if (CountStoredTextBytes() > kMaxStoredTextBytes)
            throw CArchiveException(CArchiveException::badSchema, "parameter table too large");
    } catch (...) {
        *this = CGameParam();
        // Passes on the original exception after the object has been reset to defaults, so no
        // half-read table remains.
        throw;
    }
}

// Negative practice counts need no case of their own, since the row count already has the skipped
// periods taken off.
bool CGameParam::IsConsistent() const
{
    return m_paramTable.GetRows() == GetNumRows() && m_paramTable.GetColumns() == GetNumColumns() &&
           m_periods.GetSize() == GetNumRows() && m_roles.GetSize() == GetNumColumns();
}
