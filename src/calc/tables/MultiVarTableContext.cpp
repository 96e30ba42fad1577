// The context stack of a table set and the lookup of variable names against it.

#include "calc/tables/MultiVarTable.h"

#include "calc/tables/VarArrayInfo.h"
#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Levels

int CMultiVarTable::ContextIndexOf(int level) const
{
    // Levels count outward from the innermost, while the arrays run from outermost to innermost,
    // so the number is mirrored. With three levels, level 0 gives index 2, level 2 gives index 0
    // and level 3 gives -1.
    const int count = GetContextCount();
    // Level -1 stands for the outermost level, which is index 0 however deep the stack is; an
    // empty stack has no such level and gives -1.
    if (level == -1)
        return count > 0 ? 0 : -1;
    if (level < 0 || level >= count)
        return -1;
    return count - level - 1;
}

CVarTableDescriptor& CMultiVarTable::DescriptorAt(int contextIndex) const
{
    return *static_cast<CVarTableDescriptor*>(m_contextDescriptors.GetAt(contextIndex));
}

// Puts a new innermost level on the stack and takes over its descriptor. Records, descriptors and
// stamps are parallel arrays with one entry for each level, so a failure here must leave them as
// they were. A stamp is added only if all levels below have theirs; otherwise it would land at the
// index of another level.
void CMultiVarTable::PushLevel(std::unique_ptr<CVarTableDescriptor> descriptor, int record)
{
    // A bound run relies on the levels as they stood when cells were taken into it, so it ends
    // before the stack changes.
    EndBoundRun();
    // The only allocation for stamps happens here, before anything is changed. A full vector of 8
    // stamps grows to room for 24, an empty one to room for 8.
    if (m_levelStamps.size() == m_levelStamps.capacity())
        m_levelStamps.reserve(2 * m_levelStamps.size() + 8);
    m_contextRecords.Add(record);
    try {
        // If this fails, the record added just before is taken off again, and the descriptor,
        // still held by the unique_ptr, is deleted on the way out.
        m_contextDescriptors.Add(descriptor.get());
    } catch (...) {
        m_contextRecords.SetSize(m_contextRecords.GetSize() - 1);
        throw;
    }
    descriptor.release();  // the stack owns it now
    // Room was made above: this cannot fail.
    if (m_levelStamps.size() + 1 == size_t(GetContextCount()))
        m_levelStamps.push_back(NextLevelStamp());
}

// Gives each level a new stamp, so that cell caches noted under the old ones no longer match. This
// also repairs a stamp array that has become shorter than the stack.
void CMultiVarTable::RenewLevelStamps()
{
    EndBoundRun();
    // The new stamps are built aside and swapped in at the end: if the allocation fails, the old
    // ones stay in place.
    std::vector<uint64_t> stamps(static_cast<size_t>(GetContextCount()));
    for (uint64_t& stamp : stamps)
        stamp = NextLevelStamp();
    m_levelStamps.swap(stamps);
}

// Cuts the stamps down to the levels that are left. Shrinking allocates nothing, which lets this
// be noexcept; an array that is already too short is left as it is.
void CMultiVarTable::DropRemovedLevelStamps() noexcept
{
    if (m_levelStamps.size() > size_t(GetContextCount()))
        m_levelStamps.resize(size_t(GetContextCount()));
}

std::unique_ptr<CVarTableDescriptor> CMultiVarTable::MakeDescriptor(int32_t kind,
                                                                    const std::string& tableName)
{
    // A spare descriptor is preferred to a new one, since levels come and go at every evaluation
    // of a table function. Reset has to give it the new kind and name before it is used as a level
    // again.
    if (m_spareDescriptors.empty())
        return std::make_unique<CVarTableDescriptor>(kind, tableName);
    std::unique_ptr<CVarTableDescriptor> descriptor = std::move(m_spareDescriptors.back());
    m_spareDescriptors.pop_back();
    descriptor->Reset(kind, tableName);
    return descriptor;
}

