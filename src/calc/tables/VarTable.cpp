#include "calc/tables/VarTable.h"

#include "calc/tables/MultiVarTable.h"
#include "core/Message.h"
#include "core/SortedNameList.h"
#include "core/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <algorithm>
#include <memory>
#include <utility>

VX_IMPLEMENT_CLASS(CVarTable, EEXObject)

namespace {
const char* const kTypeMismatchFormat =
    "Type mismatch: variable \"%s\" of type %s is already defined as %s.";
const char* const kArrayDefinedTwice =
    " cannot define an array variable\ttwice with different parameters";
const char* const kArrayStepNotPositive =
    "Increments in array variables must be strictly positive";

// A stored table reads nothing for a column whose prototype has no payload type; its cells are
// copies of the prototype. As they cost no bytes of the stream, a damaged record count could
// make them without bound: a stream asking for more of them is refused.
constexpr int64_t kMaxCellsWithoutPayload = 1 << 20;

bool HasPayloadType(int32_t typeCode) { return typeCode >= kTypeReal && typeCode <= kTypeColor; }

// The cell as an object of the payload class T: the cell itself, or a converted copy kept in
// holder when the cell is of another class (a cell's type may differ from its column's after
// a record was copied from a table whose column has another type).
template <class T>
const T& AsPayload(const CValue& cell, std::unique_ptr<CValue>& holder)
{
    if (const T* value = cell.As<T>())
        return *value;
    holder = std::make_unique<T>();
    holder->Assign(cell);
    return static_cast<const T&>(*holder);
}

// Writes the cell in the payload form of the column's type code (1-5).
void WritePayload(CArchive& ar, int32_t typeCode, const CValue& cell)
{
    std::unique_ptr<CValue> holder;
    switch (typeCode) {
    case kTypeReal: ar.WriteDouble(AsPayload<CValueReal>(cell, holder).GetValue()); break;
    case kTypeInt: ar.WriteInt32(AsPayload<CValueInt>(cell, holder).GetValue()); break;
    case kTypeString: ar.WriteString(AsPayload<CValueString>(cell, holder).GetValue()); break;
    case kTypeBoolean:
        ar.WriteInt32(AsPayload<CValueBoolean>(cell, holder).GetValue() ? 1 : 0);
        break;
    case kTypeColor: ar.WriteInt32(AsPayload<CValueColor>(cell, holder).GetValue()); break;
    default: break;
    }
}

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
} // namespace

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
    CopyColumnsFrom(other);
    m_records.Copy(other.m_records);
}

// The name, the columns with their prototypes and the arrays of other; a new structure.
void CVarTable::CopyColumnsFrom(const CVarTable& other)
{
    m_structureGeneration = NextStructureGeneration();
    m_variableNames = other.m_variableNames;
    m_columnMap = other.m_columnMap;
    m_arrays.Copy(other.m_arrays);
    m_arrayMap = other.m_arrayMap;
    m_name = other.m_name;
    m_prototypes.Copy(other.m_prototypes);
    m_columnVersions.assign(m_variableNames.size(), 0);
}

void CVarTable::CopyStructure(const CVarTable& other)
{
    if (this == &other) {
        DeleteAllRecords();
        return;
    }
    CopyColumnsFrom(other);
    m_records.RemoveAll();
    m_records.SetSize(0, other.m_records.GetColumnCount());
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
    const int first = GetRecordCount();
    TouchAllColumns();
    m_records.AddRows(n);
    for (int record = first; record < first + n; ++record)
        for (int column = 0; column < GetColumnCount(); ++column)
            m_records.SetAt(record, column, GetColumnPrototype(column)->Clone());
}

void CVarTable::EnsureOneRecord()
{
    if (GetRecordCount() == 0)
        AddRecord();
}

void CVarTable::DeleteAllRecords()
{
    TouchAllColumns();
    const int columns = m_records.GetColumnCount();
    m_records.RemoveAll();
    m_records.SetSize(0, columns);
}

// ---------------------------------------------------------------------------------------------
// Variables

int CVarTable::FindColumn(const std::string& name) const
{
    const auto it = m_columnMap.find(name);
    return it == m_columnMap.end() ? -1 : it->second;
}

const std::string& CVarTable::GetVariableName(int column) const
{
    CheckColumn(column);
    return m_variableNames[size_t(column)];
}

int CVarTable::AddVariable(const std::string& name, const CValue& value)
{
    const int column = GetColumnCount();
    std::unique_ptr<CValue> prototype(value.Clone());
    m_records.AddColumns(1);
    m_columnVersions.push_back(0);
    m_variableNames.push_back(name);
    m_prototypes.Add(prototype.release());
    for (int record = 0; record < GetRecordCount(); ++record)
        m_records.SetAt(record, column, value.Clone());
    m_columnMap[name] = column;
    return column;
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
    CValue* cell = m_records.GetAt(record, column);
    TouchColumn(column);
    if (cell->CanAssignFrom(value)) {
        cell->Assign(value);
        return true;
    }
    ShowMessage(StrFormat(kTypeMismatchFormat, m_variableNames[size_t(column)].c_str(),
                          GetTypeName(value.GetType()).c_str(),
                          GetTypeName(cell->GetType()).c_str()));
    return false;
}

