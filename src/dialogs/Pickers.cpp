/*
 * Turns a press on a picker button into a new text for the row beside it. RunFormPicker finds the
 * row by its button, passes a copy of the text to the colour or font function and writes it back
 * only after a choice. Both functions ask the pickers held in one global pointer, which is not
 * owned here and may be null.
 */
#include "dialogs/Pickers.h"

#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/MultiVarTable.h"
#include "dialogs/FormModel.h"

namespace {
IPickers* g_pickers = nullptr;
}  // namespace

IPickers* GetPickers() { return g_pickers; }
void SetPickers(IPickers* pickers) { g_pickers = pickers; }

bool PickColourText(std::string& text, CMultiVarTable& tables)
{
    IPickers* pickers = GetPickers();
    if (!pickers)
        return false;
    // Evaluated on a copy: the editing tables stay as the dialog was given them.
    CMultiVarTable copy(tables);
    const int32_t initial = EvaluateColorExpression(text, copy, 0);
    int32_t chosen = 0;
    if (!pickers->PickColour(initial, chosen))
        return false;
    text = FormatColorRgb(chosen);
    return true;
}

bool PickFontText(std::string& text)
{
    IPickers* pickers = GetPickers();
    if (!pickers)
        return false;
    std::string chosen;
    if (!pickers->PickFont(text.substr(0, kFontFaceCapacity), kPickerFontHeight, chosen))
        return false;
    text = chosen;
    return true;
}

bool RunFormPicker(CForm& form, int32_t buttonId, CMultiVarTable& tables)
{
    const CFormRow* row = form.Descriptor().FindPickerRow(buttonId);
    if (!row)
        return false;
    std::string text = form.Values().Get(row->m_id);
    // Every kind other than Font takes the colour path, so a new kind of picker row needs its own
    // branch here.
    const bool chosen =
        row->m_kind == EFieldKind::Font ? PickFontText(text) : PickColourText(text, tables);
    if (chosen)
        form.Values().Set(row->m_id, text);
    return chosen;
}
