#include "calc/tables/VarColumn.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------------------------
// CValueView

CValueView& CValueView::operator=(const CValueView& other)
{
    DropLocal();
    m_object = other.m_object;
    m_column = other.m_column;
    m_record = other.m_record;
    return *this;
}

const CValue* CValueView::Get() const
{
    if (!m_column)
        return m_object;
    if (!m_local) {
        static_assert(sizeof(CValueReal) <= sizeof(m_storage) &&
                      sizeof(CValueInt) <= sizeof(m_storage) &&
                      sizeof(CValueBoolean) <= sizeof(m_storage) &&
                      sizeof(CValueColor) <= sizeof(m_storage));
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
    out.Assign(*Get());
}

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
    return Kind::kObject;
}

CVarColumn::Cells CVarColumn::MakeCells(Kind kind)
{
    switch (kind) {
    case Kind::kReal: return Cells(std::in_place_index<kReals>);
    case Kind::kInt:
    case Kind::kColor: return Cells(std::in_place_index<kInts>);
    case Kind::kString: return Cells(std::in_place_index<kStrings>);
    case Kind::kBoolean: return Cells(std::in_place_index<kBooleans>);
    case Kind::kObject: break;
    }
    return Cells(std::in_place_index<kObjects>);
}

CVarColumn::CVarColumn(Kind kind) : m_kind(kind), m_cells(MakeCells(kind)) {}

namespace {
// The cells of count copies of the prototype, for a column of the kind.
template <size_t Index, class Cells, class Payload>
Cells FilledCells(int count, Payload payload)
{
    return Cells(std::in_place_index<Index>, size_t(std::max(count, 0)), payload);
}
} // namespace

CVarColumn::CVarColumn(const CValue& prototype, int count)
    : m_kind(KindFor(prototype)),
      m_cells(m_kind == Kind::kReal
                  ? FilledCells<kReals, Cells>(count, prototype.As<CValueReal>()->GetValue())
              : m_kind == Kind::kInt
                  ? FilledCells<kInts, Cells>(count, prototype.As<CValueInt>()->GetValue())
              : m_kind == Kind::kColor
                  ? FilledCells<kInts, Cells>(count, prototype.As<CValueColor>()->GetValue())
              : m_kind == Kind::kBoolean
                  ? FilledCells<kBooleans, Cells>(
                        count, uint8_t(prototype.As<CValueBoolean>()->GetValue() ? 1 : 0))
                  : MakeCells(m_kind))
{
    if (m_kind == Kind::kString || m_kind == Kind::kObject)
        Append(prototype, count);
}

CVarColumn::CVarColumn(const CVarColumn& other) : m_kind(other.m_kind), m_cells(MakeCells(m_kind))
{
    // The typed kinds copy their array directly (tables copy columns by the thousand).
    switch (m_kind) {
    case Kind::kReal: std::get<kReals>(m_cells) = std::get<kReals>(other.m_cells); return;
    case Kind::kInt:
    case Kind::kColor: std::get<kInts>(m_cells) = std::get<kInts>(other.m_cells); return;
    case Kind::kString: std::get<kStrings>(m_cells) = std::get<kStrings>(other.m_cells); return;
    case Kind::kBoolean:
        std::get<kBooleans>(m_cells) = std::get<kBooleans>(other.m_cells);
        return;
    case Kind::kObject: break;
    }
    std::visit(
        [this](const auto& cells) {
            using Vector = std::decay_t<decltype(cells)>;
            if constexpr (std::is_same_v<Vector, std::vector<std::unique_ptr<CValue>>>) {
                auto& objects = std::get<kObjects>(m_cells);
                objects.reserve(cells.size());
                for (const auto& object : cells)
                    objects.emplace_back(object ? object->Clone() : nullptr);
            } else {
                m_cells.template emplace<Vector>(cells);
            }
        },
        other.m_cells);
}

