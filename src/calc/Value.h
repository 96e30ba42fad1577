#pragma once
// Typed values of the expression language: every table cell, column prototype, evaluation result,
// modification value and trial value is one of these. A plain CValue carries only a type code
// (it serves as a receiver that learns the type of a result); the five final subclasses carry
// a payload of their type.
//
// Values are used in the evaluators' inner loops: the subclasses are final, carry their payload
// inline, and the cached text is only built when a text is asked for.

#include "core/EEXObject.h"

#include <cstdint>
#include <string>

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
    CValue(int32_t typeCode, int32_t payloadType) noexcept
        : m_typeCode(typeCode), m_payloadType(payloadType)
    {
    }
    CValue(const CValue&) = default;

    // Reads a stored type code into a payload class, which only accepts its own code.
    void SerializeTypeCode(CVersionArchive& ar);
    void InvalidateText() { m_bTextValid = false; }

    int32_t m_typeCode;
    // The type code of the payload this object's class carries (0 for a plain CValue); unlike
    // m_typeCode it never changes, so a plain CValue that learnt a type is never read as one
    // that has a payload.
    const int32_t m_payloadType;
    mutable bool m_bTextValid = false;
    mutable std::string m_strText;
};

class CValueReal final : public CValue {
    VX_DECLARE_CLASS(CValueReal)
public:
    static constexpr int32_t kType = kTypeReal;

    CValueReal() noexcept : CValue(kType, kType) {}
    explicit CValueReal(double value) noexcept : CValue(kType, kType), m_value(value) {}
    CValueReal(const CValueReal& other) = default;

    double GetValue() const { return m_value; }
    void SetValue(double value)
    {
        m_value = value;
        InvalidateText();
    }

    void Serialize(CVersionArchive& ar) override;
    CValueReal* Clone() const override { return new CValueReal(*this); }
    void Assign(const CValue& other) override;
    bool IsEqual(const CValue& other) const override;
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    void Reset() override;
    const std::string& GetFileText() const override { return CValueReal::GetText(); }
    const std::string& GetText() const override;
    bool IsSame(const CValue& other) const override;
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;

private:
    double m_value = 0.0;
};

class CValueInt final : public CValue {
    VX_DECLARE_CLASS(CValueInt)
public:
    static constexpr int32_t kType = kTypeInt;

    CValueInt() noexcept : CValue(kType, kType) {}
    explicit CValueInt(int32_t value) noexcept : CValue(kType, kType), m_value(value) {}

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value)
    {
        m_value = value;
        InvalidateText();
    }

    void Serialize(CVersionArchive& ar) override;
    CValueInt* Clone() const override { return new CValueInt(*this); }
    void Assign(const CValue& other) override;
    bool IsEqual(const CValue& other) const override;
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    void Reset() override;
    const std::string& GetFileText() const override { return CValueInt::GetText(); }
    const std::string& GetText() const override;
    bool IsSame(const CValue& other) const override;
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;

private:
    CValueInt(const CValueInt&) = default;

    int32_t m_value = 0;
};

class CValueString final : public CValue {
    VX_DECLARE_CLASS(CValueString)
public:
    static constexpr int32_t kType = kTypeString;

    CValueString() noexcept : CValue(kType, kType) {}
    explicit CValueString(std::string value) noexcept
        : CValue(kType, kType), m_value(std::move(value))
    {
    }

    const std::string& GetValue() const { return m_value; }
    void SetValue(std::string value)
    {
        m_value = std::move(value);
        InvalidateText();
    }

    void Serialize(CVersionArchive& ar) override;
    CValueString* Clone() const override { return new CValueString(*this); }
    void Assign(const CValue& other) override;
    bool IsEqual(const CValue& other) const override;
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    void Reset() override;
    // The payload in double quotes, with backslash, tab and newline written as "\\", "\t" and
    // "\n"; cached.
    const std::string& GetFileText() const override;
    // The payload itself.
    const std::string& GetText() const override { return m_value; }
    bool IsSame(const CValue& other) const override;
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;

private:
    CValueString(const CValueString&) = default;

    std::string m_value;
};

class CValueBoolean final : public CValue {
    VX_DECLARE_CLASS(CValueBoolean)
public:
    static constexpr int32_t kType = kTypeBoolean;

    CValueBoolean() noexcept : CValue(kType, kType) {}
    explicit CValueBoolean(bool value) noexcept : CValue(kType, kType), m_value(value) {}

    bool GetValue() const { return m_value; }
    void SetValue(bool value)
    {
        m_value = value;
        InvalidateText();
    }

    void Serialize(CVersionArchive& ar) override;
    CValueBoolean* Clone() const override { return new CValueBoolean(*this); }
    void Assign(const CValue& other) override;
    bool IsEqual(const CValue& other) const override;
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    void Reset() override;
    const std::string& GetFileText() const override { return CValueBoolean::GetText(); }
    const std::string& GetText() const override;
    bool IsSame(const CValue& other) const override;
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;

private:
    CValueBoolean(const CValueBoolean&) = default;

    bool m_value = false;
};

class CValueColor final : public CValue {
    VX_DECLARE_CLASS(CValueColor)
public:
    static constexpr int32_t kType = kTypeColor;

    CValueColor() noexcept : CValue(kType, kType) {}
    // A packed colour 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23.
    explicit CValueColor(int32_t packed) noexcept : CValue(kType, kType), m_value(packed) {}

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t packed)
    {
        m_value = packed;
        InvalidateText();
    }

    void Serialize(CVersionArchive& ar) override;
    CValueColor* Clone() const override { return new CValueColor(*this); }
    void Assign(const CValue& other) override;
    // Colours are equal or not; the orderings of colours are always false.
    bool IsEqual(const CValue& other) const override;
    bool IsGreaterOrEqual(const CValue& other) const override;
    bool IsLessOrEqual(const CValue& other) const override;
    bool IsGreater(const CValue& other) const override;
    bool IsLess(const CValue& other) const override;
    void Reset() override;
    const std::string& GetFileText() const override { return CValueColor::GetText(); }
    // "rgb255(r,g,b)".
    const std::string& GetText() const override;
    bool IsSame(const CValue& other) const override;
    bool IsCloser(const CValue& a, const CValue& b) const override;
    bool CanAssignFrom(const CValue& other) const override;

private:
    CValueColor(const CValueColor&) = default;

    int32_t m_value = 0;
};

// A new value of type code 1-5 with its default payload; null for any other code.
CValue* CreateValue(int32_t typeCode);

// The type rule of the language's checks: a wanted real accepts real and int; wanted codes 2 to
// 8 accept only themselves; any other wanted code accepts nothing.
bool IsAssignableType(int32_t wanted, int32_t given);

// "real", "int", "string", "boolean", "color" for codes 1-5; the empty text otherwise.
const std::string& GetTypeName(int32_t typeCode);
// The code of a lower-case (or, for the Upper form, upper-case) type name; 0 for any other text.
int32_t ParseTypeName(const std::string& text);
int32_t ParseTypeNameUpper(const std::string& text);

// The file text of a new default value of the type (codes 1-5); the empty text otherwise.
std::string GetDefaultValueText(int32_t typeCode);

// Three-way comparison for sorting: -1 if a < b, 1 if b < a, else 0.
int CompareReals(double a, double b);
