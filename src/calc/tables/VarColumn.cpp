// The cells of a column by kind: storing, growing, converting, reading and their stored form.

#include "calc/tables/VarColumn.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------------------------
// CValueView

CValueView& CValueView::operator=(const CValueView& other)
{
    // The local value belongs to the old cell, and Get would go on returning it if it stayed. The
    // other view's local value is not taken over, as it lies in that view's own storage; this view
    // makes its own when asked.
    DropLocal();
    m_object = other.m_object;
    m_column = other.m_column;
    m_record = other.m_record;
    return *this;
}

// A view without a column gives its object as it is, which may be null. A view of a cell builds a
// value in m_storage at the first call and returns that same one afterwards, so a later write to
// the cell does not show in it until the local value is dropped. The pointer is good no longer
// than the view.
const CValue* CValueView::Get() const
{
    if (!m_column)
        return m_object;
    if (!m_local) {
        static_assert(
            sizeof(CValueReal) <= sizeof(m_storage) && sizeof(CValueInt) <= sizeof(m_storage) &&
            sizeof(CValueBoolean) <= sizeof(m_storage) && sizeof(CValueColor) <= sizeof(m_storage));
        const size_t r = size_t(m_record);
        switch (m_column->GetKind()) {
        case CVarColumn::Kind::kReal:
            m_local = new (m_storage) CValueReal(m_column->Reals()[r]);
            break;
        case CVarColumn::Kind::kInt:
            m_local = new (m_storage) CValueInt(m_column->Ints()[r]);
            break;
        case CVarColumn::Kind::kString:
            m_local = new (m_storage) CValueString(m_column->Strings()[r]);
            break;
        case CVarColumn::Kind::kBoolean:
            m_local = new (m_storage) CValueBoolean(m_column->Booleans()[r] != 0);
            break;
        case CVarColumn::Kind::kColor:
            m_local = new (m_storage) CValueColor(m_column->Ints()[r]);
            break;
        case CVarColumn::Kind::kObject: return nullptr;  // not a typed column
        }
    }
    return m_local;
}

// Without a column and without an object, out keeps its value. Otherwise the class of out stays as
// it is: a payload of the same class is set directly, and a value of another class is converted by
// the Assign of out.
void CValueView::AssignToOther(CValue& out) const
{
    if (!m_column) {
        if (m_object)
            out.Assign(*m_object);
        return;
    }
    // A value of the cell's own class takes the payload directly, as its Assign would.
    switch (m_column->GetKind()) {
    case CVarColumn::Kind::kReal:
        // The const_cast takes off the const that As puts on its result; out itself may be
        // written. A null result means that out is of another class, and the general Assign below
        // converts.
        if (auto* real = const_cast<CValueReal*>(out.As<CValueReal>())) {
            real->SetValue(m_column->Reals()[m_record]);
            return;
        }
        break;
    case CVarColumn::Kind::kInt:
        if (auto* integer = const_cast<CValueInt*>(out.As<CValueInt>())) {
            integer->SetValue(m_column->Ints()[m_record]);
            return;
        }
        break;
    case CVarColumn::Kind::kString:
        if (auto* string = const_cast<CValueString*>(out.As<CValueString>())) {
            string->SetValue(m_column->Strings()[m_record]);
            return;
        }
        break;
    default: break;
    }
    // Booleans, colours and targets of another class come here. A view that holds a column must be
    // of a typed one, since Get gives null for kObject and the result is dereferenced.
    out.Assign(*Get());
}

