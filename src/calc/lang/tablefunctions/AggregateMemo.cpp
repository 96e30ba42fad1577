/*
 * Decides from the expression tree whether a table function's result can be reused, and reuses it.
 * Make walks the tree once and turns it into parts, one for the function itself and one for each
 * table function inside it. At an evaluation Find builds a stamp over those parts and compares it
 * with the one kept. On a miss the caller computes the result and hands it to Keep, while the new
 * stamp waits in m_now between the two calls. Keep therefore has to follow its own Find on the
 * same memo, with no other Find in between.
 */
#include "calc/lang/tablefunctions/AggregateMemo.h"

#include "calc/lang/VarTableExpression.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/lang/tablefunctions/CalcTableFunction.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"

#include <algorithm>
#include <utility>

std::unique_ptr<CAggregateMemo> CAggregateMemo::Make(const CCalcGFun& function)
{
    std::unique_ptr<CAggregateMemo> memo(new CAggregateMemo);
    if (!memo->Collect(function))
        return nullptr;
    return memo;
}

bool CAggregateMemo::Collect(const CCalcGFun& function)
{
    // The nodes still to see, each with its part. A worklist, not recursion: a long chain of
    // operators nests as deep as it is long.
    std::vector<std::pair<const CCalcExpression*, int>> pending;
    // Adds the part before queuing its children, so a parent's index is lower than those of the
    // functions inside it; Stamp relies on this order. The condition and arguments belong to the
    // new part, not to the enclosing one.
    const auto addFunction = [&](const CCalcGFun& node, int parent) {
        const CVarTableExpression* designation = node.GetDesignation();
        Part part;
        part.parent = parent;
        if (designation && designation->GetKind() == CVarTableExpression::kNamedTable) {
            part.currentTable = false;
            part.table = designation->GetTableName();
        } else if (designation && designation->GetKind() != CVarTableExpression::kCurrentTable) {
            return false;
        }
        m_parts.push_back(std::move(part));
        const int index = int(m_parts.size()) - 1;
        for (const CCalcExpression* child :
             {node.GetCondition(), node.GetArgument1(), node.GetArgument2()})
            pending.emplace_back(child, index);
        return true;
    };
    if (!addFunction(function, -1))
        return false;
    while (!pending.empty()) {
        // Copied, not referenced, because pop_back destroys the entry. Null nodes are conditions
        // or arguments that the function doesn't have, and the next test skips them.
        const auto [node, part] = pending.back();
        pending.pop_back();
        if (!node || dynamic_cast<const CCalcNumber*>(node) ||
            dynamic_cast<const CCalcString*>(node) || dynamic_cast<const CCalcBoolFun0*>(node))
            continue;
        if (const auto* variable = dynamic_cast<const CCalcVar*>(node)) {
            if (!variable->IsSimple() || variable->GetLevel() != 0)
                return false;
            // For sum(a > 0, a * b) the names become b and a, once each, since the last queued
            // node is seen first and the second a is dropped.
            std::vector<std::string>& names = m_parts[size_t(part)].names;
            if (std::find(names.begin(), names.end(), variable->GetName()) == names.end())
                names.push_back(variable->GetName());
        } else if (const auto* fun1 = dynamic_cast<const CCalcFun1*>(node)) {
            if (fun1->GetCode() < CCalcFun1::kAbs || fun1->GetCode() > CCalcFun1::kChar ||
                fun1->GetCode() == CCalcFun1::kRandomPoisson)
                return false;
            pending.emplace_back(fun1->GetArgument(), part);
        } else if (const auto* fun2 = dynamic_cast<const CCalcFun2*>(node)) {
            if (fun2->GetCode() < CCalcFun2::kAdd || fun2->GetCode() > CCalcFun2::kRoundUp)
                return false;
            pending.emplace_back(fun2->GetLeft(), part);
            pending.emplace_back(fun2->GetRight(), part);
        } else if (const auto* compare = dynamic_cast<const CCalcFunCmp*>(node)) {
            pending.emplace_back(compare->GetLeft(), part);
            pending.emplace_back(compare->GetRight(), part);
        } else if (const auto* negation = dynamic_cast<const CCalcBoolFun1*>(node)) {
            if (negation->GetKind() != CCalcBoolFun1::kNot)
                return false;
            pending.emplace_back(negation->GetArgument(), part);
        } else if (const auto* logic = dynamic_cast<const CCalcBoolFun2*>(node)) {
            pending.emplace_back(logic->GetLeft(), part);
            pending.emplace_back(logic->GetRight(), part);
        } else if (const auto* choice = dynamic_cast<const CCalcIF*>(node)) {
            pending.emplace_back(choice->GetCondition(), part);
            pending.emplace_back(choice->GetX(), part);
            pending.emplace_back(choice->GetY(), part);
        } else if (const auto* inner = dynamic_cast<const CCalcGFun*>(node)) {
            if (!addFunction(*inner, part))
                return false;
        } else {
            // A node class not listed above refuses the memo, so a new kind of expression is
            // evaluated in full until a branch for it is added here.
            return false;
        }
    }
    m_tables.resize(m_parts.size());
    return true;
}

