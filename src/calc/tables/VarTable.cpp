#include "calc/tables/VarTable.h"

#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "core/containers/SortedNameList.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

VX_IMPLEMENT_CLASS(CVarTable, EEXObject)

namespace {
const char* const kTypeMismatchFormat =
    "Type mismatch: variable \"%s\" of type %s is already defined as %s.";
const char* const kArrayDefinedTwice =
    " cannot define an array variable\ttwice with different parameters";
const char* const kArrayStepNotPositive = "Increments in array variables must be strictly positive";

// A stored table reads nothing for a column whose prototype has no payload type; its cells are
// copies of the prototype. As they cost no bytes of the stream, a damaged record count could
// make them without bound: a stream asking for more of them is refused. A record of a table
// without payload columns costs no bytes either and counts as one such cell.
constexpr int64_t kMaxCellsWithoutPayload = 1 << 20;

bool HasPayloadType(int32_t typeCode) { return typeCode >= kTypeReal && typeCode <= kTypeColor; }

// A new cell of the type code (1-5) with the payload read from the archive.
std::unique_ptr<CValue> ReadPayload(CArchive& ar, int32_t typeCode)
{
    switch (typeCode) {
    case kTypeReal: return std::make_unique<CValueReal>(ar.ReadDouble());
    case kTypeInt: return std::make_unique<CValueInt>(ar.ReadInt32());
    case kTypeString: return std::make_unique<CValueString>(ar.ReadString());
    case kTypeBoolean: return std::make_unique<CValueBoolean>(ar.ReadInt32() != 0);
    case kTypeColor: return std::make_unique<CValueColor>(ar.ReadInt32());
    default: return nullptr;
    }
}

[[noreturn]] void ThrowDamaged(int cause = CArchiveException::badSchema)
{
    throw CArchiveException(cause, "damaged table");
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and copying

CVarTable::CVarTable(const CVarTable& other) : EEXObject(other) { Copy(other); }

CVarTable& CVarTable::operator=(const CVarTable& other)
{
    Copy(other);
    return *this;
}

CVarTable::~CVarTable() = default;

void CVarTable::Copy(const CVarTable& other)
{
    if (this == &other)
        return;
    std::vector<CVarColumn> columns = other.m_columns;
    CopyColumnsFrom(other);
    m_columns = std::move(columns);
    m_recordCount = other.m_recordCount;
}

// The name, the columns with their prototypes and the arrays of other; a new structure.
void CVarTable::CopyColumnsFrom(const CVarTable& other)
{
    RenewStructureGeneration();
    m_names = other.m_names;
    m_arrays.Copy(other.m_arrays);
    m_arrayMap = other.m_arrayMap;
    m_name = other.m_name;
    // Copies of the prototypes, shared where the other's are.
    m_prototypes = other.m_prototypes;
    m_columnVersions.assign(size_t(GetColumnCount()), ColumnVersion());
}

void CVarTable::CopyStructure(const CVarTable& other)
{
    if (this == &other) {
        DeleteAllRecords();
        return;
    }
    CopyColumnsFrom(other);
    m_columns.clear();
    for (const CVarColumn& column : other.m_columns)
        m_columns.emplace_back(column.GetKind());
    m_recordCount = 0;
}

CVarTable* CVarTable::Clone() const { return new CVarTable(*this); }

// ---------------------------------------------------------------------------------------------
// Records

int CVarTable::AddRecord()
{
    const int record = GetRecordCount();
    AddRecords(1);
    return record;
}

void CVarTable::AddRecords(int n)
{
    if (n <= 0)
        return;
    CheckCellCount(int64_t(GetRecordCount()) + n, GetColumnCount());
    TouchAllColumnsByAppend();
    CellsMoved();
    try {
        for (int column = 0; column < GetColumnCount(); ++column) {
            CVarColumn& cells = m_columns[size_t(column)];
            const CValue& prototype = *GetColumnPrototype(column);
            if (!cells.Holds(prototype))
                cells.MakeObjects();
            cells.Append(prototype, n);
        }
    } catch (...) {
        // No record half made.
        for (CVarColumn& cells : m_columns)
            cells.Truncate(m_recordCount);
        throw;
    }
    m_recordCount += n;
}

void CVarTable::EnsureOneRecord()
{
    if (GetRecordCount() == 0)
        AddRecord();
}

void CVarTable::DeleteAllRecords()
{
    TouchAllColumns();
    CellsMoved();
    for (CVarColumn& cells : m_columns)
        cells.Clear();
    m_recordCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Variables

std::string CVarTable::GetVariableName(int column) const
{
    CheckColumn(column);
    return std::string(m_names.Get(column));
}

int CVarTable::AddVariable(const std::string& name, const CValue& value)
{
    const int column = GetColumnCount();
    AppendColumns(
        1, name.size(), [&](int) { return std::string_view(name); },
        [&](int) -> const CValue& { return value; });
    return column;
}

template <class NameAt, class PrototypeAt>
void CVarTable::AppendColumns(int count, size_t nameChars, NameAt nameAt, PrototypeAt prototypeAt)
{
    if (count <= 0)
        return;
    const int first = GetColumnCount();
    const size_t columns = size_t(first) + size_t(count);
    CheckCellCount(GetRecordCount(), int64_t(columns));
    // Room for all first (the lists grow geometrically; an array's columns come at once).
    const auto reserve = [columns](auto& list) {
        if (list.capacity() < columns)
            list.reserve(std::max(columns, 2 * list.size()));
    };
    reserve(m_columns);
    reserve(m_columnVersions);
    m_prototypes.Reserve(columns);
    m_names.Reserve(size_t(count), nameChars);
    try {
        // A run of columns of one prototype (an array's elements) shares its copy, and their
        // cells are copies of one column: each run is added at once.
        for (int k = 0; k < count;) {
            const CValue& prototype = prototypeAt(k);
            int end = k + 1;
            while (end < count && &prototypeAt(end) == &prototype)
                ++end;
            const size_t run = size_t(end - k);
            m_prototypes.Append(std::unique_ptr<CValue>(prototype.Clone()), int(run));
            const CVarColumn cells(prototype, m_recordCount);
            m_columns.insert(m_columns.end(), run, cells);
            k = end;
        }
        m_columnVersions.resize(columns);
        // The names in column order (nameAt may count on it). An existing variable of the name
        // is not looked for: the new column takes the name over.
        for (int k = 0; k < count; ++k)
            m_names.Append(nameAt(k));
    } catch (...) {
        // Nothing half added.
        m_prototypes.Truncate(first);
        m_columns.resize(size_t(first), CVarColumn(CVarColumn::Kind::kReal));
        m_columnVersions.resize(size_t(first));
        m_names.Truncate(first);
        throw;
    }
    CellsMoved();
}

void CVarTable::SetValueOrAdd(const std::string& name, int record, const CValue& value,
                              const CValue& prototype)
{
    int column = FindColumn(name);
    if (column < 0)
        column = AddVariable(name, prototype);
    SetValue(column, record, value);
}

void CVarTable::SetValueByName(const std::string& name, int record, const CValue& value)
{
    int column = FindColumn(name);
    if (column < 0) {
        std::unique_ptr<CValue> prototype(value.Clone());
        prototype->Reset();
        column = AddVariable(name, *prototype);
    }
    if (record >= 0)
        SetValue(column, record, value);
}

bool CVarTable::SetValue(int column, int record, const CValue& value)
{
    CheckCell(column, record);
    CVarColumn& cells = m_columns[size_t(column)];
    TouchColumn(column, record);
    if (cells.CanAssignFrom(record, value)) {
        cells.Assign(record, value);
        return true;
    }
    ShowMessage(StrFormat(kTypeMismatchFormat, GetVariableName(column).c_str(),
                          GetTypeName(value.GetType()).c_str(),
                          GetTypeName(cells.GetType(record)).c_str()));
    return false;
}

void CVarTable::GetValue(int column, int record, CValue& out) const
{
    CheckCell(column, record);
    m_columns[size_t(column)].View(record).AssignTo(out);
}

bool CVarTable::GetValueByName(const std::string& name, int record, CValue& out) const
{
    const int column = FindColumn(name);
    if (column < 0)
        return false;
    GetValue(column, record, out);
    return true;
}

double CVarTable::GetNumber(int column, int record) const
{
    if (GetRecordCount() == 0)
        return CVarColumn::NumberOf(*GetColumnPrototype(column));
    CheckCell(column, record);
    return m_columns[size_t(column)].GetNumber(record);
}

int32_t CVarTable::GetPackedInt(int column, int record) const
{
    if (GetRecordCount() == 0)
        return CVarColumn::PackedIntOf(*GetColumnPrototype(column));
    CheckCell(column, record);
    return m_columns[size_t(column)].GetPackedInt(record);
}

std::string CVarTable::GetText(int column, int record) const
{
    const CValueView cell = GetValueCell(column, record);
    const CVarColumn& cells = m_columns[size_t(column)];
    if (GetRecordCount() > 0 && cells.GetKind() == CVarColumn::Kind::kString)
        return cells.Strings()[size_t(record)];
    return cell->GetText();
}

CValueView CVarTable::GetValueCellByName(const std::string& name, int record) const
{
    const int column = FindColumn(name);
    if (column < 0)
        return CValueView();
    if (record >= 0 && record < GetRecordCount())
        return m_columns[size_t(column)].View(record);
    return CValueView(GetColumnPrototype(column));
}

const CValue* CVarTable::GetPrototype(const std::string& name) const
{
    const int column = FindColumn(name);
    return column < 0 ? nullptr : GetColumnPrototype(column);
}

const CValue* CVarTable::GetColumnPrototype(int column) const
{
    CheckColumn(column);
    return &m_prototypes.Get(column);
}

void CVarTable::GetVariablesOfType(int32_t typeCode, std::vector<std::string>& list) const
{
    for (int column = 0; column < GetColumnCount(); ++column)
        if (GetColumnPrototype(column)->GetType() == typeCode)
            list.emplace_back(m_names.Get(column));
}

void CVarTable::ResetPrototypes() { m_prototypes.ResetAll(); }

void CVarTable::Clear()
{
    RenewStructureGeneration();
    m_names.Clear();
    m_arrays.DeleteAll();
    m_arrayMap.clear();
    m_prototypes.Clear();
    m_columnVersions.clear();
    m_columns.clear();
    m_recordCount = 0;
}

void CVarTable::TouchAllColumns()
{
    for (int column = 0; column < GetColumnCount(); ++column)
        TouchColumn(column, -1);
}

void CVarTable::RememberWrite(ColumnVersion& version, int record)
{
    std::vector<ColumnWrite>& written = version.written;
    const size_t bound = RememberedRecords();
    size_t first = 0;  // the first write kept
    if (version.ascending) {
        first = written.size() - std::min(written.size(), bound);
    } else {
        // From the newest write back, each record's first one seen moves to the list's end.
        thread_local std::vector<uint8_t> seen;  // zero between compactions
        first = written.size();
        for (size_t w = written.size(); w-- > 0;) {
            const size_t r = size_t(written[w].record);
            if (r >= seen.size())
                seen.resize(r + 1);
            if (seen[r])
                continue;
            seen[r] = 1;
            written[--first] = written[w];
        }
        for (size_t w = first; w < written.size(); ++w)
            seen[size_t(written[w].record)] = 0;
        // Writes of records written again later were dropped: they are still known.
        if (written.size() - first <= bound)
            written.erase(written.begin(), written.begin() + std::ptrdiff_t(first));
        first = written.size() - std::min(written.size(), bound);
        version.ascending =
            std::adjacent_find(written.begin() + std::ptrdiff_t(first), written.end(),
                               [](const ColumnWrite& a, const ColumnWrite& b) {
                                   return a.record >= b.record;
                               }) == written.end();
    }
    if (first > 0) {
        version.known = written[first - 1].version;
        written.erase(written.begin(), written.begin() + std::ptrdiff_t(first));
    }
    if (!written.empty() && record < written.back().record)
        version.ascending = false;
    written.push_back(ColumnWrite{version.writes, int32_t(record)});
}

bool CVarTable::GetColumnWritesSince(int column, uint64_t since, std::vector<int>& records) const
{
    const ColumnVersion& version = m_columnVersions[size_t(column)];
    // Without the memory only "no write since" is known.
    if (!version.remembering)
        return since == version.writes;
    if (since > version.writes || since < version.known)
        return false;
    auto write = std::partition_point(version.written.begin(), version.written.end(),
                                      [since](const ColumnWrite& w) { return w.version <= since; });
    for (; write != version.written.end(); ++write)
        records.push_back(write->record);
    return true;
}

void CVarTable::TouchAllColumnsByAppend()
{
    for (ColumnVersion& version : m_columnVersions)
        ++version.any;
}

void CVarTable::CellsMoved()
{
    if (m_inSet)
        RenewBindingEpoch();
}

void CVarTable::RenewStructureGeneration()
{
    m_structureGeneration = NextTableStructureGeneration();
    CellsMoved();
}

void CVarTable::CheckCellCount(int64_t records, int64_t columns) const
{
    if (records * columns > INT_MAX)
        throw CInvalidArgException();
}

void CVarTable::PutCell(int record, int column, const CValue& value)
{
    CheckCell(column, record);
    TouchColumn(column, record);
    CVarColumn& cells = m_columns[size_t(column)];
    if (!cells.Holds(value)) {
        cells.MakeObjects();
        CellsMoved();
    }
    cells.Put(record, value);
}

void CVarTable::CopyCellFrom(int record, int column, const CVarTable& source, int sourceColumn,
                             int sourceRecord)
{
    const CValueView sourceCell = source.GetValueCell(sourceColumn, sourceRecord);
    if (sourceCell.GetType() != GetColumnPrototype(column)->GetType()) {
        SetValue(column, record, *sourceCell);
        return;
    }
    // A typed cell of the same kind: its payload.
    const CVarColumn& from = source.m_columns[size_t(sourceColumn)];
    CVarColumn& cells = m_columns[size_t(column)];
    if (source.GetRecordCount() > 0 && from.IsTyped() && from.GetKind() == cells.GetKind()) {
        CheckCell(column, record);
        TouchColumn(column, record);
        cells.CopyCell(record, from, sourceRecord);
        return;
    }
    PutCell(record, column, *sourceCell);
}

void CVarTable::ReplacePrototype(int column, const CValue& prototype)
{
    // The prototype may be this table's own (the copy is made before the old one goes).
    m_prototypes.Replace(column, prototype);
    // New records are copies of the prototype: a column of another class keeps objects.
    CVarColumn& cells = m_columns[size_t(column)];
    if (!cells.Holds(*GetColumnPrototype(column))) {
        TouchColumn(column, -1);
        cells.MakeObjects();
        CellsMoved();
    }
}

// ---------------------------------------------------------------------------------------------
// Arrays

void CVarTable::RebuildArrayMap()
{
    m_arrayMap.clear();
    for (int i = 0; i < m_arrays.GetSize(); ++i)
        m_arrayMap.emplace(GetArrayInfo(i).m_baseName, i);  // the first definition wins
}

int CVarTable::FindArray(const std::string& baseName) const
{
    const auto it = m_arrayMap.find(baseName);
    return it == m_arrayMap.end() ? -1 : it->second;
}

const CVarArrayInfo& CVarTable::GetArrayInfo(int index) const
{
    return *static_cast<const CVarArrayInfo*>(m_arrays[index]);
}

bool CVarTable::GetArrayBounds(const std::string& baseName, double& minIndex, double& maxIndex,
                               double& step) const
{
    const int index = FindArray(baseName);
    if (index < 0)
        return false;
    const CVarArrayInfo& info = GetArrayInfo(index);
    minIndex = info.m_minIndex;
    maxIndex = info.m_maxIndex;
    step = info.m_step;
    return true;
}

int CVarTable::GetArrayElementColumn(const std::string& baseName, double index) const
{
    const int array = FindArray(baseName);
    if (array < 0)
        return -1;
    const CVarArrayInfo& info = GetArrayInfo(array);
    const int offset = info.GetElementOffset(index);
    return offset < 0 ? -1 : info.m_firstColumn + offset;
}

bool CVarTable::SetArrayElement(const std::string& baseName, double index, int record,
                                const CValue& value)
{
    const int column = GetArrayElementColumn(baseName, index);
    if (column < 0)
        return false;
    SetValue(column, record, value);
    return true;
}

bool CVarTable::GetArrayElement(const std::string& baseName, double index, int record,
                                CValue& out) const
{
    const int column = GetArrayElementColumn(baseName, index);
    if (column < 0)
        return false;
    GetValue(column, record, out);
    return true;
}

CValueView CVarTable::GetArrayElementCell(const std::string& baseName, double index,
                                          int record) const
{
    const int column = GetArrayElementColumn(baseName, index);
    return column < 0 ? CValueView() : GetValueCell(column, record);
}

template <class PrototypeAt>
int CVarTable::AppendArray(const std::string& baseName, double minIndex, double maxIndex,
                           double step, PrototypeAt prototypeAt)
{
    auto info =
        std::make_unique<CVarArrayInfo>(baseName, minIndex, maxIndex, step, GetColumnCount());
    const int count = info->GetElementCount();
    if (count > CVarArrayInfo::kMaxElementCount) {
        ShowMessage(StrFormat("Array variable %s would have more than %d elements.",
                              baseName.c_str(), CVarArrayInfo::kMaxElementCount));
        return -1;
    }

    // Columns named like the elements may be there already (a table read from a file has its
    // array elements as plain columns). When all elements are there, consecutive and of the
    // array's type, the definition takes them over with their values; otherwise new element
    // columns are appended and take the names over.
    bool adopt = false;
    const int first = count > 0 ? FindColumn(MakeArrayElementName(baseName, minIndex)) : -1;
    if (first >= 0 && int64_t(first) + count <= GetColumnCount()) {
        adopt = true;
        double x = minIndex;
        for (int k = 0; k < count && adopt; ++k, x += step)
            adopt = FindColumn(MakeArrayElementName(baseName, x)) == first + k &&
                    GetColumnPrototype(first + k)->GetType() == prototypeAt(k).GetType();
    }
    if (adopt)
        info->m_firstColumn = first;

    m_arrays.Add(info.release());
    const int index = m_arrays.GetSize() - 1;
    m_arrayMap.emplace(baseName, index);
    if (!adopt) {
        // All element columns in one step: room for all of them first. The element indices
        // advance by repeated addition; the loop runs exactly as many times as the definition
        // has elements, so that its columns always match it.
        CArrayElementNamer namer(baseName);
        // Room for the names: as many as the longer of the first and the last name (integer
        // indices grow in length up to the last one).
        const size_t nameLength = std::max(namer.NameOf(minIndex).size(),
                                           namer.NameOf(minIndex + (count - 1) * step).size());
        double x = minIndex;
        AppendColumns(
            count, size_t(count) * nameLength,
            [&](int k) {
                if (k > 0)
                    x += step;
                return namer.NameOf(x);
            },
            prototypeAt);
    }
    return index;
}

void CVarTable::DefineArray(const std::string& baseName, double minIndex, double maxIndex,
                            double step, const CValue& prototype)
{
    const int existing = FindArray(baseName);
    if (existing >= 0) {
        const CVarArrayInfo& info = GetArrayInfo(existing);
        if (info.m_minIndex != minIndex || info.m_maxIndex != maxIndex || info.m_step != step)
            ShowMessage(kArrayDefinedTwice);
        return;
    }
    if (!(step > 0.0)) {
        ShowMessage(kArrayStepNotPositive);
        maxIndex = minIndex;
        step = 1.0;
    }
    AppendArray(baseName, minIndex, maxIndex, step,
                [&](int) -> const CValue& { return prototype; });
}

void CVarTable::CopyArrayDefinition(const std::string& baseName, const CVarTable& other)
{
    if (FindArray(baseName) >= 0)
        return;
    const int index = other.FindArray(baseName);
    if (index < 0)
        return;
    const CVarArrayInfo& d = other.GetArrayInfo(index);
    // The element prototypes are those of the other's element columns.
    AppendArray(d.m_baseName, d.m_minIndex, d.m_maxIndex, d.m_step, [&](int k) -> const CValue& {
        return *other.GetColumnPrototype(d.m_firstColumn + k);
    });
}

void CVarTable::CopyArrayDefinitions(const CVarTable& other)
{
    for (int i = 0; i < other.GetArrayCount(); ++i) {
        const std::string& baseName = other.GetArrayInfo(i).m_baseName;
        if (FindArray(baseName) < 0)
            CopyArrayDefinition(baseName, other);
    }
}

// ---------------------------------------------------------------------------------------------
// Transfers between tables

int CVarTable::EnsureArrayLike(const CVarArrayInfo& d, const CVarTable& source)
{
    int index = FindArray(d.m_baseName);
    if (index < 0 && d.GetElementCount() > 0) {
        DefineArray(d.m_baseName, d.m_minIndex, d.m_maxIndex, d.m_step,
                    *source.GetColumnPrototype(d.m_firstColumn));
        index = FindArray(d.m_baseName);
    }
    return index;
}

void CVarTable::CopyArrayElements(int destRecord, const CVarArrayInfo& e, const CVarTable& source,
                                  const CVarArrayInfo& d, int sourceRecord)
{
    // Both definitions normally have the same bounds; when they differ, only the elements
    // that both have are copied, so that no other column is written.
    const int count = std::min(d.GetElementCount(), e.GetElementCount());
    for (int k = 0; k < count; ++k)
        CopyCellFrom(destRecord, e.m_firstColumn + k, source, d.m_firstColumn + k, sourceRecord);
}

void CVarTable::CopyRecordFrom(int destRecord, const CVarTable& source, int sourceRecord)
{
    if (source.GetRecordCount() == 0)
        return;
    // Both records are checked before anything changes.
    CheckRecord(destRecord);
    source.CheckRecord(sourceRecord);

    for (int i = 0; i < source.GetArrayCount(); ++i) {
        const CVarArrayInfo& d = source.GetArrayInfo(i);
        const int index = EnsureArrayLike(d, source);
        if (index < 0)
            continue;
        const CVarArrayInfo& e = GetArrayInfo(index);
        const int count = std::min(d.GetElementCount(), e.GetElementCount());
        for (int k = 0; k < count; ++k) {
            const int column = e.m_firstColumn + k;
            const int sourceColumn = d.m_firstColumn + k;
            const CValueView sourceCell = source.GetValueCell(sourceColumn, sourceRecord);
            const CValue& sourcePrototype = *source.GetColumnPrototype(sourceColumn);
            if (sourcePrototype.GetType() == GetColumnPrototype(column)->GetType()) {
                // The element takes the source's cell and default.
                PutCell(destRecord, column, *sourceCell);
                ReplacePrototype(column, sourcePrototype);
            } else {
                // A column of another type keeps its type: the value is converted.
                SetValue(column, destRecord, *sourceCell);
            }
        }
    }

    for (int column = 0; column < source.GetColumnCount(); ++column) {
        const std::string name(source.m_names.Get(column));
        SetValueOrAdd(name, destRecord, *source.GetValueCell(column, sourceRecord),
                      *source.GetColumnPrototype(column));
    }
}

void CVarTable::CopyMatchingVariables(int destRecord, const CVarTable& nameTable,
                                      const CVarTable& source, int sourceRecord)
{
    const bool hasRecords = source.GetRecordCount() > 0;
    if (hasRecords) {
        CheckRecord(destRecord);
        for (int i = 0; i < nameTable.GetColumnCount(); ++i) {
            const std::string name(nameTable.m_names.Get(i));
            if (name.find('[') != std::string::npos)
                continue;
            const int column = source.FindColumn(name);
            if (column >= 0)
                SetValueOrAdd(name, destRecord, *source.GetValueCell(column, sourceRecord),
                              *source.GetColumnPrototype(column));
        }
    }
    for (int i = 0; i < nameTable.GetArrayCount(); ++i) {
        const std::string baseName = nameTable.GetArrayInfo(i).m_baseName;
        for (int j = 0; j < source.GetArrayCount(); ++j) {
            const CVarArrayInfo& d = source.GetArrayInfo(j);
            if (d.m_baseName != baseName)
                continue;
            const int index = EnsureArrayLike(d, source);
            if (index >= 0 && hasRecords)
                CopyArrayElements(destRecord, GetArrayInfo(index), source, d, sourceRecord);
        }
    }
}

int CVarTable::CopyListedVariables(int destRecord, const CVarTable& nameTable,
                                   const CSortedNameList& list, const CVarTable& source,
                                   int sourceRecord)
{
    if (source.GetRecordCount() == 0 || list.GetSize() == 0)
        return 0;
    int result = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        std::string name;
        int32_t cachedColumn = -1;
        list.GetAt(i, name, cachedColumn);
        if (name == "*") {
            CopyMatchingVariables(destRecord, nameTable, source, sourceRecord);
            return 1;
        }
        const size_t open = name.find('[');
        if (open != std::string::npos) {
            const std::string baseName = name.substr(0, open);
            if (!nameTable.IsArray(baseName))
                continue;
            result = 1;
            for (int j = 0; j < source.GetArrayCount(); ++j) {
                const CVarArrayInfo& d = source.GetArrayInfo(j);
                if (d.m_baseName != baseName)
                    continue;
                const int index = EnsureArrayLike(d, source);
                if (index >= 0)
                    CopyArrayElements(destRecord, GetArrayInfo(index), source, d, sourceRecord);
            }
            continue;
        }
        result = 1;
        if (nameTable.FindColumn(name) < 0)
            continue;
        // A cached column is only trusted while it still holds a variable of that name.
        int column = cachedColumn;
        if (column < 0 || column >= source.GetColumnCount() || source.m_names.Get(column) != name)
            column = source.FindColumn(name);
        if (column >= 0)
            SetValueOrAdd(name, destRecord, *source.GetValueCell(column, sourceRecord),
                          *source.GetColumnPrototype(column));
    }
    return result;
}

void CVarTable::AddVariablesFrom(const CVarTable& other)
{
    for (int column = 0; column < other.GetColumnCount(); ++column) {
        const std::string name(other.m_names.Get(column));
        if (FindColumn(name) >= 0)
            continue;
        // An element of an array of the other table comes with its whole array; a name with
        // brackets that no array of the other covers is a plain variable.
        const size_t open = name.find('[');
        if (open != std::string::npos) {
            const std::string baseName = name.substr(0, open);
            if (other.IsArray(baseName)) {
                CopyArrayDefinition(baseName, other);
                continue;
            }
        }
        std::unique_ptr<CValue> prototype(other.GetColumnPrototype(column)->Clone());
        prototype->Reset();
        AddVariable(name, *prototype);
    }
}

void CVarTable::MergeStructures(const CVarTable& structure, const CVarTable& values)
{
    // First pass: the columns. Each pair is (column here, column of values).
    std::vector<std::pair<int, int>> columns;
    for (int i = 0; i < structure.GetColumnCount(); ++i) {
        const std::string name(structure.m_names.Get(i));
        const size_t open = name.find('[');
        if (open != std::string::npos && structure.IsArray(name.substr(0, open)))
            continue;
        const int valuesColumn = values.FindColumn(name);
        if (valuesColumn < 0)
            continue;
        int column = FindColumn(name);
        if (column < 0)
            column = AddVariable(name, *values.GetColumnPrototype(valuesColumn));
        columns.emplace_back(column, valuesColumn);
    }
    // Pairs of (definition here, definition of values).
    std::vector<std::pair<int, int>> arrays;
    for (int i = 0; i < structure.GetArrayCount(); ++i) {
        const CVarArrayInfo& s = structure.GetArrayInfo(i);
        const int index = EnsureArrayLike(s, structure);
        if (index < 0)
            continue;
        for (int j = 0; j < values.GetArrayCount(); ++j)
            if (values.GetArrayInfo(j).m_baseName == s.m_baseName)
                arrays.emplace_back(index, j);
    }

    // Second pass: the records. Cells that values has nothing for keep the prototype's copy.
    // A column whose cells CopyCellFrom would copy as they are is copied whole.
    const int first = GetRecordCount();
    const int count = values.GetRecordCount();
    AddRecords(count);
    std::erase_if(columns, [&](const std::pair<int, int>& pair) {
        const auto [column, valuesColumn] = pair;
        const CVarColumn& from = values.m_columns[size_t(valuesColumn)];
        CVarColumn& cells = m_columns[size_t(column)];
        if (count == 0 || !from.IsTyped() || from.GetKind() != cells.GetKind() ||
            from.GetType(0) != GetColumnPrototype(column)->GetType())
            return false;
        cells.CopyCells(first, from, 0, count);
        for (int record = 0; record < count; ++record)
            TouchColumn(column, first + record);
        return true;
    });
    for (int record = 0; record < count; ++record) {
        for (const auto& [column, valuesColumn] : columns)
            CopyCellFrom(first + record, column, values, valuesColumn, record);
        for (const auto& [index, valuesIndex] : arrays)
            CopyArrayElements(first + record, GetArrayInfo(index), values,
                              values.GetArrayInfo(valuesIndex), record);
    }
}

bool CVarTable::MergesAsItself(const CVarTable& structure) const
{
    // Cells of another type than their prototype's would be converted by the copy.
    for (int column = 0; column < GetColumnCount() && GetRecordCount() > 0; ++column) {
        const CVarColumn& cells = m_columns[size_t(column)];
        if (!cells.IsTyped() || cells.GetType(0) != GetColumnPrototype(column)->GetType())
            return false;
    }
    // The definitions as the merge makes them, against this table's; the kinds of the columns
    // decide that the cells are copied as they are.
    CVarTable empty(GetName());
    empty.CopyStructure(*this);
    CVarTable merged(GetName());
    merged.MergeStructures(structure, empty);
    if (merged.GetColumnCount() != GetColumnCount())
        return false;
    for (int column = 0; column < GetColumnCount(); ++column)
        if (merged.m_columns[size_t(column)].GetKind() != m_columns[size_t(column)].GetKind())
            return false;
    const auto stored = [](const CVarTable& table) {
        CMemoryStream stream;
        {
            CVersionArchive ar(&stream, CArchive::store | CArchive::bNoFlushOnDelete, 0);
            table.StoreHead(ar);
            ar.Flush();
        }
        return std::move(stream.Data());
    };
    return stored(merged) == stored(empty);
}

// ---------------------------------------------------------------------------------------------
// Persistence

void CVarTable::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreHead(ar);
        for (int column = 0; column < GetColumnCount(); ++column)
            StoreColumnCells(ar, column, 0, GetRecordCount());
        return;
    }