void CMultiVarTable::RecycleDescriptor(std::unique_ptr<CVarTableDescriptor> descriptor) noexcept
{
    // As many as nested levels usually come and go at once.
    constexpr size_t kMaxSpareDescriptors = 8;
    // A descriptor that is not kept is deleted when the parameter goes out of scope, so the caller
    // has given it up in either case.
    if (!descriptor || m_spareDescriptors.size() >= kMaxSpareDescriptors)
        return;
    try {
        m_spareDescriptors.push_back(std::move(descriptor));
    } catch (const std::bad_alloc&) {
        // Not kept: descriptor still holds it and deletes it.
    }
}

void CMultiVarTable::PushContext(const std::string& tableName, int record)
{
    // The table is looked up through the descriptor before the level is pushed, so a failing
    // lookup leaves the stack unchanged.
    std::unique_ptr<CVarTableDescriptor> descriptor =
        MakeDescriptor(CVarTableDescriptor::kNamedTable, tableName);
    if (record == -1) {
        // The last record; a missing table gives a level without records.
        const CVarTable* table = descriptor->GetTable(*this);
        // A table of 5 records gives record 4. An empty table gives -1, the same as a missing one.
        record = table ? table->GetRecordCount() - 1 : -1;
    }
    PushLevel(std::move(descriptor), record);
}

// Removes the innermost level and hands its descriptor and record to the caller, who owns the
// descriptor from then on. Unlike PopContext, it accepts an empty stack, answering null and -1,
// and it does not recycle the descriptor, so that PutBackLevel can restore the level.
std::unique_ptr<CVarTableDescriptor> CMultiVarTable::TakeInnermostLevel(int& record)
{
    const int innermost = GetContextCount() - 1;
    record = -1;
    if (innermost < 0)
        return nullptr;
    EndBoundRun();
    // The pointer is taken into ownership before its slot is removed; afterwards the array no
    // longer knows it.
    std::unique_ptr<CVarTableDescriptor> descriptor(
        static_cast<CVarTableDescriptor*>(m_contextDescriptors[innermost]));
    record = m_contextRecords[innermost];
    m_contextDescriptors.RemoveAt(innermost);
    m_contextRecords.RemoveAt(innermost);
    DropRemovedLevelStamps();
    return descriptor;
}

// A null descriptor means that there was no level to take, so nothing is put back. A level put
// back goes through PushLevel and does not get its former stamp again.
void CMultiVarTable::PutBackLevel(std::unique_ptr<CVarTableDescriptor> descriptor, int record)
{
    if (descriptor)
        PushLevel(std::move(descriptor), record);
}

// TakeInnermostLevel writes m_record while m_descriptor is being initialized. Should m_record have
// an initializer of its own, it must be declared before m_descriptor, or that initializer would
// overwrite the record taken.
CInnermostLevelSetAside::CInnermostLevelSetAside(CMultiVarTable& tables)
    : m_tables(tables), m_descriptor(tables.TakeInnermostLevel(m_record))
{
}

// The level goes on top of whatever the stack holds at this moment, so levels pushed during the
// object's life must be popped before it ends for the order to be as before.
CInnermostLevelSetAside::~CInnermostLevelSetAside()
{
    m_tables.PutBackLevel(std::move(m_descriptor), m_record);
}

void CMultiVarTable::PopContext()
{
    const int innermost = GetContextCount() - 1;
    // Popping from an empty stack is an error of the caller, in contrast to TakeInnermostLevel.
    if (innermost < 0)
        throw CInvalidArgException();
    EndBoundRun();
    std::unique_ptr<CVarTableDescriptor> descriptor(
        static_cast<CVarTableDescriptor*>(m_contextDescriptors[innermost]));
    m_contextDescriptors.RemoveAt(innermost);
    m_contextRecords.RemoveAt(innermost);
    DropRemovedLevelStamps();
    // The descriptor may serve the next level, so pointers and references to it must not be used
    // after the pop.
    RecycleDescriptor(std::move(descriptor));
}

void CMultiVarTable::ClearContexts()
{
    while (GetContextCount() > 0)
        PopContext();
}

