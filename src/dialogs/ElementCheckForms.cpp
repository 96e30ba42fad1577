// The forms whose OK runs the element check of a temporary element (ElementForms.h).

#include "dialogs/ElementForms.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/elements/Programs.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/elements/SlideShow.h"

namespace {
// A condition that is not empty must parse (the parser reports why not).
bool OptionalConditionParses(const std::string& condition)
{
    // Only the syntax is tested and the parsed expression is dropped at once. The emptiness test
    // comes first so that an empty text never reaches the parser; a text of blanks is not empty
    // and does.
    return condition.empty() || ParseExpression(condition) != nullptr;
}
}  // namespace

// The OK path shared by the element forms: Precheck, fill a temporary element, check it, and only
// then store. Any failure returns false before m_element is touched, so a rejected entry leaves
// the element as it was.
template <class T>
bool CElementCheckForm<T>::Validate()
{
    if (!Precheck())
        return false;
    // T must be default-constructible. Whatever Fill does not set keeps its default in the
    // temporary, and that is what the check sees.
    T temporary;
    Fill(temporary);
    // The variables are dereferenced without a test: CreateElementForm refuses a null pointer and
    // CreateConnectorForm passes the address of a reference. The path may be null, as it is for
    // the questionnaire's elements.
    if (!CheckTemporaryElement(temporary, m_context.path, *m_context.variables))
        return false;
    // FieldByField runs the same Fill a second time, now on the real element, so properties that
    // Fill does not name are left alone there. The other mode hands the whole temporary to
    // TakeElementValues.
    if (m_storeBack == EStoreBack::FieldByField)
        Fill(m_element);
    else
        TakeElementValues(m_element, temporary);
    return true;
}

// Validate's body is visible only in this source file, so each element class whose form uses the
// template needs an instantiation here; without it, the form in another source file would not
// link.
template class CElementCheckForm<EEXConnector>;
template class CElementCheckForm<EEXConnectorIn>;
template class CElementCheckForm<EEXConnectorOut>;
template class CElementCheckForm<EEXOnOffTrigger>;
template class CElementCheckForm<EEXExternalProgram>;
template class CElementCheckForm<EEXTableLoader>;
template class CElementCheckForm<EEXTableDumper>;
template class CElementCheckForm<EEXInfoItem>;
template class CElementCheckForm<EEXContractButton>;
template class CElementCheckForm<EEXSlide>;
template class CElementCheckForm<EEXSlideSequence>;
template class CElementCheckForm<EEXQuesterRuler>;
template class CElementCheckForm<EEXQuesterButton>;
template class CElementCheckForm<EEXQuesterAdress>;
template class CElementCheckForm<EEXQuesterQuestionnaire>;
template class CElementCheckForm<EEXQuesterItem>;

// ---- Connector ----------------------------------------------------------------------------------

CConnectorForm::CConnectorForm(EEXConnector& connector, const CElementEditContext& context)
    : CElementCheckForm(237, "Connector", connector, context)
{
    // The fields are the form's working copy. The rows are tied to them and not to the connector,
    // which changes only when Validate stores.
    m_name = connector.m_name;
    m_condition = connector.GetCondition();
    m_host = connector.host;
    m_port = connector.port;
    m_reconnect = connector.autoreconnectsecs;
    m_passive = connector.passive;
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idHost, "Host", EFieldKind::Text, m_host);
    AddRow(idPort, "Port", EFieldKind::Text, m_port);
    AddRow(idReconnect, "Auto reconnect", EFieldKind::Text, m_reconnect).m_unit = "seconds";
    AddRow(idPassive, "Passive (Pellor is listening)", EFieldKind::Check, m_passive);
}

// Opening a passive connector only locks the host; its stored text stays. Clearing is left to the
// user's click, handled in OnControlChanged.
void CConnectorForm::OnOpen() { m_values.SetReadOnly(idHost, m_values.IsChecked(idPassive)); }

void CConnectorForm::OnControlChanged(int32_t id)
{
    if (id != idPassive)
        return;
    const bool passive = m_values.IsChecked(idPassive);
    m_values.SetReadOnly(idHost, passive);
    // Ticking the box empties the host as well as locking it. Unticking makes it editable again
    // but does not bring the old text back: "server1", ticked and unticked, ends as an empty
    // field.
    if (passive)
        m_values.Set(idHost, "");
}

// May run twice for one OK, first on the temporary and then on the element itself, so it has to
// depend on nothing but the form's fields. The condition goes through SetCondition, while the
// other values are assigned directly.
void CConnectorForm::Fill(EEXConnector& temporary) const
{
    temporary.m_name = m_name;
    temporary.SetCondition(m_condition);
    temporary.host = m_host;
    temporary.port = m_port;
    temporary.autoreconnectsecs = m_reconnect;
    temporary.passive = m_passive;
}

