#pragma once
// The cells of one column of a variable table, and read-only views of single values.
//
// A column keeps its cells as one contiguous array of its kind: reals as doubles, ints and
// colours as int32, booleans as bytes, strings as std::string; no heap object per cell. The cells
// of the plain kinds (real, int, colour, boolean) stay inside the column object while they fit
// in its small buffer (four reals, eight ints or colours, 32 booleans) and move to one heap
// block when they grow beyond it: a table of few records, and an array definition that adds
// hundreds of thousands of element columns to it, then needs no heap block per column. The kind
// follows the class of the values the column holds (CValueReal ... CValueColor). A value of
// another class (a plain CValue, which only carries a type code) cannot be kept as a payload:
// a column that has to hold one keeps value objects instead (kind kObject), one owned CValue per
// cell, and behaves exactly as such objects do. A typed column turns into one of objects when
// such a value arrives; nothing turns back.
//
// Invariant: every cell of a typed column is a value of the kind's class (it reads, compares,
// converts and prints as that class does: the rules stay in Value.cpp, applied to a value object
// made on the stack where a rule needs one).
//
// The arrays of cells (Reals(), Ints() ...) move when the column grows, is copied over, changes
// its kind or is itself moved (the small buffer moves with the column object): a holder of such
// a pointer looks again after any of these, as the table's binding epoch tells it to.
//
// A view (CValueView) reads one value: a value object (a prototype, an object cell, a trial
// value) or a cell of a typed column, which it copies into a value object of its own when that
// object is asked for. A view of a typed cell is valid while the column keeps its cells.

#include "calc/values/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CVarColumn;

class CValueView {
public:
    // No value.
    CValueView() = default;
    // The value object (null: no value).
    explicit CValueView(const CValue* value) : m_object(value) {}
    // The cell of the column (inside the column).
    CValueView(const CVarColumn& column, int record);
    CValueView(const CValueView& other)
        : m_object(other.m_object), m_column(other.m_column), m_record(other.m_record)
    {
    }
    CValueView& operator=(const CValueView& other);
    ~CValueView() { DropLocal(); }

    explicit operator bool() const { return m_object || m_column; }
    // The value as a value object: the object itself, or for a typed cell a copy made when
    // first asked for and kept by the view. Null for no value.
    const CValue* Get() const;
    const CValue& operator*() const { return *Get(); }
    const CValue* operator->() const { return Get(); }

    int32_t GetType() const;
    // out.Assign(value).
    void AssignTo(CValue& out) const;
    // A new value object of the value's class and payload.
    std::unique_ptr<CValue> Clone() const;

    // Views are equal when they read the same object or the same cell.
    friend bool operator==(const CValueView& a, const CValueView& b)
    {
        return a.m_object == b.m_object && a.m_column == b.m_column &&
               (!a.m_column || a.m_record == b.m_record);
    }
    // A view equals an object pointer when it reads that object (no value: null).
    friend bool operator==(const CValueView& a, const CValue* b)
    {
        return !a.m_column && a.m_object == b;
    }
    friend bool operator==(const CValueView& a, std::nullptr_t) { return !a; }

private:
    // AssignTo for all but a real cell into a real and an int cell into an int or a real.
    void AssignToOther(CValue& out) const;
    void DropLocal() const
    {
        if (m_local) {
            m_local->~CValue();
            m_local = nullptr;
        }
    }

    const CValue* m_object = nullptr;
    const CVarColumn* m_column = nullptr;  // a typed column
    int m_record = -1;
    // The copy of a typed cell, made in m_storage when first asked for.
    mutable CValue* m_local = nullptr;
    alignas(CValueString) mutable unsigned char m_storage[sizeof(CValueString)];
};

class CVarColumn {
public:
    enum class Kind : uint8_t { kReal, kInt, kString, kBoolean, kColor, kObject };

    // The kind of a column that holds values of the value's class.
    static Kind KindFor(const CValue& value);

    explicit CVarColumn(Kind kind);
    // A column for values of the prototype's class with count copies of it.
    CVarColumn(const CValue& prototype, int count);
    // Deep copies: object cells are cloned.
    CVarColumn(const CVarColumn& other);
    CVarColumn& operator=(const CVarColumn& other);
    CVarColumn(CVarColumn&& other) noexcept;
    CVarColumn& operator=(CVarColumn&& other) noexcept;
    ~CVarColumn();

    Kind GetKind() const { return m_kind; }
    bool IsTyped() const { return m_kind != Kind::kObject; }
    int GetSize() const;

    // Whether a cell that is a copy of the value can be kept as it is (same class as the
    // column's kind, or a column of objects).
    bool Holds(const CValue& value) const { return !IsTyped() || KindFor(value) == m_kind; }
    // Turns the column into one of value objects, each a value of the former kind's class.
    void MakeObjects();

    // Appends count copies of value, which the column must hold.
    void Append(const CValue& value, int count);
    // Appends one cell of the kind read in its payload form (typed columns only): real as
    // double; int, boolean (non-zero true) and colour as int32; string as archive string.
    void AppendPayload(CArchive& ar);
    // Appends the value object (columns of objects only).
    void AppendObject(std::unique_ptr<CValue> value);
    void Reserve(int cells);
    // Removes every cell.
    void Clear();
    // Removes the cells from size on.
    void Truncate(int size);