namespace {
// Whether the chunks of the type at x and y are the same bytes.
template <class TChunk>
bool SameChunk(const char* x, const char* y)
{
    TChunk p;
    TChunk q;
    // Copied rather than read through a cast pointer, because the bytes of a name need not be
    // aligned for the chunk type.
    std::memcpy(&p, x, sizeof p);
    std::memcpy(&q, y, sizeof q);
    return p == q;
}

// Whether two names are the same text, byte for byte, compared without a call: the names of
// tables are short, and a run over a table's records compares them at every record. A name of
// 4 to 16 bytes is compared as two chunks that may overlap, one from its start and one up to
// its end.
[[gnu::always_inline]] inline bool IsSameName(const std::string& a, const std::string& b)
{
    const size_t size = a.size();
    if (size != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    // For 11 bytes the chunks cover bytes 0 to 7 and 3 to 10; the overlap is compared twice, which
    // does no harm. At 8 bytes both chunks are the same.
    if (size >= 8 && size <= 16)
        return SameChunk<uint64_t>(x, y) && SameChunk<uint64_t>(x + size - 8, y + size - 8);
    // For 5 bytes the chunks cover bytes 0 to 3 and 1 to 4.
    if (size >= 4 && size < 8)
        return SameChunk<uint32_t>(x, y) && SameChunk<uint32_t>(x + size - 4, y + size - 4);
    // Names of 0 to 3 bytes and of more than 16 come here; two empty names compare equal.
    return std::memcmp(x, y, size) == 0;
}

// IsSameNamedLevel of the level's descriptor.
bool IsSameNamedLevelOf(const CVarTableDescriptor& descriptor, const std::string& name)
{
    // The table the level found is still the one its name gives (not renamed since).
    return descriptor.GetKind() == CVarTableDescriptor::kNamedTable && !descriptor.GetSelection() &&
           IsSameName(descriptor.GetTableName(), name) && descriptor.CachedTableKeepsName();
}
}  // namespace

bool CMultiVarTable::IsSameNamedLevel(int contextIndex, const std::string& name) const
{
    return IsSameNamedLevelOf(DescriptorAt(contextIndex), name);
}

// Makes an existing level stand on the named table at the record. The level must have a stamp
// already, which ReplaceContexts ensures before it calls this.
void CMultiVarTable::SetLevel(int contextIndex, const std::string& name, int record)
{
    CVarTableDescriptor& descriptor = DescriptorAt(contextIndex);
    // A level that already stands on this table keeps its descriptor and its stamp, so cell caches
    // noted for it stay usable and only the record moves.
    if (!IsSameNamedLevel(contextIndex, name)) {
        // Another table: what a new level on it would be, in place (a temporary iterator
        // table of the level replaced stays in the set, as when the level is removed).
        descriptor.Reset(CVarTableDescriptor::kNamedTable, name);
        m_levelStamps[size_t(contextIndex)] = NextLevelStamp();
    }
    if (record == -1) {
        // Looked up after the reset, so -1 means the last record of the new table and not of the
        // one replaced.
        const CVarTable* table = descriptor.GetTable(*this);
        record = table ? table->GetRecordCount() - 1 : -1;
    }
    m_contextRecords[contextIndex] = record;
}

// The quick way for a stack whose tables stay the same: only the records are written. It answers
// false, with nothing changed, when the depth differs, a stamp is missing, a level stands on
// another table, or a record is -1, which needs the table's record count.
bool CMultiVarTable::MoveLevels(const std::string* const* names, const int* records, int count)
{
    if (count != GetContextCount() || m_levelStamps.size() != size_t(count))
        return false;
    EEXObject* const* descriptors = m_contextDescriptors.GetData();
    // All levels are checked before the first record is written, so a mismatch at the last one
    // cannot leave the stack half moved.
    for (int i = 0; i < count; ++i)
        if (records[i] == -1 ||
            !IsSameNamedLevelOf(*static_cast<const CVarTableDescriptor*>(descriptors[i]),
                                *names[i]))
            return false;
    std::copy(records, records + count, m_contextRecords.GetData());
    return true;
}

// Turns the stack into the given levels, outermost first, reusing what fits. From A, B, C to A, D
// with explicit records: C is popped, A keeps its stamp, and B becomes D in place with a new
// stamp.
void CMultiVarTable::ReplaceContexts(const std::string* const* names, const int* records, int count)
{
    // Must come before MoveLevels, which changes records without ending the run itself.
    EndBoundRun();
    if (MoveLevels(names, records, count))
        return;
    // Levels that have lost their stamps (after a failure) are built anew.
    if (m_levelStamps.size() != size_t(GetContextCount()))
        ClearContexts();
    // Surplus levels go first, so that each index below kept has a name and a record in the
    // arguments.
    while (GetContextCount() > count)
        PopContext();
    const int kept = GetContextCount();
    for (int i = 0; i < kept; ++i)
        SetLevel(i, *names[i], records[i]);
    for (int i = kept; i < count; ++i)
        PushContext(*names[i], records[i]);
}

void CMultiVarTable::SetContext1(const std::string& name, int record)
{
    // Pointers to the caller's strings are passed on, so no name is copied when the levels only
    // move.
    const std::string* names[] = {&name};
    const int records[] = {record};
    ReplaceContexts(names, records, 1);
}

void CMultiVarTable::SetContext2(const std::string& name1, int record1, const std::string& name2,
                                 int record2)
{
    // The first name is the outermost level and the last one the innermost: level 0 is name2
    // afterwards, and level -1 is name1.
    const std::string* names[] = {&name1, &name2};
    const int records[] = {record1, record2};
    ReplaceContexts(names, records, 2);
}

void CMultiVarTable::SetContext3(const std::string& name1, int record1, const std::string& name2,
                                 int record2, const std::string& name3, int record3)
{
    const std::string* names[] = {&name1, &name2, &name3};
    const int records[] = {record1, record2, record3};
    ReplaceContexts(names, records, 3);
}

// The names decide the number of levels, so records must hold at least as many entries. The
// pointers refer to the caller's strings, which have to stay unchanged during the call.
void CMultiVarTable::SetContexts(const std::vector<std::string>& names, const CLongArray& records)
{
    std::vector<const std::string*> pointers;
    std::vector<int> numbers;
    pointers.reserve(names.size());
    numbers.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        pointers.push_back(&names[i]);
        numbers.push_back(records.GetAt(int(i)));
    }
    ReplaceContexts(pointers.data(), numbers.data(), int(names.size()));
}

