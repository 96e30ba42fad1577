/*
 * Supplies the check of a temporary element and the list of selectable tables, and implements the
 * stage, screen, table and checker forms. Each form's constructor copies the element into fields
 * and builds rows on them, the control handlers keep dependent rows consistent, and Validate
 * writes the fields back. The stage and checker forms parse and check their expressions
 * themselves, the table form checks a temporary declaration, and the screen form has nothing to
 * check. In the forms that check, the element is written only after the last test has passed.
 */
#include "dialogs/ElementForms.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"

// The check gets its own copy of the variable tables and a fresh position, both dropped on return,
// so only the verdict reaches the caller. The path may be null; CTableForm passes it so.
bool CheckTemporaryElement(EEXStageTreeItem& element, EEXStageTreeItemPath* path,
                           const CMultiVarTable& tables)
{
    CMultiVarTable copy(tables);
    CTreePosition position;
    return element.Check(path, copy, position);
}

std::vector<std::string> SelectableTableNames(const EEXStageTreeItemArray* declarations,
                                              bool withSubjects)
{
    std::vector<std::string> names;
    // Null declarations are allowed and give an empty list.
    if (!declarations)
        return names;
    for (int i = 0; i < declarations->GetSize(); ++i) {
        // Entries that are not table declarations make the cast null and are skipped; the names
        // keep the order of the declarations.
        const auto* table = dynamic_cast<const EEXDatabaseInfo*>(declarations->GetItem(i));
        // withSubjects admits the table named "subjects" whatever its kind. Without it, that table
        // is treated like the others and must pass IsRecordListTable.
        if (table && ((withSubjects && table->m_name == "subjects") || table->IsRecordListTable()))
            names.push_back(table->m_name);
    }
    return names;
}

// ---- Stage --------------------------------------------------------------------------------------

CStageForm::CStageForm(EEXStage& stage, CMultiVarTable& tables)
    : CForm(168, "Stage", EOkMode::OwnValidation), m_stage(stage), m_tables(tables)
{
    m_name = stage.m_name;
    m_condition = stage.GetStartCondition();
    // Three start modes are derived from two stored values, and startwaitforall wins. If it is 0,
    // an empty condition means startIfPossible and a condition such as "a > 1" means startIf.
    m_start =
        stage.startwaitforall ? startWaitForAll : (m_condition.empty() ? startIfPossible : startIf);
    m_singleEntry = stage.singleentry;
    m_singleEntryContinuation = stage.singleentrycontinuation;
    // A stored type outside the range from timeoutIfNoInput to timeoutNever becomes -1, which
    // stands for none of the three options.
    m_timeoutType = stage.timeouttype >= timeoutIfNoInput && stage.timeouttype <= timeoutNever
                        ? stage.timeouttype
                        : -1;
    m_timeout = stage.GetTimeout();

    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRadio("Start",
             {{idWaitForAll, "Wait for all"},
              {idStartIfPossible, "Start if possible"},
              {idStartIf, "Start if..."}},
             m_start);
    AddRow(idCondition, "", EFieldKind::Text, m_condition);
    const char* entry = "Number of subjects in Stage";
    AddRow(idSingleEntry, "At most one per group in stage", EFieldKind::Check, m_singleEntry)
        .m_group = entry;
    AddRow(idSingleEntryContinuation, "... and in previous stage(s)", EFieldKind::Check,
           m_singleEntryContinuation)
        .m_group = entry;
    AddRadio(
        "Leave stage after timeout",
        {{idTimeoutIfNoInput, "If no input"}, {idTimeoutAlways, "Yes"}, {idTimeoutNever, "No"}},
        m_timeoutType);
    AddRow(idTimeout, "Timeout", EFieldKind::Text, m_timeout);
}

void CStageForm::OnOpen()
{
    // A radio group is addressed by the id of its first option, so idWaitForAll asks for the
    // choice of the whole group.
    m_values.Show(idCondition, m_values.GetRadio(idWaitForAll) == startIf);
    m_values.Show(idSingleEntryContinuation, m_values.IsChecked(idSingleEntry));
}

