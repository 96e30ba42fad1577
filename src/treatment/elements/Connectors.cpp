/*
 * Gives connectors, inlets and outlets their default options and their copying, in one pattern for
 * all three. A copy constructor starts from a default-constructed base, sets the defaults, then
 * lets CopyFrom overwrite the options and clone the children. CloneWithoutChildren goes through
 * CloneWithCopyBody with the flag set instead. A new option therefore belongs in both InitDefaults
 * and CopyFrom, or copies lose it.
 */
#include "treatment/elements/Connectors.h"

VX_IMPLEMENT_CLASS(EEXConnector, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXConnectorIn, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXConnectorOut, EEXStageTreeItem)

// ---- EEXConnector -------------------------------------------------------------------------------

EEXConnector::EEXConnector(const EEXConnector& other) : EEXStageTreeItem()
{
    InitDefaults();
    CopyFrom(other, false);
}

EEXConnector::~EEXConnector() = default;

EEXConnector* EEXConnector::CloneWithoutChildren() const { return CloneWithCopyBody(*this, true); }

void EEXConnector::InitDefaults()
{
    Init();
    m_name = "Connector";
    // The empty text still gets a parsed form, that of "TRUE", so a connector without a condition
    // applies.
    m_condition.Set("");
    host.clear();
    port = "7890";
    autoreconnectsecs.clear();
    passive = 0;
}

void EEXConnector::CopyFrom(const EEXConnector& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXStageTreeItem::CopyFrom(source);
    m_name = source.m_name;
    m_condition.CopyFrom(source.m_condition);
    host = source.host;
    port = source.port;
    autoreconnectsecs = source.autoreconnectsecs;
    passive = source.passive;
    // Children this connector already had do not survive the call, whatever the flag: they give
    // way to clones or, with withoutChildren, to nothing. Pointers to them must not be kept.
    m_inlets.CopyFrom(source.m_inlets, withoutChildren);
    m_outlets.CopyFrom(source.m_outlets, withoutChildren);
}

// ---- EEXConnectorIn -----------------------------------------------------------------------------

EEXConnectorIn::EEXConnectorIn(const EEXConnectorIn& other) : EEXStageTreeItem()
{
    InitDefaults();
    CopyFrom(other, false);
}

EEXConnectorIn::~EEXConnectorIn() = default;

EEXConnectorIn* EEXConnectorIn::CloneWithoutChildren() const
{
    return CloneWithCopyBody(*this, true);
}

void EEXConnectorIn::InitDefaults()
{
    Init();
    messageid.clear();
    m_condition.Set("");
    eventtime.clear();
    table = "contracts";
}

void EEXConnectorIn::CopyFrom(const EEXConnectorIn& source, bool withoutChildren)
{
    if (&source == this)
        return;
    // The id comes over with the base part, so the copy and its source carry the same one
    // afterwards.
    EEXStageTreeItem::CopyFrom(source);
    messageid = source.messageid;
    m_condition.CopyFrom(source.m_condition);
    table = source.table;
    eventtime = source.eventtime;
    m_items.CopyFrom(source.m_items, withoutChildren);
    m_programs.CopyFrom(source.m_programs, withoutChildren);
}

// ---- EEXConnectorOut ----------------------------------------------------------------------------

EEXConnectorOut::EEXConnectorOut(const EEXConnectorOut& other) : EEXStageTreeItem()
{
    InitDefaults();
    CopyFrom(other, false);
}

EEXConnectorOut::~EEXConnectorOut() = default;

EEXConnectorOut* EEXConnectorOut::CloneWithoutChildren() const
{
    return CloneWithCopyBody(*this, true);
}

// Leaves m_items alone: on an outlet that already has fields, this resets the options and keeps
// the fields.
void EEXConnectorOut::InitDefaults()
{
    Init();
    messageid.clear();
    m_condition.Set("");
    table = "contracts";
    recordcondition.clear();
}

void EEXConnectorOut::CopyFrom(const EEXConnectorOut& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXStageTreeItem::CopyFrom(source);
    messageid = source.messageid;
    m_condition.CopyFrom(source.m_condition);
    table = source.table;
    recordcondition = source.recordcondition;
    m_items.CopyFrom(source.m_items, withoutChildren);
}
