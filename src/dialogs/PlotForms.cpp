/*
 * Builds the property dialogs of the plot box and of the elements drawn in it. The constructors
 * copy an element's settings into m_settings and tie the rows to those members; what needs
 * translating, such as the axis or the key, is kept in separate members and put into the temporary
 * element by FillOwn. The rectangle and input forms also make controls depend on each other, first
 * in OnOpen from the loaded values and then in OnControlChanged. The plot box form has another
 * base class and checks and stores its settings itself in ValidateBox.
 */
#include "dialogs/PlotForms.h"

namespace {
// The table names a graph lists: the record tables among the declarations.
std::vector<std::string> GraphTableNames(const EEXStageTreeItemArray* declarations)
{
    // The second argument is what narrows the list for graphs; the input form calls the same
    // function without it.
    return SelectableTableNames(declarations, false);
}
}  // namespace

// ---- Axis ---------------------------------------------------------------------------------------

CPlotAxisForm::CPlotAxisForm(EEXPlotAxis& axis, const CElementEditContext& context)
    : CPlotElementForm(226, "Plot Axis", axis, context)
{
    // The radio group works with its own choice values, so the stored axis is translated here and
    // back in FillOwn. A stored value other than plotAxisY is shown as the x-axis.
    m_axisChoice = axis.axis == plotAxisY ? choiceYAxis : choiceXAxis;
    // This has to stay a reference to the member: the rows are tied to these strings and are used
    // long after the constructor has returned.
    CPlotAxisSettings& s = m_settings;
    AddRadio("", {{idXAxis, "x-axis"}, {idYAxis, "y-axis"}}, m_axisChoice);
    AddRow(idPosition, "position", EFieldKind::Text, s.position);
    AddRow(idFrom, "from", EFieldKind::Text, s.from);
    AddRow(idTo, "to", EFieldKind::Text, s.to);
    AddRow(idTickDistance, "tick distance", EFieldKind::Text, s.tickdistance);
    AddRow(idGridFrom, "grid from", EFieldKind::Text, s.gridfrom);
    AddRow(idGridTo, "to", EFieldKind::Text, s.gridto);
    AddRow(idGridIncrement, "increment", EFieldKind::Text, s.gridincrement);
    AddRow(idDataLabelDistance, "data label distance", EFieldKind::Text, s.datalabeldistance);
    AddRow(idDataLabelFormat, "layout", EFieldKind::Text, s.datalabelformat);
    AddRow(idCaption, "caption", EFieldKind::Text, s.caption);
    // A picker row has two ids, one for the text and one for its button. RunFormPicker finds the
    // row by the button's id and writes the chosen colour into the text.
    AddPicker(idLineColor, EFieldKind::Colour, idLineColorButton, "line color", s.linecolor);
    AddRow(idLineWidth, "line width", EFieldKind::Text, s.linewidth);
    AddDisplayCondition();
}

void CPlotAxisForm::FillOwn(EEXPlotAxis& temporary) const
{
    // The choice lives outside m_settings, so it has to be put into the element separately.
    // Anything but choiceYAxis becomes the x-axis.
    temporary.axis = m_axisChoice == choiceYAxis ? plotAxisY : plotAxisX;
}

// ---- Graph --------------------------------------------------------------------------------------

CPlotGraphForm::CPlotGraphForm(EEXPlotGraph& graph, const CElementEditContext& context)
    : CPlotElementForm(221, "Plot Graph", graph, context)
{
    CPlotGraphSettings& s = m_settings;
    AddRow(idTable, "Table", EFieldKind::DropDown, s.table).m_entries =
        GraphTableNames(context.tableDeclarations);
    AddRow(idCondition, "Condition", EFieldKind::Text, s.condition);
    AddRow(idSorting, "Sorting", EFieldKind::Text, s.sorting);
    const char* connection = "Connection:";
    // The button has the id idLineColorButton although the text has an id of its own. That is
    // enough, because a button is looked up among the rows of its own form and the fill colour
    // below uses a different button id.
    AddPicker(idConnectionColor, EFieldKind::Colour, idLineColorButton, "line color",
              s.connectioncolor)
        .m_group = connection;
    AddRow(idConnectionWidth, "line width", EFieldKind::Text, s.connectionwidth).m_group =
        connection;
    AddPicker(idFillColor, EFieldKind::Colour, idFillColorButton, "fill color", s.fillcolor);
    AddRow(idFillToXAxis, "Fill to x-axis", EFieldKind::Check, s.filltoxaxis);
    AddRow(idConnectToPrevious, "Connect to previous point", EFieldKind::Check,
           s.connecttopreviouspoint);
    AddDisplayCondition();
}

