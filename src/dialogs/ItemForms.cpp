/*
 * Builds the property forms for items, buttons, slides and slide sequences. Each constructor
 * copies the element's fields into members and binds rows to them, and Fill copies the members
 * into an element of the same class. The inherited OK rule uses Fill on a temporary element for
 * the check; for the button, slide and sequence forms it uses Fill again on the edited element. A
 * field that is editable here must therefore appear in the constructor, in a row and in Fill, or
 * its edit is lost.
 */
#include "dialogs/ItemForms.h"

#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/SlideShow.h"

// ---- Item
// ----------------------------------------------------------------------------------------

CItemForm::CItemForm(EEXInfoItem& item, const CElementEditContext& context)
    : CElementCheckForm(164, "Item", item, context)
{
    m_label = item.label;
    m_variable = item.variable;
    m_layout = item.format;
    m_input = item.input;
    m_minimum = item.min;
    m_maximum = item.max;
    m_showDefault = item.showdefault;
    m_emptyAllowed = item.emptyallowed;
    m_default = item.defaultvalue;
    m_eventTime = item.eventtime;
    AddRow(idLabel, "Label", EFieldKind::MultiLineText, m_label);
    AddRow(idVariable, "Variable", EFieldKind::Text, m_variable);
    AddRow(idLayout, "Layout", EFieldKind::MultiLineText, m_layout);
    AddRow(idInput, "Input", EFieldKind::Check, m_input);
    AddRow(idMinimum, "Minimum", EFieldKind::Text, m_minimum);
    AddRow(idMaximum, "Maximum", EFieldKind::Text, m_maximum);
    AddRow(idShowDefault, "Show value (value of variable or default)", EFieldKind::Check,
           m_showDefault);
    AddRow(idEmptyAllowed, "Empty allowed", EFieldKind::Check, m_emptyAllowed);
    // This row and the next start hidden, but OnOpen settles the real state: with Input checked,
    // both are shown before the user sees the form.
    AddRow(idDefault, "Default", EFieldKind::Text, m_default).m_hidden = true;
    AddRow(idEventTime, "Event time", EFieldKind::Text, m_eventTime).m_hidden = true;
}

void CItemForm::ShowInputControls()
{
    // Reads the control and not m_input, because the member is updated only by the exchange on OK
    // and would lag behind a click.
    const bool input = m_values.IsChecked(idInput);
    for (const int32_t id : {int32_t(idMinimum), int32_t(idMaximum), int32_t(idShowDefault),
                             int32_t(idEmptyAllowed), int32_t(idDefault), int32_t(idEventTime)})
        m_values.Show(id, input);
}

// Works because Open has already put m_input into the check box; before that exchange the box
// would read as unchecked and the input rows would be hidden.
void CItemForm::OnOpen() { ShowInputControls(); }

void CItemForm::OnControlChanged(int32_t id)
{
    if (id == idInput)
        ShowInputControls();
}

// The input fields are written even when Input is off, so limits and a default entered earlier
// survive switching it off and on again.
void CItemForm::Fill(EEXInfoItem& item) const
{
    item.label = m_label;
    item.variable = m_variable;
    item.format = m_layout;
    item.input = m_input;
    item.min = m_minimum;
    item.max = m_maximum;
    item.showdefault = m_showDefault;
    item.emptyallowed = m_emptyAllowed;
    item.defaultvalue = m_default;
    item.eventtime = m_eventTime;
}

// ---- Button
// --------------------------------------------------------------------------------------

CButtonForm::CButtonForm(EEXContractButton& button, const CElementEditContext& context)
    : CElementCheckForm(187, "Button", button, context, EOkMode::ElementCheckPath,
                        EStoreBack::FieldByField)
{
    m_name = button.m_name;
    m_noRecord = button.norecordmadeorselected;
    m_clearInput = button.clearinputafterok;
    // Two flags become one choice, and donotterminatestage wins: if both are 1 the form shows No,
    // and Fill then stores 0 for terminatestage and 1 for donotterminatestage.
    m_leaveStage = button.donotterminatestage ? leaveStageNo
                   : button.terminatestage    ? leaveStageYes
                                              : leaveStageNormal;
    // Kept apart from the choice so that a button left on Automatic gets its old colour value back
    // unchanged.
    m_storedColor = button.buttoncolor;
    // The colour value counts only when specialbuttoncolor is set. A special colour other than
    // kButtonColorRed is shown as Gray, and OK then stores kButtonColorGray for it.
    m_color = !button.specialbuttoncolor              ? buttonColorAutomatic
              : button.buttoncolor == kButtonColorRed ? buttonColorRed
                                                      : buttonColorGray;
    m_eventTime = button.eventtime;
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRow(idNoRecord, "No record created or selected", EFieldKind::Check, m_noRecord);
    AddRow(idClearInput, "Clear entry after OK", EFieldKind::Check, m_clearInput);
    // The exchange stores a button's position in this list in m_leaveStage, so the order Normal,
    // Yes, No has to agree with the leaveStage constants.
    AddRadio("Leave Stage",
             {{idLeaveNormal,
               "Normal (i.e. stage is not left after click if stage is left "
               "after timeout and button is contained in contract creation or "
               "selection box)"},
              {idLeaveYes, "Yes"},
              {idLeaveNo, "No"}},
             m_leaveStage);
    // The same holds here for the buttonColor constants: position 0 is Automatic, 1 is Gray and 2
    // is Red.
    AddRadio("Color", {{idAutomatic, "Automatic"}, {idGray, "Gray"}, {idRed, "Red"}}, m_color);
    AddRow(idEventTime, "Event time", EFieldKind::Text, m_eventTime);
}