bool CAggregateMemo::Stamp(CMultiVarTable& tables, std::vector<uint64_t>& out)
{
    out.clear();
    if (tables.IsCheckMode() || tables.IsTrial())
        return false;
    // Parents come first, so the table of an enclosing part is already in m_tables when an inner
    // part over the current table asks for it. Inner levels aren't open yet, so it can't be taken
    // from the context.
    for (size_t k = 0; k < m_parts.size(); ++k) {
        Part& part = m_parts[k];
        CVarTable* table = nullptr;
        if (part.parent < 0) {
            // The function's own level, just opened.
            int record = -1;
            tables.GetContext(0, table, record);
        } else if (part.currentTable) {
            table = const_cast<CVarTable*>(m_tables[size_t(part.parent)]);
        } else {
            table = tables.FindTable(part.table);
        }
        if (!table)
            return false;
        m_tables[k] = table;
        // Columns are looked up by name again only when the table, its generation or its column
        // count differs from the last lookup; otherwise the indexes found then still serve.
        if (part.foundIn != table || part.foundGeneration != table->GetStructureGeneration() ||
            part.foundColumns != table->GetColumnCount()) {
            part.columns.clear();
            for (const std::string& name : part.names)
                part.columns.push_back(table->FindColumn(name));
            part.foundIn = table;
            part.foundGeneration = table->GetStructureGeneration();
            part.foundColumns = table->GetColumnCount();
        }
        // Four entries for the table, then one for each name: a single part with two names gives
        // 6. Names don't change after Collect, so equal positions in two stamps mean the same
        // thing.
        out.push_back(reinterpret_cast<uintptr_t>(table));
        out.push_back(table->GetStructureGeneration());
        out.push_back(uint64_t(table->GetColumnCount()));
        out.push_back(uint64_t(table->GetRecordCount()));
        for (const int column : part.columns) {
            // Not a column of the part's table: read further out, which the stamp does not see.
            if (column < 0)
                return false;
            out.push_back(table->GetColumnVersion(column));
        }
    }
    return true;
}

bool CAggregateMemo::Find(CMultiVarTable& tables, double& result)
{
    // A failed stamp may leave m_now half filled, so it is neither compared nor kept. The older
    // result and its stamp stay, and can match again later.
    m_stamped = Stamp(tables, m_now);
    if (!m_stamped || !m_kept || m_now != m_stamp)
        return false;
    result = m_result;
    return true;
}

void CAggregateMemo::Keep(double result)
{
    if (!m_stamped)
        return;
    // The stamp kept is the one taken before the records were visited. Swapping lets the next Find
    // refill the old buffer, and clearing m_stamped makes a second Keep do nothing.
    std::swap(m_stamp, m_now);
    m_result = result;
    m_kept = true;
    m_stamped = false;
}