// ---- Inlet and outlet ---------------------------------------------------------------------------

CConnectorInForm::CConnectorInForm(EEXConnectorIn& inlet, const CElementEditContext& context)
    : CElementCheckForm(240, "Connector In", inlet, context)
{
    m_messageId = inlet.messageid;
    m_condition = inlet.GetCondition();
    m_table = inlet.table;
    m_eventTime = inlet.eventtime;
    AddRow(idMessageId, "Message ID", EFieldKind::Text, m_messageId);
    AddRow(idCondition, "Input Condition", EFieldKind::Text, m_condition);
    // With null declarations the list of entries is empty. The stored table name is the row's
    // value in either case, even when its table is not among the entries.
    AddRow(idTable, "Table", EFieldKind::DropDown, m_table).m_entries =
        SelectableTableNames(context.tableDeclarations);
    AddRow(idEventTime, "Event time", EFieldKind::Text, m_eventTime);
}

void CConnectorInForm::Fill(EEXConnectorIn& temporary) const
{
    temporary.messageid = m_messageId;
    temporary.SetCondition(m_condition);
    temporary.table = m_table;
    temporary.eventtime = m_eventTime;
}

CConnectorOutForm::CConnectorOutForm(EEXConnectorOut& outlet, const CElementEditContext& context)
    : CElementCheckForm(239, "Connector Out", outlet, context)
{
    // An outlet has two conditions that are easily mixed up: m_condition, labelled "Output
    // Condition", comes from GetCondition, while m_recordCondition, labelled just "Condition",
    // comes from recordcondition.
    m_messageId = outlet.messageid;
    m_condition = outlet.GetCondition();
    m_table = outlet.table;
    m_recordCondition = outlet.recordcondition;
    AddRow(idMessageId, "Message ID", EFieldKind::Text, m_messageId);
    AddRow(idCondition, "Output Condition", EFieldKind::Text, m_condition);
    AddRow(idTable, "Table", EFieldKind::DropDown, m_table).m_entries =
        SelectableTableNames(context.tableDeclarations);
    AddRow(idRecordCondition, "Condition", EFieldKind::Text, m_recordCondition);
    AddNote(
        "Only present records or newly created and/or selected records are sent to the "
        "peer. Modifications of records are not propagated. ");
}

void CConnectorOutForm::Fill(EEXConnectorOut& temporary) const
{
    // Each condition must return to the place it was read from: SetCondition takes the output
    // condition and recordcondition the one for the records.
    temporary.messageid = m_messageId;
    temporary.SetCondition(m_condition);
    temporary.table = m_table;
    temporary.recordcondition = m_recordCondition;
}

// ---- On-off trigger -----------------------------------------------------------------------------

CTriggerForm::CTriggerForm(EEXOnOffTrigger& trigger, const CElementEditContext& context)
    : CElementCheckForm(236, "On-Off Trigger", trigger, context)
{
    m_name = trigger.m_name;
    m_condition = trigger.GetCondition();
    // Converts the trigger's value to a radio index: triggerOn gives 0, anything else gives 1. The
    // options in AddRadio must therefore stay in the order on, off.
    m_what = trigger.what == triggerOn ? 0 : 1;
    m_eventTime = trigger.eventtime;
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRadio("What", {{idOn, "on show (ON)"}, {idOff, "on hide (OFF)"}}, m_what);
    AddRow(idEventTime, "Event time", EFieldKind::Text, m_eventTime);
    AddNote("[works only if the window stays turned on for some time on the same stage]");
}

void CTriggerForm::Fill(EEXOnOffTrigger& temporary) const
{
    temporary.m_name = m_name;
    temporary.SetCondition(m_condition);
    // The reverse of the constructor's mapping: index 0 becomes triggerOn and any other index
    // triggerOff. Both places have to change together if an option is added.
    temporary.what = m_what == 0 ? triggerOn : triggerOff;
    temporary.eventtime = m_eventTime;
}

// ---- External program, table loader, table dumper -----------------------------------------------