void CButtonForm::Fill(EEXContractButton& button) const
{
    button.m_name = m_name;
    button.norecordmadeorselected = m_noRecord;
    button.clearinputafterok = m_clearInput;
    // At most one of the two flags becomes 1. The normal choice, or no choice at all (-1), clears
    // both.
    button.terminatestage = m_leaveStage == leaveStageYes ? 1 : 0;
    button.donotterminatestage = m_leaveStage == leaveStageNo ? 1 : 0;
    switch (m_color) {
    case buttonColorGray:
        button.specialbuttoncolor = 1;
        button.buttoncolor = kButtonColorGray;
        break;
    case buttonColorRed:
        button.specialbuttoncolor = 1;
        button.buttoncolor = kButtonColorRed;
        break;
    // Takes Automatic and also -1, the index when no button is chosen.
    default:
        button.specialbuttoncolor = 0;
        button.buttoncolor = m_storedColor;
        break;
    }
    button.eventtime = m_eventTime;
}

// ---- Slide and slide sequence
// --------------------------------------------------------------------

namespace {
// The unit of a slide's duration by the first slide show on the path.
std::string DurationUnit(const EEXStageTreeItemPath* path)
{
    // The path may be null, in which case the loop does not run and the unit is seconds. Elements
    // that are not slide shows fail the cast and are passed over; the first slide show in index
    // order decides, even if another follows.
    for (int i = 0; path && i < path->GetSize(); ++i)
        if (const auto* show = dynamic_cast<const EEXSlideShowWindow*>(path->GetItem(i)))
            return show->vsync ? "frames" : "seconds";
    return "seconds";
}
}  // namespace

CSlideForm::CSlideForm(EEXSlide& slide, const CElementEditContext& context)
    : CElementCheckForm(231, "Dialog", slide, context, EOkMode::ElementCheckPath,
                        EStoreBack::FieldByField)
{
    m_name = slide.m_name;
    m_displayCondition = slide.displaycondition;
    m_duration = slide.duration;
    // Worked out once when the form is made, from the path in the context. It is bound to a
    // shown-only row and left out of Fill, so it never reaches the slide.
    m_unit = DurationUnit(context.path);
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRow(idDisplayCondition, "Display Condition", EFieldKind::Text, m_displayCondition);
    AddRow(idDuration, "Duration", EFieldKind::Text, m_duration);
    AddRow(idUnit, "", EFieldKind::Shown, m_unit);
}

// With field-by-field storing this also runs on the edited slide, so just these three fields
// change there.
void CSlideForm::Fill(EEXSlide& slide) const
{
    slide.m_name = m_name;
    slide.displaycondition = m_displayCondition;
    slide.duration = m_duration;
}

CSlideSequenceForm::CSlideSequenceForm(EEXSlideSequence& sequence,
                                       const CElementEditContext& context)
    : CElementCheckForm(230, "Dialog", sequence, context, EOkMode::ElementCheckPath,
                        EStoreBack::FieldByField)
{
    m_name = sequence.m_name;
    m_table = sequence.table;
    m_condition = sequence.condition;
    m_sorting = sequence.sorting;
    m_displayCondition = sequence.displaycondition;
    m_repetition = sequence.repetition;
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    // The entries must be in place before Open, which compares the stored table name with them.
    // The false leaves "subjects" out of the list, so a sequence that names it opens with no table
    // chosen.
    AddRow(idTable, "Table", EFieldKind::DropDown, m_table).m_entries =
        SelectableTableNames(context.tableDeclarations, false);
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idSorting, "Sorting", EFieldKind::Text, m_sorting);
    AddRow(idDisplayCondition, "Display Condition", EFieldKind::Text, m_displayCondition);
    // The value counts additional showings, as the unit text says: 0 shows the sequence once and 2
    // shows it three times. It is a text row, so the number exchange does not test it.
    AddRow(idRepetition, "Repeated", EFieldKind::Text, m_repetition).m_unit =
        "(sequence is shown 1 + value entered)";
}

// An empty table name is passed on as it is when no entry was chosen; this method makes no test of
// its own.
void CSlideSequenceForm::Fill(EEXSlideSequence& sequence) const
{
    sequence.m_name = m_name;
    sequence.table = m_table;
    sequence.condition = m_condition;
    sequence.sorting = m_sorting;
    sequence.displaycondition = m_displayCondition;
    sequence.repetition = m_repetition;
}