void CVarTable::GetValue(int column, int record, CValue& out) const
{
    CheckCell(column, record);
    out.Assign(*m_records.GetAt(record, column));
}

bool CVarTable::GetValueByName(const std::string& name, int record, CValue& out) const
{
    const int column = FindColumn(name);
    if (column < 0)
        return false;
    GetValue(column, record, out);
    return true;
}

const CValue* CVarTable::GetValuePtrByName(const std::string& name, int record) const
{
    const int column = FindColumn(name);
    if (column < 0)
        return nullptr;
    if (record >= 0 && record < GetRecordCount())
        return m_records.GetAt(record, column);
    return GetColumnPrototype(column);
}

CValue* CVarTable::GetValuePtrByName(const std::string& name, int record)
{
    const int column = FindColumn(name);
    if (column >= 0)
        TouchColumn(column);
    return const_cast<CValue*>(std::as_const(*this).GetValuePtrByName(name, record));
}

const CValue* CVarTable::GetPrototype(const std::string& name) const
{
    const int column = FindColumn(name);
    return column < 0 ? nullptr : GetColumnPrototype(column);
}

CValue* CVarTable::GetPrototype(const std::string& name)
{
    return const_cast<CValue*>(std::as_const(*this).GetPrototype(name));
}

const CValue* CVarTable::GetColumnPrototype(int column) const
{
    return static_cast<const CValue*>(m_prototypes[column]);
}

CValue* CVarTable::GetColumnPrototype(int column)
{
    return static_cast<CValue*>(m_prototypes[column]);
}

void CVarTable::GetVariablesOfType(int32_t typeCode, std::vector<std::string>& list) const
{
    for (int column = 0; column < GetColumnCount(); ++column)
        if (GetColumnPrototype(column)->GetType() == typeCode)
            list.push_back(m_variableNames[size_t(column)]);
}

void CVarTable::ResetPrototypes()
{
    for (int column = 0; column < GetColumnCount(); ++column)
        GetColumnPrototype(column)->Reset();
}

void CVarTable::Clear()
{
    m_structureGeneration = NextStructureGeneration();
    m_variableNames.clear();
    m_columnMap.clear();
    m_arrays.DeleteAll();
    m_arrayMap.clear();
    m_prototypes.DeleteAll();
    m_columnVersions.clear();
    m_records.RemoveAll();
}

void CVarTable::TouchAllColumns()
{
    for (uint64_t& version : m_columnVersions)
        ++version;
}

void CVarTable::RebuildColumnMap()
{
    m_columnMap.clear();
    m_columnMap.reserve(m_variableNames.size());
    for (size_t column = 0; column < m_variableNames.size(); ++column)
        m_columnMap[m_variableNames[column]] = int(column);
}

void CVarTable::ReplaceCell(int record, int column, std::unique_ptr<CValue> value)
{
    CheckCell(column, record);
    TouchColumn(column);
    CValue* old = m_records.GetAt(record, column);
    m_records.SetAt(record, column, value.release());
    delete old;
}