    try {
        std::vector<std::string> names = ar.ReadStringArray();
        const int columns = int(names.size());

        EEXObArray arrays;
        arrays.Serialize(ar);
        for (const EEXObject* object : arrays) {
            const auto* info = dynamic_cast<const CVarArrayInfo*>(object);
            if (!info)
                ThrowDamaged(CArchiveException::badClass);
            // The elements must be columns of the table.
            const int count = info->GetElementCount();
            if (count > 0 &&
                (info->m_firstColumn < 0 || int64_t(info->m_firstColumn) + count > columns))
                ThrowDamaged();
        }

        EEXObArray prototypes;
        prototypes.Serialize(ar);
        if (prototypes.GetSize() != columns)
            ThrowDamaged();
        int64_t columnsWithoutPayload = 0;
        for (const EEXObject* object : prototypes) {
            const auto* prototype = dynamic_cast<const CValue*>(object);
            if (!prototype)
                ThrowDamaged(CArchiveException::badClass);
            if (!HasPayloadType(prototype->GetType()))
                ++columnsWithoutPayload;
        }

        std::string name = ar.ReadString();
        const int32_t records = ar.ReadElementCount();
        if (int64_t(records) * columns > int64_t(CArchive::kMaxElementCount) ||
            int64_t(records) * std::max<int64_t>(columnsWithoutPayload,
                                                 columnsWithoutPayload == columns ? 1 : 0) >
                kMaxCellsWithoutPayload)
            ThrowDamaged(CArchiveException::genericException);

        // The cells column by column, as they are read: a damaged record count ends at the end
        // of the data instead of allocating the whole table first. A column whose prototype is
        // a value of the payload class of its type keeps the payloads; any other keeps the
        // cells as value objects (payload values of the type, or copies of the prototype).
        std::vector<CVarColumn> cells;
        cells.reserve(size_t(columns));
        for (int column = 0; column < columns; ++column) {
            const auto* prototype = static_cast<const CValue*>(prototypes[column]);
            const int32_t type = prototype->GetType();
            CVarColumn& read = cells.emplace_back(
                HasPayloadType(type) ? CVarColumn::KindFor(*prototype) : CVarColumn::Kind::kObject);
            for (int32_t record = 0; record < records; ++record) {
                if (read.IsTyped())
                    read.AppendPayload(ar);
                else if (HasPayloadType(type))
                    read.AppendObject(ReadPayload(ar, type));
                else
                    read.AppendObject(std::unique_ptr<CValue>(prototype->Clone()));
            }
        }

        Clear();
        size_t nameChars = 0;
        for (const std::string& column : names)
            nameChars += column.size();
        m_names.Reserve(names.size(), nameChars);
        for (const std::string& column : names)
            m_names.Append(column);
        for (EEXObject* info : arrays)
            m_arrays.Add(info);
        arrays.RemoveAll();
        RebuildArrayMap();
        m_prototypes.Reserve(size_t(columns));
        for (int column = 0; column < columns; ++column) {
            // Owned by this table from here on.
            std::unique_ptr<CValue> prototype(static_cast<CValue*>(prototypes[column]));
            prototypes.SetAt(column, nullptr);
            m_prototypes.Append(std::move(prototype), 1);
        }
        prototypes.RemoveAll();
        // A table of its own now: what was kept of the cells before (by the generation and
        // the column versions, which start again) no longer holds.
        RenewStructureGeneration();
        m_columnVersions.assign(size_t(columns), ColumnVersion());
        m_name = std::move(name);
        m_columns = std::move(cells);
        m_recordCount = records;
    } catch (...) {
        Clear();
        throw;
    }
}

