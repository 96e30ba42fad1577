// The consistency check of a treatment before it runs: its entry (CGameParam::CheckTreatment),
// the walk over the background and the stages that calls each element's own check in tree
// order with the tree position of the element, and the group numbers of the parameter table.
//
// The elements' own checks (EEXStageTreeItem::Check and CheckDeclaredTypes) are beside them:
// elements/ElementChecks*.cpp, plots/PlotChecks.cpp, questionnaire/QuesterChecks.cpp. The
// stages are bounded by the state numbering of StateNames.h.

#include "calc/lang/VarTableCursor.h"
#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "platform/Format.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/StateNames.h"

#include <algorithm>
#include <vector>

// ---- The background -----------------------------------------------------------------------------

bool CGenParam::CheckTreatment(CMultiVarTable& tables, CTreePosition& position)
{
    tables.SetContext1(g_tableGlobals, 0);
    if (numsubjects == 0 && !m_stages.IsEmpty()) {
        ShowMessage("Treatment with zero subjects cannot have stages.");
        return false;
    }
    // The root level holds the background at 0 and stage k at k + 1.
    EEXStageTreeItemPath path;
    position.Push();
    position.Next();
    position.Push();
    // The rules are no element of the tree and take no position.
    if (!m_bancruptRules.Check())
        return false;
    if (!m_tables.Check(&path, tables, position) || !m_programs.Check(&path, tables, position) ||
        !m_connectors.Check(&path, tables, position))
        return false;
    position.Next();
    if (!m_activeScreen.Check(&path, tables, position))
        return false;
    position.Next();
    if (!m_waitingScreen.Check(&path, tables, position))
        return false;
    position.Pop();
    if (!m_stages.Check(&path, tables, position))
        return false;

    // Stage names, the later of two equal ones named by the position.
    position.Pop();
    position.Push();
    position.Next();
    for (int k = 0; k < m_stages.GetSize(); ++k) {
        position.Next();
        const std::string& name = static_cast<const EEXStage*>(m_stages.GetItem(k))->m_name;
        for (int j = 0; j < k; ++j) {
            if (static_cast<const EEXStage*>(m_stages.GetItem(j))->m_name == name) {
                ShowMessage("Stages with identical names.");
                return false;
            }
        }
    }
    position.Pop();
    return true;
}

bool CGenParam::CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position)
{
    position.Push();
    position.Next();
    position.Push();
    if (!m_tables.CheckDeclaredTypes(tables, position))
        return false;
    position.Pop();
    position.Pop();
    return true;
}

// ---- The treatment ------------------------------------------------------------------------------

bool CGameParam::CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position)
{
    return m_genParam.CheckDeclaredTypes(tables, position);
}

bool CGameParam::CheckBackground(CTreePosition& position)
{
    // The elements check against a set of one subject with the declared tables.
    CMultiVarTable tables(1);
    tables.SetAutoscope(m_genParam.noAutoscope ? 0 : 1);
    m_genParam.CreateDeclaredTables(tables);
    tables.ClearContexts();
    return m_genParam.CheckTreatment(tables, position);
}

bool CGameParam::CheckTreatment(CTreePosition& position)
{
    if (!CheckBackground(position))
        return false;
    const int64_t numgroups = m_genParam.numgroups;
    if (numgroups < 1) {
        ShowMessage("The number of groups must be at least 1.");
        return false;
    }
    if (m_genParam.m_stages.GetSize() > kMaxStages) {
        ShowMessage(StrFormat("A treatment can contain at most %d stages.", kMaxStages));
        return false;
    }

    // The groups that subjects have in a period, sorted; at most one entry per subject, so
    // that nothing grows with the number of groups.
    std::vector<int32_t> used;
    const CSubjectParam defaultCell;
    for (int row = 0; row < GetNumRows(); ++row) {
        const int periodNumber = row - m_numPracticePeriods + 1;
        used.clear();
        if (!m_periods.GetAt(row)->Check())
            return false;
        for (int column = 0; column < GetNumColumns(); ++column) {
            const CSubjectParam* cell = m_paramTable.GetCell(row, column);
            if (!cell)
                cell = &defaultCell;
            if (!cell->Check())
                return false;
            const int32_t group = cell->GetGroup();
            if (group > numgroups) {
                ShowMessage(StrFormat("Group ID too high: Period %d, subject %d", periodNumber,
                                      column + 1));
                return false;
            }
            if (group < 0) {
                ShowMessage(StrFormat("Group ID below zero: Period %d, subject %d", periodNumber,
                                      column + 1));
                return false;
            }
            used.push_back(group);
        }
        if (used.empty())
            continue;
        std::sort(used.begin(), used.end());
        // Groups 0 .. numgroups - 1 or 1 .. numgroups make a full set.
        bool zeroBased = true;
        for (int64_t group = 0; group <= numgroups; ++group) {
            if (std::binary_search(used.begin(), used.end(), group))
                continue;
            if (group == 0) {
                zeroBased = false;
                continue;
            }
            if (group == numgroups && zeroBased)
                continue;
            const std::string question =
                StrFormat("Group without subjects: Period %d, group %d.", periodNumber,
                          int(group)) +
                "\n\nIf this is a problem and therefore the treatment should not start, press "
                "'Cancel'." +
                "\n\nIf that does not matter, press 'Ignore'.";
            if (AskQuestion(question, "Cancel", "Ignore"))
                return false;
        }
    }
    return true;
}
