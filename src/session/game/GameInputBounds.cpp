// The bounds of what a subject enters: an input item's minimum, maximum and step, a text's
// length, a chat line's length (GameInputRules.h).

#include "session/game/GameInputRules.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "platform/Format.h"
#include "session/game/GameTables.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/InfoItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The tree of a bound's text; null for the empty text and "_" (no bound) and for a text that
// does not parse (which the treatment's check reports; nobody is told again here).
std::unique_ptr<CCalcExpression> ParseBound(const std::string& text)
{
    if (text.empty() || text == "_")
        return nullptr;
    CMessageCollector quiet;
    return ParseExpression(text);
}

// A real value passes a bound only by what its text could not say exactly.
double BoundTolerance(double bound) { return 1e-9 * std::max(1.0, std::fabs(bound)); }

// The distance from the value to the next double away from zero.
double UnitInLastPlace(double value)
{
    const double magnitude = std::fabs(value);
    return std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
}

}  // namespace

CEntryBounds::CEntryBounds(const EEXInfoItem& item)
    : m_emptyAllowed(item.emptyallowed != 0),
      m_minimum(ParseBound(item.min)),
      m_maximum(ParseBound(item.max))
{
    if (item.layoutKind == layoutKindString || item.layoutValueType == kTypeString) {
        m_kind = EKind::text;
    } else {
        m_numeric = item.layoutValueType == kTypeReal || item.layoutValueType == kTypeInt ||
                    item.layoutValueType == kTypeBoolean;
        if (item.layoutKind == layoutKindNumber && item.layoutReals[2] > 0.0)
            m_step = item.layoutReals[2];
    }
}

CEntryBounds::CEntryBounds(const EEXChatterbox& chat)
    : m_kind(EKind::text), m_emptyAllowed(true), m_maximum(ParseBound(chat.inputlength))
{
}

CEntryBounds::~CEntryBounds() = default;
CEntryBounds::CEntryBounds(CEntryBounds&&) noexcept = default;
CEntryBounds& CEntryBounds::operator=(CEntryBounds&&) noexcept = default;

bool CEntryBounds::IsOnStep(double value, double step)
{
    if (!(step > 0.0))
        return true;
    const double steps = std::nearbyint(value / step);
    if (!std::isfinite(steps))
        return false;
    // How far the value lies from that multiple, with one rounding (fma).
    const double miss = std::fabs(std::fma(-steps, step, value));
    // The value is the nearest double of a decimal, which it misses by half a unit in its last
    // place at most, and the step is the nearest double of its decimal, which steps times it
    // misses by steps times half a unit in the step's last place at most: a decimal on the grid
    // arrives within the sum of both. One unit each leaves room for the rounding of the miss.
    const double representation = UnitInLastPlace(value) + std::fabs(steps) * UnitInLastPlace(step);
    return miss <= std::max(kStepTolerance * step, representation);
}

bool CEntryBounds::Evaluate(const CCalcExpression* bound, CMultiVarTable& tables, double& value)
{
    if (!bound)
        return false;
    CMessageCollector quiet;
    if (!IsAssignableType(kTypeReal, bound->GetType(tables)) || !bound->Check(tables))
        return false;
    value = bound->EvaluateReal(tables);
    return std::isfinite(value);
}

std::string CEntryBounds::Check(const CValue& value, CMultiVarTable& tables) const
{
    if (m_kind == EKind::text)
        return CheckText(value.GetText(), tables);
    if (const auto* real = value.As<CValueReal>())
        return CheckNumber(real->GetValue(), tables);
    if (const auto* integer = value.As<CValueInt>())
        return CheckNumber(integer->GetValue(), tables);
    if (const auto* boolean = value.As<CValueBoolean>())
        return CheckNumber(boolean->GetValue() ? 1.0 : 0.0, tables);
    if (const auto* text = value.As<CValueString>(); text && m_numeric)
        return text->GetValue().empty() && m_emptyAllowed ? std::string()
                                                          : "a text is no number here";
    return {};
}

std::string CEntryBounds::CheckNumber(double value, CMultiVarTable& tables) const
{
    if (!std::isfinite(value))
        return "the number is not finite";
    double bound = 0.0;
    if (Evaluate(m_minimum.get(), tables, bound) && value < bound - BoundTolerance(bound))
        return StrFormat("%s is below the minimum %s", NumberToString(value).c_str(),
                         NumberToString(bound).c_str());
    if (Evaluate(m_maximum.get(), tables, bound) && value > bound + BoundTolerance(bound))
        return StrFormat("%s is above the maximum %s", NumberToString(value).c_str(),
                         NumberToString(bound).c_str());
    if (!IsOnStep(value, m_step))
        return StrFormat("%s is not a multiple of the step %s", NumberToString(value).c_str(),
                         NumberToString(m_step).c_str());
    return {};
}

std::string CEntryBounds::CheckText(const std::string& text, CMultiVarTable& tables) const
{
    const double length = double(text.size());
    if (length == 0.0 && m_emptyAllowed)
        return {};
    double bound = 0.0;
    if (Evaluate(m_minimum.get(), tables, bound) && length < bound - BoundTolerance(bound))
        return StrFormat("the text's length %d is below the minimum %s", int(text.size()),
                         NumberToString(bound).c_str());
    if (Evaluate(m_maximum.get(), tables, bound) && length > bound + BoundTolerance(bound))
        return StrFormat("the text's length %d is above the maximum %s", int(text.size()),
                         NumberToString(bound).c_str());
    return {};
}

// ---- The screen's bounds ----

std::string CScreenInputs::CheckEnteredValue(const std::string& table,
                                             const std::string& variableText, const CValue& value,
                                             CMultiVarTable& tables) const
{
    const auto inTable = m_bounds.find(table);
    if (inTable == m_bounds.end())
        return {};
    const auto bounds = inTable->second.find(BaseName(variableText));
    if (bounds == inTable->second.end())
        return {};
    // Elements that enter the same variable each allow what they allow.
    std::string refusal;
    for (const CEntryBounds& element : bounds->second) {
        refusal = element.Check(value, tables);
        if (refusal.empty())
            return {};
    }
    return StrFormat("the value of \"%s\" in table \"%s\" is refused: %s",
                     ForLog(variableText).c_str(), ForLog(table).c_str(), refusal.c_str());
}

std::string CScreenInputs::CheckEnteredValues(const EEXDBModificationArray& modifications,
                                              CMultiVarTable& tables, int subject) const
{
    CVarTableContextSaver saver(tables);
    for (int i = 0; i < modifications.GetSize(); ++i) {
        const EEXDBModification* modification = modifications.GetModification(i);
        if (!modification || !modification->GetValue())
            continue;
        EnterSubjectContext(tables, subject);
        const std::string& table = modification->m_tableName;
        if (table != g_tableSubjects && HasRecord(tables, table, modification->m_record))
            tables.PushContext(table, modification->m_record);
        if (std::string refusal = CheckEnteredValue(table, modification->m_variableText,
                                                    *modification->GetValue(), tables);
            !refusal.empty())
            return refusal;
    }
    return {};
}

std::string CScreenInputs::CheckEnteredRecord(const CVarTable& records, int record,
                                              const std::string& target,
                                              CMultiVarTable& tables) const
{
    if (record < 0 || record >= records.GetRecordCount())
        return {};
    for (int column = 0; column < records.GetColumnCount(); ++column)
        if (std::string refusal = CheckEnteredValue(target, records.GetVariableName(column),
                                                    *records.GetValueCell(column, record), tables);
            !refusal.empty())
            return refusal;
    return {};
}