// ---- Line ---------------------------------------------------------------------------------------

CPlotLineForm::CPlotLineForm(EEXPlotLine& line, const CElementEditContext& context)
    : CPlotElementForm(223, "Plot Line", line, context)
{
    CPlotLineSettings& s = m_settings;
    // Both points use the same labels, so the group is what tells the user which point a row
    // belongs to, and the ids are what tell the code.
    AddRow(idX1, "x", EFieldKind::Text, s.x1).m_group = "Point 1";
    AddRow(idY1, "y", EFieldKind::Text, s.y1).m_group = "Point 1";
    AddRow(idArrowSize1, "arrow size", EFieldKind::Text, s.arrowsize1).m_group = "Point 1";
    AddRow(idX2, "x", EFieldKind::Text, s.x2).m_group = "Point 2";
    AddRow(idY2, "y", EFieldKind::Text, s.y2).m_group = "Point 2";
    AddRow(idArrowSize2, "arrow size", EFieldKind::Text, s.arrowsize2).m_group = "Point 2";
    AddRow(idArrowWidth, "arrow width", EFieldKind::Text, s.arrowwidth);
    AddRow(idArrowClosed, "Arrow is closed", EFieldKind::Check, s.arrowclosed);
    AddPicker(idLineColor, EFieldKind::Colour, idLineColorButton, "line color", s.linecolor);
    AddRow(idLineWidth, "line width", EFieldKind::Text, s.linewidth);
    AddDisplayCondition();
}

// ---- Pie ----------------------------------------------------------------------------------------

CPlotPieForm::CPlotPieForm(EEXPlotPie& pie, const CElementEditContext& context)
    : CPlotElementForm(224, "Plot Pie", pie, context)
{
    CPlotPieSettings& s = m_settings;
    AddRow(idX, "x", EFieldKind::Text, s.x).m_group = "center";
    AddRow(idY, "y", EFieldKind::Text, s.y).m_group = "center";
    AddRow(idXRadius, "x", EFieldKind::Text, s.xradius).m_group = "radius";
    AddRow(idYRadius, "y", EFieldKind::Text, s.yradius).m_group = "radius";
    // The degree sign in the dialogs' 8-bit text.
    AddRow(idAngleStart, "start angle [\xB0]", EFieldKind::Text, s.anglestart);
    // A hex escape takes in every hex digit that follows it. The bracket ends it here; a digit or
    // a letter from a to f directly after \xB0 would become part of the escape.
    AddRow(idAngleSize, "angle [\xB0]", EFieldKind::Text, s.anglesize);
    AddPicker(idLineColor, EFieldKind::Colour, idLineColorButton, "line color", s.linecolor);
    AddRow(idLineWidth, "line width", EFieldKind::Text, s.linewidth);
    AddRow(idNoCenterLines, "do not draw lines to center", EFieldKind::Check, s.nocenterlines);
    AddPicker(idFillColor, EFieldKind::Colour, idFillColorButton, "fill color", s.fillcolor);
    AddDisplayCondition();
}

// ---- Point --------------------------------------------------------------------------------------

CPlotPointForm::CPlotPointForm(EEXPlotPoint& point, const CElementEditContext& context)
    : CPlotElementForm(219, "Plot Point", point, context)
{
    CPlotPointSettings& s = m_settings;
    AddRow(idX, "x", EFieldKind::Text, s.x);
    AddRow(idY, "y", EFieldKind::Text, s.y);
    AddRow(idIsStar, "is a star (not polygon)", EFieldKind::Check, s.isstar);
    // Size, vertex count and start angle are Text rows, not Integer or Real ones, so the rows
    // themselves do not demand a number.
    AddRow(idSize, "Size", EFieldKind::Text, s.size);
    AddRow(idNumEdges, "Num vertices", EFieldKind::Text, s.numedges);
    AddRow(idStartAt, "Start at (angle from x)", EFieldKind::Text, s.startat);
    AddPicker(idLineColor, EFieldKind::Colour, idLineColorButton, "Line color", s.linecolor);
    AddRow(idLineWidth, "Line width", EFieldKind::Text, s.linewidth);
    AddPicker(idFillColor, EFieldKind::Colour, idFillColorButton, "Fill color", s.fillcolor);
    AddDisplayCondition();
}