// Lists the levels outermost first, in the order that SetContexts takes them. An iterator level
// cannot be given by a name, so the answer is then false; the entries before it are filled, and
// those from it on stay empty and 0.
bool CMultiVarTable::GetContexts(std::vector<std::string>& names, CLongArray& records) const
{
    const int count = GetContextCount();
    names.assign(size_t(count), std::string());
    records.SetSize(count);
    for (int i = 0; i < count; ++i)
        records[i] = 0;
    for (int i = 0; i < count; ++i) {
        const CVarTableDescriptor& descriptor = DescriptorAt(i);
        if (descriptor.IsIterator())
            return false;
        // The name comes from the entry before, which is already resolved, so several such levels
        // in a row all get the name of the level they started from.
        if (descriptor.GetKind() == CVarTableDescriptor::kCurrentTable)
            names[size_t(i)] = i > 0 ? names[size_t(i - 1)] : std::string();
        else
            names[size_t(i)] = descriptor.GetTableName();
        records[i] = m_contextRecords[i];
    }
    return true;
}

void CMultiVarTable::GetContext(int level, CVarTable*& table, int& record) const
{
    const int index = ContextIndexOf(level);
    if (index < 0) {
        table = nullptr;
        record = -1;
        return;
    }
    // The table may be null although the level exists, when its descriptor finds none; the record
    // is given all the same.
    table = DescriptorAt(index).GetTable(*this);
    record = m_contextRecords[index];
}

void CMultiVarTable::GetContextName(int level, std::string& name, int& record) const
{
    const int index = ContextIndexOf(level);
    if (index < 0) {
        name.clear();
        record = -1;
        return;
    }
    // The name is the one the descriptor holds; no table is looked up, so it is given for a
    // missing table as well.
    name = DescriptorAt(index).GetTableName();
    record = m_contextRecords[index];
}

std::string CMultiVarTable::GetCurrentTableName() const
{
    const int count = GetContextCount();
    // Without levels the answer is an empty name, where GetCurrentContext throws.
    return count > 0 ? DescriptorAt(count - 1).GetTableName() : std::string();
}

