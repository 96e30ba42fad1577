// The forms whose OK runs the check of a temporary element: connector, inlet, outlet, on-off
// trigger, external program, table loader and dumper. A refused OK leaves the element and the
// editing tables as they were; an accepted one copies the values into the element.

#include "DialogTestSupport.h"

#include "dialogs/ElementForms.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"

namespace {
// The editing context of an element below a stage's connector.
struct CConnectorContext {
    // Owns the tables the context points to, so it must outlive the forms built from that context.
    CEditTables m_edit;
    CElementEditContext Context()
    {
        return {nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
};
}  // namespace

// Follows one form through three states: opened passive, switched to active, switched back.
// Opening only makes the host read-only, whereas ticking the box also empties it.
TEST(ConnectorForm, PassiveMakesTheHostReadOnlyAndEmpty)
{
    using C = CConnectorForm;
    CConnectorContext context;
    EEXConnector connector;
    connector.host = "lab";
    connector.passive = 1;
    CConnectorForm form(connector, context.Context());
    form.Open();
    CFormValues& v = form.Values();
    EXPECT_TRUE(v.IsReadOnly(C::idHost));
    v.SetChecked(C::idPassive, false);
    // Changing the value does not run the form's rule; this call does, as the window would after a
    // click.
    form.OnControlChanged(C::idPassive);
    EXPECT_FALSE(v.IsReadOnly(C::idHost));
    // The stored host is still there, which shows that opening the passive connector had not
    // cleared it.
    EXPECT_EQ(v.Get(C::idHost), "lab");
    v.SetChecked(C::idPassive, true);
    form.OnControlChanged(C::idPassive);
    EXPECT_TRUE(v.IsReadOnly(C::idHost));
    EXPECT_EQ(v.Get(C::idHost), "");
}

// The entries pass the check of a temporary connector and are then copied into the real one,
// condition and parsed condition included.
TEST(ConnectorForm, OkCopiesTheCheckedConnector)
{
    using C = CConnectorForm;
    CConnectorContext context;
    EEXConnector connector;
    // The id is not among the typed fields and must survive the copy from the temporary connector.
    connector.SetId(5);
    CConnectorForm form(connector, context.Context());
    form.Open();
    // The condition can be checked because CEditTables declares x as a number among the subject
    // variables.
    ASSERT_TRUE(TypeAndOk(form, {{C::idName, "peer"},
                                 {C::idCondition, "x > 1"},
                                 {C::idHost, "10.0.0.2"},
                                 {C::idPort, "7900"},
                                 {C::idReconnect, "5"}}));
    EXPECT_EQ(connector.m_name, "peer");
    EXPECT_EQ(connector.GetCondition(), "x > 1");
    EXPECT_NE(connector.GetParsedCondition(), nullptr);
    EXPECT_EQ(connector.host, "10.0.0.2");
    EXPECT_EQ(connector.port, "7900");
    EXPECT_EQ(connector.autoreconnectsecs, "5");
    EXPECT_EQ(connector.GetId(), 5);
}

TEST(ConnectorInletForms, TheTableListOffersSubjectsAndUserTablesButNoOtherStandardTable)
{
    CConnectorContext context;
    EEXConnectorIn inlet;
    // A standard table that exists but is not offered here, so the control must open empty.
    inlet.table = "globals";
    CConnectorInForm form(inlet, context.Context());
    form.Open();
    const CFormRow* list = form.Descriptor().FindRow(CConnectorInForm::idTable);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_kind, EFieldKind::DropDown);
    EXPECT_EQ(list->m_entries, (std::vector<std::string>{"subjects", "contracts"}));
    EXPECT_EQ(form.Values().Get(CConnectorInForm::idTable), "")
        << "a stored name the list does not offer is not chosen";

    // Added after the inlet's form was built and before the outlet's, so only the second list is
    // expected to contain it.
    context.m_edit.m_genParam.m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    EEXConnectorOut outlet;
    CConnectorOutForm out(outlet, context.Context());
    out.Open();
    EXPECT_EQ(out.Descriptor().FindRow(CConnectorOutForm::idTable)->m_entries,
              (std::vector<std::string>{"subjects", "contracts", "offers"}));
    // A new outlet already names "contracts", and since the list offers that name it is chosen on
    // opening.
    EXPECT_EQ(out.Values().Get(CConnectorOutForm::idTable), "contracts");
}

// Runs a refused and an accepted OK on one trigger and looks at the editing tables afterwards. A
// second trigger then uses the same variable name with the same tables.
TEST(ElementCheckForms, ARefusedOkLeavesElementAndTablesUnchanged)
{
    CConnectorContext context;
    CMultiVarTable& tables = context.m_edit.m_tables;
    EEXOnOffTrigger trigger;
    CTriggerForm form(trigger, context.Context());
    form.Open();
    CShownMessages shown;
    // The first try declares nothing that stays: the condition names a variable only the event
    // time would declare.
    EXPECT_FALSE(TypeAndOk(
        form, {{CTriggerForm::idCondition, "onTime > 1"}, {CTriggerForm::idEventTime, "onTime"}}));
    EXPECT_FALSE(shown.Shown().empty());
    shown.Shown().clear();
    EXPECT_EQ(trigger.eventtime, "");
    EXPECT_EQ(trigger.GetCondition(), "");
    // A valid try declares the event time as a number in the check's copy only.
    EXPECT_TRUE(TypeAndOk(form, {{CTriggerForm::idCondition, ""},
                                 {CTriggerForm::idEventTime, "onTime"},
                                 {CTriggerForm::idOn, "1"}}));
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{});
    EXPECT_EQ(trigger.eventtime, "onTime");
    // The value "1" typed for idOn is a radio index and picks the second choice, which is stored
    // as triggerOff.
    EXPECT_EQ(trigger.what, triggerOff);
    // Variables are looked up through the current context, so it is set to globals and subjects
    // before asking. The type 0 means that onTime is not declared.
    tables.SetContext2("globals", 0, "subjects", 0);
    EXPECT_EQ(tables.GetVariableType("onTime", 0), 0)
        << "no declaration is left in the editing tables";