void CStageForm::OnControlChanged(int32_t id)
{
    switch (id) {
    case idSingleEntry:
        m_values.Show(idSingleEntryContinuation, m_values.IsChecked(idSingleEntry));
        // Cleared on every click of the box above, on or off, so the hidden continuation box can
        // never stay ticked.
        m_values.SetChecked(idSingleEntryContinuation, false);
        break;
    case idSingleEntryContinuation:
        // The continuation goes only with startIfPossible. Ticking it forces that mode and removes
        // the condition; in return, choosing one of the other two modes unticks it.
        if (m_values.IsChecked(idSingleEntryContinuation)) {
            m_values.SetRadio(idWaitForAll, startIfPossible);
            m_values.Set(idCondition, "");
            m_values.Show(idCondition, false);
        }
        break;
    case idWaitForAll:
        m_values.SetChecked(idSingleEntryContinuation, false);
        m_values.Show(idCondition, false);
        break;
    // The one start mode that leaves the continuation box as it is. The condition is merely hidden
    // here; Validate clears its text.
    case idStartIfPossible: m_values.Show(idCondition, false); break;
    case idStartIf:
        m_values.SetChecked(idSingleEntryContinuation, false);
        m_values.Show(idCondition, true);
        break;
    default: break;
    }
}

bool CStageForm::Validate()
{
    // The checks below change the context of the shared tables, not of a copy. The saver is
    // therefore created before the first change and lives until the function returns, by whichever
    // path.
    CVarTableContextSaver saver(m_tables);
    m_tables.SetContext1("globals", 0);
    // The timeout is checked with the globals alone and for every leave option, even when the
    // stage is set never to time out.
    std::unique_ptr<CCalcExpression> timeout = ParseExpression(m_timeout);
    if (!timeout || !timeout->Check(m_tables))
        return false;
    // Drops a text left over from another mode. Otherwise the constructor would read the stage as
    // startIf the next time it is opened.
    if (m_start == startIfPossible)
        m_condition.clear();
    if (m_start == startIf) {
        if (m_condition.empty()) {
            ShowMessage("You must enter a start condition.");
            return false;
        }
        // Unlike the timeout, the start condition is checked with the subjects table in context
        // too, so it may refer to a subject's variables.
        m_tables.SetContext2("globals", 0, "subjects", 0);
        const std::unique_ptr<CCalcExpression> condition = ParseExpression(m_condition);
        if (!condition) {
            ShowMessage("Error in start condition.");
            return false;
        }
        m_tables.PushContext("subjects", 0);
        // The result is kept so that PopContext runs before the return and matches the push
        // whether the check passes or fails.
        const bool passes = condition->Check(m_tables);
        m_tables.PopContext();
        if (!passes)
            return false;
    }
    // From here on nothing can fail. The parsed expressions are deleted before the condition and
    // timeout texts they belong to are replaced.
    m_stage.DeleteParsedExpressions();
    m_stage.startwaitforall = m_start == startWaitForAll ? 1 : 0;
    m_stage.SetStartCondition(m_condition);
    m_stage.singleentry = m_singleEntry;
    m_stage.singleentrycontinuation = m_singleEntryContinuation;
    m_stage.timeouttype = m_timeoutType;
    m_stage.m_name = m_name;
    m_stage.SetTimeout(m_timeout);
    return true;
}

// ---- Screen -------------------------------------------------------------------------------------

CScreenForm::CScreenForm(EEXScreen& screen) : CForm(227, "Screen", EOkMode::None), m_screen(screen)
{
    m_usesBackground = screen.usesbg;
    m_withAlert = screen.withalertscreen;
    m_withoutAlert = screen.noalertscreen;
    AddRow(idUsesBackground, "Background screen is being used", EFieldKind::Check,
           m_usesBackground);
    AddRow(idWithAlert, "With alert frame", EFieldKind::Check, m_withAlert);
    AddRow(idWithoutAlert, "Without alert frame", EFieldKind::Check, m_withoutAlert);
}

// The three flags are independent, so any combination is accepted and OK always succeeds.
bool CScreenForm::Validate()
{
    m_screen.usesbg = m_usesBackground;
    m_screen.withalertscreen = m_withAlert;
    m_screen.noalertscreen = m_withoutAlert;
    return true;
}

// ---- Table declaration
// ---------------------------------------------------------------------------

