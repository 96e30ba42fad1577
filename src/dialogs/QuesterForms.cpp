/*
 * Moves the values of five questionnaire elements (ruler, button, address form, question form,
 * question) between the element and the rows of its form. Each constructor copies the element's
 * fields into form members and ties rows to them; Fill later writes the members into a temporary
 * element, which is what gets checked. The question form also tests its program text separately,
 * and the question form for single items shows or hides rows as its type and two of its checks
 * change. A field added to an element here needs both its copy in the constructor and its line in
 * Fill.
 */
#include "dialogs/QuesterForms.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "treatment/questionnaire/Quester.h"

// ---- Ruler --------------------------------------------------------------------------------------

CQuesterRulerForm::CQuesterRulerForm(EEXQuesterRuler& ruler, const CElementEditContext& context)
    : CElementCheckForm(188, "Ruler", ruler, context, EOkMode::ElementCheck)
{
    // The four sizes stay texts throughout, so a unit typed with a number, such as the p or %
    // named in the note below, reaches the element's check unconverted.
    m_leftBorder = ruler.leftborder;
    m_rightBorder = ruler.rightborder;
    m_space = ruler.space;
    m_labelSize = ruler.labelsize;
    AddRow(idLeftBorder, "Distance to left margin", EFieldKind::Text, m_leftBorder);
    AddRow(idRightBorder, "Distance to right margin", EFieldKind::Text, m_rightBorder);
    AddRow(idSpace, "Distance between label and item", EFieldKind::Text, m_space);
    AddRow(idLabelSize, "Size of label", EFieldKind::Text, m_labelSize);
    AddNote(
        "All sizes can be entered either absolutely in points [p] or relative to the screen "
        "width in percent [%].\nHalf of the distance between label and item is also added "
        "at the left and right borders.");
}

void CQuesterRulerForm::Fill(EEXQuesterRuler& temporary) const
{
    // Writes to the temporary and leaves the edited ruler alone, so a refused check has nothing to
    // undo here.
    temporary.leftborder = m_leftBorder;
    temporary.rightborder = m_rightBorder;
    temporary.space = m_space;
    temporary.labelsize = m_labelSize;
}

// ---- Button -------------------------------------------------------------------------------------

CQuesterButtonForm::CQuesterButtonForm(EEXQuesterButton& button, const CElementEditContext& context)
    : CElementCheckForm(189, "Button", button, context, EOkMode::ElementCheck)
{
    m_name = button.name;
    AddRow(idName, "Name", EFieldKind::Text, m_name);
}

void CQuesterButtonForm::Fill(EEXQuesterButton& temporary) const { temporary.name = m_name; }

// ---- Address form -------------------------------------------------------------------------------

CQuesterAdressForm::CQuesterAdressForm(EEXQuesterAdress& adress, const CElementEditContext& context)
    : CElementCheckForm(190, "Adress", adress, context, EOkMode::ElementCheck)
{
    // Each entry pairs a control with the form member it edits and the element field it starts
    // from, through pointers to members. The entry for City, for example, copies locationtext into
    // m_location and ties m_location to idLocation. The order of the entries is the order in which
    // the rows are added.
    const struct {
        int32_t id;
        const char* label;
        std::string CQuesterAdressForm::*member;
        std::string EEXQuesterAdress::*field;
    } rows[] = {
        {idTitle, "Address Form", &CQuesterAdressForm::m_title, &EEXQuesterAdress::title},
        {idFirstName, "First Name", &CQuesterAdressForm::m_firstName,
         &EEXQuesterAdress::firstnametext},
        {idLastName, "Last Name", &CQuesterAdressForm::m_lastName, &EEXQuesterAdress::lastnametext},
        {idStreet, "Address", &CQuesterAdressForm::m_street, &EEXQuesterAdress::streettext},
        {idZipCode, "Postal code", &CQuesterAdressForm::m_zipCode, &EEXQuesterAdress::zipcodetext},
        {idLocation, "City", &CQuesterAdressForm::m_location, &EEXQuesterAdress::locationtext},
        {idTelephone, "Telephone", &CQuesterAdressForm::m_telephone, &EEXQuesterAdress::teltext},
        {idEmail, "E-Mail", &CQuesterAdressForm::m_email, &EEXQuesterAdress::emailtext},
        {idFurtherQuestion, "Do you want to participate in further experiments?",
         &CQuesterAdressForm::m_furtherQuestion, &EEXQuesterAdress::furtherexpquestiontext},
        {idFurtherYes, "Yes", &CQuesterAdressForm::m_furtherYes,
         &EEXQuesterAdress::furtherexpyestext},
        {idFurtherNo, "No", &CQuesterAdressForm::m_furtherNo, &EEXQuesterAdress::furtherexpnotext},
        {idHelpLabel, "Help", &CQuesterAdressForm::m_helpLabel, &EEXQuesterAdress::helplabel},
        {idHelpText, "Help text", &CQuesterAdressForm::m_helpText, &EEXQuesterAdress::helptext},
        {idButton, "Button label", &CQuesterAdressForm::m_button, &EEXQuesterAdress::buttontext},
    };
    for (const auto& row : rows) {
        // The member takes the element's text before its row is added, and the row gets the member
        // itself, so edits end up where Fill reads them.
        this->*row.member = adress.*row.field;
        AddRow(row.id, row.label, EFieldKind::Text, this->*row.member);
    }
}

