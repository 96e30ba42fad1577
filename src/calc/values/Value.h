#pragma once
// Typed values of the expression language: every table cell, column prototype, evaluation result,
// modification value and trial value is one of these. A plain CValue carries only a type code
// (it serves as a receiver that learns the type of a result); the five final subclasses carry
// a payload of their type.
//
// Values are used in the evaluators' inner loops: the subclasses are final, carry their payload
// inline, and the cached text is only built when a text is asked for.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Type codes (stored as int32). Codes 6 to 8 are result codes of the language's type check only.
inline constexpr int32_t kTypeNone = 0;
inline constexpr int32_t kTypeReal = 1;
inline constexpr int32_t kTypeInt = 2;
inline constexpr int32_t kTypeString = 3;
inline constexpr int32_t kTypeBoolean = 4;
inline constexpr int32_t kTypeColor = 5;

class CValue : public EEXObject {
    VX_DECLARE_CLASS(CValue)
public:
    CValue() noexcept : CValue(kTypeNone, kTypeNone) {}
    explicit CValue(int32_t typeCode) noexcept : CValue(typeCode, kTypeNone) {}
    ~CValue() override = default;
    CValue& operator=(const CValue&) = delete;

    int32_t GetType() const { return m_typeCode; }

    // The value as an object of the payload class T (CValueReal ... CValueColor), or null when
    // it is not one. A plain CValue never is, whatever its type code.
    template <class T>
    const T* As() const
    {
        return m_payloadType == T::kType ? static_cast<const T*>(this) : nullptr;
    }

    // Stores the type code; loading reads it.
    void Serialize(CVersionArchive& ar) override;
    // Type code, text cache and payload copied.
    CValue* Clone() const override;

    // Assignment with conversion (see the subclasses); the plain value takes over the other's
    // type code. Always invalidates the cached text.
    virtual void Assign(const CValue& other);
    // The comparisons of the language, this value on the left. Values of different types
    // compare false.
    virtual bool IsEqual(const CValue& other) const;
    virtual bool IsGreaterOrEqual(const CValue& other) const;
    virtual bool IsLessOrEqual(const CValue& other) const;
    virtual bool IsGreater(const CValue& other) const;
    virtual bool IsLess(const CValue& other) const;
    // Sets the default payload of the type and drops the cached text.
    virtual void Reset();
    // The text written into table files: the display text, strings quoted and escaped.
    virtual const std::string& GetFileText() const;
    // The display text, built once and cached until the value changes.
    virtual const std::string& GetText() const;
    // Same type code and same payload.
    virtual bool IsSame(const CValue& other) const;
    // True when b is strictly nearer to this value than a.
    virtual bool IsCloser(const CValue& a, const CValue& b) const;
    // Whether a value of the other's type may be stored into this value.
    virtual bool CanAssignFrom(const CValue& other) const;

protected:
    CValue(int32_t typeCode, uint8_t payloadType) noexcept
        : m_typeCode(typeCode), m_payloadType(payloadType)
    {
    }
    CValue(const CValue&) = default;

    // Reads a stored type code into a payload class, which only accepts its own code.
    void SerializeTypeCode(CVersionArchive& ar);
    void InvalidateText() { m_bTextValid = false; }

    int32_t m_typeCode;
    mutable bool m_bTextValid = false;
    // The type code of the payload this object's class carries (0 for a plain CValue); unlike
    // m_typeCode it never changes, so a plain CValue that learnt a type is never read as one
    // that has a payload.
    const uint8_t m_payloadType;
    mutable std::string m_strText;
};

// What the five payload classes share: the payload, its stored form, the comparisons of the
// language on it (values of other classes compare false), Reset and Clone. TDerived is the
// payload class itself.
template <class TDerived, class TPayload, int32_t TCode>
class CTypedValue : public CValue {
public:
    static constexpr int32_t kType = TCode;
    using ValueRef = std::conditional_t<std::is_arithmetic_v<TPayload>, TPayload, const TPayload&>;

    ValueRef GetValue() const { return m_value; }
    void SetValue(TPayload value)
    {
        m_value = std::move(value);
        InvalidateText();
    }
    // Moves the payload out (the value keeps a valid but unspecified payload): for storage
    // that keeps payloads outside value objects.
    TPayload TakeValue()
    {
        InvalidateText();
        return std::move(m_value);
    }

    // Type code, then the payload (double, int32, archive string or 4-byte BOOL).
    void Serialize(CVersionArchive& ar) override;
    CValue* Clone() const override { return new TDerived(static_cast<const TDerived&>(*this)); }
    bool IsEqual(const CValue& other) const override;
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    void Reset() override;
    bool IsSame(const CValue& other) const override { return IsEqual(other); }
    // b is the same as this value and a is not.
    bool IsCloser(const CValue& a, const CValue& b) const override;

protected:
    CTypedValue() noexcept : CValue(TCode, TCode) {}
    explicit CTypedValue(TPayload value) noexcept : CValue(TCode, TCode), m_value(std::move(value))
    {
    }
    CTypedValue(const CTypedValue&) = default;

    TPayload m_value{};
};

class CValueReal final : public CTypedValue<CValueReal, double, kTypeReal> {
    VX_DECLARE_CLASS(CValueReal)
public:
    CValueReal() noexcept = default;
    explicit CValueReal(double value) noexcept : CTypedValue(value) {}
    CValueReal(const CValueReal& other) = default;