void CMultiVarTable::GetCurrentContext(std::string& name, int& record) const
{
    const int count = GetContextCount();
    if (count == 0)
        throw CInvalidArgException();
    name = DescriptorAt(count - 1).GetTableName();
    record = m_contextRecords[count - 1];
}

bool CMultiVarTable::HasContexts(const std::string& name1, const std::string& name2) const
{
    // True only for exactly two levels, name1 being the outer one; their records play no part.
    return GetContextCount() == 2 && DescriptorAt(0).GetTableName() == name1 &&
           DescriptorAt(1).GetTableName() == name2;
}

// ---------------------------------------------------------------------------------------------
// Name lookup

bool CMultiVarTable::ResolveVariable(const std::string& name, int level, CVarTable*& table,
                                     int& contextIndex, int& column, int& type) const
{
    int record;
    // The search starts at the given level and goes outward, so a variable of an inner level hides
    // one of the same name further out.
    GetContext(level, table, record);
    while (table) {
        const int found = table->FindColumn(name);
        if (found >= 0) {
            // The same mirroring as in ContextIndexOf; the level is known to exist here, because
            // it gave a table.
            contextIndex = level == -1 ? 0 : GetContextCount() - level - 1;
            column = found;
            type = table->GetColumnPrototype(found)->GetType();
            return true;
        }
        // A '\' reference looks only at the outermost level; without autoscope only at its
        // own level. The search does not pass a level without table.
        if (level == -1 || !IsAutoscope())
            break;
        // Beyond the outermost level GetContext gives a null table, which ends the loop.
        GetContext(++level, table, record);
    }
    // Only the table is reset on failure; contextIndex, column and type keep what the caller had
    // in them.
    table = nullptr;
    return false;
}

namespace {
// The type is tested after the search has ended: a nearer variable of the wrong type makes the
// answer false, even if one of the right type lies further out. In that case table, contextIndex
// and column still describe the variable that was found, so callers must go by the result.
template <class Accept>
bool ResolveOfType(const CMultiVarTable& tables, const std::string& name, int level,
                   CVarTable*& table, int& contextIndex, int& column, Accept accept)
{
    int type = 0;
    return tables.ResolveVariable(name, level, table, contextIndex, column, type) && accept(type);
}
}  // namespace

bool CMultiVarTable::ResolveRealVariable(const std::string& name, int level, CVarTable*& table,
                                         int& contextIndex, int& column) const
{
    // An integer column counts as real too, while the lookups below accept a single type each.
    return ResolveOfType(*this, name, level, table, contextIndex, column,
                         [](int type) { return type == kTypeReal || type == kTypeInt; });
}

bool CMultiVarTable::ResolveStringVariable(const std::string& name, int level, CVarTable*& table,
                                           int& contextIndex, int& column) const
{
    return ResolveOfType(*this, name, level, table, contextIndex, column,
                         [](int type) { return type == kTypeString; });
}

bool CMultiVarTable::ResolveColorVariable(const std::string& name, int level, CVarTable*& table,
                                          int& contextIndex, int& column) const
{
    return ResolveOfType(*this, name, level, table, contextIndex, column,
                         [](int type) { return type == kTypeColor; });
}

bool CMultiVarTable::ResolveBooleanVariable(const std::string& name, int level, CVarTable*& table,
                                            int& contextIndex, int& column) const
{
    return ResolveOfType(*this, name, level, table, contextIndex, column,
                         [](int type) { return type == kTypeBoolean; });
}

bool CMultiVarTable::ResolveVariableText(const std::string& text, int level, CVarTable*& table,
                                         int& contextIndex, int& column, int& type,
                                         std::string& columnName)
{
    const std::string rest(DropLevelPrefix(text, level));
    std::string baseName;
    double index = 0;
    // An array element is looked up under the name that MakeArrayElementName builds from its
    // parts, not as it was spelled in the text. columnName is set even when the lookup then fails.
    if (SplitArrayElementName(rest, baseName, index))
        columnName = MakeArrayElementName(baseName, index);
    else
        columnName = rest;
    return ResolveVariable(columnName, level, table, contextIndex, column, type);
}

std::string CMultiVarTable::GetVariableName(const CVarTable* table, int column)
{
    return table->GetVariableName(column);
}
