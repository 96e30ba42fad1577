#pragma once
// The property forms of the elements that are not boxes, items, buttons, slides or plot
// elements: stage, screen, table declaration, checker, connector with its inlet and outlet,
// on-off trigger, external program, table loader and table dumper. Each form copies the
// element's options into its members when it is made and changes the element only when OK
// succeeds, by its rule:
// - own validation (stage, checker): the form parses and checks its expressions itself;
// - the standard-table lock (table declaration): a standard table keeps its lifetime and
//   execution;
// - the element check (connector, inlet, outlet, trigger, external program, loader, dumper): a
//   temporary element of the class gets the members and runs its check with the element path,
//   in a copy of the variables table, so that a refused OK leaves no declaration behind;
// - none (screen): the flags are taken as they are.
// The edited element is the tree item's own copy without children: the forms that copy a
// temporary element into it (CopyFrom) leave it without children, as it was.

#include "editor/ElementEditHost.h"
#include "dialogs/FormModel.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class CMultiVarTable;
class EEXChecker;
class EEXConnector;
class EEXConnectorIn;
class EEXConnectorOut;
class EEXDatabaseInfo;
class EEXExternalProgram;
class EEXOnOffTrigger;
class EEXScreen;
class EEXStage;
class EEXStageTreeItem;
class EEXStageTreeItemArray;
class EEXStageTreeItemPath;
class EEXTableDumper;
class EEXTableLoader;

// The element-check rule: the element's check with the path, in a copy of the tables, with a
// fresh tree position. The check shows its own messages.
bool CheckTemporaryElement(EEXStageTreeItem& element, EEXStageTreeItemPath* path,
                           const CMultiVarTable& tables);

// The element takes the temporary element's values by its copy operation (its assignment where
// the class copies by assignment) and keeps its id; the element is the tree's childless copy, so
// no child list is lost.
template <class T>
void TakeElementValues(T& element, T& temporary)
{
    temporary.SetId(element.GetId());
    if constexpr (requires { element.CopyFrom(temporary, true); })
        element.CopyFrom(temporary, true);
    else if constexpr (std::is_copy_assignable_v<T>)
        element = temporary;
    else
        element.CopyFrom(temporary);
}

// The names a table list offers, in declaration order: every table that is not a standard one
// and the standard table "contracts", with "subjects" too when withSubjects is set (the inlet
// and outlet lists; the boxes and slide sequences list no "subjects").
std::vector<std::string> SelectableTableNames(const EEXStageTreeItemArray* declarations,
                                              bool withSubjects = true);

// The stage's start choice: radio group "Start".
enum EStageStart : int32_t { startWaitForAll = 0, startIfPossible = 1, startIf = 2 };

class CStageForm : public CForm {
public:
    enum : int32_t {
        idName = 1067,
        idWaitForAll = 1287,
        idStartIfPossible = 1292,
        idStartIf = 1112,
        idCondition = 1022,
        idSingleEntry = 1283,
        idSingleEntryContinuation = 1284,
        idTimeoutIfNoInput = 1286,
        idTimeoutAlways = 1113,
        idTimeoutNever = 1285,
        idTimeout = 1174,
    };
    CStageForm(EEXStage& stage, CMultiVarTable& tables);
    void OnControlChanged(int32_t id) override;

    std::string m_name;
    int32_t m_start = startIfPossible;
    std::string m_condition;
    int32_t m_singleEntry = 0;
    int32_t m_singleEntryContinuation = 0;
    int32_t m_timeoutType = 0;
    std::string m_timeout;

protected:
    void OnOpen() override;
    bool Validate() override;

private:
    EEXStage& m_stage;
    CMultiVarTable& m_tables;
};

class CScreenForm : public CForm {
public:
    enum : int32_t { idUsesBackground = 1188, idWithAlert = 1353, idWithoutAlert = 1354 };
    explicit CScreenForm(EEXScreen& screen);

    int32_t m_usesBackground = 0;
    int32_t m_withAlert = 0;
    int32_t m_withoutAlert = 0;

protected:
    bool Validate() override;

private:
    EEXScreen& m_screen;
};

class CTableForm : public CForm {
public:
    enum : int32_t {
        idName = 1067,
        idPeriod = 1263,
        idTreatment = 1264,
        idSession = 1265,
        idWithFirst = 1241,
        idWithEach = 1266,
        idWithLast = 1267,
        idUses = 1068,
    };
    CTableForm(EEXDatabaseInfo& table, CMultiVarTable& tables);
    void OnControlChanged(int32_t id) override;
    // Writes the stored name, execution and lifetime back into their controls.
    void ResetFixedControls();

    std::string m_name;
    int32_t m_lifetime = 0;
    int32_t m_execute = 0;
    std::string m_uses;

protected:
    void OnOpen() override;
    bool Validate() override;

private:
    EEXDatabaseInfo& m_table;
    CMultiVarTable& m_tables;
};

class CCheckerForm : public CForm {
public:
    enum : int32_t { idCondition = 1194, idMessage = 1195, idYes = 1022, idNo = 1023 };
    CCheckerForm(EEXChecker& checker, CMultiVarTable& tables);

