/*
 * Runs the small modal dialogs behind the parameter table's matching commands and hands cell edits
 * on to the dialog host. CParamTableDialogs builds a form for each question, gives it the shared
 * runner and runs it until it closes. The type sizes reach the caller from the form's own
 * Validate, while the transformation's values stay in the form's members and are copied out after
 * the run.
 */
#include "dialogs/MatchingForms.h"

#include "dialogs/DialogHost.h"
#include "session/documents/DocumentCommandsMatching.h"

#include <optional>

// ---- Group Type -------------------------------------------------------------------------------

CGroupPartitionForm::CGroupPartitionForm(int groupSize, std::vector<int32_t>& typeSizes)
    : CForm(178, "Group Type", EOkMode::OwnValidation),
      m_groupSize(groupSize),
      m_typeSizes(typeSizes)
{
    AddRow(idType, "Type", EFieldKind::Text, m_text);
    AddNote("Example for an entry");
    AddNote(kGroupTypeExample);
    AddNote(kGroupTypeMeaning);
}

bool CGroupPartitionForm::Validate()
{
    std::optional<std::vector<int32_t>> sizes = ParseTypeSizes(m_text, m_groupSize);
    if (!sizes)
        return false;
    // Reached only with a complete list, so the caller's vector is replaced as a whole and never
    // holds part of an entry.
    m_typeSizes = std::move(*sizes);
    return true;
}

// ---- Matching Transformation ------------------------------------------------------------------

CMatchingTransformationForm::CMatchingTransformationForm()
    : CForm(194, "Matching Transformation", EOkMode::None)
{
    AddRadio("Action", {{idAdd, "Add"}, {idMultiply, "Multiply"}, {idShuffle, "Shuffle"}}, m_type);
    AddRow(idValue, "Value", EFieldKind::Integer, m_value);
}

// ---- The parameter table's dialogs ------------------------------------------------------------

bool CParamTableDialogs::EditParam(CParam& object, CGenParam& background, CPeriodParam* period,
                                   CRole* role)
{
    return CDialogHost(m_runner).EditParam(object, background, period, role);
}

bool CParamTableDialogs::AskTypeSizes(int groupSize, std::vector<int32_t>& typeSizes)
{
    CGroupPartitionForm form(groupSize, typeSizes);
    form.SetRunner(&m_runner);
    return m_runner.RunModal(form);
}

bool CParamTableDialogs::AskTransformation(int& kind, int32_t& value)
{
    CMatchingTransformationForm form;
    form.SetRunner(&m_runner);
    // Cancel leaves before the two assignments, so the caller's kind and value keep what they
    // held.
    if (!m_runner.RunModal(form))
        return false;
    kind = form.m_type;
    value = form.m_value;
    return true;
}