void CVarTable::CopyCellFrom(int record, int column, const CValue& sourceCell)
{
    if (sourceCell.GetType() == GetColumnPrototype(column)->GetType())
        ReplaceCell(record, column, std::unique_ptr<CValue>(sourceCell.Clone()));
    else
        SetValue(column, record, sourceCell);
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

CValue* CVarTable::GetArrayElementCell(const std::string& baseName, double index, int record)
{
    const int column = GetArrayElementColumn(baseName, index);
    return column < 0 ? nullptr : GetValueCell(column, record);
}

template <class PrototypeAt>
int CVarTable::AppendArray(const std::string& baseName, double minIndex, double maxIndex,
                           double step, PrototypeAt prototypeAt)
{
    auto info = std::make_unique<CVarArrayInfo>(baseName, minIndex, maxIndex, step,
                                                GetColumnCount());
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
        // The element indices advance by repeated addition; the loop runs exactly as many
        // times as the definition has elements, so that its columns always match it.
        double x = minIndex;
        for (int k = 0; k < count; ++k, x += step)
            AddVariable(MakeArrayElementName(baseName, x), prototypeAt(k));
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
    AppendArray(d.m_baseName, d.m_minIndex, d.m_maxIndex, d.m_step,
                [&](int k) -> const CValue& {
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

void CVarTable::CopyArrayElements(int destRecord, const CVarArrayInfo& e,
                                  const CVarTable& source, const CVarArrayInfo& d,
                                  int sourceRecord)
{
    // Both definitions normally have the same bounds; when they differ, only the elements
    // that both have are copied, so that no other column is written.
    const int count = std::min(d.GetElementCount(), e.GetElementCount());
    for (int k = 0; k < count; ++k)
        CopyCellFrom(destRecord, e.m_firstColumn + k,
                     *source.GetValueCell(d.m_firstColumn + k, sourceRecord));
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
            const CValue& sourceCell = *source.GetValueCell(sourceColumn, sourceRecord);
            const CValue& sourcePrototype = *source.GetColumnPrototype(sourceColumn);
            if (sourcePrototype.GetType() == GetColumnPrototype(column)->GetType()) {
                // The element takes the source's cell and default.
                ReplaceCell(destRecord, column, std::unique_ptr<CValue>(sourceCell.Clone()));
                EEXObject* prototype = sourcePrototype.Clone();
                EEXObject*& slot = m_prototypes.ElementAt(column);
                delete slot;
                slot = prototype;
            } else {
                // A column of another type keeps its type: the value is converted.
                SetValue(column, destRecord, sourceCell);
            }
        }
    }

    for (int column = 0; column < source.GetColumnCount(); ++column) {
        const std::string name = source.m_variableNames[size_t(column)];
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
            const std::string name = nameTable.m_variableNames[size_t(i)];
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
                    CopyArrayElements(destRecord, GetArrayInfo(index), source, d,
                                      sourceRecord);
            }
            continue;
        }
        result = 1;
        if (nameTable.FindColumn(name) < 0)
            continue;
        // A cached column is only trusted while it still holds a variable of that name.
        int column = cachedColumn;
        if (column < 0 || column >= source.GetColumnCount() ||
            source.m_variableNames[size_t(column)] != name)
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
        const std::string name = other.m_variableNames[size_t(column)];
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
        const std::string name = structure.m_variableNames[size_t(i)];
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
    const int first = GetRecordCount();
    AddRecords(values.GetRecordCount());
    for (int record = 0; record < values.GetRecordCount(); ++record) {
        for (const auto& [column, valuesColumn] : columns)
            CopyCellFrom(first + record, column, *values.GetValueCell(valuesColumn, record));
        for (const auto& [index, valuesIndex] : arrays)
            CopyArrayElements(first + record, GetArrayInfo(index), values,
                              values.GetArrayInfo(valuesIndex), record);
    }
}

// ---------------------------------------------------------------------------------------------
// Persistence

void CVarTable::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteStringArray(m_variableNames);
        m_arrays.Serialize(ar);
        m_prototypes.Serialize(ar);
        ar.WriteString(m_name);
        ar.WriteInt32(GetRecordCount());
        for (int column = 0; column < GetColumnCount(); ++column) {
            const int32_t type = GetColumnPrototype(column)->GetType();
            for (int record = 0; record < GetRecordCount(); ++record)
                WritePayload(ar, type, *m_records.GetAt(record, column));
        }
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
            int64_t(records) * columnsWithoutPayload > kMaxCellsWithoutPayload)
            ThrowDamaged(CArchiveException::genericException);

        // The cells column by column, as they are read: a damaged record count ends at the end
        // of the data instead of allocating the whole table first.
        std::vector<std::unique_ptr<CValue>> cells;
        for (int column = 0; column < columns; ++column) {
            const auto* prototype = static_cast<const CValue*>(prototypes[column]);
            const int32_t type = prototype->GetType();
            for (int32_t record = 0; record < records; ++record) {
                if (HasPayloadType(type))
                    cells.push_back(ReadPayload(ar, type));
                else
                    cells.emplace_back(prototype->Clone());
            }
        }

        Clear();
        m_variableNames = std::move(names);
        RebuildColumnMap();
        for (EEXObject* info : arrays)
            m_arrays.Add(info);
        arrays.RemoveAll();
        RebuildArrayMap();
        for (EEXObject* prototype : prototypes)
            m_prototypes.Add(prototype);
        prototypes.RemoveAll();
        m_columnVersions.assign(size_t(columns), 0);
        m_name = std::move(name);
        m_records.SetSize(records, columns);
        for (int column = 0; column < columns; ++column)
            for (int record = 0; record < records; ++record)
                m_records.SetAt(record, column,
                                cells[size_t(column) * size_t(records) + size_t(record)]
                                    .release());
    } catch (...) {
        Clear();
        throw;
    }
}

void CVarTable::SerializeColumnsOfType(int32_t typeCode, CVersionArchive& ar) const
{
    if (ar.IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (GetColumnPrototype(column)->GetType() != typeCode)
            continue;
        for (int record = 0; record < GetRecordCount(); ++record)
            WritePayload(ar, typeCode, *m_records.GetAt(record, column));
    }
}
