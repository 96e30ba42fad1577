/*
 * Compiles a trigger for a run and copies its editable state. The precompiled mark ties the two
 * together: Precompile does nothing while it is set, and CopyFrom clears it.
 */
#include "treatment/elements/OnOffTrigger.h"

#include "calc/lang/PrecompiledExpression.h"

VX_IMPLEMENT_CLASS(EEXOnOffTrigger, EEXStageTreeItem)

EEXOnOffTrigger::EEXOnOffTrigger() = default;

EEXOnOffTrigger::~EEXOnOffTrigger() { ReleasePrecompiled(); }

void EEXOnOffTrigger::Precompile(CMultiVarTable& tables, int32_t mode)
{
    if (IsPrecompiled())
        return;
    m_precompiledCondition = CompileConditionOrTrue(m_condition.GetParsed(), tables);
    m_checkers.Precompile(tables, mode);
    m_programs.Precompile(tables, mode);
    SetPrecompiled(true);
}

void EEXOnOffTrigger::CopyFrom(const EEXOnOffTrigger& source, bool withoutChildren)
{
    if (&source == this)
        return;
    // Must come before the condition and children change, or the old compiled condition would stay
    // in use beside the new text.
    ReleasePrecompiled();
    EEXStageTreeItem::CopyFrom(source);
    m_name = source.m_name;
    what = source.what;
    eventtime = source.eventtime;
    m_condition.CopyFrom(source.m_condition);
    m_checkers.CopyFrom(source.m_checkers, withoutChildren);
    m_programs.CopyFrom(source.m_programs, withoutChildren);
}