// ---- Rectangle ----------------------------------------------------------------------------------

CPlotRectForm::CPlotRectForm(EEXPlotRect& rect, const CElementEditContext& context)
    : CPlotElementForm(225, "Plot Rect", rect, context)
{
    CPlotRectSettings& s = m_settings;
    AddRow(idX, "x", EFieldKind::Text, s.x);
    AddRow(idY, "y", EFieldKind::Text, s.y);
    AddRow(idWidth, "width", EFieldKind::Text, s.width);
    AddRow(idHeight, "height", EFieldKind::Text, s.height);
    const char* position = " Position ";
    AddRow(idTop, "top", EFieldKind::Text, s.top).m_group = position;
    AddRow(idLeft, "left", EFieldKind::Text, s.left).m_group = position;
    AddRow(idRight, "right", EFieldKind::Text, s.right).m_group = position;
    AddRow(idBottom, "bottom", EFieldKind::Text, s.bottom).m_group = position;
    AddPicker(idLineColor, EFieldKind::Colour, idLineColorButton, "line color", s.linecolor);
    AddRow(idLineWidth, "line width", EFieldKind::Text, s.linewidth);
    AddPicker(idFillColor, EFieldKind::Colour, idFillColorButton, "fill color", s.fillcolor);
    AddRow(idPicture, "Picture file name", EFieldKind::Text, s.picture);
    AddRow(idResizeToFit, "resize to fit", EFieldKind::Check, s.resizetofit);
    // Disabled until OnOpen has looked at "resize to fit", on which this option depends.
    AddRow(idMaintainAspectRatio, "maintain aspect ratio", EFieldKind::Check, s.maintainaspectratio)
        .m_disabled = true;
    AddRow(idCentered, "centered", EFieldKind::Check, s.centered);
    AddNote("Warning.\nreduces image quality");
    AddDisplayCondition();
}

void CPlotRectForm::OnOpen()
{
    // "Resize to fit" and "centered" exclude each other, so each is enabled only while the other
    // is unchecked. With "centered" stored as checked and "resize to fit" not, both resize options
    // are disabled and "centered" stays available. Only the enabling is set here; no check mark
    // changes just because the dialog opens.
    const bool resize = m_values.IsChecked(idResizeToFit);
    m_values.Enable(idResizeToFit, !m_values.IsChecked(idCentered));
    m_values.Enable(idMaintainAspectRatio, resize);
    m_values.Enable(idCentered, !resize);
}

void CPlotRectForm::OnControlChanged(int32_t id)
{
    if (id == idCentered) {
        const bool centered = m_values.IsChecked(idCentered);
        m_values.Enable(idResizeToFit, !centered);
        // Checking "centered" removes both resize marks, so that the excluded options are not
        // stored along with it. Unchecking it only makes "resize to fit" available again; the
        // aspect ratio stays disabled until resizing is checked.
        if (centered) {
            m_values.SetChecked(idResizeToFit, false);
            m_values.SetChecked(idMaintainAspectRatio, false);
            m_values.Enable(idMaintainAspectRatio, false);
        }
    } else if (id == idResizeToFit) {
        // Checking "resize to fit" opens the aspect ratio option and closes "centered". Unchecking
        // does the reverse and also drops the aspect ratio mark, which would otherwise stay set on
        // a disabled control.
        const bool resize = m_values.IsChecked(idResizeToFit);
        m_values.Enable(idMaintainAspectRatio, resize);
        m_values.Enable(idCentered, !resize);
        if (!resize)
            m_values.SetChecked(idMaintainAspectRatio, false);
    }
}

// ---- Text ---------------------------------------------------------------------------------------

