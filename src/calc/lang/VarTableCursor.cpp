/*
 * Turns a table name, a condition text and a sort list text into an ordered list of record
 * indices. Prepare parses the texts into trees, Compile makes typed forms of them on a level of
 * the table, and Select runs those forms over the records and stores the sorted indices. Select
 * starts the earlier stages itself, and FreeCompiled clears both state flags so that they run
 * again. Check and CollectVariables use the parsed trees and need no compiled forms.
 */
#include "calc/lang/VarTableCursor.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/TableStatistics.h"
#include "core/messages/Message.h"

#include <algorithm>
#include <numeric>

namespace {
const char* const kBlanks = " \t\r\n\f\v";

std::string TrimEnd(const std::string& text)
{
    const size_t end = text.find_last_not_of(kBlanks);
    // The end index is inclusive, hence the + 1: "ab " finds 1 and keeps 2 characters. A text of
    // blanks finds nothing and becomes empty.
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimStart(const std::string& text)
{
    const size_t start = text.find_first_not_of(kBlanks);
    return start == std::string::npos ? std::string() : text.substr(start);
}
}  // namespace

CVarTableCursor::CVarTableCursor(const std::string& tableName, const std::string& conditionText,
                                 const std::string& sortListText)
    : m_tableName(tableName),
      m_conditionText(conditionText),
      m_sortFlag(sortListText.empty() ? 0 : 1),
      m_sortListText(sortListText)
{
}

CVarTableCursor::~CVarTableCursor()
{
    // In a destructor the virtual call reaches this class's FreeCompiled, not an override in a
    // derived class.
    FreeCompiled();
    DeleteParsed();
}

CVarTableCursor* CVarTableCursor::Clone() const
{
    return new CVarTableCursor(m_tableName, m_conditionText, m_sortListText);
}

void CVarTableCursor::DeleteParsed()
{
    m_condition.reset();
    m_sortExpressions.clear();
    m_sortDirections.RemoveAll();
}

const CCalcExpression* CVarTableCursor::GetSortExpression(int index) const
{
    if (index < 0 || index >= GetSortKeyCount())
        throw CInvalidArgException();
    return m_sortExpressions[size_t(index)].get();
}

// For example "a; -b;" gives a with +1 and b with -1, while "a;;b" fails on its middle item. A
// blank list succeeds with no keys. On failure keys is left empty.
bool CVarTableCursor::SplitSortList(const std::string& sortListText, std::vector<SortKey>& keys)
{
    keys.clear();
    // Trimming the end first makes "a; " the same as "a;": nothing remains after the separator, so
    // the loop ends without seeing an empty item.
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
            m_condition = ParseExpression(m_conditionText);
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
        // One bad key drops the keys parsed before it, so expressions and directions keep equal
        // lengths and no partial sort list remains.
        if (!expression) {
            m_sortExpressions.clear();
            m_sortDirections.RemoveAll();
            return false;
        }
        m_sortExpressions.push_back(std::move(expression));
        m_sortDirections.Add(key.direction);
    }
    // Set only after everything has parsed; after a failure the next call parses again.
    m_prepared = 1;
    return true;
}

void CVarTableCursor::Compile(CMultiVarTable& tables)
{
    if (m_compiled)
        return;
    const bool prepared = Prepare();
    // What an earlier compile left when it raised an error goes first.
    m_compiledCondition.reset();
    m_compiledSortExpressions.clear();
    // Taken before the push, this count is also the index of the new level: above two levels, 0
    // and 1, the cursor's level is 2.
    m_compiledDepth = tables.GetContextCount();
    tables.PushContext(m_tableName, 0);
    CVarTableContextGuard level(tables);
    CVarTable* table = nullptr;
    int record = 0;
    tables.GetContext(0, table, record);
    // An unknown table leaves an empty binding, which Select answers with false.
    m_table = table ? tables.BindTable(table, m_compiledDepth) : CPrecompiledBinding();
    // A condition or sort list that does not parse must not turn into "every record".
    if (prepared) {
        m_compiledCondition = m_condition ? m_condition->CompileBoolean(tables)
                                          : std::make_unique<CPrecompiledBooleanExpressionTrue>();
        for (const auto& key : m_sortExpressions)
            m_compiledSortExpressions.push_back(key->CompileReal(tables));
    }
    // Set even when the texts did not parse, so compiling is not repeated until FreeCompiled;
    // Select recognises that case by m_prepared.
    m_compiled = 1;
}

