// The terminal nodes (constants, variables, array elements): check, evaluation, assignment, text
// and stored form (compiling them: CalcTerminalsCompile.cpp).

#include "calc/lang/terminals/CalcTerminals.h"

#include "calc/lang/CalcNodeSupport.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "core/objects/VersionArchive.h"

#include <cmath>
#include <utility>

// Leaves of the expression tree give their value, type and text either from their own field or
// from the table set passed into the call. Literals ignore that set; a variable holds just a name
// and a level and asks the set for the rest. An array element builds on the variable and adds an
// index expression of its own, which is evaluated for a read, a type query or an assignment.
// Stored fields are read back in the order they were written, base class part first, and the text
// form is built so that the scanner can read it again.
VX_IMPLEMENT_CLASS(CCalcNumber, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcString, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcVar, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcArrayVar, CCalcVar)

// ---- CCalcNumber -----------------------------------------------------------------------------

CCalcNumber::CCalcNumber() : m_value(0.0) {}

CCalcNumber::CCalcNumber(int32_t line, double value) : m_value(value) { m_line = line; }

void CCalcNumber::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteDouble(m_value);
    else
        m_value = ar.ReadDouble();
}

EEXObject* CCalcNumber::Clone() const { return new CCalcNumber(*this); }

void CCalcNumber::Evaluate(CMultiVarTable&, CValue& out) const { out.Assign(CValueReal(m_value)); }

// A whole literal such as 3 is real too: the node keeps no trace of how the number was written.
int32_t CCalcNumber::GetType(CMultiVarTable&) const { return kTypeReal; }

// The text of a negative number starts with a minus, so it ranks like an operation and not like a
// bare operand. Negative zero is not below 0.0 and gets 0.
int32_t CCalcNumber::GetPrecedence() const { return m_value < 0.0 ? 2 : 0; }

std::string CCalcNumber::GetText() const
{
    // A literal beyond the range of double is an infinity; "inf" would read back as a
    // variable.
    if (std::isinf(m_value))
        return m_value > 0 ? "1.0e999" : "-1.0e999";
    // The scanner reads an exponent only after a mantissa with a decimal point, and only
    // without leading zeros: "1e-05" would read as 1, e, -, 0, 5.
    std::string text = NumberToString(m_value);
    // Traced for "1e-05": the mantissa "1" becomes "1.0", the sign "-" is kept, the leading zero
    // of "05" is dropped, and the result is "1.0e-5". Text without an exponent needs no repair.
    const size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos)
        mantissa += ".0";
    size_t digits = e + 1;
    std::string sign;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        sign = text[digits++];
    // Stops before the last digit, so an exponent of "00" still leaves "0" and never an empty
    // exponent.
    while (digits + 1 < text.size() && text[digits] == '0')
        ++digits;
    return mantissa + "e" + sign + text.substr(digits);
}

void CCalcNumber::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcString -----------------------------------------------------------------------------

CCalcString::CCalcString() = default;

CCalcString::CCalcString(int32_t line, std::string text) : m_text(std::move(text))
{
    m_line = line;
}

void CCalcString::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteString(m_text);
    else
        m_text = ar.ReadString();
}

EEXObject* CCalcString::Clone() const { return new CCalcString(*this); }

void CCalcString::Evaluate(CMultiVarTable&, CValue& out) const { out.Assign(CValueString(m_text)); }

int32_t CCalcString::GetType(CMultiVarTable&) const { return kTypeString; }

// Escapes what would end the literal early or break its line: a"b is written as "a\"b". The
// backslash must be escaped as well, or a text holding a backslash followed by n would look like a
// line break.
std::string CCalcString::GetText() const
{
    std::string text = "\"";
    for (char c : m_text) {
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        // The loop runs over the string's full length, so a zero character inside the text is
        // written out and does not cut it short.
        case '\0': text += "\\0"; break;
        default: text += c; break;
        }
    }
    text += '"';
    return text;
}

void CCalcString::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcVar --------------------------------------------------------------------------------

CCalcVar::CCalcVar() : m_level(0) {}

CCalcVar::CCalcVar(int32_t line, std::string name, int32_t level)
    : m_level(level), m_name(std::move(name))
{
    m_line = line;
}

// Moves the reference one level further out, as from 0 to 1. Level -1 is a fixed mark and not a
// count; incrementing it would turn it into level 0.
void CCalcVar::AddLevel()
{
    if (m_level != -1)
        ++m_level;
}

void CCalcVar::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_level);
        ar.WriteString(m_name);
        return;
    }
    // The prefix of a level is printed; a damaged level must not make a text of gigabytes.
    m_level = ReadInt32InRange(ar, -1, kMaxLevel);
    m_name = ar.ReadString();
}

EEXObject* CCalcVar::Clone() const { return new CCalcVar(*this); }

void CCalcVar::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    // The same m_binding goes into the type query in GetType, so both lookups share one binding
    // per node. Assignment goes by name and level alone.
    tables.GetVariable(m_name, out, m_level, &m_binding);
}

