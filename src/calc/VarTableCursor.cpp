/*
 * Holds a record selection on one table as texts, a condition and a sort list, and parses them
 * into expression trees on demand. Prepare does the parsing and notes success in m_prepared; Check
 * and CollectVariables call it first and then walk the trees with the table pushed as context.
 * Reset clears that flag so that the texts are parsed anew, then empties the selections and stores
 * the record count.
 */
#include "calc/VarTableCursor.h"

#include "calc/CalcExpression.h"
#include "calc/CalcParser.h"
#include "calc/MultiVarTable.h"
#include "calc/VarTable.h"
#include "core/Message.h"

namespace {
const char* const kBlanks = " \t\r\n\f\v";

std::string TrimEnd(const std::string& text)
{
    const size_t end = text.find_last_not_of(kBlanks);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimStart(const std::string& text)
{
    const size_t start = text.find_first_not_of(kBlanks);
    // The test is needed: substr throws when it is given npos as its start.
    return start == std::string::npos ? std::string() : text.substr(start);
}
} // namespace

CVarTableCursor::CVarTableCursor(const std::string& tableName, const std::string& conditionText,
                                 const std::string& sortListText)
    : m_tableName(tableName), m_conditionText(conditionText),
      m_sortFlag(sortListText.empty() ? 0 : 1), m_sortListText(sortListText)
{
}

CVarTableCursor::~CVarTableCursor()
{
    FreeCompiled();
    DeleteParsed();
}

CVarTableCursor* CVarTableCursor::Clone() const
{
    // Built from the three texts alone, so the copy shares no expression tree with this cursor.
    return new CVarTableCursor(m_tableName, m_conditionText, m_sortListText);
}

// Leaves m_prepared as it is. Unless FreeCompiled clears that too, the next Prepare returns true
// without any trees.
void CVarTableCursor::DeleteParsed()
{
    m_condition.reset();
    m_sortExpressions.clear();
    m_sortDirections.RemoveAll();
}

const CCalcExpression* CVarTableCursor::GetSortExpression(int index) const
{
    // Tested before the cast, which would turn a negative index into a huge one. The cursor keeps
    // ownership of the returned expression.
    if (index < 0 || index >= GetSortKeyCount())
        throw CInvalidArgException();
    return m_sortExpressions[size_t(index)].get();
}

// Splits at semicolons and takes one optional sign per key: "a; -b" gives a with 1 and b with -1.
// On failure keys is left empty.
bool CVarTableCursor::SplitSortList(const std::string& sortListText, std::vector<SortKey>& keys)
{
    keys.clear();
    // With trailing blanks gone, one final semicolon is accepted ("a; " is one key), while "a;;b"
    // fails on its empty middle key.
    std::string rest = TrimEnd(sortListText);
    while (!rest.empty()) {
        const size_t separator = rest.find(';');
        std::string item = TrimStart(TrimEnd(rest.substr(0, separator)));
        rest = separator == std::string::npos ? std::string() : rest.substr(separator + 1);
        int32_t direction = 1;
        if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
            direction = item[0] == '-' ? -1 : 1;
            item = TrimStart(item.substr(1));
        }
        // An empty key (also a lone sign) never parses as an expression.
        if (item.empty()) {
            keys.clear();
            return false;
        }
        keys.push_back({std::move(item), direction});
    }
    return true;
}

bool CVarTableCursor::Prepare()
{
    if (m_prepared)
        return true;
    if (m_conditionFlag) {
        m_condition.reset();
        // A blank condition selects every record (no condition).
        if (!TrimStart(m_conditionText).empty()) {
            m_condition.reset(ParseExpression(m_conditionText));
            if (!m_condition)
                return false;
        }
    }
    m_sortExpressions.clear();
    m_sortDirections.RemoveAll();
    std::vector<SortKey> keys;
    if (!SplitSortList(m_sortListText, keys))
        return false;
    for (const SortKey& key : keys) {
        std::unique_ptr<CCalcExpression> expression(ParseExpression(key.text));
        if (!expression) {
            // Both lists are emptied together because a sort expression and its direction share an
            // index.
            m_sortExpressions.clear();
            m_sortDirections.RemoveAll();
            return false;
        }
        m_sortExpressions.push_back(std::move(expression));
        m_sortDirections.Add(key.direction);
    }
    // Reached only when everything parsed, so after a failure the next call tries again.
    m_prepared = 1;
    return true;
}

// Not built yet: compiling. Until it is, Compile does nothing.
void CVarTableCursor::Compile(CMultiVarTable&) {}

void CVarTableCursor::FreeCompiled()
{
    // The table is only forgotten here, not deleted.
    m_table = nullptr;
    m_compiled = 0;
    m_prepared = 0;
}

bool CVarTableCursor::Check(CMultiVarTable& tables)
{
    // A condition or sort key that does not parse never passes (the parser has said why).
    if (!Prepare())
        return false;
    const CVarTable* table = tables.FindTable(m_tableName);
    if (!table)
        return false;
    // An empty table passes before any context is pushed, but only after its texts have parsed.
    if (table->GetRecordCount() == 0)
        return true;
    tables.PushContext(m_tableName, 0);
    CVarTableContextGuard level(tables);
    if (m_condition && !m_condition->Check(tables)) {
        ShowMessage("Error in condition");
        return false;
    }
    for (const auto& key : m_sortExpressions)
        if (!key->Check(tables))
            return false;
    return true;
}

void CVarTableCursor::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source)
{
    Prepare();
    collector.PushContext(m_tableName, 0);
    CVarTableContextGuard level(collector);
    // The result of Prepare is not tested, so a condition that is blank or did not parse is null
    // here and is passed over.
    if (m_condition)
        m_condition->CollectVariables(collector, source);
    for (const auto& key : m_sortExpressions)
        key->CollectVariables(collector, source);
}

void CVarTableCursor::Reset(int32_t recordCount)
{
    // Has to come first: it clears m_prepared, without which Prepare would return at once.
    FreeCompiled();
    Prepare();
    for (CLongArray& selection : m_selection)
        selection.RemoveAll();
    m_recordCount = recordCount;
}
