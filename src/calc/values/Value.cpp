/*
 * Implements value objects that pair a type code with one payload, and the tables that link type
 * codes, names and texts. CTypedValue supplies comparison, reset and serialisation for the five
 * payload classes, which add conversion between types and their own text. Text is built on request
 * into m_strText and kept until m_bTextValid is cleared, so code that changes m_value must clear
 * that flag. The Append functions at the end do the formatting and work without a value object.
 */
#include "calc/values/Value.h"

#include "core/text/NumberText.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

VX_IMPLEMENT_CLASS(CValue, EEXObject)
VX_IMPLEMENT_CLASS(CValueReal, CValue)
VX_IMPLEMENT_CLASS(CValueInt, CValue)
VX_IMPLEMENT_CLASS(CValueString, CValue)
VX_IMPLEMENT_CLASS(CValueBoolean, CValue)
VX_IMPLEMENT_CLASS(CValueColor, CValue)

namespace {
const std::string kEmptyText;

// The numeric payload of a real or int value.
bool GetNumber(const CValue& value, double& number)
{
    // number is left untouched when the value is neither real nor int, so callers must test the
    // result.
    if (const auto* r = value.As<CValueReal>()) {
        number = r->GetValue();
        return true;
    }
    if (const auto* i = value.As<CValueInt>()) {
        number = i->GetValue();
        return true;
    }
    return false;
}

// Whether b is strictly nearer to x than a, for numbers: exactly in 64 bits when all three are
// ints (differences of two int32 always fit), as doubles otherwise.
bool IsCloserNumber(const CValue& x, const CValue& a, const CValue& b)
{
    const auto* xi = x.As<CValueInt>();
    const auto* ai = a.As<CValueInt>();
    const auto* bi = b.As<CValueInt>();
    if (xi && ai && bi) {
        // The operands are widened before subtracting: from -2147483648 to 2147483647 the distance
        // is 4294967295, too large for int32_t.
        int64_t da = std::llabs(int64_t(ai->GetValue()) - xi->GetValue());
        int64_t db = std::llabs(int64_t(bi->GetValue()) - xi->GetValue());
        return db < da;
    }
    double dx = 0, da = 0, db = 0;
    if (!GetNumber(x, dx) || !GetNumber(a, da) || !GetNumber(b, db))
        return false;
    // A tie or a NaN gives false, so the earlier candidate stays: for x = 5, a = 3 and b = 7 both
    // distances are 2.
    return std::fabs(da - dx) > std::fabs(db - dx);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CValue

void CValue::Serialize(CVersionArchive& ar)
{
    // A plain value takes over whatever type code is stored; the payload classes go through
    // SerializeTypeCode, which insists on their own.
    if (ar.IsStoring())
        ar.WriteInt32(m_typeCode);
    else
        m_typeCode = ar.ReadInt32();
}

void CValue::SerializeTypeCode(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_typeCode);
        return;
    }
    // A payload class has one type code; a record that says otherwise is damaged, and taking
    // it over would make the payload be read as another type's.
    if (ar.ReadInt32() != m_payloadType)
        throw CArchiveException(CArchiveException::badSchema, "illegal type code");
    // The payload is read after this call, so text cached for the old one must not survive it.
    m_bTextValid = false;
}

CValue* CValue::Clone() const { return new CValue(*this); }

void CValue::Assign(const CValue& other)
{
    m_bTextValid = false;
    m_typeCode = other.m_typeCode;
}

// A plain value has no payload to compare.
bool CValue::IsEqual(const CValue&) const { return false; }
bool CValue::IsGreaterOrEqual(const CValue&) const { return false; }
bool CValue::IsLessOrEqual(const CValue&) const { return false; }
bool CValue::IsGreater(const CValue&) const { return false; }
bool CValue::IsLess(const CValue&) const { return false; }

void CValue::Reset() {}

// By default the file text is the ordinary text; strings replace this with a quoted form.
const std::string& CValue::GetFileText() const { return GetText(); }

const std::string& CValue::GetText() const { return kEmptyText; }

bool CValue::IsSame(const CValue& other) const { return m_typeCode == other.m_typeCode; }

bool CValue::IsCloser(const CValue&, const CValue& b) const { return IsSame(b); }

bool CValue::CanAssignFrom(const CValue& other) const { return m_typeCode == other.m_typeCode; }

// ---------------------------------------------------------------------------------------------
// What the payload classes share

namespace {
// CTypedValue::Serialize calls these by one name, and the payload type picks the overload.
void SerializePayload(CArchive& ar, double& value) { SerializeDouble(ar, value); }

void SerializePayload(CArchive& ar, int32_t& value) { SerializeInt32(ar, value); }

void SerializePayload(CArchive& ar, std::string& value) { SerializeString(ar, value); }

// Any non-zero stored BOOL is true.
void SerializePayload(CArchive& ar, bool& value)
{
    if (ar.IsStoring())
        ar.WriteBool(value);
    else
        value = ar.ReadBool();
}
}  // namespace

