#pragma once
// A connector names a host and a port that the running treatment connects to (or, passive,
// waits on). Its inlets (EEXConnectorIn) are the messages it receives: a message id whose
// fields (items) become a record of a table, with programs that run then. Its outlets
// (EEXConnectorOut) are the messages it sends: a message id whose fields are taken from the
// records of a table that meet a condition. Connectors belong to the background and to stages.
//
// The conditions of connectors, inlets and outlets hold when they are left empty: their parsed
// form is the parse of the text, or of "TRUE" for the empty text (CDefaultTrueCondition).

#include "treatment/elements/ElementConditions.h"
#include "treatment/elements/StageTreeItem.h"

#include <string>

class CCalcExpression;

class EEXConnector : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXConnector)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // The connector defaults (InitDefaults).
    EEXConnector() { InitDefaults(); }
    // The defaults, then the copy (CopyFrom).
    EEXConnector(const EEXConnector& other);
    EEXConnector& operator=(const EEXConnector&) = delete;
    ~EEXConnector() override;

    EEXConnector* Clone() const override { return new EEXConnector(*this); }
    // All options; no inlets, no outlets.
    EEXConnector* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The inlets, then the outlets (RuntimeHooks.cpp).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Declaring visits the inlets; collecting takes, under globals and subjects, the
    // condition, the host's inserts, the port and the reconnection time, then visits the
    // inlets and outlets (VariablePasses.cpp).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // Id -1, not compiled, named "Connector", condition empty (parsed "TRUE"), no host, port
    // "7890", no automatic reconnection, not passive. The children are not touched.
    void InitDefaults();
    // The id, the name, the condition (parsed again), host, port, reconnection and passive
    // flag; the inlets and outlets are cloned, or deleted when withoutChildren is set. Nothing
    // when source is this connector.
    void CopyFrom(const EEXConnector& source, bool withoutChildren);
    // The name, the condition, the host, the port, the reconnection, the passive flag, the
    // inlets and the outlets, reading the numbers of earlier versions as texts.
    void Serialize(CVersionArchive& ar) override;

    const std::string& GetCondition() const { return m_condition.GetText(); }
    void SetCondition(const std::string& condition) { m_condition.Set(condition); }
    const CCalcExpression* GetParsedCondition() const { return m_condition.GetParsed(); }

    // Written after the keyword and again as the option "name".
    std::string m_name = "Connector";
    std::string host;
    // A text, not a number.
    std::string port = "7890";
    std::string autoreconnectsecs;
    int32_t passive = 0;
    // EEXConnectorIn members.
    EEXStageTreeItemArray m_inlets;
    // EEXConnectorOut members.
    EEXStageTreeItemArray m_outlets;

private:
    CDefaultTrueCondition m_condition;

public:
    // Text form: "connector", the quoted name (and again as "name"), the options, the
    // inlets and the outlets.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

// A message the connector receives: its fields go into a new record of `table`.
class EEXConnectorIn : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXConnectorIn)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // The inlet defaults (InitDefaults).
    EEXConnectorIn() { InitDefaults(); }
    EEXConnectorIn(const EEXConnectorIn& other);
    EEXConnectorIn& operator=(const EEXConnectorIn&) = delete;
    ~EEXConnectorIn() override;

    EEXConnectorIn* Clone() const override { return new EEXConnectorIn(*this); }
    // All options; no items, no programs.
    EEXConnectorIn* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The items and programs under globals, subjects and the inlet's table (last records).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Declaring pushes the table (record 0), declares the event time variable as a real 0
    // and visits the items and programs; collecting takes the condition under globals and
    // subjects, then, with the table pushed unless it is "subjects", the event time, and
    // visits the items.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // Id -1, not compiled, no message id, condition empty (parsed "TRUE"), no event time,
    // table "contracts". The children are not touched.
    void InitDefaults();
    // The id, message id, condition (parsed again), table and event time; the items and
    // programs are cloned, or deleted when withoutChildren is set. Nothing when source is this
    // inlet.
    void CopyFrom(const EEXConnectorIn& source, bool withoutChildren);
    // The message id, the condition, the table, the event time, the items and the programs.
    void Serialize(CVersionArchive& ar) override;

    const std::string& GetCondition() const { return m_condition.GetText(); }
    void SetCondition(const std::string& condition) { m_condition.Set(condition); }
    const CCalcExpression* GetParsedCondition() const { return m_condition.GetParsed(); }

    std::string messageid;
    std::string eventtime;
    std::string table = "contracts";
    // EEXInfoItem members: the message's fields.
    EEXStageTreeItemArray m_items;
    // EEXProgram members.
    EEXStageTreeItemArray m_programs;

private:
    CDefaultTrueCondition m_condition;

public:
    // Text form: "inlet", the quoted message id (and again as "messageid"), the options,
    // the items and the programs.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

// A message the connector sends, made from the records of `table` that meet `recordcondition`.
class EEXConnectorOut : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXConnectorOut)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // The outlet defaults (InitDefaults).
    EEXConnectorOut() { InitDefaults(); }
    EEXConnectorOut(const EEXConnectorOut& other);
    EEXConnectorOut& operator=(const EEXConnectorOut&) = delete;
    ~EEXConnectorOut() override;

    EEXConnectorOut* Clone() const override { return new EEXConnectorOut(*this); }
    // All options; no items.
    EEXConnectorOut* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The items under globals, subjects and the outlet's table (last records).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Collects the condition under globals and subjects, then, with the table pushed unless
    // it is "subjects", the record condition, and visits the items.
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // Id -1, not compiled, no message id, condition empty (parsed "TRUE"), table "contracts",
    // no record condition. The children are not touched.
    void InitDefaults();
    // The id, message id, condition (parsed again), table and record condition; the items are
    // cloned, or deleted when withoutChildren is set. Nothing when source is this outlet.
    void CopyFrom(const EEXConnectorOut& source, bool withoutChildren);
    // The message id, the condition, the table, the record condition and the items.
    void Serialize(CVersionArchive& ar) override;

    const std::string& GetCondition() const { return m_condition.GetText(); }
    void SetCondition(const std::string& condition) { m_condition.Set(condition); }
    const CCalcExpression* GetParsedCondition() const { return m_condition.GetParsed(); }

    std::string messageid;
    std::string table = "contracts";
    // Expression selecting the records that are sent.
    std::string recordcondition;
    // EEXInfoItem members: the message's fields.
    EEXStageTreeItemArray m_items;

private:
    CDefaultTrueCondition m_condition;

public:
    // Text form: "outlet", the quoted message id, the options and the items.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