// The parsed trees stay in place until the next Prepare replaces them; only the flag is cleared
// here.
void CVarTableCursor::FreeCompiled()
{
    m_compiledCondition.reset();
    m_compiledSortExpressions.clear();
    m_table = CPrecompiledBinding();
    m_compiled = 0;
    m_prepared = 0;
}

bool CVarTableCursor::Select(CMultiVarTable& tables)
{
    // Emptied before anything can fail, so a false result never leaves the records of an earlier
    // run.
    CLongArray& selection = m_selection.m_records;
    selection.RemoveAll();
    m_selection.m_position = 0;
    // The compiled forms read the levels by index: compiled over another stack, they are made
    // anew for this one.
    if (m_compiled && m_compiledDepth != tables.GetContextCount())
        FreeCompiled();
    Compile(tables);
    if (!m_prepared || !m_table.m_table)
        return false;

    const CVarTableExpression designation(m_tableName);
    CVarTableIteration level(tables, designation);
    // Tested once the iteration has put its level on the stack, and before any compiled form reads
    // through the binding.
    if (!tables.IsBindingCurrent(m_table)) {
        tables.ReportStaleCompiledCode();
        return false;
    }
    const size_t keyCount = m_compiledSortExpressions.size();
    std::vector<int32_t> selected;
    std::vector<double> keys;  // keyCount values per selected record
    // The counter advances with the level also for rejected records, so it remains the index of
    // the record being visited.
    for (int32_t record = 0; level.Next(); ++record) {
        if (!m_compiledCondition || m_compiledCondition->Evaluate(tables) == 0)
            continue;
        selected.push_back(record);
        // The keys lie in one flat array: with two keys, the third selected record has its values
        // at 4 and 5. With direction -1, values 5 and 3 become -5 and -3, so 5 comes first.
        for (size_t k = 0; k < keyCount; ++k) {
            const auto& key = m_compiledSortExpressions[k];
            // A descending key sorts by its negated value: not-a-number stays last.
            keys.push_back((key ? key->Evaluate(tables) : 0.0) * m_sortDirections[int(k)]);
        }
    }

    // Sorts positions in selected, leaving records and keys where they are. Records 2, 5, 7 with
    // keys 3, 1, 2 give the order 1, 2, 0 and so the selection 5, 7, 2.
    std::vector<size_t> order(selected.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (keyCount > 0)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            for (size_t k = 0; k < keyCount; ++k) {
                const double x = keys[a * keyCount + k];
                const double y = keys[b * keyCount + k];
                // Asking in both directions tells "greater" from "equal"; the next key decides
                // only on a tie. A plain < would break the ordering the sort requires once a key
                // is not-a-number.
                if (RealTotalOrderLess(x, y))
                    return true;
                if (RealTotalOrderLess(y, x))
                    return false;
            }
            return false;
        });
    for (const size_t i : order)
        selection.Add(selected[i]);
    return true;
}

bool CVarTableCursor::Check(CMultiVarTable& tables)
{
    // A condition or sort key that does not parse never passes (the parser has said why).
    if (!Prepare())
        return false;
    const CVarTable* table = tables.FindTable(m_tableName);
    if (!table)
        return false;
    // Without a record there is nothing to place the level on, so the texts having parsed is
    // enough.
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
    // The result is not needed: when only the sort list fails to parse, the variables of the
    // condition are still collected.
    Prepare();
    collector.PushContext(m_tableName, 0);
    CVarTableContextGuard level(collector);
    if (m_condition)
        m_condition->CollectVariables(collector, source);
    for (const auto& key : m_sortExpressions)
        key->CollectVariables(collector, source);
}

void CVarTableCursor::Reset(int32_t recordCount)
{
    // Must come before Prepare, which returns at once while the prepared flag is set. Compiling is
    // left to the next Select.
    FreeCompiled();
    Prepare();
    m_selection.m_records.RemoveAll();
    m_recordCount = recordCount;
}