template <class TDerived, class TPayload, int32_t TCode>
void CTypedValue<TDerived, TPayload, TCode>::Serialize(CVersionArchive& ar)
{
    // The type code comes first in the record, so a mismatch throws before m_value is touched.
    SerializeTypeCode(ar);
    SerializePayload(ar, m_value);
}

// Reals compare as IEEE doubles (false with a NaN), ints and booleans as signed numbers, strings
// byte by byte as unsigned characters (std::string's order: a prefix before the longer text).
template <class TDerived, class TPayload, int32_t TCode>
bool CTypedValue<TDerived, TPayload, TCode>::IsEqual(const CValue& other) const
{
    // A value of another class gives null and thus false: an int 1 does not equal a real 1.
    const auto* o = other.As<TDerived>();
    return o && m_value == o->m_value;
}

template <class TDerived, class TPayload, int32_t TCode>
bool CTypedValue<TDerived, TPayload, TCode>::IsGreaterOrEqual(const CValue& other) const
{
    // Not the opposite of IsLess: both are false for another class or a NaN.
    const auto* o = other.As<TDerived>();
    return o && m_value >= o->m_value;
}

template <class TDerived, class TPayload, int32_t TCode>
bool CTypedValue<TDerived, TPayload, TCode>::IsLessOrEqual(const CValue& other) const
{
    const auto* o = other.As<TDerived>();
    return o && m_value <= o->m_value;
}

template <class TDerived, class TPayload, int32_t TCode>
bool CTypedValue<TDerived, TPayload, TCode>::IsGreater(const CValue& other) const
{
    const auto* o = other.As<TDerived>();
    return o && m_value > o->m_value;
}

template <class TDerived, class TPayload, int32_t TCode>
bool CTypedValue<TDerived, TPayload, TCode>::IsLess(const CValue& other) const
{
    const auto* o = other.As<TDerived>();
    return o && m_value < o->m_value;
}

template <class TDerived, class TPayload, int32_t TCode>
void CTypedValue<TDerived, TPayload, TCode>::Reset()
{
    m_value = TPayload();
    m_strText.clear();
    m_bTextValid = false;
}

// Of two candidates that are both the same as this value the earlier one stays.
template <class TDerived, class TPayload, int32_t TCode>
bool CTypedValue<TDerived, TPayload, TCode>::IsCloser(const CValue& a, const CValue& b) const
{
    return IsSame(b) && !IsSame(a);
}

// The member bodies are defined in this source, so a new payload class needs its own instantiation
// here or its users will not link.
template class CTypedValue<CValueReal, double, kTypeReal>;
template class CTypedValue<CValueInt, int32_t, kTypeInt>;
template class CTypedValue<CValueString, std::string, kTypeString>;
template class CTypedValue<CValueBoolean, bool, kTypeBoolean>;
template class CTypedValue<CValueColor, int32_t, kTypeColor>;

// ---------------------------------------------------------------------------------------------
// CValueReal

void CValueReal::Assign(const CValue& other)
{
    m_bTextValid = false;
    // A source of another type matches no branch and leaves m_value as it was. An int32_t always
    // fits a double exactly.
    if (const auto* r = other.As<CValueReal>())
        m_value = r->GetValue();
    else if (const auto* i = other.As<CValueInt>())
        m_value = i->GetValue();
    else if (const auto* b = other.As<CValueBoolean>())
        m_value = b->GetValue() ? 1.0 : 0.0;
}

const std::string& CValueReal::GetText() const
{
    // The returned reference points into the cache: after a change of the value, the next GetText
    // overwrites the text that an earlier caller still refers to.
    if (!m_bTextValid) {
        m_strText.clear();
        AppendRealText(m_value, m_strText);
        m_bTextValid = true;
    }
    return m_strText;
}

bool CValueReal::IsCloser(const CValue& a, const CValue& b) const
{
    return IsCloserNumber(*this, a, b);
}

bool CValueReal::CanAssignFrom(const CValue& other) const
{
    // These are the types Assign converts, so the two must change together.
    int32_t t = other.GetType();
    return t == kTypeReal || t == kTypeInt || t == kTypeBoolean;
}

// ---------------------------------------------------------------------------------------------
// CValueInt

void CValueInt::Assign(const CValue& other)
{
    m_bTextValid = false;
    // A real is not converted and leaves the int unchanged, so no fraction is dropped silently;
    // CanAssignFrom refuses it as well.
    if (const auto* i = other.As<CValueInt>())
        m_value = i->GetValue();
    else if (const auto* b = other.As<CValueBoolean>())
        m_value = b->GetValue() ? 1 : 0;
}