CExternalProgramForm::CExternalProgramForm(EEXExternalProgram& program,
                                           const CElementEditContext& context)
    : CElementCheckForm(233, "External Program", program, context)
{
    m_descriptor.m_sizable = true;
    m_condition = program.GetCondition();
    m_runOnClient = program.runonclient;
    m_startNewProgram = program.startnewprogram;
    m_commandLine = program.commandline;
    m_directory = program.currentdirectory;
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    // The stored flag is used directly as the radio index, with no conversion here or in Fill, so
    // the order of the two options is part of the meaning of the saved value.
    AddRadio("Run on", {{idVarnex, "Varnex"}, {idPellor, "Pellor"}}, m_runOnClient);
    // Shown and kept: nothing enables it.
    AddRow(idStartNew, "Always start new program", EFieldKind::Check, m_startNewProgram)
        .m_disabled = true;
    AddRow(idCommandLine, "Command Line", EFieldKind::Text, m_commandLine);
    AddRow(idDirectory, "Current Directory", EFieldKind::Text, m_directory);
}

// Runs before a temporary is built. An empty condition is accepted, one that does not parse stops
// OK; the command line and the directory are not examined at this point.
bool CExternalProgramForm::Precheck() { return OptionalConditionParses(m_condition); }

void CExternalProgramForm::Fill(EEXExternalProgram& temporary) const
{
    temporary.SetCondition(m_condition);
    temporary.runonclient = m_runOnClient;
    // The user cannot change this value, yet it must be copied: otherwise the temporary would hold
    // the default instead of the program's own setting.
    temporary.startnewprogram = m_startNewProgram;
    temporary.commandline = m_commandLine;
    temporary.currentdirectory = m_directory;
}

CTableLoaderForm::CTableLoaderForm(EEXTableLoader& loader, const CElementEditContext& context)
    : CElementCheckForm(234, "Table Loader", loader, context)
{
    m_descriptor.m_sizable = true;
    m_condition = loader.GetCondition();
    m_append = loader.inputappendfilename;
    m_replace = loader.inputreplacefilename;
    m_modify = loader.inputmodifyfilename;
    m_modifyKeys = loader.inputmodifyfilekeyvars;
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idAppend, "Append Filename", EFieldKind::Text, m_append);
    AddRow(idReplace, "Replace Filename", EFieldKind::Text, m_replace);
    // Created hidden and never shown; their values travel through unchanged.
    AddRow(idModify, "Modify Filename", EFieldKind::Text, m_modify).m_hidden = true;
    AddRow(idModifyKeys, "Modify File Key Vars\n(comma separated)", EFieldKind::Text, m_modifyKeys)
        .m_hidden = true;
}

// Looks at the condition alone. The file names and the key list first meet a check when the filled
// temporary is checked.
bool CTableLoaderForm::Precheck() { return OptionalConditionParses(m_condition); }

void CTableLoaderForm::Fill(EEXTableLoader& temporary) const
{
    temporary.SetCondition(m_condition);
    temporary.inputappendfilename = m_append;
    temporary.inputreplacefilename = m_replace;
    // The two hidden fields are filled like the visible ones. Left out, the temporary would be
    // checked with default values in place of the loader's own.
    temporary.inputmodifyfilename = m_modify;
    temporary.inputmodifyfilekeyvars = m_modifyKeys;
}

CTableDumperForm::CTableDumperForm(EEXTableDumper& dumper, const CElementEditContext& context)
    : CElementCheckForm(235, "Table Dumper", dumper, context)
{
    m_descriptor.m_sizable = true;
    m_condition = dumper.GetCondition();
    m_output = dumper.outputfilename;
    // The table list stays one string from here through Fill; the form neither splits it at the
    // semicolons nor checks the parts.
    m_tables = dumper.tabledescriptions;
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idOutput, "Output Filename", EFieldKind::Text, m_output);
    AddRow(idTables, "Tables\n(semicolon separated)", EFieldKind::Text, m_tables);
}

// Same rule as for the program and the loader: no condition at all is fine, a malformed one keeps
// the form open.
bool CTableDumperForm::Precheck() { return OptionalConditionParses(m_condition); }

void CTableDumperForm::Fill(EEXTableDumper& temporary) const
{
    // Covers each value the constructor read, so an OK without edits hands the same three values
    // back.
    temporary.SetCondition(m_condition);
    temporary.outputfilename = m_output;
    temporary.tabledescriptions = m_tables;
}

// The plot element forms (PlotForms.h) follow the same rule.
template class CElementCheckForm<EEXPlotAxis>;
// The plot classes must be complete types here, because instantiating Validate compiles the
// creation of a T.
template class CElementCheckForm<EEXPlotGraph>;
template class CElementCheckForm<EEXPlotInput>;
template class CElementCheckForm<EEXPlotLine>;
template class CElementCheckForm<EEXPlotPie>;
template class CElementCheckForm<EEXPlotPoint>;
template class CElementCheckForm<EEXPlotRect>;
template class CElementCheckForm<EEXPlotText>;