CTableForm::CTableForm(EEXDatabaseInfo& table, CMultiVarTable& tables)
    : CForm(195, "Table", EOkMode::StandardTableLock), m_table(table), m_tables(tables)
{
    m_name = table.m_name;
    m_lifetime = table.lifetime;
    m_execute = table.execute;
    m_uses = table.GetUses();
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRadio("Lifetime", {{idPeriod, "Period"}, {idTreatment, "Treatment"}, {idSession, "Session"}},
             m_lifetime);
    AddRadio("Program execution",
             {{idWithFirst, "When first subject enters stage"},
              {idWithEach, "Always when a subject enters stage"},
              {idWithLast, "When last subject enters stage"}},
             m_execute);
    AddRow(idUses, "Used Variables\n(comma separated)", EFieldKind::Text, m_uses);
}

// The used variables are shown only for the session lifetime; the handler below keeps to the same
// rule.
void CTableForm::OnOpen() { m_values.Show(idUses, m_values.GetRadio(idPeriod) == lifetimeSession); }

// Puts the name and both radio groups back from m_table, which still holds the original values
// because only Validate writes to it.
void CTableForm::ResetFixedControls()
{
    m_values.Set(idName, m_table.m_name);
    m_values.SetRadio(idWithFirst, m_table.execute);
    m_values.SetRadio(idPeriod, m_table.lifetime);
}

void CTableForm::OnControlChanged(int32_t id)
{
    switch (id) {
    case idPeriod:
    case idTreatment:
    case idSession:
    case idWithFirst:
    case idWithEach:
    case idWithLast:
        // For a standard table a click on either group is undone at once. The return skips the
        // visibility code, which would otherwise follow the clicked option and not the restored
        // one.
        if (m_table.m_isStandard) {
            ResetFixedControls();
            return;
        }
        if (id == idSession)
            m_values.Show(idUses, true);
        else if (id == idPeriod || id == idTreatment)
            m_values.Show(idUses, false);
        break;
    default: break;
    }
}

bool CTableForm::Validate()
{
    EEXDatabaseInfo temporary;
    temporary.m_name = m_name;
    temporary.lifetime = m_lifetime;
    temporary.execute = m_execute;
    temporary.SetUses(m_uses);
    // Compares with the declaration itself, so it holds however the fields came to differ. Name
    // and used variables are not part of this test.
    if (m_table.m_isStandard && (m_lifetime != m_table.lifetime || m_execute != m_table.execute)) {
        ShowMessage("You cannot modify the behavior of standard tables.");
        return false;
    }
    // Has to follow the assignment of the name it works from, and precede the check so that the
    // check sees the resulting properties.
    temporary.SetPropertiesFromName();
    if (!CheckTemporaryElement(temporary, nullptr, m_tables))
        return false;
    // The declaration keeps its place in the numbering.
    temporary.SetId(m_table.GetId());
    // The whole declaration is replaced, not single fields. A property that should survive an edit
    // must therefore be set on the temporary beforehand, as the id is.
    m_table = temporary;
    return true;
}

// ---- Checker ------------------------------------------------------------------------------------

CCheckerForm::CCheckerForm(EEXChecker& checker, CMultiVarTable& tables)
    : CForm(180, "Checker", EOkMode::OwnValidation), m_checker(checker), m_tables(tables)
{
    m_condition = checker.GetCondition();
    m_message = checker.message;
    m_yes = checker.yesButtonStr;
    m_no = checker.noButtonStr;
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idMessage, "Message\n(This message appears if the condition is not satisfied.)",
           EFieldKind::MultiLineText, m_message);
    AddRow(idYes, "\"yes\"-Button", EFieldKind::Text, m_yes);
    AddRow(idNo, "\"no\"-Button", EFieldKind::Text, m_no);
    AddNote(
        "With a \"yes\"-Button the subject may accept the input all the same; without one "
        "the \"no\"-Button only closes the message.");
}

bool CCheckerForm::Validate()
{
    // A copy takes the place of the stage form's saver: whatever Check does to the context stays
    // out of the shared tables.
    CMultiVarTable copy(m_tables);
    const std::unique_ptr<CCalcExpression> condition = ParseExpression(m_condition);
    // An empty condition gets no exemption here, unlike in the external program, loader and dumper
    // forms; it goes to the parser like any other text.
    if (!condition || !condition->Check(copy))
        return false;
    // Reached only with a condition that parsed and passed. The old parsed expressions go first,
    // then the new text is set; the message and button texts are stored unchecked.
    m_checker.DeleteParsedExpressions();
    m_checker.SetCondition(m_condition);
    m_checker.message = m_message;
    m_checker.yesButtonStr = m_yes;
    m_checker.noButtonStr = m_no;
    return true;
}
