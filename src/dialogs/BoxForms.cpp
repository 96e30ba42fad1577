/*
 * Builds the property forms of the boxes and writes accepted entries back. A constructor passes
 * the box and its editing context to CBoxFormOf, which loads the common fields, then copies the
 * box's own options into members and makes a row for each option. On OK, ValidateBox combines
 * StoreBoxFields for the common fields with the form's Fill for its own, aimed at the edited box
 * or at a temporary one, depending on the form's mode. An option therefore has to be kept in step
 * in its member, the constructor's copy, the row and Fill. The template's member functions are
 * defined here, so the instantiations at the end must cover the box classes in use.
 */
#include "dialogs/BoxForms.h"

#include "dialogs/ElementForms.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/SlideShow.h"

// ---- The base
// ------------------------------------------------------------------------------------

template <class T>
CBoxFormOf<T>::CBoxFormOf(int32_t resourceId, std::string caption, EOkMode okMode, T& box,
                          const CElementEditContext& context)
    : CBoxForm(resourceId, std::move(caption), okMode, *context.variables),
      m_box(box),
      m_context(context)
{
    // Runs before the body of the derived constructor, so the common members are already filled
    // when a form adds its own rows. The initializer above dereferences context.variables, so a
    // context without a variables table must not be passed, even by a form that never uses the
    // rest of the context.
    LoadBoxFields(box);
}

// Gives the edited box itself, never the temporary one of ValidateBox. The conversion to
// EEXWindow* needs the complete class T, which the header only declares.
template <class T>
EEXWindow* CBoxFormOf<T>::GetWindow()
{
    return &m_box;
}

// Calls the virtual Fill of the concrete form in both modes, after StoreBoxFields. It returns
// false only when the check of a temporary box fails; a plain box has no further check here and
// takes the values at once.
template <class T>
bool CBoxFormOf<T>::ValidateBox()
{
    // A run-time test, so the code below it is compiled for the plain box classes too: each T must
    // be default constructible and accepted by CheckTemporaryElement and TakeElementValues, even
    // if its form never gets there.
    if (m_descriptor.m_okMode == EOkMode::PlainBox) {
        StoreBoxFields(m_box);
        Fill(m_box);
        return true;
    }
    // A fresh box rather than a copy of m_box: it holds the defaults of its class until the next
    // two calls write into it. Fill must therefore write whatever the form has to preserve,
    // because an option it leaves out stays at the default in the box that is checked and taken
    // over.
    T temporary;
    StoreBoxFields(temporary);
    Fill(temporary);
    EEXStageTreeItemPath* path =
        m_descriptor.m_okMode == EOkMode::ElementCheckPath ? m_context.path : nullptr;
    // Leaving here drops the temporary box before m_box has been touched, which is what keeps a
    // refused OK without effect on the box.
    if (!CheckTemporaryElement(temporary, path, m_tables))
        return false;
    // Values are transferred and the object stays the same, so m_box and other references to the
    // edited box remain valid after OK.
    TakeElementValues(m_box, temporary);
    return true;
}

// The nine ids follow one another from idTopLeft, so the button for position i has the id 1230 +
// i. With three columns, position 5 is id 1235 in row 5 / 3 = 1 and column 5 % 3 = 2, counted from
// 0: the right end of the middle row. The last one, 1238, lies just below idInRows (1239), so the
// grid cannot grow without new ids.
template <class T>
void CBoxFormOf<T>::AddButtonPlacement(CButtonPlacement& placement,
                                       const std::string& arrangementTitle)
{
    std::vector<CRadioButton> positions;
    for (int32_t i = 0; i < 9; ++i)
        positions.push_back({CButtonPlacement::idTopLeft + i, ""});
    // The grid of unlabelled positions stands under the label "Buttons".
    AddNote("Buttons");
    // The buttons must be added in ascending order, because the stored position is the index
    // within the group and not the id.
    AddRadio("Position", std::move(positions), placement.m_position).m_columns = 3;
    AddRadio(
        arrangementTitle,
        {{CButtonPlacement::idInRows, "In rows"}, {CButtonPlacement::idInColumns, "In columns"}},
        placement.m_sequence);
}