CPlotTextForm::CPlotTextForm(EEXPlotText& text, const CElementEditContext& context)
    : CPlotElementForm(222, "Plot Text", text, context)
{
    CPlotTextSettings& s = m_settings;
    AddRow(idText, "Text", EFieldKind::Text, s.text);
    AddRow(idX, "x", EFieldKind::Text, s.x);
    AddRow(idY, "y", EFieldKind::Text, s.y);
    AddRow(idWidth, "Width", EFieldKind::Text, s.width);
    // Both alignment groups are tied directly to the stored numbers, with no translation as in the
    // axis form. The order of the buttons is therefore part of the stored format: swapping two of
    // them would change what existing elements mean.
    AddRadio("horizontal alignment",
             {{idAlignLeft, "left"}, {idAlignCenter, "center"}, {idAlignRight, "right"}},
             s.horizontalalignment);
    AddRadio("vertical alignment",
             {{idAlignTop, "top"},
              {idAlignFirstLine, "first line"},
              {idAlignVerticalCenter, "center"},
              {idAlignBottom, "bottom"}},
             s.verticalalignment);
    AddRow(idOrientation, "Orientation (-90..+90)", EFieldKind::Text, s.orientation).m_newColumn =
        true;
    AddPicker(idTextColor, EFieldKind::Colour, idTextColorButton, "text color", s.textcolor);
    // The Font kind makes RunFormPicker open the font picker for this row; the Colour row above
    // goes to the colour picker.
    AddPicker(idFont, EFieldKind::Font, idFontButton, "Font", s.font);
    AddRow(idFontSize, "Size", EFieldKind::Text, s.fontsize);
    // Bold, italic and underline are Text rows here, not check boxes, so they take an entry
    // instead of a plain on or off.
    AddRow(idBold, "bold", EFieldKind::Text, s.bold);
    AddRow(idItalic, "italic", EFieldKind::Text, s.italic);
    AddRow(idUnderline, "underline", EFieldKind::Text, s.underline);
    AddDisplayCondition();
}

// ---- Input --------------------------------------------------------------------------------------

char KeyOfText(const std::string& text)
{
    // Leading white space is skipped and only the first other character counts, so "  ab" gives
    // 'a'. An empty or blank text gives a space, which also brings a stored space key back
    // unchanged.
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string::npos ? ' ' : text[first];
}

int32_t KeyModifierBits(bool shift, bool alt, bool ctrl)
{
    // Adding works like a bitwise or as long as the three constants are separate bits, which the
    // form's constructor relies on too when it takes them apart with &.
    return (shift ? keyModifierShift : 0) + (alt ? keyModifierAlt : 0) +
           (ctrl ? keyModifierCtrl : 0);
}

CPlotInputForm::CPlotInputForm(EEXPlotInput& input, const CElementEditContext& context)
    : CPlotElementForm(220, "Plot input", input, context, EStoreBack::CopyOperation)
{
    CPlotInputSettings& s = m_settings;
    // A zero character means that no key is set and has to become an empty text; a string built
    // from it would hold one invisible character.
    m_key = s.key == '\0' ? std::string() : std::string(1, s.key);
    m_shift = (s.keymodifier & keyModifierShift) != 0;
    m_alt = (s.keymodifier & keyModifierAlt) != 0;
    m_ctrl = (s.keymodifier & keyModifierCtrl) != 0;

    // The buttons stand in the order of the event numbers, because ApplyEvent compares the chosen
    // index with the plotEvent constants. The action group below depends on its order in the same
    // way.
    AddRadio(" Event ",
             {{idLeftClick, "Left click"},
              {idRightClick, "Right click"},
              {idKey, "Key"},
              {idMouseEnters, "Mouse enters"},
              {idMouseLeaves, "Mouse leaves"}},
             s.event);
    AddRow(idKeyText, "Key", EFieldKind::Text, m_key);
    const char* modifiers = "Modifiers";
    AddRow(idShift, "Shift", EFieldKind::Check, m_shift).m_group = modifiers;
    AddRow(idAlt, "Alt", EFieldKind::Check, m_alt).m_group = modifiers;
    AddRow(idCtrl, "Ctrl", EFieldKind::Check, m_ctrl).m_group = modifiers;
    AddRow(idEventTime, "Event time", EFieldKind::Text, s.eventtime);
    AddRow(idLeaveStage, "Leave Stage when done", EFieldKind::Check, s.leavestage);
    // The condition row is added by hand under the label "Use if"; the other element forms call
    // AddDisplayCondition for it.
    AddRow(idUseIf, "Use if", EFieldKind::Text, m_displayCondition);
    // The action and its panels stand beside the event.
    AddRadio("Action", {{idNew, "New"}, {idSelect, "Select"}, {idDrag, "Drag"}}, s.action)
        .m_newColumn = true;
    // The three panels lie on top of each other; everything from the table down starts hidden
    // and the action shows its panel.
    const auto hidden = [](CFormRow& row) { row.m_hidden = true; };
    // The three frames are rows without a value. They have ids of their own so that
    // ShowActionPanel can switch them together with the fields inside them.
    hidden(AddRow(idFrameNew, "New", EFieldKind::Shown));
    hidden(AddRow(idFrameSelect, "Select", EFieldKind::Shown));
    hidden(AddRow(idFrameDrag, "Drag", EFieldKind::Shown));
    CFormRow& table = AddRow(idTable, "Table", EFieldKind::DropDown, s.table);
    table.m_entries = SelectableTableNames(context.tableDeclarations);
    hidden(table);
    hidden(AddRow(idXVariable, "x variable", EFieldKind::Text, s.xvariable));
    hidden(AddRow(idYVariable, "y variable", EFieldKind::Text, s.yvariable));
    hidden(AddRow(idSnapX0, "p0 x", EFieldKind::Text, s.dragsnapx0));
    hidden(AddRow(idSnapY0, "p0 y", EFieldKind::Text, s.dragsnapy0));
    hidden(AddRow(idSnapX, "p x", EFieldKind::Text, s.dragsnapx));
    hidden(AddRow(idSnapY, "p y", EFieldKind::Text, s.dragsnapy));
    hidden(AddRow(idSnapXCorrected, "p' x", EFieldKind::Text, s.dragsnapxcorrected));
    hidden(AddRow(idSnapYCorrected, "p' y", EFieldKind::Text, s.dragsnapycorrected));
    hidden(AddRow(idSnapProgram, "Program to calculate p'", EFieldKind::MultiLineText,
                  s.dragsnapprogram));
}

