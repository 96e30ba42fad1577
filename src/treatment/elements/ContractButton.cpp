/*
 * Copies a button, whole or without its checkers and programs. The two clone methods differ just
 * in the flag they pass on.
 */
#include "treatment/elements/ContractButton.h"

VX_IMPLEMENT_CLASS(EEXContractButton, EEXStageTreeItem)

EEXContractButton* EEXContractButton::Clone() const { return CloneWithCopyBody(*this, false); }

EEXContractButton* EEXContractButton::CloneWithoutChildren() const
{
    return CloneWithCopyBody(*this, true);
}

void EEXContractButton::CopyFrom(const EEXContractButton& source, bool withoutChildren)
{
    if (&source == this)
        return;
    // The members are copied one by one, so a new option needs a line here, or the target keeps
    // its old value.
    EEXStageTreeItem::CopyFrom(source);
    norecordmadeorselected = source.norecordmadeorselected;
    m_name = source.m_name;
    clearinputafterok = source.clearinputafterok;
    terminatestage = source.terminatestage;
    donotterminatestage = source.donotterminatestage;
    specialbuttoncolor = source.specialbuttoncolor;
    buttoncolor = source.buttoncolor;
    eventtime = source.eventtime;
    m_checkers.CopyFrom(source.m_checkers, withoutChildren);
    m_programs.CopyFrom(source.m_programs, withoutChildren);
}