    // The cell's view, type code, and the conversions of the value classes: cell.Assign(value),
    // cell.CanAssignFrom(value), cell.IsSame(value).
    CValueView View(int record) const { return CValueView(*this, record); }
    // Appends the cell's file text (CValue::GetFileText) to out.
    void AppendFileText(int record, std::string& out) const;
    int32_t GetType(int record) const;
    void Assign(int record, const CValue& value);
    bool CanAssignFrom(int record, const CValue& value) const;
    bool IsSame(int record, const CValue& value) const;
    // Replaces the cell by a copy of value, which the column must hold.
    void Put(int record, const CValue& value);
    // Copies a cell of another column of the same kind.
    void CopyCell(int record, const CVarColumn& source, int sourceRecord);
    // Copies count cells of another column of the same kind, from sourceRecord on, to the
    // cells from record on.
    void CopyCells(int record, const CVarColumn& source, int sourceRecord, int count);
    // Writes the cell in the payload form of the type code (1-5); a cell of another class is
    // converted into that type's class first.
    void WritePayload(CArchive& ar, int record, int32_t typeCode) const;

    // Typed reads. The number of a real or int cell (0 for other cells); the int32 payload of a
    // colour, boolean (0 or 1) or int cell (0 for other cells).
    double GetNumber(int record) const;
    int32_t GetPackedInt(int record) const;
    // The same for a value object.
    static double NumberOf(const CValue& value);
    static int32_t PackedIntOf(const CValue& value);
    // The arrays of the typed kinds (the column must be of the kind; ints for kInt and
    // kColor).
    double* Reals() { return reinterpret_cast<double*>(PlainBytes()); }
    const double* Reals() const { return reinterpret_cast<const double*>(PlainBytes()); }
    int32_t* Ints() { return reinterpret_cast<int32_t*>(PlainBytes()); }
    const int32_t* Ints() const { return reinterpret_cast<const int32_t*>(PlainBytes()); }
    uint8_t* Booleans() { return PlainBytes(); }
    const uint8_t* Booleans() const { return PlainBytes(); }
    std::string* Strings() { return m_strings.data(); }
    const std::string* Strings() const { return m_strings.data(); }
    // The object of a cell of a column of objects.
    CValue& ObjectAt(int record) const { return *m_objects[size_t(record)]; }

private:
    // The bytes of the small buffer; they hold 32 / CellWidth() cells of a plain kind.
    static constexpr int kSmallBytes = 32;

    // The bytes of a cell of a plain kind (real, int, colour, boolean: trivially copied, in the
    // small buffer or the heap block); 0 for strings and objects.
    int CellWidth() const;
    uint8_t* PlainBytes() { return m_onHeap ? m_heap.bytes : m_small; }
    const uint8_t* PlainBytes() const { return m_onHeap ? m_heap.bytes : m_small; }
    // The cells a plain column holds without growing.
    int PlainCapacity() const { return m_onHeap ? m_heap.capacity : kSmallBytes / CellWidth(); }
    // Room for cells cells of a plain kind (the heap block grows geometrically).
    void ReservePlain(int cells);
    // Appends count copies of the payload (of the kind's payload type).
    template <class T>
    void AppendPlain(T payload, int count);
    // Makes the empty storage of the column's kind. TakeStorage, on a column without storage,
    // takes other's kind and cells and leaves other empty; DestroyStorage frees the storage.
    void InitStorage();
    void TakeStorage(CVarColumn& other) noexcept;
    void DestroyStorage() noexcept;
    // Calls f with the cell as a const value object and returns what f returns: the object
    // itself, or one made on the stack from the typed cell.
    template <class F>
    auto ReadCell(int record, F f) const;
    // Calls f with the cell as a value object that f may change; a typed cell takes the
    // payload of the stack object afterwards.
    template <class F>
    void UpdateCell(int record, F f);

    Kind m_kind;
    // Plain kinds: the cells are in m_heap, not in m_small. While they are in m_small, all of
    // its bytes are set (copies take it whole).
    bool m_onHeap = false;
    int32_t m_size = 0;  // plain kinds: the cells in use
    union {
        alignas(8) uint8_t m_small[kSmallBytes];
        struct {
            uint8_t* bytes;
            int32_t capacity;  // cells
        } m_heap;
        std::vector<std::string> m_strings;              // kString
        std::vector<std::unique_ptr<CValue>> m_objects;  // kObject
    };
};

// ---- Inline definitions -----------------------------------------------------------------------

inline CValueView::CValueView(const CVarColumn& column, int record) : m_record(record)
{
    if (column.IsTyped())
        m_column = &column;
    else
        m_object = &column.ObjectAt(record);
}

inline int32_t CValueView::GetType() const
{
    if (m_column)
        return m_column->GetType(m_record);
    return m_object ? m_object->GetType() : kTypeNone;
}

inline void CValueView::AssignTo(CValue& out) const
{
    if (m_column) {
        if (m_column->GetKind() == CVarColumn::Kind::kReal)
            if (auto* real = const_cast<CValueReal*>(out.As<CValueReal>())) {
                real->SetValue(m_column->Reals()[m_record]);
                return;
            }
        if (m_column->GetKind() == CVarColumn::Kind::kInt) {
            if (auto* integer = const_cast<CValueInt*>(out.As<CValueInt>())) {
                integer->SetValue(m_column->Ints()[m_record]);
                return;
            }
            if (auto* real = const_cast<CValueReal*>(out.As<CValueReal>())) {
                real->SetValue(m_column->Ints()[m_record]);
                return;
            }
        }
    }
    AssignToOther(out);
}

inline int32_t CVarColumn::GetType(int record) const
{
    switch (m_kind) {
    case Kind::kReal: return kTypeReal;
    case Kind::kInt: return kTypeInt;
    case Kind::kString: return kTypeString;
    case Kind::kBoolean: return kTypeBoolean;
    case Kind::kColor: return kTypeColor;
    case Kind::kObject: break;
    }
    return ObjectAt(record).GetType();
}