CVarColumn& CVarColumn::operator=(const CVarColumn& other)
{
    if (this != &other) {
        CVarColumn copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CVarColumn::~CVarColumn() = default;

int CVarColumn::GetSize() const
{
    return std::visit([](const auto& cells) { return int(cells.size()); }, m_cells);
}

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

void CVarColumn::MakeObjects()
{
    if (!IsTyped())
        return;
    const int size = GetSize();
    std::vector<std::unique_ptr<CValue>> objects;
    objects.reserve(size_t(size));
    for (int record = 0; record < size; ++record)
        objects.push_back(View(record).Clone());
    m_kind = Kind::kObject;
    m_cells = std::move(objects);
}

void CVarColumn::Append(const CValue& value, int count)
{
    if (count <= 0)
        return;
    const size_t n = size_t(count);
    switch (m_kind) {
    case Kind::kReal: {
        auto& cells = std::get<kReals>(m_cells);
        cells.insert(cells.end(), n, value.As<CValueReal>()->GetValue());
        return;
    }
    case Kind::kInt: {
        auto& cells = std::get<kInts>(m_cells);
        cells.insert(cells.end(), n, value.As<CValueInt>()->GetValue());
        return;
    }
    case Kind::kString: {
        auto& cells = std::get<kStrings>(m_cells);
        cells.insert(cells.end(), n, value.As<CValueString>()->GetValue());
        return;
    }
    case Kind::kBoolean: {
        auto& cells = std::get<kBooleans>(m_cells);
        cells.insert(cells.end(), n, value.As<CValueBoolean>()->GetValue() ? 1 : 0);
        return;
    }
    case Kind::kColor: {
        auto& cells = std::get<kInts>(m_cells);
        cells.insert(cells.end(), n, value.As<CValueColor>()->GetValue());
        return;
    }
    case Kind::kObject: break;
    }
    auto& objects = std::get<kObjects>(m_cells);
    objects.reserve(objects.size() + n);
    for (size_t i = 0; i < n; ++i)
        objects.emplace_back(value.Clone());
}

void CVarColumn::AppendPayload(CArchive& ar)
{
    switch (m_kind) {
    case Kind::kReal: std::get<kReals>(m_cells).push_back(ar.ReadDouble()); return;
    case Kind::kInt:
    case Kind::kColor: std::get<kInts>(m_cells).push_back(ar.ReadInt32()); return;
    case Kind::kString: std::get<kStrings>(m_cells).push_back(ar.ReadString()); return;
    case Kind::kBoolean:
        std::get<kBooleans>(m_cells).push_back(ar.ReadInt32() != 0 ? 1 : 0);
        return;
    case Kind::kObject: break;
    }
    throw CInvalidArgException();
}

void CVarColumn::AppendObject(std::unique_ptr<CValue> value)
{
    std::get<kObjects>(m_cells).push_back(std::move(value));
}

void CVarColumn::Reserve(int cells)
{
    std::visit([cells](auto& v) { v.reserve(size_t(cells)); }, m_cells);
}

void CVarColumn::Clear()
{
    std::visit([](auto& v) { v.clear(); }, m_cells);
}

void CVarColumn::Truncate(int size)
{
    std::visit(
        [size](auto& v) {
            if (size_t(size) < v.size())
                v.erase(v.begin() + size, v.end());
        },
        m_cells);
}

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
    std::get<kObjects>(m_cells)[r].reset(value.Clone());
}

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
    std::get<kObjects>(m_cells)[r].reset(source.ObjectAt(sourceRecord).Clone());
}

namespace {
// The cell as an object of the payload class T: the cell itself, or a converted copy kept in
// holder when the cell is of another class.
template <class T>
const T& AsPayload(const CValue& cell, std::unique_ptr<CValue>& holder)
{
    if (const T* value = cell.As<T>())
        return *value;
    holder = std::make_unique<T>();
    holder->Assign(cell);
    return static_cast<const T&>(*holder);
}
} // namespace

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
        default: break;
        }
        return 0;
    });
}

double CVarColumn::NumberOf(const CValue& value)
{
    if (const auto* real = value.As<CValueReal>())
        return real->GetValue();
    if (const auto* integer = value.As<CValueInt>())
        return integer->GetValue();
    return 0.0;
}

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

double CVarColumn::GetNumber(int record) const
{
    switch (m_kind) {
    case Kind::kReal: return Reals()[size_t(record)];
    case Kind::kInt: return Ints()[size_t(record)];
    case Kind::kObject: return NumberOf(ObjectAt(record));
    default: return 0.0;
    }
}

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