void CQuesterAdressForm::Fill(EEXQuesterAdress& temporary) const
{
    // Not edited here: the form keeps its name.
    temporary.name = m_element.name;
    // Spelled out separately from the constructor's table: a new entry there is shown and edited
    // but reaches the temporary only with a matching line here.
    temporary.title = m_title;
    temporary.firstnametext = m_firstName;
    temporary.lastnametext = m_lastName;
    temporary.streettext = m_street;
    temporary.zipcodetext = m_zipCode;
    temporary.locationtext = m_location;
    temporary.teltext = m_telephone;
    temporary.emailtext = m_email;
    temporary.furtherexpquestiontext = m_furtherQuestion;
    temporary.furtherexpyestext = m_furtherYes;
    temporary.furtherexpnotext = m_furtherNo;
    temporary.helplabel = m_helpLabel;
    temporary.helptext = m_helpText;
    temporary.buttontext = m_button;
}

// ---- Question form ------------------------------------------------------------------------------

CQuesterQuestionnaireForm::CQuesterQuestionnaireForm(EEXQuesterQuestionnaire& form,
                                                     const CElementEditContext& context)
    : CElementCheckForm(191, "Questionnaire", form, context, EOkMode::ElementCheck)
{
    m_descriptor.m_sizable = true;
    m_name = form.name;
    m_title = form.title;
    m_programText = form.GetProgramText();
    AddRow(idName, "Name (ID)", EFieldKind::Text, m_name);
    AddRow(idTitle, "Title", EFieldKind::Text, m_title);
    AddRow(idProgram, "Program", EFieldKind::MultiLineText, m_programText);
}

// Tests the program text by itself, straight from the form member, without needing a filled
// temporary element. It gives false both when the text yields no program and when the program
// fails its check.
bool CQuesterQuestionnaireForm::Precheck()
{
    const std::unique_ptr<CCalcProgram> program = ParseProgram(m_programText);
    if (!program)
        return false;
    // The check may declare variables, so it works on a copy that is dropped on return; the
    // context's table stays unchanged whatever the outcome. The context must supply a table, as
    // the pointer is followed directly.
    CMultiVarTable copy(*m_context.variables);
    return program->Check(copy);
}

void CQuesterQuestionnaireForm::Fill(EEXQuesterQuestionnaire& temporary) const
{
    temporary.name = m_name;
    temporary.title = m_title;
    // Hands over the text, not the program parsed in Precheck, which no longer exists once that
    // method has returned.
    temporary.SetProgramText(m_programText);
}

// ---- Question -----------------------------------------------------------------------------------