void CVarTable::StoreHead(CVersionArchive& ar) const
{
    // As a string array.
    ar.WriteCount(uint32_t(GetColumnCount()));
    for (int column = 0; column < GetColumnCount(); ++column)
        ar.WriteString(std::string(m_names.Get(column)));
    // Storing leaves the array definitions as they are.
    const_cast<EEXObArray&>(m_arrays).Serialize(ar);
    // As an object array.
    ar.WriteInt32(GetColumnCount());
    for (int column = 0; column < GetColumnCount(); ++column)
        StoreObject(ar, GetColumnPrototype(column));
    ar.WriteString(m_name);
    ar.WriteInt32(GetRecordCount());
}

void CVarTable::StoreColumnCells(CArchive& ar, int column, int first, int end) const
{
    const int32_t type = GetColumnPrototype(column)->GetType();
    const CVarColumn& cells = m_columns[size_t(column)];
    for (int record = first; record < end; ++record)
        cells.WritePayload(ar, record, type);
}

void CVarTable::SerializeColumnsOfType(int32_t typeCode, CVersionArchive& ar) const
{
    if (ar.IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (GetColumnPrototype(column)->GetType() != typeCode)
            continue;
        for (int record = 0; record < GetRecordCount(); ++record)
            m_columns[size_t(column)].WritePayload(ar, record, typeCode);
    }
}
