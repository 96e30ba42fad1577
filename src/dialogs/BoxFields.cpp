/*
 * Connects the general settings of a box with the rows of a form. The constructor ties each row to
 * a member, LoadBoxFields copies a box into these members and StoreBoxFields copies them back.
 * Validate runs CheckBoxFields on the members first and lets ValidateBox store them only when all
 * checks pass.
 */
#include "dialogs/BoxFields.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "treatment/elements/Window.h"

// The caller owns the returned expression, and the unit comes back through the second argument.
// SizeTextPasses treats a null result as an error.
std::unique_ptr<CCalcExpression> SplitSizeText(const std::string& text, std::string& unit)
{
    // The box's own reading of its size texts.
    return EEXWindow::ParseGeometryValue(text, unit);
}

CBoxForm::CBoxForm(int32_t resourceId, std::string caption, EOkMode okMode, CMultiVarTable& tables)
    : CForm(resourceId, std::move(caption), okMode), m_tables(tables)
{
    AddRow(idBoxName, "Name", EFieldKind::Text, m_name);
    AddRow(idBoxFrame, "With frame", EFieldKind::Check, m_hasFrame);
    AddRow(idBoxWidth, "Width [p/%]", EFieldKind::Text, m_width);
    AddRow(idBoxHeight, "Height [p/%]", EFieldKind::Text, m_height);
    // The labels "top", "left", "right" and "bottom" occur twice in the form; the group text tells
    // a margin distance from an adjustment.
    const char* distances = "Distance to the margin [p/%]";
    AddRow(idDistanceTop, "top", EFieldKind::Text, m_distanceTop).m_group = distances;
    AddRow(idDistanceLeft, "left", EFieldKind::Text, m_distanceLeft).m_group = distances;
    AddRow(idDistanceRight, "right", EFieldKind::Text, m_distanceRight).m_group = distances;
    AddRow(idDistanceBottom, "bottom", EFieldKind::Text, m_distanceBottom).m_group = distances;
    const char* adjustment = "Adjustment to the remaining box";
    AddRow(idCutTop, "top", EFieldKind::Check, m_cutTop).m_group = adjustment;
    AddRow(idCutLeft, "left", EFieldKind::Check, m_cutLeft).m_group = adjustment;
    AddRow(idCutRight, "right", EFieldKind::Check, m_cutRight).m_group = adjustment;
    AddRow(idCutBottom, "bottom", EFieldKind::Check, m_cutBottom).m_group = adjustment;
    AddRow(idDisplayCondition, "Display condition", EFieldKind::Text, m_displayCondition);
}

// Must cover the same settings as StoreBoxFields: one that is stored but not loaded here would
// overwrite the box with whatever the member held before.
void CBoxForm::LoadBoxFields(const EEXWindow& box)
{
    m_name = box.m_name;
    m_hasFrame = box.hasframe;
    m_height = box.height;
    m_width = box.width;
    m_cutBottom = box.cutbottom;
    m_cutLeft = box.cutleft;
    m_cutRight = box.cutright;
    m_cutTop = box.cuttop;
    m_distanceBottom = box.bottom;
    m_distanceLeft = box.left;
    m_distanceRight = box.right;
    m_distanceTop = box.top;
    m_displayCondition = box.GetDisplayCondition();
}

void CBoxForm::StoreBoxFields(EEXWindow& box) const
{
    box.m_name = m_name;
    box.hasframe = m_hasFrame;
    box.height = m_height;
    box.width = m_width;
    box.cutbottom = m_cutBottom;
    box.cutleft = m_cutLeft;
    box.cutright = m_cutRight;
    box.cuttop = m_cutTop;
    box.bottom = m_distanceBottom;
    box.left = m_distanceLeft;
    box.right = m_distanceRight;
    box.top = m_distanceTop;
    box.SetDisplayCondition(m_displayCondition);
}

namespace {
// A size text that is not empty must split into an expression with a real value.
bool SizeTextPasses(const std::string& text, CMultiVarTable& tables)
{
    // An empty size is valid and is never parsed.
    if (text.empty())
        return true;
    std::string unit;
    const std::unique_ptr<CCalcExpression> expression = SplitSizeText(text, unit);
    // The null test has to come first, since CheckReal is called through the pointer. The unit is
    // not examined here.
    return expression && expression->CheckReal(tables);
}
}  // namespace

bool CBoxForm::CheckBoxFields()
{
    CVarTableContextSaver saver(m_tables);
    // The size and condition expressions below are checked against the tables in this context, so
    // it has to be set before the first check. The saver is constructed before the context
    // changes.
    m_tables.SetContext2("globals", 0, "subjects", 0);
    // The order of the entries decides which error is shown when several sizes are wrong, because
    // the loop stops at the first. The entries point to the members, so no text is copied.
    const std::pair<const std::string*, const char*> sizes[] = {
        {&m_height, "Error in height."},
        {&m_width, "Error in width."},
        {&m_distanceTop, "Error in distance from top."},
        {&m_distanceBottom, "Error in distance from bottom."},
        {&m_distanceLeft, "Error in distance from left."},
        {&m_distanceRight, "Error in distance from right."},
    };
    for (const auto& [text, message] : sizes) {
        if (!SizeTextPasses(*text, m_tables)) {
            ShowMessage(message);
            return false;
        }
    }
    // An empty display condition is accepted. A text that does not parse and an expression that
    // fails CheckBoolean give the same message.
    if (!m_displayCondition.empty()) {
        const std::unique_ptr<CCalcExpression> condition = ParseExpression(m_displayCondition);
        if (!condition || !condition->CheckBoolean(m_tables)) {
            ShowMessage("Error in display condition.");
            return false;
        }
    }
    return true;
}

bool CBoxForm::ValidateBox()
{
    // Without a window there is nothing to store into, and the validation still succeeds.
    if (EEXWindow* box = GetWindow())
        StoreBoxFields(*box);
    return true;
}

bool CBoxForm::Validate()
{
    // Returning here keeps the box unchanged when a field is wrong, since storing happens only in
    // ValidateBox.
    if (!CheckBoxFields())
        return false;
    return ValidateBox();
}
