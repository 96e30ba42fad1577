/*
 * Moves values between a form's members and the texts its controls show, and turns those texts
 * back into numbers. Open copies members to control texts, applies the rows' initial hidden and
 * disabled flags, then lets the form adjust them; OnOK runs the reverse exchange and hands over to
 * Validate. Both directions walk the descriptor's rows and pick the conversion by the type of
 * pointer each row's binding holds. Rows must therefore be added, with their drop-down entries,
 * before Open is called.
 */
#include "dialogs/FormModel.h"

#include "calc/lang/BuiltinSemantics.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"

#include <algorithm>
#include <charconv>

// The id of a later radio button also finds its group's row, so the result's m_id can differ from
// the id asked for.
const CFormRow* CFormDescriptor::FindRow(int32_t id) const
{
    for (const CFormRow& row : m_rows) {
        if (row.m_id == id)
            return &row;
        for (const CRadioButton& button : row.m_buttons)
            if (button.m_id == id)
                return &row;
    }
    return nullptr;
}

const CFormRow* CFormDescriptor::FindPickerRow(int32_t pickerId) const
{
    // 0 marks a row without a picker, so the first test keeps a lookup of 0 from matching an
    // ordinary row.
    for (const CFormRow& row : m_rows)
        if (row.m_pickerId != 0 && row.m_pickerId == pickerId)
            return &row;
    return nullptr;
}

const std::string& CFormValues::Get(int32_t id) const
{
    // Static because the function returns a reference, which must outlive the call when the id has
    // no text yet.
    static const std::string empty;
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? empty : found->second;
}

int32_t CFormValues::GetRadio(int32_t firstId) const
{
    // ReadIntegerField leaves index alone when it fails; an empty text, "abc" and "-1" all come
    // out as -1, while "2" gives 2.
    int32_t index = -1;
    if (!ReadIntegerField(Get(firstId), index) || index < 0)
        return -1;
    return index;
}

namespace {
// The sets hold only exceptions, so an id that was never mentioned is shown, writable and enabled.
// That is why Show and Enable pass the negated flag.
void SetMember(std::set<int32_t>& set, int32_t id, bool member)
{
    if (member)
        set.insert(id);
    else
        set.erase(id);
}
}  // namespace

void CFormValues::Show(int32_t id, bool shown) { SetMember(m_hidden, id, !shown); }
void CFormValues::SetReadOnly(int32_t id, bool readOnly) { SetMember(m_readOnly, id, readOnly); }
void CFormValues::Enable(int32_t id, bool enabled) { SetMember(m_disabled, id, !enabled); }

bool ReadIntegerField(const std::string& text, int32_t& value)
{
    const std::string trimmed = StringTrim(text);
    if (trimmed.empty())
        return false;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars accepts a minus sign but no plus sign, so "+42" is read from its second
    // character.
    if (*first == '+')
        ++first;
    int32_t read = 0;
    const auto [end, error] = std::from_chars(first, last, read);
    // Both tests are needed: "2147483648" sets the range error, while "12a" reads 12 without an
    // error but stops before the end. The caller's value is written only after both pass.
    if (error != std::errc() || end != last)
        return false;
    value = read;
    return true;
}

bool ReadRealField(const std::string& text, double& value)
{
    const std::string trimmed = StringTrim(text);
    if (trimmed.empty())
        return false;
    return StringToReal(trimmed, value);
}

CForm::CForm(int32_t resourceId, std::string caption, EOkMode okMode)
{
    m_descriptor.m_resourceId = resourceId;
    m_descriptor.m_caption = std::move(caption);
    m_descriptor.m_okMode = okMode;
}

// The returned reference points into m_rows and may dangle once another row is added, so set extra
// properties on it at once.
CFormRow& CForm::AddRow(int32_t id, std::string label, EFieldKind kind, CFieldBinding binding)
{
    CFormRow row;
    row.m_id = id;
    row.m_label = std::move(label);
    row.m_kind = kind;
    row.m_binding = binding;
    m_descriptor.m_rows.push_back(std::move(row));
    return m_descriptor.m_rows.back();
}

// The list must not be empty, since its first button supplies the row id. That id is read before
// the list is moved into the row.
CFormRow& CForm::AddRadio(std::string groupLabel, std::vector<CRadioButton> buttons, int32_t& index)
{
    CFormRow& row = AddRow(buttons.front().m_id, std::move(groupLabel), EFieldKind::Radio, index);
    row.m_buttons = std::move(buttons);
    return row;
}

void CForm::AddNote(std::string text) { AddRow(0, std::move(text), EFieldKind::Note); }

CFormRow& CForm::AddPicker(int32_t editId, EFieldKind kind, int32_t buttonId,
                           std::string buttonLabel, std::string& text)
{
    CFormRow& row = AddRow(editId, std::string(), kind, text);
    row.m_pickerId = buttonId;
    row.m_pickerLabel = std::move(buttonLabel);
    return row;
}

void CForm::Open()
{
    ExchangeToControls();
    for (const CFormRow& row : m_descriptor.m_rows) {
        if (row.m_hidden)
            m_values.Show(row.m_id, false);
        if (row.m_disabled)
            m_values.Enable(row.m_id, false);
    }
    // Runs last so that a form's rules can override the flags just applied, as CItemForm does when
    // it shows rows that were created hidden.
    OnOpen();
}

void CForm::ExchangeToControls()
{
    for (const CFormRow& row : m_descriptor.m_rows) {
        const auto& target = row.m_binding.m_target;
        if (const auto* text = std::get_if<std::string*>(&target)) {
            // A drop-down list shows only its entries: a stored text that is none of them
            // leaves nothing chosen.
            const bool listed = row.m_kind != EFieldKind::DropDown ||
                                std::find(row.m_entries.begin(), row.m_entries.end(), **text) !=
                                    row.m_entries.end();
            // Unless the user picks an entry, the empty text set here is what the exchange on OK
            // stores in the member.
            m_values.Set(row.m_id, listed ? **text : std::string());
        } else if (const auto* number = std::get_if<int32_t*>(&target))
            m_values.Set(row.m_id, std::to_string(**number));
        else if (const auto* real = std::get_if<double*>(&target))
            m_values.Set(row.m_id, NumberToString(**real));
    }
}

bool CForm::ExchangeFromControls()
{
    for (const CFormRow& row : m_descriptor.m_rows) {
        // A shown-only row may be bound to a member for display, but that member is never written
        // back.
        if (row.m_kind == EFieldKind::Shown)
            continue;
        const std::string& text = m_values.Get(row.m_id);
        const auto& target = row.m_binding.m_target;
        if (auto* member = std::get_if<std::string*>(&target)) {
            **member = text;
        } else if (auto* number = std::get_if<int32_t*>(&target)) {
            // Radio and check rows are handled before plain integers because they cannot fail: no
            // valid index gives -1, and anything but "1" gives 0.
            if (row.m_kind == EFieldKind::Radio) {
                **number = m_values.GetRadio(row.m_id);
            } else if (row.m_kind == EFieldKind::Check) {
                **number = m_values.IsChecked(row.m_id) ? 1 : 0;
            } else if (!ReadIntegerField(text, **number)) {
                ShowMessage(kEnterAnInteger);
                return false;
            }
        } else if (auto* real = std::get_if<double*>(&target)) {
            if (!ReadRealField(text, **real)) {
                ShowMessage(kEnterANumber);
                return false;
            }
        }
    }
    return true;
}

bool CForm::OnOK()
{
    // Validate relies on the members being current, so it is not reached when a number field was
    // refused.
    if (!ExchangeFromControls())
        return false;
    return Validate();
}