    // So the name can still be used as a text elsewhere without a false type error.
    EEXOnOffTrigger other;
    CTriggerForm second(other, context.Context());
    second.Open();
    shown.Shown().clear();
    ASSERT_TRUE(TypeAndOk(second, {{CTriggerForm::idEventTime, "onTime"}}));
    EXPECT_TRUE(shown.Shown().empty());
}

// An incomplete condition refuses the OK of either form, and an empty one passes. Both forms are
// used again after the refusal.
TEST(ElementCheckForms, ConditionsOfProgramElementsMustParse)
{
    CConnectorContext context;
    CShownMessages shown;
    EEXTableDumper dumper;
    CTableDumperForm dump(dumper, context.Context());
    dump.Open();
    EXPECT_FALSE(TypeAndOk(
        dump, {{CTableDumperForm::idCondition, "x >"}, {CTableDumperForm::idOutput, "out.txt"}}));
    // The output name was valid, yet it may not be stored when the condition in the same OK fails.
    EXPECT_EQ(dumper.outputfilename, "");
    // The output name is not typed again; "out.txt" is still in the form from the refused try and
    // is stored now.
    EXPECT_TRUE(TypeAndOk(dump, {{CTableDumperForm::idCondition, ""},
                                 {CTableDumperForm::idTables, "subjects;globals"}}));
    EXPECT_EQ(dumper.outputfilename, "out.txt");
    EXPECT_EQ(dumper.tabledescriptions, "subjects;globals");

    EEXExternalProgram program;
    // Set before opening, so that the disabled check box has a known value to carry through the
    // OK.
    program.startnewprogram = 0;
    CExternalProgramForm run(program, context.Context());
    run.Open();
    EXPECT_FALSE(run.Values().IsEnabled(CExternalProgramForm::idStartNew));
    // The unclosed bracket cannot be parsed, so this OK is refused; the next one replaces the
    // condition.
    EXPECT_FALSE(TypeAndOk(run, {{CExternalProgramForm::idCondition, "(1"}}));
    EXPECT_TRUE(TypeAndOk(run, {{CExternalProgramForm::idCondition, "g > 1"},
                                {CExternalProgramForm::idVarnex, "1"},
                                {CExternalProgramForm::idCommandLine, "viewer.exe"}}));
    EXPECT_EQ(program.GetCondition(), "g > 1");
    // The 1 typed under idVarnex is the entry that ends up in runonclient.
    EXPECT_EQ(program.runonclient, 1);
    EXPECT_EQ(program.startnewprogram, 0) << "the disabled check box keeps its value";
    EXPECT_EQ(program.commandline, "viewer.exe");
}

// An accepted OK writes all the form's values to the loader, hidden ones included, so opening has
// to load the hidden fields too. Otherwise the two modify settings would come back empty.
TEST(ElementCheckForms, TheLoadersHiddenFieldsTravelThroughAnOk)
{
    CConnectorContext context;
    EEXTableLoader loader;
    loader.inputmodifyfilename = "modify.txt";
    loader.inputmodifyfilekeyvars = "Subject, Period";
    CTableLoaderForm form(loader, context.Context());
    form.Open();
    EXPECT_FALSE(form.Values().IsShown(CTableLoaderForm::idModify));
    EXPECT_FALSE(form.Values().IsShown(CTableLoaderForm::idModifyKeys));
    // Only the append file is typed, so the two modify texts checked below can have come only from
    // the loader itself.
    ASSERT_TRUE(TypeAndOk(form, {{CTableLoaderForm::idAppend, "more.txt"}}));
    EXPECT_EQ(loader.inputappendfilename, "more.txt");
    EXPECT_EQ(loader.inputmodifyfilename, "modify.txt");
    EXPECT_EQ(loader.inputmodifyfilekeyvars, "Subject, Period");
}