const std::string& CValueInt::GetText() const
{
    if (!m_bTextValid) {
        m_strText.clear();
        AppendIntText(m_value, m_strText);
        m_bTextValid = true;
    }
    return m_strText;
}

bool CValueInt::IsCloser(const CValue& a, const CValue& b) const
{
    return IsCloserNumber(*this, a, b);
}

bool CValueInt::CanAssignFrom(const CValue& other) const
{
    int32_t t = other.GetType();
    return t == kTypeInt || t == kTypeBoolean;
}

// ---------------------------------------------------------------------------------------------
// CValueString

void CValueString::Assign(const CValue& other)
{
    m_bTextValid = false;
    if (&other == this)
        return;
    // Conversion reuses the source's own GetText, so a number reads the same as a string as it
    // does by itself. A colour leaves the string unchanged, in line with CanAssignFrom.
    if (const auto* s = other.As<CValueString>())
        m_value = s->GetValue();
    else if (const auto* r = other.As<CValueReal>())
        m_value = r->GetText();
    else if (const auto* i = other.As<CValueInt>())
        m_value = i->GetText();
    else if (const auto* b = other.As<CValueBoolean>())
        m_value = b->GetText();
}

// std::string compares its bytes as unsigned characters, a prefix before the longer text.
const std::string& CValueString::GetFileText() const
{
    // Here the cache holds the quoted and escaped form, not a copy of the payload.
    if (!m_bTextValid) {
        m_strText.clear();
        AppendStringFileText(m_value, m_strText);
        m_bTextValid = true;
    }
    return m_strText;
}

bool CValueString::CanAssignFrom(const CValue& other) const
{
    int32_t t = other.GetType();
    return t == kTypeReal || t == kTypeInt || t == kTypeString || t == kTypeBoolean;
}

// ---------------------------------------------------------------------------------------------
// CValueBoolean

void CValueBoolean::Assign(const CValue& other)
{
    m_bTextValid = false;
    // Any non-zero number is true, NaN included, since NaN != 0.0 holds; -0.0 is false.
    if (const auto* b = other.As<CValueBoolean>())
        m_value = b->GetValue();
    else if (const auto* r = other.As<CValueReal>())
        m_value = r->GetValue() != 0.0;
    else if (const auto* i = other.As<CValueInt>())
        m_value = i->GetValue() != 0;
}

const std::string& CValueBoolean::GetText() const
{
    if (!m_bTextValid) {
        m_strText.clear();
        AppendBooleanText(m_value, m_strText);
        m_bTextValid = true;
    }
    return m_strText;
}

bool CValueBoolean::CanAssignFrom(const CValue& other) const
{
    int32_t t = other.GetType();
    return t == kTypeBoolean || t == kTypeInt;
}

// ---------------------------------------------------------------------------------------------
// CValueColor

void CValueColor::Assign(const CValue& other)
{
    // A real or a string has no packed colour to take: the colour stays unchanged, as
    // CanAssignFrom refuses both.
    m_bTextValid = false;
    // An int is taken as the packed colour itself, so 255 becomes pure red. A true boolean becomes
    // 1, which is rgb255(1,0,0).
    if (const auto* c = other.As<CValueColor>())
        m_value = c->GetValue();
    else if (const auto* i = other.As<CValueInt>())
        m_value = i->GetValue();
    else if (const auto* b = other.As<CValueBoolean>())
        m_value = b->GetValue() ? 1 : 0;
}

// Colours can be equal but have no order. Without these overrides the inherited comparisons would
// rank the packed numbers, putting blue (0xFF0000) above red (0x0000FF).
bool CValueColor::IsGreaterOrEqual(const CValue&) const { return false; }
bool CValueColor::IsLessOrEqual(const CValue&) const { return false; }
bool CValueColor::IsGreater(const CValue&) const { return false; }
bool CValueColor::IsLess(const CValue&) const { return false; }

const std::string& CValueColor::GetText() const
{
    if (!m_bTextValid) {
        m_strText.clear();
        AppendColorText(m_value, m_strText);
        m_bTextValid = true;
    }
    return m_strText;
}

bool CValueColor::CanAssignFrom(const CValue& other) const { return other.GetType() == kTypeColor; }

// ---------------------------------------------------------------------------------------------
// Type codes and names