CQuesterItemForm::CQuesterItemForm(EEXQuesterItem& item, const CElementEditContext& context)
    : CElementCheckForm(192, "Question", item, context, EOkMode::ElementCheck)
{
    m_label = item.label;
    m_variable = item.variable;
    m_min = item.min;
    m_max = item.max;
    m_inc = item.inc;
    m_rows = item.numtextlines;
    m_distance = item.spacearoundmiddleradiobutton;
    m_options = item.optionsText;
    m_input = item.input;
    m_wide = item.longformat;
    m_emptyAllowed = item.emptyallowed;
    // Taken over as a plain number, and Fill stores it back the same way. With no mapping in
    // between, the values of the radio group below must agree with the element's type numbers.
    m_type = item.type;
    AddRow(idLabel, "Label", EFieldKind::Text, m_label);
    AddRow(idVariable, "Variable", EFieldKind::Text, m_variable);
    AddRow(idMinimum, "Minimum", EFieldKind::Real, m_min);
    AddRow(idMaximum, "Maximum", EFieldKind::Real, m_max);
    AddRow(idResolution, "Resolution", EFieldKind::Real, m_inc);
    AddRow(idRows, "Num. rows", EFieldKind::Integer, m_rows);
    AddRow(idDistance, "Distance of central button", EFieldKind::Integer, m_distance);
    AddRow(idOptions, "Options", EFieldKind::MultiLineText, m_options);
    AddRow(idInput, "Input", EFieldKind::Check, m_input);
    AddRow(idWide, "Wide", EFieldKind::Check, m_wide);
    AddRow(idEmptyAllowed, "Empty allowed", EFieldKind::Check, m_emptyAllowed);
    AddRadio("Type ",
             {{idNumber, "Number"},
              {idText, "Text"},
              {idRadio, "Radiobuttons"},
              {idRadioLine, "Radioline"},
              {idButtons, "Buttons"},
              {idCheckbox, "Checkbox"},
              {idSlider, "Slider"},
              {idScrollbar, "Scrollbar"},
              {idRadioLineHeader, "Radiolinelabel"}},
             m_type);
}

// Links the layout rules, which speak of fields, to the controls of this form. A new
// EQuestionField needs a case here, or its control comes out as 0 and the intended row is never
// shown or hidden.
int32_t CQuesterItemForm::ControlOf(EQuestionField field)
{
    switch (field) {
    case questionFieldLabel: return idLabel;
    case questionFieldVariable: return idVariable;
    case questionFieldWide: return idWide;
    case questionFieldInput: return idInput;
    case questionFieldEmptyAllowed: return idEmptyAllowed;
    case questionFieldOptions: return idOptions;
    case questionFieldMinimum: return idMinimum;
    case questionFieldMaximum: return idMaximum;
    case questionFieldResolution: return idResolution;
    case questionFieldRows: return idRows;
    case questionFieldDistance: return idDistance;
    // The count is not a field; it is listed so that the switch covers the whole enum without a
    // default, which lets compilers warn about a forgotten field.
    case questionFieldCount: break;
    }
    return 0;
}

// Works out anew which rows are visible and applies that to every field, shown or hidden, so no
// row keeps its state from the previous type.
void CQuesterItemForm::ApplyLayout()
{
    // Reads the current control values, not m_type, m_input and m_wide, so the layout matches what
    // is selected on screen. The group is addressed by its first button, idNumber. The call has to
    // come before the loop, which reads its result from m_layout.
    ApplyTypeLayout(m_values.GetRadio(idNumber), m_values.IsChecked(idInput),
                    m_values.IsChecked(idWide), m_layout);
    // Stops before questionFieldCount, so the 0 that ControlOf gives for it never reaches Show.
    for (int field = 0; field < questionFieldCount; ++field)
        m_values.Show(ControlOf(EQuestionField(field)), m_layout.IsShown(EQuestionField(field)));
}

// Needed because the rows have to suit the stored type before anything has been clicked.
void CQuesterItemForm::OnOpen() { ApplyLayout(); }

void CQuesterItemForm::OnControlChanged(int32_t id)
{
    // Lists the nine type buttons and the two checks that ApplyTypeLayout takes as input. "Empty
    // allowed" is left out on purpose of the layout: its value does not affect which rows are
    // visible. A new type button must be added here as well as to the radio group, or choosing it
    // leaves the old rows in place.
    switch (id) {
    case idNumber:
    case idText:
    case idRadio:
    case idRadioLine:
    case idButtons:
    case idCheckbox:
    case idSlider:
    case idScrollbar:
    case idRadioLineHeader:
    case idInput:
    case idWide: ApplyLayout(); break;
    default: break;
    }
}

// Copies all twelve values whatever the layout shows. A minimum entered for one type is therefore
// still written after switching to a type that hides that row, and the element's check sees it
// along with the rest.
void CQuesterItemForm::Fill(EEXQuesterItem& temporary) const
{
    temporary.type = m_type;
    temporary.emptyallowed = m_emptyAllowed;
    temporary.input = m_input;
    temporary.longformat = m_wide;
    temporary.inc = m_inc;
    temporary.label = m_label;
    temporary.max = m_max;
    temporary.min = m_min;
    temporary.numtextlines = m_rows;
    temporary.spacearoundmiddleradiobutton = m_distance;
    temporary.optionsText = m_options;
    temporary.variable = m_variable;
}