void CPlotInputForm::ShowActionPanel(int32_t action)
{
    // Each row that starts hidden is set to shown or hidden on every call, so the result does not
    // depend on the panel that was open before. The variables belong to both New and Select, the
    // table to New alone and the snap fields to Drag. An action that is none of the three hides
    // them all. A further hidden row needs its line here, or it never appears.
    const bool isNew = action == plotInputNew;
    const bool isSelect = action == plotInputSelect;
    const bool isDrag = action == plotInputDrag;
    m_values.Show(idFrameNew, isNew);
    m_values.Show(idFrameSelect, isSelect);
    m_values.Show(idFrameDrag, isDrag);
    m_values.Show(idTable, isNew);
    for (const int32_t id : {idXVariable, idYVariable})
        m_values.Show(id, isNew || isSelect);
    for (const int32_t id :
         {idSnapX0, idSnapY0, idSnapX, idSnapY, idSnapXCorrected, idSnapYCorrected, idSnapProgram})
        m_values.Show(id, isDrag);
}

void CPlotInputForm::ApplyEvent(int32_t event, bool clicked)
{
    // The event limits the actions: a key press cannot drag, and a mouse entering or leaving can
    // only select. Select stays enabled for every event, so there is always an action to fall back
    // on.
    const bool key = event == plotEventKeyPressed;
    const bool mouseMove = event == plotEventMouseEnter || event == plotEventMouseLeave;
    m_values.Show(idKeyText, key);
    m_values.Enable(idNew, !mouseMove);
    m_values.Enable(idSelect, true);
    m_values.Enable(idDrag, !key && !mouseMove);
    // When the dialog opens, only the key field and the enabled buttons are adjusted. The stored
    // action is left alone until the user picks an event.
    if (!clicked)
        return;
    // A radio group is addressed by its first button, so idNew stands for the whole action group
    // and idLeftClick for the event group.
    const int32_t action = m_values.GetRadio(idNew);
    // An action that the new event still allows is kept. Choosing "Key" while Drag is selected
    // moves to New; choosing "Mouse enters" while New or Drag is selected moves to Select; a left
    // or right click changes nothing.
    int32_t allowed = action;
    if (key && action == plotInputDrag)
        allowed = plotInputNew;
    else if (mouseMove && action != plotInputSelect)
        allowed = plotInputSelect;
    if (allowed != action) {
        // The panel is switched right here along with the button, so the fields shown match the
        // new action without waiting for a change notice.
        m_values.SetRadio(idNew, allowed);
        ShowActionPanel(allowed);
    }
}