    // real, int and boolean (0.0 or 1.0) are taken; other types leave the value unchanged.
    void Assign(const CValue& other) override;
    const std::string& GetFileText() const override { return CValueReal::GetText(); }
    // The number as "%.15g", a negative zero as "0".
    const std::string& GetText() const override;
    // Measured as numbers (a and b may be reals or ints).
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;
};

class CValueInt final : public CTypedValue<CValueInt, int32_t, kTypeInt> {
    VX_DECLARE_CLASS(CValueInt)
public:
    CValueInt() noexcept = default;
    explicit CValueInt(int32_t value) noexcept : CTypedValue(value) {}

    // int and boolean (0 or 1) are taken; a real never converts to an int.
    void Assign(const CValue& other) override;
    const std::string& GetFileText() const override { return CValueInt::GetText(); }
    const std::string& GetText() const override;
    // Measured as numbers (a and b may be reals or ints).
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;
};

class CValueString final : public CTypedValue<CValueString, std::string, kTypeString> {
    VX_DECLARE_CLASS(CValueString)
public:
    CValueString() noexcept = default;
    explicit CValueString(std::string value) noexcept : CTypedValue(std::move(value)) {}

    // A string is copied; a real, int or boolean gives its display text; a colour leaves the
    // string unchanged.
    void Assign(const CValue& other) override;
    // The payload in double quotes, with backslash, tab and newline written as "\\", "\t" and
    // "\n" (a double quote stays as it is); cached.
    const std::string& GetFileText() const override;
    // The payload itself.
    const std::string& GetText() const override { return m_value; }
    bool CanAssignFrom(const CValue& other) const override;
};

class CValueBoolean final : public CTypedValue<CValueBoolean, bool, kTypeBoolean> {
    VX_DECLARE_CLASS(CValueBoolean)
public:
    CValueBoolean() noexcept = default;
    explicit CValueBoolean(bool value) noexcept : CTypedValue(value) {}

    // boolean; a real or an int is true unless it is 0; other types leave it unchanged.
    void Assign(const CValue& other) override;
    const std::string& GetFileText() const override { return CValueBoolean::GetText(); }
    // "TRUE" or "FALSE".
    const std::string& GetText() const override;
    bool CanAssignFrom(const CValue& other) const override;
};

// The payload is a packed colour 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23.
class CValueColor final : public CTypedValue<CValueColor, int32_t, kTypeColor> {
    VX_DECLARE_CLASS(CValueColor)
public:
    CValueColor() noexcept = default;
    explicit CValueColor(int32_t packed) noexcept : CTypedValue(packed) {}

    // colour; an int as packed colour; a boolean as 0 or 1. A real or a string has no packed
    // colour to give and leaves the colour unchanged.
    void Assign(const CValue& other) override;
    // Colours are equal or not; the orderings of colours are always false.
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    const std::string& GetFileText() const override { return CValueColor::GetText(); }
    // "rgb255(r,g,b)".
    const std::string& GetText() const override;
    bool CanAssignFrom(const CValue& other) const override;
};

extern template class CTypedValue<CValueReal, double, kTypeReal>;
extern template class CTypedValue<CValueInt, int32_t, kTypeInt>;
extern template class CTypedValue<CValueString, std::string, kTypeString>;
extern template class CTypedValue<CValueBoolean, bool, kTypeBoolean>;
extern template class CTypedValue<CValueColor, int32_t, kTypeColor>;

// A new value of type code 1-5 with its default payload; null for any other code.
std::unique_ptr<CValue> CreateValue(int32_t typeCode);

// The type rule of the language's checks: a wanted real accepts real and int; wanted codes 2 to
// 8 accept only themselves; any other wanted code accepts nothing.
bool IsAssignableType(int32_t wanted, int32_t given);

// "real", "int", "string", "boolean", "color" for codes 1-5; the empty text otherwise.
const std::string& GetTypeName(int32_t typeCode);
// "REAL", "INT", "STRING", "BOOLEAN", "COLOR" for codes 1-5 (the type names of the table
// messages); the empty text otherwise.
const std::string& DBValueTypeName(int32_t typeCode);
// The code of a lower-case (or, for the Upper form, upper-case) type name; 0 for any other text.
int32_t ParseTypeName(const std::string& text);
int32_t ParseTypeNameUpper(const std::string& text);

// The file text of a new default value of the type (codes 1-5); the empty text otherwise.
std::string GetDefaultValueText(int32_t typeCode);

// The texts of the payloads, appended to out: what GetText gives for a real, an int, a boolean
// and a colour, and what GetFileText gives for a string (in quotes, with "\\", "\t" and "\n"
// for a backslash, a tab and a line feed). For writers of many cells.
void AppendRealText(double value, std::string& out);
void AppendIntText(int32_t value, std::string& out);
void AppendBooleanText(bool value, std::string& out);
void AppendColorText(int32_t value, std::string& out);
void AppendStringFileText(std::string_view value, std::string& out);
// The escape that stands for the character in a string's file text ("\\", "\t", "\n"), or
// null for a character that stands for itself.
const char* StringFileEscape(char c);

// Three-way comparison for sorting: -1 if a < b, 1 if b < a, else 0.
int CompareReals(double a, double b);
