/*
 * Sets up, copies and releases an item with its decoded layout and its two child lists.
 * Constructors begin with InitDefaults, and both the copy constructor and assignment go through
 * CopyFrom, so a new field normally needs a line in each of the two.
 */
#include "treatment/elements/InfoItem.h"

#include "calc/values/Value.h"

VX_IMPLEMENT_CLASS(EEXInfoItem, EEXStageTreeItem)

EEXInfoItem::EEXInfoItem() { InitDefaults(); }

EEXInfoItem::EEXInfoItem(const std::string& itemLabel)
{
    InitDefaults();
    label = itemLabel;
}

// The base is built with its defaults here because CopyFrom copies the base part too.
EEXInfoItem::EEXInfoItem(const EEXInfoItem& other) : EEXStageTreeItem()
{
    InitDefaults();
    CopyFrom(other, false);
}

EEXInfoItem& EEXInfoItem::operator=(const EEXInfoItem& other)
{
    CopyFrom(other, false);
    return *this;
}

// Runs while the child lists still exist, since members are destroyed after this body.
EEXInfoItem::~EEXInfoItem() { ReleasePrecompiled(); }

EEXInfoItem* EEXInfoItem::CloneWithoutChildren() const { return CloneWithCopyBody(*this, true); }

// Leaves the option lists, checkers and programs alone; in a constructor they are still empty.
void EEXInfoItem::InitDefaults()
{
    label.clear();
    variable.clear();
    min.clear();
    max.clear();
    format.clear();
    defaultvalue.clear();
    eventtime.clear();
    input = 0;
    showdefault = 0;
    emptyallowed = 0;
    layoutValue.reset();
    layoutText.clear();
    for (double& real : layoutReals)
        real = 0.0;
    layoutKind = layoutKindText;
    layoutValueType = 0;
}

void EEXInfoItem::CopyFrom(const EEXInfoItem& other, bool withoutChildren)
{
    // Without this test, copying an item onto itself with withoutChildren set would empty its own
    // lists.
    if (&other == this)
        return;
    EEXStageTreeItem::CopyFrom(other);
    input = other.input;
    showdefault = other.showdefault;
    emptyallowed = other.emptyallowed;
    label = other.label;
    variable = other.variable;
    min = other.min;
    max = other.max;
    format = other.format;
    defaultvalue = other.defaultvalue;
    layoutValue = CloneAs(other.layoutValue.get());
    layoutText = other.layoutText;
    for (int i = 0; i < 4; ++i)
        layoutReals[i] = other.layoutReals[i];
    eventtime = other.eventtime;
    layoutKind = other.layoutKind;
    layoutValueType = other.layoutValueType;
    optionValues.Copy(other.optionValues);
    optionValueTexts = other.optionValueTexts;
    optionLabels = other.optionLabels;
    // Has to come before the two list copies, which drop the children whose compiled forms it
    // releases.
    if (withoutChildren)
        ReleasePrecompiled();
    m_checkers.CopyFrom(other.m_checkers, withoutChildren);
    m_programs.CopyFrom(other.m_programs, withoutChildren);
}

// The whole text is compared, so "_" means no variable while "_x" is one.
bool EEXInfoItem::HasVariable() const { return !variable.empty() && variable != "_"; }

bool EEXInfoItem::HasChildren() const
{
    return m_checkers.GetSize() > 0 || m_programs.GetSize() > 0;
}