void CPlotInputForm::OnOpen()
{
    // The stored action's panel has to be opened first, since its rows were all created hidden.
    ShowActionPanel(m_values.GetRadio(idNew));
    ApplyEvent(m_values.GetRadio(idLeftClick), false);
}

void CPlotInputForm::OnControlChanged(int32_t id)
{
    switch (id) {
    case idLeftClick:
    case idRightClick:
    case idKey:
    case idMouseEnters:
    // All five buttons lead to the same call, because the chosen event is read from the group and
    // not from the id that was passed in.
    case idMouseLeaves: ApplyEvent(m_values.GetRadio(idLeftClick), true); break;
    case idNew:
    case idSelect:
    case idDrag: ShowActionPanel(m_values.GetRadio(idNew)); break;
    default: break;
    }
}

void CPlotInputForm::FillOwn(EEXPlotInput& temporary) const
{
    // m_settings still holds the key and modifiers from the opening of the dialog. The edited ones
    // are in the form's own members and are converted back here.
    temporary.key = KeyOfText(m_key);
    temporary.keymodifier = KeyModifierBits(m_shift != 0, m_alt != 0, m_ctrl != 0);
}

// ---- Plot box -----------------------------------------------------------------------------------

CPlotBoxForm::CPlotBoxForm(EEXPlotWindow& box, const CElementEditContext& context)
    : CBoxForm(218, "Plot Box", EOkMode::ElementCheckPath, *context.variables),
      m_settings(box),
      m_box(box),
      m_context(context)
{
    // The fields common to all boxes are loaded and stored by the base class, the plot settings go
    // through m_settings. The initialiser list copied only the settings part of box into it. It
    // also dereferences context.variables, so the caller has to supply a table.
    LoadBoxFields(box);
    CPlotWindowSettings& s = m_settings;
    // Its own settings stand beside the common fields: in one column the dialog would be
    // taller than a laptop's screen, with OK out of reach.
    AddRow(idHorizontalMargin, "Horizontal margin", EFieldKind::Text, s.xborderdist).m_newColumn =
        true;
    AddRow(idVerticalMargin, "Vertical margin", EFieldKind::Text, s.yborderdist);
    AddPicker(idFillColor, EFieldKind::Colour, idFillColorButton, "Fill color", s.bgcolor);
    AddRow(idMaintainAspectRatio, "Maintain aspect ratio", EFieldKind::Check,
           s.maintainaspectratio);
    // The chosen index is stored directly as the axis type, here and for the y-axis, so the
    // buttons must keep their order.
    AddRadio(
        "",
        {{idXCategorical, "categorical"}, {idXLinear, "linear"}, {idXLogarithmic, "logarithmic"}},
        s.xaxistype)
        .m_group = "x-axis";
    AddRow(idXLeft, "left", EFieldKind::Text, s.xleft).m_group = "x-axis";
    AddRow(idXRight, "right", EFieldKind::Text, s.xright).m_group = "x-axis";
    AddRadio(
        "",
        {{idYCategorical, "categorical"}, {idYLinear, "linear"}, {idYLogarithmic, "logarithmic"}},
        s.yaxistype)
        .m_group = "y-axis";
    AddRow(idYTop, "top", EFieldKind::Text, s.ytop).m_group = "y-axis";
    AddRow(idYBottom, "bottom", EFieldKind::Text, s.ybottom).m_group = "y-axis";
    AddRow(idMoveToX, "x", EFieldKind::Text, s.movepointertox).m_group = "Move pointer to";
    AddRow(idMoveToY, "y", EFieldKind::Text, s.movepointertoy).m_group = "Move pointer to";
}

bool CPlotBoxForm::ValidateBox()
{
    // The edited values are first gathered in a temporary box and checked there, so a refused OK
    // leaves m_box as it was.
    EEXPlotWindow temporary;
    StoreBoxFields(temporary);
    // The cast limits the assignment to the settings base class, so the common fields stored one
    // step earlier are not overwritten.
    static_cast<CPlotWindowSettings&>(temporary) = m_settings;
    if (!CheckTemporaryElement(temporary, m_context.path, m_tables))
        return false;
    // The two steps are repeated on the real box instead of assigning the temporary one. A whole
    // copy would also bring over everything else the fresh box holds, including what this dialog
    // does not edit.
    StoreBoxFields(m_box);
    static_cast<CPlotWindowSettings&>(m_box) = m_settings;
    return true;
}