    std::string m_condition;
    std::string m_message;
    std::string m_yes;
    std::string m_no;

protected:
    bool Validate() override;

private:
    EEXChecker& m_checker;
    CMultiVarTable& m_tables;
};

// The element-check rule of the forms below: the form's own test first (a condition that must
// parse), then a temporary element of the class gets the members (Fill) and runs its check with
// the path in a copy of the variables table; on success the element takes the temporary
// element's values by its copy operation and keeps its id, or, for the forms that store field
// by field, the members (Fill) and nothing else.
enum class EStoreBack { CopyOperation, FieldByField };

template <class T>
class CElementCheckForm : public CForm {
protected:
    CElementCheckForm(int32_t resourceId, std::string caption, T& element,
                      const CElementEditContext& context,
                      EOkMode okMode = EOkMode::ElementCheckPath,
                      EStoreBack storeBack = EStoreBack::CopyOperation)
        : CForm(resourceId, std::move(caption), okMode),
          m_element(element),
          m_context(context),
          m_storeBack(storeBack)
    {
    }
    virtual bool Precheck() { return true; }
    virtual void Fill(T& temporary) const = 0;
    bool Validate() override;

    T& m_element;
    CElementEditContext m_context;
    EStoreBack m_storeBack;
};

class CConnectorForm : public CElementCheckForm<EEXConnector> {
public:
    enum : int32_t {
        idName = 1067,
        idCondition = 1194,
        idHost = 1024,
        idPort = 1022,
        idReconnect = 1023,
        idPassive = 1446,
    };
    CConnectorForm(EEXConnector& connector, const CElementEditContext& context);
    void OnControlChanged(int32_t id) override;

    std::string m_name;
    std::string m_condition;
    std::string m_host;
    std::string m_port;
    std::string m_reconnect;
    int32_t m_passive = 0;

protected:
    void OnOpen() override;
    void Fill(EEXConnector& temporary) const override;
};

class CConnectorInForm : public CElementCheckForm<EEXConnectorIn> {
public:
    enum : int32_t { idMessageId = 1441, idCondition = 1194, idTable = 1191, idEventTime = 1023 };
    CConnectorInForm(EEXConnectorIn& inlet, const CElementEditContext& context);

    std::string m_messageId;
    std::string m_condition;
    std::string m_table;
    std::string m_eventTime;

protected:
    void Fill(EEXConnectorIn& temporary) const override;
};

class CConnectorOutForm : public CElementCheckForm<EEXConnectorOut> {
public:
    enum : int32_t {
        idMessageId = 1441,
        idCondition = 1194,
        idTable = 1191,
        idRecordCondition = 1445,
    };
    CConnectorOutForm(EEXConnectorOut& outlet, const CElementEditContext& context);

    std::string m_messageId;
    std::string m_condition;
    std::string m_table;
    std::string m_recordCondition;

protected:
    void Fill(EEXConnectorOut& temporary) const override;
};

class CTriggerForm : public CElementCheckForm<EEXOnOffTrigger> {
public:
    enum : int32_t {
        idName = 1067,
        idCondition = 1194,
        idOn = 1435,
        idOff = 1436,
        idEventTime = 1023
    };
    CTriggerForm(EEXOnOffTrigger& trigger, const CElementEditContext& context);

    std::string m_name;
    std::string m_condition;
    int32_t m_what = 0;
    std::string m_eventTime;

protected:
    void Fill(EEXOnOffTrigger& temporary) const override;
};

class CExternalProgramForm : public CElementCheckForm<EEXExternalProgram> {
public:
    enum : int32_t {
        idCondition = 1022,
        idVarnex = 1421,
        idPellor = 1422,
        idStartNew = 1432,
        idCommandLine = 1025,
        idDirectory = 1026,
    };
    CExternalProgramForm(EEXExternalProgram& program, const CElementEditContext& context);

    std::string m_condition;
    int32_t m_runOnClient = 0;
    int32_t m_startNewProgram = 0;
    std::string m_commandLine;
    std::string m_directory;

protected:
    // The condition, when not empty, must parse.
    bool Precheck() override;
    void Fill(EEXExternalProgram& temporary) const override;
};

class CTableLoaderForm : public CElementCheckForm<EEXTableLoader> {
public:
    enum : int32_t {
        idCondition = 1022,
        idAppend = 1026,
        idReplace = 1027,
        idModify = 1029,
        idModifyKeys = 1030,
    };
    CTableLoaderForm(EEXTableLoader& loader, const CElementEditContext& context);

    std::string m_condition;
    std::string m_append;
    std::string m_replace;
    std::string m_modify;
    std::string m_modifyKeys;

protected:
    // The condition, when not empty, must parse.
    bool Precheck() override;
    void Fill(EEXTableLoader& temporary) const override;
};

class CTableDumperForm : public CElementCheckForm<EEXTableDumper> {
public:
    enum : int32_t { idCondition = 1022, idOutput = 1424, idTables = 1426 };
    CTableDumperForm(EEXTableDumper& dumper, const CElementEditContext& context);

    std::string m_condition;
    std::string m_output;
    std::string m_tables;

protected:
    // The condition, when not empty, must parse.
    bool Precheck() override;
    void Fill(EEXTableDumper& temporary) const override;
};