std::unique_ptr<CValue> CreateValue(int32_t typeCode)
{
    // Each object starts with the default payload of its class. An unknown code gives a null
    // pointer, which the caller has to test.
    switch (typeCode) {
    case kTypeReal: return std::make_unique<CValueReal>();
    case kTypeInt: return std::make_unique<CValueInt>();
    case kTypeString: return std::make_unique<CValueString>();
    case kTypeBoolean: return std::make_unique<CValueBoolean>();
    case kTypeColor: return std::make_unique<CValueColor>();
    default: return nullptr;
    }
}

bool IsAssignableType(int32_t wanted, int32_t given)
{
    // Real is the one type that accepts another, since an int widens to it. A boolean is refused
    // here, although CValueReal::CanAssignFrom admits it.
    if (wanted == kTypeReal)
        return given == kTypeReal || given == kTypeInt;
    if (wanted >= 2 && wanted <= 8)
        return given == wanted;
    return false;
}

namespace {
// Indexed by type code, so the order must follow the codes and both arrays must stay parallel.
// Slot 0 is a filler in front of the first real code.
const std::string kTypeNames[] = {"", "real", "int", "string", "boolean", "color"};
const std::string kTypeNamesUpper[] = {"", "REAL", "INT", "STRING", "BOOLEAN", "COLOR"};
}  // namespace

const std::string& GetTypeName(int32_t typeCode)
{
    // The range test guards the array index; other codes get the shared empty text, which is safe
    // to return by reference.
    if (typeCode >= kTypeReal && typeCode <= kTypeColor)
        return kTypeNames[typeCode];
    return kEmptyText;
}

int32_t ParseTypeName(const std::string& text)
{
    // The match is exact and case-sensitive: "Real" gives kTypeNone, and so does an empty text, as
    // the search skips slot 0.
    for (int32_t code = kTypeReal; code <= kTypeColor; ++code)
        if (text == kTypeNames[code])
            return code;
    return kTypeNone;
}

const std::string& DBValueTypeName(int32_t typeCode)
{
    if (typeCode >= kTypeReal && typeCode <= kTypeColor)
        return kTypeNamesUpper[typeCode];
    return kEmptyText;
}

int32_t ParseTypeNameUpper(const std::string& text)
{
    for (int32_t code = kTypeReal; code <= kTypeColor; ++code)
        if (text == kTypeNamesUpper[code])
            return code;
    return kTypeNone;
}

std::string GetDefaultValueText(int32_t typeCode)
{
    // GetFileText refers to text owned by the temporary object. Returning a std::string copies it
    // before that object is destroyed; a returned reference would dangle.
    switch (typeCode) {
    case kTypeReal: return CValueReal().GetFileText();
    case kTypeInt: return CValueInt().GetFileText();
    case kTypeString: return CValueString().GetFileText();
    case kTypeBoolean: return CValueBoolean().GetFileText();
    case kTypeColor: return CValueColor().GetFileText();
    default: return {};
    }
}

int CompareReals(double a, double b)
{
    // A NaN fails both tests and so counts as equal to every number. That is no consistent order
    // for sorting; RealTotalOrderLess gives one.
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Payload texts

void AppendRealText(double value, std::string& out)
{
    char buffer[kNumberTextSize];
    out.append(buffer, WriteNumber(value, buffer));
}

void AppendIntText(int32_t value, std::string& out)
{
    char buffer[16];
    // The longest text, -2147483648, has 11 characters, so the buffer always suffices. to_chars
    // writes no terminator, hence the append up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendBooleanText(bool value, std::string& out) { out += value ? "TRUE" : "FALSE"; }

void AppendColorText(int32_t value, std::string& out)
{
    // Channels are taken from the low byte up and the top byte is dropped: 0xFF8040 gives
    // rgb255(64,128,255).
    const uint32_t packed = static_cast<uint32_t>(value);
    out += "rgb255(";
    AppendIntText(int32_t(packed & 0xFF), out);
    out += ',';
    AppendIntText(int32_t((packed >> 8) & 0xFF), out);
    out += ',';
    AppendIntText(int32_t((packed >> 16) & 0xFF), out);
    out += ')';
}

const char* StringFileEscape(char c)
{
    return c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : nullptr;
}

void AppendStringFileText(std::string_view value, std::string& out)
{
    out += '"';
    size_t plain = 0;  // the start of the characters not yet appended
    for (size_t i = 0; i < value.size(); ++i) {
        const char* escape = StringFileEscape(value[i]);
        if (!escape)
            continue;
        // Flushes the run of plain characters before the escaped one, which may be empty. For a,
        // tab, b the tab at i = 1 flushes a, adds its escape and moves plain to 2.
        out.append(value.data() + plain, i - plain);
        out += escape;
        plain = i + 1;
    }
    // Appends what follows the last escape, here the b, or the whole text if nothing was escaped.
    out.append(value.data() + plain, value.size() - plain);
    out += '"';
}