// The copy belongs to the caller and does not depend on the column any more; a view of no object
// gives null.
std::unique_ptr<CValue> CValueView::Clone() const
{
    const CValue* value = Get();
    return std::unique_ptr<CValue>(value ? value->Clone() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// CVarColumn

CVarColumn::Kind CVarColumn::KindFor(const CValue& value)
{
    if (value.As<CValueReal>())
        return Kind::kReal;
    if (value.As<CValueInt>())
        return Kind::kInt;
    if (value.As<CValueString>())
        return Kind::kString;
    if (value.As<CValueBoolean>())
        return Kind::kBoolean;
    if (value.As<CValueColor>())
        return Kind::kColor;
    // A value of none of the payload classes is kept as a cloned object, which costs a heap object
    // per cell but accepts any class.
    return Kind::kObject;
}

// The bytes of one cell in the plain buffer. Strings and objects have no such cells and give 0, so
// code that divides by the width, as ReservePlain does, must run for the plain kinds only.
int CVarColumn::CellWidth() const
{
    switch (m_kind) {
    case Kind::kReal: return int(sizeof(double));
    case Kind::kInt:
    case Kind::kColor: return int(sizeof(int32_t));
    case Kind::kBoolean: return int(sizeof(uint8_t));
    case Kind::kString:
    case Kind::kObject: break;
    }
    return 0;
}

// Makes an empty storage of the kind in m_kind, which must be set before. The vectors are made by
// placement new, so DestroyStorage has to run with the same m_kind. The small buffer is zeroed
// because the copy constructor copies all of it, the bytes behind the last cell included.
void CVarColumn::InitStorage()
{
    if (m_kind == Kind::kString)
        new (&m_strings) std::vector<std::string>();
    else if (m_kind == Kind::kObject)
        new (&m_objects) std::vector<std::unique_ptr<CValue>>();
    else
        std::memset(m_small, 0, kSmallBytes);
    m_onHeap = false;
    m_size = 0;
}

void CVarColumn::TakeStorage(CVarColumn& other) noexcept
{
    // this has no storage yet; other keeps an empty one of its kind.
    m_kind = other.m_kind;
    m_size = other.m_size;
    m_onHeap = other.m_onHeap;
    if (m_kind == Kind::kString) {
        new (&m_strings) std::vector<std::string>(std::move(other.m_strings));
    } else if (m_kind == Kind::kObject) {
        new (&m_objects) std::vector<std::unique_ptr<CValue>>(std::move(other.m_objects));
    } else if (m_onHeap) {
        // The heap block changes its owner. Clearing the flag in other keeps its DestroyStorage
        // from freeing the block a second time and puts it back on its small buffer.
        m_heap = other.m_heap;
        other.m_onHeap = false;
        std::memset(other.m_small, 0, kSmallBytes);
    } else {
        std::memcpy(m_small, other.m_small, kSmallBytes);
    }
    other.m_size = 0;
}

// Ends the storage of the current kind but leaves m_kind alone. Except in the destructor and in a
// failed constructor, a new storage must follow at once, or the next use would touch a vector that
// no longer exists.
void CVarColumn::DestroyStorage() noexcept
{
    if (m_kind == Kind::kString)
        m_strings.~vector();
    else if (m_kind == Kind::kObject)
        m_objects.~vector();
    else if (m_onHeap)
        ::operator delete(m_heap.bytes);
    m_onHeap = false;
    m_size = 0;
}

CVarColumn::CVarColumn(Kind kind) : m_kind(kind) { InitStorage(); }

// The kind comes from the prototype itself, so the class that Append expects for the kind is the
// one it gets.
CVarColumn::CVarColumn(const CValue& prototype, int count) : m_kind(KindFor(prototype))
{
    InitStorage();
    try {
        Append(prototype, count);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the storage is
        // released here.
        DestroyStorage();
        throw;
    }
}

CVarColumn::CVarColumn(const CVarColumn& other) : m_kind(other.m_kind)
{
    // The plain kinds copy their bytes directly (tables copy columns by the thousand); a copy
    // that fits the small buffer keeps its cells there.
    switch (m_kind) {
    case Kind::kReal:
    case Kind::kInt:
    case Kind::kColor:
    case Kind::kBoolean:
        // These two make the new column a valid empty one before ReservePlain runs: it then copies
        // no old cells and frees no block.
        m_onHeap = false;
        m_size = 0;
        if (!other.m_onHeap) {
            // The whole small buffer, without asking for the width (an array's element
            // columns are copies of one column).
            std::memcpy(m_small, other.m_small, kSmallBytes);
        } else {
            std::memset(m_small, 0, kSmallBytes);
            // A column that went to the heap and was truncated later may fit the small buffer
            // again; ReservePlain then does nothing and PlainBytes stays in the small buffer. The
            // capacity of other is not taken over, only its cells.
            ReservePlain(other.m_size);
            std::memcpy(PlainBytes(), other.PlainBytes(),
                        size_t(other.m_size) * size_t(CellWidth()));
        }
        m_size = other.m_size;
        return;
    case Kind::kString: new (&m_strings) std::vector<std::string>(other.m_strings); return;
    case Kind::kObject: break;
    }
    new (&m_objects) std::vector<std::unique_ptr<CValue>>();
    try {
        m_objects.reserve(other.m_objects.size());
        for (const auto& object : other.m_objects)
            m_objects.emplace_back(object ? object->Clone() : nullptr);
    } catch (...) {
        // The destructor will not run after a throw here, so the vector is ended by hand, and the
        // clones made so far go with it.
        m_objects.~vector();
        throw;
    }
}

CVarColumn::CVarColumn(CVarColumn&& other) noexcept : m_kind(other.m_kind) { TakeStorage(other); }

CVarColumn& CVarColumn::operator=(CVarColumn&& other) noexcept
{
    // Moving a column onto itself would destroy the storage that TakeStorage is about to read.
    if (this != &other) {
        DestroyStorage();
        TakeStorage(other);
    }
    return *this;
}

CVarColumn& CVarColumn::operator=(const CVarColumn& other)
{
    if (this != &other) {
        // The copy is made before anything of this column is given up, so when it throws the
        // column is unchanged.
        CVarColumn copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CVarColumn::~CVarColumn() { DestroyStorage(); }

// The vectors count their own cells; m_size is kept up to date for the plain kinds only.
int CVarColumn::GetSize() const
{
    if (m_kind == Kind::kString)
        return int(m_strings.size());
    if (m_kind == Kind::kObject)
        return int(m_objects.size());
    return m_size;
}

// Makes room for at least the given number of plain cells and never shrinks. The room at least
// doubles, so appending one by one does not copy all cells each time: with room for 16, a need of
// 17 gives 32 and a need of 40 gives 40. The bytes are held within an int, which for 8-byte reals
// means at most 268435455 cells; a larger need throws. On a throw the column is as it was.
void CVarColumn::ReservePlain(int cells)
{
    const int capacity = PlainCapacity();
    if (cells <= capacity)
        return;
    const int grown = int(
        std::min<int64_t>(std::max<int64_t>(cells, 2 * int64_t(capacity)), INT_MAX / CellWidth()));
    if (cells > grown)
        throw std::bad_alloc();
    auto* bytes = static_cast<uint8_t*>(::operator new(size_t(grown) * size_t(CellWidth())));
    // The cells are copied while m_onHeap and m_heap still describe the old place, as PlainBytes
    // goes by them; the old block is freed and the fields are set only after that.
    std::memcpy(bytes, PlainBytes(), size_t(m_size) * size_t(CellWidth()));
    if (m_onHeap)
        ::operator delete(m_heap.bytes);
    m_heap.bytes = bytes;
    m_heap.capacity = grown;
    m_onHeap = true;
}

// T must have the width of the column's kind (double, int32_t for integers and colours, uint8_t
// for booleans), because the offset to the first new cell is counted in T.
template <class T>
void CVarColumn::AppendPlain(T payload, int count)
{
    // Written as a subtraction so that the test itself cannot overflow: with 2147483000 cells, 647
    // more are accepted and 648 are not.
    if (count > INT_MAX - m_size)
        throw std::bad_alloc();
    ReservePlain(m_size + count);
    std::fill_n(reinterpret_cast<T*>(PlainBytes()) + m_size, count, payload);
    m_size += count;
}

// Calls f with the cell as a CValue and returns its result. For a typed cell the value is a
// temporary that ends with the call, so f must not keep a reference to it; an object cell is
// passed itself, without a copy.
template <class F>
auto CVarColumn::ReadCell(int record, F f) const
{
    const size_t r = size_t(record);
    switch (m_kind) {
    case Kind::kReal: return f(static_cast<const CValue&>(CValueReal(Reals()[r])));
    case Kind::kInt: return f(static_cast<const CValue&>(CValueInt(Ints()[r])));
    case Kind::kString: {
        const CValueString cell(Strings()[r]);
        return f(static_cast<const CValue&>(cell));
    }
    case Kind::kBoolean: return f(static_cast<const CValue&>(CValueBoolean(Booleans()[r] != 0)));
    case Kind::kColor: return f(static_cast<const CValue&>(CValueColor(Ints()[r])));
    case Kind::kObject: break;
    }
    return f(static_cast<const CValue&>(ObjectAt(record)));
}

// Lets f change the cell as a CValue and writes the payload back, so a typed column keeps its kind
// whatever f assigns. When f throws on a plain cell, the write back is not reached and the cell
// keeps its payload.
template <class F>
void CVarColumn::UpdateCell(int record, F f)
{
    const size_t r = size_t(record);
    switch (m_kind) {
    case Kind::kReal: {
        CValueReal cell(Reals()[r]);
        f(cell);
        Reals()[r] = cell.GetValue();
        return;
    }
    case Kind::kInt: {
        CValueInt cell(Ints()[r]);
        f(cell);
        Ints()[r] = cell.GetValue();
        return;
    }
    case Kind::kString: {
        // The text is moved out and back instead of copied. While f runs the string in the column
        // is in a moved-from state, so f must not read this cell through the column.
        CValueString cell(std::move(Strings()[r]));
        f(cell);
        Strings()[r] = cell.TakeValue();
        return;
    }
    case Kind::kBoolean: {
        CValueBoolean cell(Booleans()[r] != 0);
        f(cell);
        Booleans()[r] = cell.GetValue() ? 1 : 0;
        return;
    }
    case Kind::kColor: {
        CValueColor cell(Ints()[r]);
        f(cell);
        Ints()[r] = cell.GetValue();
        return;
    }
    case Kind::kObject: break;
    }
    f(ObjectAt(record));
}

// Turns a typed column into one of objects, so that its cells can take values of any class;
// records keep their order and values. An object column is left as it is.
void CVarColumn::MakeObjects()
{
    if (!IsTyped())
        return;
    const int size = GetSize();
    std::vector<std::unique_ptr<CValue>> objects;
    objects.reserve(size_t(size));
    for (int record = 0; record < size; ++record)
        objects.push_back(View(record).Clone());
    // All clones exist by now, so a throw while making them leaves the typed column untouched;
    // from here on nothing is allocated.
    DestroyStorage();
    m_kind = Kind::kObject;
    new (&m_objects) std::vector<std::unique_ptr<CValue>>(std::move(objects));
}

// Appends count copies of value; zero or a negative count does nothing. In a typed column the
// value must be of the column's payload class, since the result of As is used without a test and
// nothing is converted.
void CVarColumn::Append(const CValue& value, int count)
{
    if (count <= 0)
        return;
    switch (m_kind) {
    case Kind::kReal: {
        AppendPlain(value.As<CValueReal>()->GetValue(), count);
        return;
    }
    case Kind::kInt: {
        AppendPlain(value.As<CValueInt>()->GetValue(), count);
        return;
    }
    case Kind::kString:
        m_strings.insert(m_strings.end(), size_t(count), value.As<CValueString>()->GetValue());
        return;
    case Kind::kBoolean: {
        AppendPlain(uint8_t(value.As<CValueBoolean>()->GetValue() ? 1 : 0), count);
        return;
    }
    case Kind::kColor: {
        AppendPlain(value.As<CValueColor>()->GetValue(), count);
        return;
    }
    case Kind::kObject: break;
    }
    m_objects.reserve(m_objects.size() + size_t(count));
    // Each cell owns its object alone, so each gets a clone of its own.
    for (int i = 0; i < count; ++i)
        m_objects.emplace_back(value.Clone());
}

// Appends one cell read in the form that WritePayload writes for the column's own type. A boolean
// takes a whole int32 in the archive, and any nonzero number is kept as 1. A column of objects has
// no such form and throws.
void CVarColumn::AppendPayload(CArchive& ar)
{
    switch (m_kind) {
    case Kind::kReal: AppendPlain(ar.ReadDouble(), 1); return;
    case Kind::kInt:
    case Kind::kColor: AppendPlain(ar.ReadInt32(), 1); return;
    case Kind::kString: m_strings.push_back(ar.ReadString()); return;
    case Kind::kBoolean: AppendPlain(uint8_t(ar.ReadInt32() != 0 ? 1 : 0), 1); return;
    case Kind::kObject: break;
    }
    throw CInvalidArgException();
}

// Takes over the object without a copy. The column must already be of kind kObject, which is not
// tested here.
void CVarColumn::AppendObject(std::unique_ptr<CValue> value)
{
    m_objects.push_back(std::move(value));
}

void CVarColumn::Reserve(int cells)
{
    if (m_kind == Kind::kString)
        m_strings.reserve(size_t(cells));
    else if (m_kind == Kind::kObject)
        m_objects.reserve(size_t(cells));
    else
        ReservePlain(cells);
}

void CVarColumn::Clear() { Truncate(0); }

// Drops the cells from record size on. With 10 cells, Truncate(4) keeps records 0 to 3, while
// Truncate(12) and Truncate(-1) change nothing. The kind stays, and so does the room of a plain
// column, for later appends.
void CVarColumn::Truncate(int size)
{
    if (size < 0 || size >= GetSize())
        return;
    if (m_kind == Kind::kString)
        m_strings.erase(m_strings.begin() + size, m_strings.end());
    else if (m_kind == Kind::kObject)
        m_objects.erase(m_objects.begin() + size, m_objects.end());
    else
        m_size = size;
}

// Stores value by the rules of the cell's own class: a typed cell converts it and the column's
// kind stays. Put is the counterpart that does not convert.
void CVarColumn::Assign(int record, const CValue& value)
{
    // The common case without a value object: a real into a real cell.
    if (m_kind == Kind::kReal) {
        if (const auto* real = value.As<CValueReal>()) {
            Reals()[record] = real->GetValue();
            return;
        }
    }
    UpdateCell(record, [&](CValue& cell) { cell.Assign(value); });
}

// For a typed column the record is not looked at, and one sample value per class answers for all
// cells. In a column of objects the cells may differ in class, so the cell itself is asked.
bool CVarColumn::CanAssignFrom(int record, const CValue& value) const
{
    // What a value of a payload class takes depends on its class only.
    static const CValueReal real;
    static const CValueInt integer;
    static const CValueString string;
    static const CValueBoolean boolean;
    static const CValueColor color;
    switch (m_kind) {
    case Kind::kReal: return real.CanAssignFrom(value);
    case Kind::kInt: return integer.CanAssignFrom(value);
    case Kind::kString: return string.CanAssignFrom(value);
    case Kind::kBoolean: return boolean.CanAssignFrom(value);
    case Kind::kColor: return color.CanAssignFrom(value);
    case Kind::kObject: break;
    }
    return ObjectAt(record).CanAssignFrom(value);
}

bool CVarColumn::IsSame(int record, const CValue& value) const
{
    return ReadCell(record, [&](const CValue& cell) { return cell.IsSame(value); });
}

// Replaces the cell without converting. A typed column needs a value of its payload class, as As
// is not tested; in a column of objects the cell takes on the class of value.
void CVarColumn::Put(int record, const CValue& value)
{
    const size_t r = size_t(record);
    switch (m_kind) {
    case Kind::kReal: Reals()[r] = value.As<CValueReal>()->GetValue(); return;
    case Kind::kInt: Ints()[r] = value.As<CValueInt>()->GetValue(); return;
    case Kind::kString: Strings()[r] = value.As<CValueString>()->GetValue(); return;
    case Kind::kBoolean: Booleans()[r] = value.As<CValueBoolean>()->GetValue() ? 1 : 0; return;
    case Kind::kColor: Ints()[r] = value.As<CValueColor>()->GetValue(); return;
    case Kind::kObject: break;
    }
    // The clone is made before the old object is deleted, so value may be the cell's own object,
    // and a throw leaves the cell as it was.
    m_objects[r].reset(value.Clone());
}

// Both columns must be of the same kind, and both records must exist: only this column's kind is
// looked at, and the source is read as if it had the same.
void CVarColumn::CopyCell(int record, const CVarColumn& source, int sourceRecord)
{
    const size_t r = size_t(record);
    const size_t s = size_t(sourceRecord);
    switch (m_kind) {
    case Kind::kReal: Reals()[r] = source.Reals()[s]; return;
    case Kind::kInt:
    case Kind::kColor: Ints()[r] = source.Ints()[s]; return;
    case Kind::kString: Strings()[r] = source.Strings()[s]; return;
    case Kind::kBoolean: Booleans()[r] = source.Booleans()[s]; return;
    case Kind::kObject: break;
    }
    m_objects[r].reset(source.ObjectAt(sourceRecord).Clone());
}

// CopyCell for a run of cells, with the same conditions. The target records must exist already,
// since nothing is appended, and count must not be negative. Cells are copied from the front, so
// within one column the target must not start inside the source run.
void CVarColumn::CopyCells(int record, const CVarColumn& source, int sourceRecord, int count)
{
    const size_t r = size_t(record);
    const size_t s = size_t(sourceRecord);
    const size_t n = size_t(count);
    switch (m_kind) {
    case Kind::kReal: std::copy_n(source.Reals() + s, n, Reals() + r); return;
    case Kind::kInt:
    case Kind::kColor: std::copy_n(source.Ints() + s, n, Ints() + r); return;
    case Kind::kString: std::copy_n(source.Strings() + s, n, Strings() + r); return;
    case Kind::kBoolean: std::copy_n(source.Booleans() + s, n, Booleans() + r); return;
    case Kind::kObject: break;
    }
    for (size_t i = 0; i < n; ++i)
        m_objects[r + i].reset(source.ObjectAt(int(s + i)).Clone());
}

namespace {
// The cell as an object of the payload class T: the cell itself, or a converted copy kept in
// holder when the cell is of another class.
template <class T>
const T& AsPayload(const CValue& cell, std::unique_ptr<CValue>& holder)
{
    // The reference returned points into cell or into holder, so the caller must keep both alive
    // while using it.
    if (const T* value = cell.As<T>())
        return *value;
    holder = std::make_unique<T>();
    holder->Assign(cell);
    return static_cast<const T&>(*holder);
}
}  // namespace

// The type code decides the stored form, not the column's kind. A cell of another type is
// converted first, by the Assign of the class written: an integer cell written as kTypeReal goes
// out as a double.
void CVarColumn::WritePayload(CArchive& ar, int record, int32_t typeCode) const
{
    const size_t r = size_t(record);
    // A typed cell of the type written: its payload directly.
    if ((m_kind == Kind::kReal && typeCode == kTypeReal)) {
        ar.WriteDouble(Reals()[r]);
        return;
    }
    if ((m_kind == Kind::kInt && typeCode == kTypeInt) ||
        (m_kind == Kind::kColor && typeCode == kTypeColor)) {
        ar.WriteInt32(Ints()[r]);
        return;
    }
    if (m_kind == Kind::kString && typeCode == kTypeString) {
        ar.WriteString(Strings()[r]);
        return;
    }
    if (m_kind == Kind::kBoolean && typeCode == kTypeBoolean) {
        ar.WriteInt32(Booleans()[r] != 0 ? 1 : 0);
        return;
    }
    ReadCell(record, [&](const CValue& cell) {
        std::unique_ptr<CValue> holder;
        switch (typeCode) {
        case kTypeReal: ar.WriteDouble(AsPayload<CValueReal>(cell, holder).GetValue()); break;
        case kTypeInt: ar.WriteInt32(AsPayload<CValueInt>(cell, holder).GetValue()); break;
        case kTypeString: ar.WriteString(AsPayload<CValueString>(cell, holder).GetValue()); break;
        case kTypeBoolean:
            ar.WriteInt32(AsPayload<CValueBoolean>(cell, holder).GetValue() ? 1 : 0);
            break;
        case kTypeColor: ar.WriteInt32(AsPayload<CValueColor>(cell, holder).GetValue()); break;
        // For any other type code nothing is written and no error is raised.
        default: break;
        }
        return 0;
    });
}

// Only reals and integers count as numbers here; a value of another class gives 0 and is not
// converted.
double CVarColumn::NumberOf(const CValue& value)
{
    if (const auto* real = value.As<CValueReal>())
        return real->GetValue();
    if (const auto* integer = value.As<CValueInt>())
        return integer->GetValue();
    return 0.0;
}

// The counterpart of NumberOf for values held in an int32. Reals are not rounded but give 0.
int32_t CVarColumn::PackedIntOf(const CValue& value)
{
    if (const auto* color = value.As<CValueColor>())
        return color->GetValue();
    if (const auto* boolean = value.As<CValueBoolean>())
        return boolean->GetValue() ? 1 : 0;
    if (const auto* integer = value.As<CValueInt>())
        return integer->GetValue();
    return 0;
}

// Gives for a typed cell what NumberOf gives for an object, without making a value. A text cell
// "12" gives 0, and so does a boolean cell that is true.
double CVarColumn::GetNumber(int record) const
{
    switch (m_kind) {
    case Kind::kReal: return Reals()[size_t(record)];
    case Kind::kInt: return Ints()[size_t(record)];
    case Kind::kObject: return NumberOf(ObjectAt(record));
    default: return 0.0;
    }
}

// Follows PackedIntOf in the same way: integers and colours as stored, booleans as 0 or 1, and 0
// for real and string columns.
int32_t CVarColumn::GetPackedInt(int record) const
{
    switch (m_kind) {
    case Kind::kInt:
    case Kind::kColor: return Ints()[size_t(record)];
    case Kind::kBoolean: return Booleans()[size_t(record)] != 0 ? 1 : 0;
    case Kind::kObject: return PackedIntOf(ObjectAt(record));
    default: return 0;
    }
}

// Adds the text behind what out already holds, with no separator, so a caller can gather many
// cells in one string. Typed cells are written straight from their payload; an object cell has its
// class make the text as a string first.
void CVarColumn::AppendFileText(int record, std::string& out) const
{
    const size_t r = size_t(record);
    switch (m_kind) {
    case Kind::kReal: AppendRealText(Reals()[r], out); return;
    case Kind::kInt: AppendIntText(Ints()[r], out); return;
    case Kind::kString: AppendStringFileText(Strings()[r], out); return;
    case Kind::kBoolean: AppendBooleanText(Booleans()[r] != 0, out); return;
    case Kind::kColor: AppendColorText(Ints()[r], out); return;
    case Kind::kObject: out += View(record)->GetFileText(); return;
    }
}