int32_t CCalcVar::GetType(CMultiVarTable& tables) const
{
    return tables.GetVariableType(m_name, m_level, &m_binding);
}

bool CCalcVar::Check(CMultiVarTable& tables) const { return CheckDefined(tables); }

void CCalcVar::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    collector.CollectVariable(m_name, m_level, source);
}

void CCalcVar::SetValue(CMultiVarTable& tables, const CValue& value) const
{
    tables.SetVariable(m_name, value, m_level);
}

// A name that has no cell yet is accepted with any type; the types are compared only for a
// variable that exists.
bool CCalcVar::CheckAssignable(int32_t type, CMultiVarTable& tables) const
{
    if (!tables.GetVariableCell(m_name, m_level, false))
        return true;
    if (IsAssignableType(GetType(tables), type))
        return true;
    ShowMessage("Wrong type: " + m_name);
    return false;
}

bool CCalcVar::CheckDefined(CMultiVarTable& tables) const
{
    if (tables.GetVariableCell(m_name, m_level, false))
        return true;
    ShowCheckMessage(*this, "Unknown variable: " + m_name);
    return false;
}

// Level 0 gives x, level 2 gives ::x and level -1 gives \x. The negative level must be handled
// first, since cast to size_t it would ask for an enormous prefix.
std::string CCalcVar::GetReferenceText() const
{
    if (m_level < 0)
        return "\\" + m_name;
    return std::string(size_t(m_level), ':') + m_name;
}

std::string CCalcVar::GetText() const { return GetReferenceText(); }

void CCalcVar::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcArrayVar ---------------------------------------------------------------------------

CCalcArrayVar::CCalcArrayVar() = default;

CCalcArrayVar::CCalcArrayVar(int32_t line, std::string name, CCalcExpression* index, int32_t level)
    : CCalcVar(line, std::move(name), level), m_index(index)
{
}

// The index is cloned, not shared: each node owns its index expression, and Clone relies on this
// constructor for an independent copy.
CCalcArrayVar::CCalcArrayVar(const CCalcArrayVar& source)
    : CCalcVar(source), m_index(CloneOwned(source.m_index))
{
}

CCalcArrayVar::~CCalcArrayVar() = default;

void CCalcArrayVar::Serialize(CVersionArchive& ar)
{
    CCalcVar::Serialize(ar);
    if (ar.IsStoring())
        StoreObject(ar, m_index.get());
    else
        m_index = LoadOwned<CCalcExpression>(ar);
}

EEXObject* CCalcArrayVar::Clone() const { return new CCalcArrayVar(*this); }

void CCalcArrayVar::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    tables.GetArrayElement(GetName(), RealOf(m_index.get(), tables), out, GetLevel());
}

// The type is taken from the element's cell, so even this query evaluates the index. Check
// therefore has to accept the index before CheckAssignable asks for the type.
int32_t CCalcArrayVar::GetType(CMultiVarTable& tables) const
{
    return tables.GetArrayElementCell(GetName(), RealOf(m_index.get(), tables), GetLevel())
        .GetType();
}

// The index is checked before its type is asked for, and the array is looked up last, without
// evaluating the index.
bool CCalcArrayVar::Check(CMultiVarTable& tables) const
{
    if (!CheckOf(m_index.get(), tables))
        return false;
    const int32_t indexType = TypeOf(m_index.get(), tables);
    if (indexType != kTypeReal && indexType != kTypeInt) {
        ShowCheckMessage(*this, "Index has wrong type, array variable: " + GetName());
        return false;
    }
    // Indices are clamped to the bounds: index 0 finds an element of every existing array.
    if (!tables.GetArrayElementCell(GetName(), 0.0, GetLevel())) {
        ShowCheckMessage(*this, "Undefined array variable: " + GetName());
        return false;
    }
    return true;
}

void CCalcArrayVar::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    // Both the array and the variables inside its index are collected, since evaluating the
    // element needs both.
    collector.CollectArray(GetName(), GetLevel(), source);
    CollectOf(m_index.get(), collector, source);
}

void CCalcArrayVar::SetValue(CMultiVarTable& tables, const CValue& value) const
{
    tables.SetArrayElement(GetName(), RealOf(m_index.get(), tables), value, GetLevel());
}

bool CCalcArrayVar::CheckAssignable(int32_t type, CMultiVarTable& tables) const
{
    // Unlike a plain variable, an undefined array is refused here: an assignment needs an existing
    // element.
    if (!Check(tables))
        return false;
    if (IsAssignableType(GetType(tables), type))
        return true;
    ShowCheckMessage(*this, "Array variable has wrong type: " + GetName());
    return false;
}

bool CCalcArrayVar::CheckDefined(CMultiVarTable& tables) const { return Check(tables); }

std::string CCalcArrayVar::GetText() const
{
    return GetReferenceText() + "[" + TextOf(m_index.get()) + "]";
}

bool CCalcVar::IsAssignableIn(const CMultiVarTable& tables) const
{
    return tables.IsAssignableStandardVariable(GetName(), GetLevel());
}