// Needs the table declarations of the context. A form built with VariablesOnly has none, so it
// must not call this. The row is returned so that a caller can adjust it further.
template <class T>
CFormRow& CBoxFormOf<T>::AddTableList(int32_t id, std::string& table)
{
    CFormRow& row = AddRow(id, "Table", EFieldKind::DropDown, table);
    row.m_entries = SelectableTableNames(m_context.tableDeclarations, false);
    return row;
}

namespace {
// The context of a form that takes only the variables table.
CElementEditContext VariablesOnly(CMultiVarTable& tables) { return {nullptr, nullptr, &tables}; }
}  // namespace

// ---- Plain boxes
// ---------------------------------------------------------------------------------

CAnyBoxForm::CAnyBoxForm(EEXWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(169, "Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
}

// VariablesOnly returns a temporary context; this works because the base class keeps a copy in
// m_context and not a reference. The same holds for the other plain forms.
CStandardBoxForm::CStandardBoxForm(EEXDialogWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(166, "Standard Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
    m_buttons.Load(box);
    AddButtonPlacement(m_buttons, "Arrangement");
}

void CStandardBoxForm::Fill(EEXDialogWindow& box) const { m_buttons.Store(box); }

CGridBoxForm::CGridBoxForm(EEXGridWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(181, "Grid Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
    m_numRows = box.numrows;
    m_numColumns = box.numcolumns;
    // The flag and the radio index run in opposite directions: a set "fieldsinrows" selects index
    // 0, a cleared one index 1. Since the result is only ever 0 or 1, one of the two buttons is
    // chosen from the start.
    m_fieldsOrder = box.fieldsinrows ? 0 : 1;
    m_firstRowIsLabel = box.firstrowislabel;
    m_firstRowHeight = box.firstrowheight;
    m_firstColumnIsLabel = box.firstcolumnislabel;
    m_firstColumnWidth = box.firstcolumnwidth;
    m_labelSeparators = box.labelseparators;
    m_rowSeparators = box.rowseparators;
    m_columnSeparators = box.columnseparators;
    m_buttons.Load(box);
    AddRow(idNumRows, "Num. Rows", EFieldKind::Integer, m_numRows);
    AddRow(idNumColumns, "Num. Columns", EFieldKind::Integer, m_numColumns);
    AddRadio("Input",
             {{idFieldsInRows, "Input row-by-row (tab through rows)"},
              {idFieldsInColumns, "Input column-by-column (tab through columns)"}},
             m_fieldsOrder);
    AddRow(idFirstRowIsLabel, "First row contains labels", EFieldKind::Check, m_firstRowIsLabel);
    AddRow(idFirstRowHeight, "Height [%]", EFieldKind::Real, m_firstRowHeight);
    AddRow(idFirstColumnIsLabel, "First column contains labels", EFieldKind::Check,
           m_firstColumnIsLabel);
    AddRow(idFirstColumnWidth, "Width [%]", EFieldKind::Real, m_firstColumnWidth);
    AddRow(idLabelSeparators, "Separate labels by lines", EFieldKind::Check, m_labelSeparators);
    AddRow(idRowSeparators, "Separate rows by lines", EFieldKind::Check, m_rowSeparators);
    AddRow(idColumnSeparators, "Separate columns by lines", EFieldKind::Check, m_columnSeparators);
    AddButtonPlacement(m_buttons, "Sequence of buttons");
}

void CGridBoxForm::Fill(EEXGridWindow& box) const
{
    box.numrows = m_numRows;
    box.numcolumns = m_numColumns;
    // The inverse of the constructor's mapping: index 0 gives 1 and index 1 gives 0. A stored flag
    // other than 0 or 1, say 5, opens as row by row and comes back as 1.
    box.fieldsinrows = m_fieldsOrder == 0 ? 1 : 0;
    box.firstrowislabel = m_firstRowIsLabel;
    box.firstrowheight = m_firstRowHeight;
    box.firstcolumnislabel = m_firstColumnIsLabel;
    box.firstcolumnwidth = m_firstColumnWidth;
    box.labelseparators = m_labelSeparators;
    box.rowseparators = m_rowSeparators;
    box.columnseparators = m_columnSeparators;
    m_buttons.Store(box);
}

CHeaderBoxForm::CHeaderBoxForm(EEXHeaderWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(167, "Header Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
    m_showPeriods = box.showPeriods;
    m_showNumPeriods = box.showNumPeriods;
    m_periodText = box.periodtext;
    m_periodOfText = box.periodoftext;
    m_practicePrefix = box.practiceperiodprefix;
    m_showTime = box.showtime;
    m_timeText = box.timestr;
    m_pleaseDecideText = box.pleasedecidetext;
    AddRow(idShowPeriods, "Show current period number", EFieldKind::Check, m_showPeriods);
    AddRow(idShowNumPeriods, "Show total number of periods", EFieldKind::Check, m_showNumPeriods);
    AddRow(idPeriodText, "Name of \"Period\"", EFieldKind::Text, m_periodText);
    AddRow(idPeriodOfText, "Term for \"out of\"", EFieldKind::Text, m_periodOfText);
    AddRow(idPracticePrefix, "Prefix for trial periods", EFieldKind::Text, m_practicePrefix);
    AddRow(idShowTime, "Display time", EFieldKind::Check, m_showTime);
    AddRow(idTimeText, "Term for \"Remaining time\"", EFieldKind::Text, m_timeText);
    AddRow(idPleaseDecideText, "Term for \"Please reach a decision\"", EFieldKind::Text,
           m_pleaseDecideText);
}

// Writes straight into the edited box, as in all plain forms. An option missing here would keep
// its old value in the box, and the user's entry would be lost without a message.
void CHeaderBoxForm::Fill(EEXHeaderWindow& box) const
{
    box.showPeriods = m_showPeriods;
    box.showNumPeriods = m_showNumPeriods;
    box.periodtext = m_periodText;
    box.periodoftext = m_periodOfText;
    box.practiceperiodprefix = m_practicePrefix;
    box.showtime = m_showTime;
    box.timestr = m_timeText;
    box.pleasedecidetext = m_pleaseDecideText;
}

CHelpBoxForm::CHelpBoxForm(EEXHelpWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(165, "Help Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
    m_label = box.label;
    m_help = box.help;
    AddRow(idLabel, "Label", EFieldKind::Text, m_label);
    AddRow(idHelp, "Help text", EFieldKind::MultiLineText, m_help);
}

void CHelpBoxForm::Fill(EEXHelpWindow& box) const
{
    box.label = m_label;
    box.help = m_help;
}

// Has the same caption as CAnyBoxForm; the resource id, 215 against 169, tells the two apart.
CHistoryBoxForm::CHistoryBoxForm(EEXHistoryWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(215, "Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
    m_showCurrentPeriod = box.showcurrentperiod;
    AddRow(idShowCurrentPeriod, "Show also current period", EFieldKind::Check, m_showCurrentPeriod);
}

void CHistoryBoxForm::Fill(EEXHistoryWindow& box) const
{
    box.showcurrentperiod = m_showCurrentPeriod;
}

CMessageBoxForm::CMessageBoxForm(EEXMessageWindow& box, CMultiVarTable& tables)
    : CBoxFormOf(186, "Message Box", EOkMode::PlainBox, box, VariablesOnly(tables))
{
    m_initialMessage = box.initialmessage;
    AddRow(idInitialMessage, "Initial message", EFieldKind::Text, m_initialMessage);
}

void CMessageBoxForm::Fill(EEXMessageWindow& box) const { box.initialmessage = m_initialMessage; }

// ---- Boxes with the element check
// ----------------------------------------------------------------

CChatBoxForm::CChatBoxForm(EEXChatterbox& box, const CElementEditContext& context)
    : CBoxFormOf(229, "Chat Box", EOkMode::ElementCheck, box, context)
{
    // The input length and number of lines are texts in the box as well as in the form, so no
    // number is converted here, and an entry that is no number reaches the element check
    // unchanged.
    m_table = box.table;
    m_inputVariable = box.inputvariable;
    m_inputLength = box.inputlength;
    m_inputLines = box.inputnumlines;
    m_condition = box.condition;
    m_outputText = box.outputtext;
    m_wrap = box.outputtextwrap;
    m_centered = box.outputtextcentered;
    AddTableList(idTable, m_table);
    AddRow(idInputVariable, "Input var.", EFieldKind::Text, m_inputVariable);
    AddRow(idInputLength, "Number of characters", EFieldKind::Text, m_inputLength);
    AddRow(idInputLines, "Number of lines", EFieldKind::Text, m_inputLines);
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idOutputText, "Output text", EFieldKind::Text, m_outputText);
    AddRow(idWrap, "Wrap text", EFieldKind::Check, m_wrap);
    AddRow(idCentered, "Output text centered", EFieldKind::Check, m_centered);
}

// The box passed in is the temporary one of ValidateBox, not m_box, so all eight options are
// written, including those the user did not change.
void CChatBoxForm::Fill(EEXChatterbox& box) const
{
    box.table = m_table;
    box.inputvariable = m_inputVariable;
    box.inputlength = m_inputLength;
    box.inputnumlines = m_inputLines;
    box.condition = m_condition;
    box.outputtext = m_outputText;
    box.outputtextwrap = m_wrap;
    box.outputtextcentered = m_centered;
}

namespace {
// Shared by the two contract forms, so that their layout groups carry the same title.
constexpr const char* kRecordsDisplay = "Records' display";
}  // namespace

CMakeContractBoxForm::CMakeContractBoxForm(EEXMakeContractWindow& box,
                                           const CElementEditContext& context)
    : CBoxFormOf(184, "Contract Creation Box", EOkMode::ElementCheck, box, context)
{
    m_table = box.table;
    m_numRecords = box.GetNumRecords();
    m_layout = box.tablelayout;
    m_emptyAllowed = box.emptyallowed;
    m_allEmptyAllowed = box.allemptyallowed;
    m_buttons.Load(box);
    AddTableList(idTable, m_table);
    AddRow(idNumRecords, "Num. records", EFieldKind::Text, m_numRecords);
    // The order of the buttons defines the stored value: 0 for labels on the top, 1 for labels on
    // the left. idLabelsOnLeft is 1111 in this form and 1229 in CShowContractBoxForm; each
    // constructor picks up the enumerator of its own class, so the shared name must not be moved
    // to a common place with one value.
    AddRadio(kRecordsDisplay,
             {{idLabelsOnTop, "Labels on the top"}, {idLabelsOnLeft, "Labels on the left"}},
             m_layout);
    AddRow(idEmptyAllowed, "Empty records allowed", EFieldKind::Check, m_emptyAllowed);
    AddRow(idAllEmptyAllowed, "All records empty allowed", EFieldKind::Check, m_allEmptyAllowed);
    AddButtonPlacement(m_buttons, "Arrangement");
}

void CMakeContractBoxForm::Fill(EEXMakeContractWindow& box) const
{
    box.table = m_table;
    box.SetNumRecords(m_numRecords);
    // A negative index stands for a group with no button chosen and is no layout, so it must not
    // be written to the box.
    if (m_layout >= 0)
        box.tablelayout = m_layout;
    box.emptyallowed = m_emptyAllowed;
    box.allemptyallowed = m_allEmptyAllowed;
    m_buttons.Store(box);
}

CShowContractBoxForm::CShowContractBoxForm(EEXShowContractWindow& box,
                                           const CElementEditContext& context)
    : CBoxFormOf(185, "Contract Box", EOkMode::ElementCheck, box, context)
{
    m_table = box.table;
    m_ownerVariable = box.ownervariable;
    m_condition = box.condition;
    m_sorting = box.sortfields;
    m_scrollAtStart = box.scrollatstart;
    m_scrollAtEnd = box.scrollatEnd;
    // For a list this is 2, which matches neither of the two layout buttons (0 and 1). Fill
    // therefore asks IsList and does not rely on this member for a list.
    m_layout = box.tablelayout;
    m_emptyAllowed = box.emptyallowed;
    m_allEmptyAllowed = box.allemptyallowed;
    m_selectBest = box.selectbest;
    m_buttons.Load(box);
    AddTableList(idTable, m_table);
    AddRow(idOwnerVariable, "Owner var.", EFieldKind::Text, m_ownerVariable);
    AddRow(idCondition, "Condition", EFieldKind::Text, m_condition);
    AddRow(idSorting, "Sorting", EFieldKind::Text, m_sorting);
    const char* scrolling = "Scrolling";
    AddRow(idScrollAtStart, "To beginning", EFieldKind::Check, m_scrollAtStart).m_group = scrolling;
    AddRow(idScrollAtEnd, "To end", EFieldKind::Check, m_scrollAtEnd).m_group = scrolling;
    AddRadio(kRecordsDisplay,
             {{idLabelsOnTop, "Labels on the top"}, {idLabelsOnLeft, "Labels on the left"}},
             m_layout);
    AddRow(idEmptyAllowed, "Empty records allowed", EFieldKind::Check, m_emptyAllowed);
    AddRow(idAllEmptyAllowed, "All records empty allowed", EFieldKind::Check, m_allEmptyAllowed);
    AddRow(idSelectBest, "Mark best foreign contract", EFieldKind::Check, m_selectBest);
    AddButtonPlacement(m_buttons, "Arrangement");
}

// Asks the edited box and not m_layout. The form has no control that turns a list into a table,
// and m_box changes only when OK succeeds, so the answer stays the same while the form is open.
bool CShowContractBoxForm::IsList() const { return m_box.tablelayout == tableLayoutList; }

// Both sets of controls are switched explicitly, with opposite values, so exactly one of them is
// visible for either kind of box. The rows themselves exist in both cases; an option added for
// only one kind belongs in the matching loop.
void CShowContractBoxForm::OnOpen()
{
    const bool list = IsList();
    for (const int32_t id :
         {int32_t(idLabelsOnTop), int32_t(idEmptyAllowed), int32_t(idAllEmptyAllowed)})
        m_values.Show(id, !list);
    for (const int32_t id :
         {int32_t(idSelectBest), int32_t(idScrollAtStart), int32_t(idScrollAtEnd)})
        m_values.Show(id, list);
}

// Writes the options of hidden rows as well: the empty-record flags for a list, the scrolling
// flags and selectbest for a table. They come from the members the constructor loaded, so hiding a
// control does not drop its option.
void CShowContractBoxForm::Fill(EEXShowContractWindow& box) const
{
    box.table = m_table;
    box.ownervariable = m_ownerVariable;
    box.condition = m_condition;
    box.sortfields = m_sorting;
    box.scrollatstart = m_scrollAtStart;
    box.scrollatEnd = m_scrollAtEnd;
    // The question goes to m_box because the box passed in is a fresh temporary one that does not
    // know it stands for a list. Without this branch a list with m_layout at 1 would be stored as
    // a table with labels on the left; with it the layout stays 2 whatever the radio group holds.
    if (IsList())
        box.tablelayout = tableLayoutList;
    else if (m_layout >= 0)
        box.tablelayout = m_layout;
    box.emptyallowed = m_emptyAllowed;
    box.allemptyallowed = m_allEmptyAllowed;
    box.selectbest = m_selectBest;
    m_buttons.Store(box);
}

CSlideShowForm::CSlideShowForm(EEXSlideShowWindow& box, const CElementEditContext& context)
    : CBoxFormOf(232, "Slide Show", EOkMode::ElementCheck, box, context)
{
    m_skipDelayed = box.skipdelayed;
    m_vsync = box.vsync;
    AddRow(idSkipDelayed, "Skip delayed slides", EFieldKind::Check, m_skipDelayed);
    AddRow(idVsync,
           "Synchronize with screen refresh rate (needs DirectX)\nNote: duration entered on "
           "the slide dialog is interpreted as number of frames",
           EFieldKind::Check, m_vsync);
}

// Changing vsync changes the unit of the durations on the slides, as the label of the check says,
// but nothing is converted here: only the flag itself is stored.
void CSlideShowForm::Fill(EEXSlideShowWindow& box) const
{
    box.skipdelayed = m_skipDelayed;
    box.vsync = m_vsync;
}

CMultimediaBoxForm::CMultimediaBoxForm(EEXMultimediaWindow& box, const CElementEditContext& context)
    : CBoxFormOf(228, "Multimedia Box", EOkMode::ElementCheckPath, box, context)
{
    m_URL = box.URL;
    m_enlargeToFit = box.enlargetofit;
    m_shrinkToFit = box.shrinktofit;
    m_maintainAspectRatio = box.maintainaspectratio;
    m_volume = box.volumestr;
    m_startAfter = box.startafter;
    m_repeat = box.dorepeat;
    m_userControl = box.allowusercontrol;
    m_rewind = box.rewind;
    AddRow(idURL, "File name", EFieldKind::Text, m_URL);
    const char* resizing = "Resizing options";
    AddRow(idEnlargeToFit, "Enlarge to fit", EFieldKind::Check, m_enlargeToFit).m_group = resizing;
    AddRow(idShrinkToFit, "Shrink to fit", EFieldKind::Check, m_shrinkToFit).m_group = resizing;
    // The row is held by reference because two of its properties are set, where the neighbouring
    // rows need only the group.
    CFormRow& aspect = AddRow(idMaintainAspectRatio, "Maintain aspect ratio", EFieldKind::Check,
                              m_maintainAspectRatio);
    aspect.m_group = resizing;
    // The initial state only; OnOpen enables the row if the box already has one of the two fit
    // options.
    aspect.m_disabled = true;
    const char* media = "Video/Sound options";
    AddRow(idVolume, "Volume [0..100]", EFieldKind::Text, m_volume).m_group = media;
    AddRow(idStartAfter, "Start after [sec.]", EFieldKind::Text, m_startAfter).m_group = media;
    AddRow(idRepeat, "Do repeat", EFieldKind::Check, m_repeat).m_group = media;
    AddRow(idUserControl, "Allow user control", EFieldKind::Check, m_userControl).m_group = media;
    AddRow(idRewind, "Rewind", EFieldKind::Check, m_rewind).m_group = media;
}

// OnControlChanged reacts to changes alone, so the state that belongs to the loaded values has to
// be set once here. Only the enabling is adjusted; the check mark stays as loaded from the box.
void CMultimediaBoxForm::OnOpen()
{
    m_values.Enable(idMaintainAspectRatio,
                    m_values.IsChecked(idEnlargeToFit) || m_values.IsChecked(idShrinkToFit));
}

// Looks at both fit options whichever of them changed. With both checked, unchecking "Enlarge to
// fit" leaves fits true, so the aspect ratio stays enabled and keeps its mark; unchecking "Shrink
// to fit" as well makes it false, and the row is disabled and cleared.
void CMultimediaBoxForm::OnControlChanged(int32_t id)
{
    // Also ends the matter for the aspect ratio's own id, so clearing that check below cannot lead
    // to another round.
    if (id != idEnlargeToFit && id != idShrinkToFit)
        return;
    const bool fits = m_values.IsChecked(idEnlargeToFit) || m_values.IsChecked(idShrinkToFit);
    m_values.Enable(idMaintainAspectRatio, fits);
    // Disabling alone would leave the mark set, and Fill writes the ratio flag without asking
    // whether a fit option is chosen.
    if (!fits)
        m_values.SetChecked(idMaintainAspectRatio, false);
}

// Volume and start time are passed on as the texts the user typed; the range in the volume's label
// is not applied here.
void CMultimediaBoxForm::Fill(EEXMultimediaWindow& box) const
{
    box.URL = m_URL;
    box.enlargetofit = m_enlargeToFit;
    box.shrinktofit = m_shrinkToFit;
    box.maintainaspectratio = m_maintainAspectRatio;
    box.volumestr = m_volume;
    box.startafter = m_startAfter;
    box.dorepeat = m_repeat;
    box.allowusercontrol = m_userControl;
    box.rewind = m_rewind;
}

// A form for a further box class needs a line here, or its use of the template from another source
// file will not link. The list has to stay below the member definitions, since an explicit
// instantiation covers only the members defined before it, and it needs the complete box classes
// from the includes above.
template class CBoxFormOf<EEXWindow>;
template class CBoxFormOf<EEXDialogWindow>;
template class CBoxFormOf<EEXGridWindow>;
template class CBoxFormOf<EEXHeaderWindow>;
template class CBoxFormOf<EEXHelpWindow>;
template class CBoxFormOf<EEXHistoryWindow>;
template class CBoxFormOf<EEXMessageWindow>;
template class CBoxFormOf<EEXChatterbox>;
template class CBoxFormOf<EEXMakeContractWindow>;
template class CBoxFormOf<EEXShowContractWindow>;
template class CBoxFormOf<EEXSlideShowWindow>;
template class CBoxFormOf<EEXMultimediaWindow>;
