/*
 * Copies a program's table, owner variable, condition and text into form members, and on OK puts
 * them through three stages: parse the text, parse the condition, check a temporary program. The
 * edited program is assigned once all three pass. A source line shared through CurrentSourceLine()
 * carries the place of a failed check back to the caret logic.
 */
#include "dialogs/ProgramForm.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/statements/CalcProgram.h"
#include "dialogs/ElementForms.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/Programs.h"

std::vector<std::string> AllTableNames(const EEXStageTreeItemArray* declarations)
{
    std::vector<std::string> names;
    if (!declarations)
        return names;
    // The cast gives null for entries of other kinds, so these are skipped while the order of the
    // tables is kept.
    for (int i = 0; i < declarations->GetSize(); ++i)
        if (const auto* table = dynamic_cast<const EEXDatabaseInfo*>(declarations->GetItem(i)))
            names.push_back(table->m_name);
    return names;
}

CProgramForm::CProgramForm(EEXProgram& program, const CElementEditContext& context)
    : CForm(171, "Program", EOkMode::OwnValidation), m_program(program), m_context(context)
{
    m_descriptor.m_sizable = true;
    m_table = program.table;
    m_ownerVariable = program.ownervariable;
    m_condition = program.GetCondition();
    m_programText = program.GetProgramText();
    AddRow(idTable, "Table", EFieldKind::DropDown, m_table).m_entries =
        AllTableNames(context.tableDeclarations);
    AddRow(idOwnerVariable, "Owner Variable", EFieldKind::Text, m_ownerVariable);
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idProgram, "Program", EFieldKind::MultiLineText, m_programText);
}

int32_t CProgramForm::CaretLineOf(int32_t reportedLine) const
{
    return reportedLine >= 1 ? reportedLine - 1 : m_caretLine;
}

bool CProgramForm::Validate()
{
    m_errorCaretLine.reset();
    int32_t errorLine = -1;
    // A failed parse that leaves errorLine at -1 goes on, so the check below decides.
    if (!ParseProgram(m_programText, &errorLine) && errorLine >= 1) {
        m_errorCaretLine = CaretLineOf(errorLine);
        return false;
    }
    int32_t conditionErrorLine = -1;
    if (!m_condition.empty() && !ParseExpression(m_condition, &conditionErrorLine) &&
        conditionErrorLine >= 1)
        return false;

    EEXProgram temporary;
    temporary.DeleteParsedExpressions();
    temporary.table = m_table;
    temporary.ownervariable = m_ownerVariable;
    temporary.SetCondition(m_condition);
    temporary.SetProgramText(m_programText);
    // Cleared first, so a line left by earlier work is not taken for this check's error.
    CurrentSourceLine() = -1;
    if (!m_context.variables ||
        !CheckTemporaryElement(temporary, m_context.path, *m_context.variables)) {
        // A condition without a parse is the condition's fault: the caret stays.
        if (m_condition.empty() || temporary.HasCondition())
            m_errorCaretLine = CaretLineOf(CurrentSourceLine());
        return false;
    }
    // The assignment copies the id too, so the temporary must carry the edited program's id
    // beforehand.
    temporary.SetId(m_program.GetId());
    m_program = temporary;
    return true;
}
