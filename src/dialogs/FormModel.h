#pragma once
// The form model of the property dialogs: every dialog is a table of fields, not a window class.
// A form holds
// - its descriptor: the resource id, the caption and the rows (control id, label, kind, and the
//   binding to the member the row is exchanged with);
// - its members: the values the dialog edits, copied from the element when the form is made;
// - the control values (CFormValues): what the controls show, as texts, with which controls are
//   hidden, read-only or disabled.
// The window (ui/FormDialog) only mirrors the control values: it shows them, hands every change
// back (OnControlChanged, OnButton) and asks the form on OK. Everything a dialog decides is
// here, tested without a screen.
//
// Invariants:
// - The control values of a row are written only by the exchange and by the form's rules;
//   hidden rows keep and exchange their values like shown ones.
// - OnOK changes the edited object only when it returns true: the exchange into the members
//   comes first (a number field that holds no number shows its message and changes nothing),
//   then the form's OK rule, which validates and writes back only when everything passes.
// - A form is not copyable: its rows point at its own members.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

// The kinds of fields. Values of each kind as control texts:
// - Text, MultiLineText, Colour, Font: the text itself (colour and font texts have a picker
//   button beside them);
// - Integer: a whole number ("Enter an integer." when the text is none);
// - Real: written "%.15g", read without regard to the locale ("Enter a number.");
// - Check: "0" or "1";
// - Radio: the 0-based index of the chosen button in the group's order, "-1" for none;
// - DropDown: the chosen entry by its exact text, "" when none is chosen;
// - Shown: a text shown only, never read back; Note: a fixed text without a member;
// - Button: a push button the form handles in OnButton.
// A Colour or Font row may carry a picker button (m_pickerId): a push button beside the text
// that reaches OnButton with its own id; the form runs the picker on the row's text.
enum class EFieldKind {
    Text,
    MultiLineText,
    Integer,
    Real,
    Check,
    Radio,
    DropDown,
    Colour,
    Font,
    Shown,
    Note,
    Button,
};

// How a dialog's OK decides (the kinds of rule the dialogs use).
enum class EOkMode {
    None,               // OK takes the values as they are
    PlainBox,           // the common box fields only
    ElementCheck,       // a temporary element's check without an element path
    ElementCheckPath,   // a temporary element's check with the path the dialog was given
    OwnValidation,      // the dialog parses and checks its expressions itself
    StandardTableLock,  // a table declaration: standard tables keep their behaviour
};

// The member a row is exchanged with: a text, an int32 (integer, check, radio index) or a
// real; none for notes, buttons and shown-only texts bound to nothing.
class CFieldBinding {
public:
    CFieldBinding() = default;
    CFieldBinding(std::string& text) : m_target(&text) {}
    CFieldBinding(int32_t& number) : m_target(&number) {}
    CFieldBinding(double& real) : m_target(&real) {}

    bool IsBound() const { return !std::holds_alternative<std::monostate>(m_target); }
    std::variant<std::monostate, std::string*, int32_t*, double*> m_target;
};

// One button of a radio group: its control id and caption.
struct CRadioButton {
    int32_t m_id = 0;
    std::string m_label;
};

// One row of a form. A radio group's row id is its first button's id (its value is stored
// under it); its label is the group's caption.
struct CFormRow {
    int32_t m_id = 0;
    std::string m_label;
    EFieldKind m_kind = EFieldKind::Text;
    CFieldBinding m_binding;
    std::vector<CRadioButton> m_buttons;  // Radio
    int32_t m_columns = 1;                // Radio: the buttons in a grid of this many columns
    std::vector<std::string> m_entries;   // DropDown: the list, in order
    std::string m_unit;                   // a text shown after the control ("seconds")
    std::string m_group;                  // the caption of the group box the control sits in
    bool m_hidden = false;                // created hidden
    bool m_disabled = false;              // created disabled
    bool m_newColumn = false;             // the row begins a new column of the dialog
    int32_t m_pickerId = 0;               // Colour, Font: the picker button's id, 0 for none
    std::string m_pickerLabel;            // and its caption
};

struct CFormDescriptor {
    int32_t m_resourceId = 0;
    std::string m_caption;
    EOkMode m_okMode = EOkMode::None;
    bool m_sizable = false;  // a sizing border; the controls keep their positions
    std::vector<CFormRow> m_rows;

    // The row of a control id (also a radio group's first button); null when there is none.
    const CFormRow* FindRow(int32_t id) const;
    // The Colour or Font row whose picker button has this id; null when there is none.
    const CFormRow* FindPickerRow(int32_t pickerId) const;
};

// What the controls show: a text per control id, and the hidden, read-only and disabled ones.
// A radio group is shown or hidden by its first button's id; each button is enabled by its own.
class CFormValues {
public:
    const std::string& Get(int32_t id) const;
    void Set(int32_t id, const std::string& text) { m_texts[id] = text; }
    bool IsChecked(int32_t id) const { return Get(id) == "1"; }
    void SetChecked(int32_t id, bool checked) { Set(id, checked ? "1" : "0"); }
    // The radio group's index under its first button's id; -1 for none or a text that is
    // no index.
    int32_t GetRadio(int32_t firstId) const;
    void SetRadio(int32_t firstId, int32_t index) { Set(firstId, std::to_string(index)); }

    bool IsShown(int32_t id) const { return !m_hidden.contains(id); }
    void Show(int32_t id, bool shown);
    bool IsReadOnly(int32_t id) const { return m_readOnly.contains(id); }
    void SetReadOnly(int32_t id, bool readOnly);
    bool IsEnabled(int32_t id) const { return !m_disabled.contains(id); }
    void Enable(int32_t id, bool enabled);

private:
    std::map<int32_t, std::string> m_texts;
    std::set<int32_t> m_hidden;
    std::set<int32_t> m_readOnly;
    std::set<int32_t> m_disabled;
};

class CForm;

// Runs a form modally: the window, or a script in tests. True when it closed with OK.
class IFormRunner {
public:
    virtual ~IFormRunner() = default;
    virtual bool RunModal(CForm& form) = 0;
};

// The messages of the number exchange.
inline constexpr const char* kEnterAnInteger = "Enter an integer.";
inline constexpr const char* kEnterANumber = "Enter a number.";

class CForm {
public:
    CForm(const CForm&) = delete;
    CForm& operator=(const CForm&) = delete;
    virtual ~CForm() = default;

    const CFormDescriptor& Descriptor() const { return m_descriptor; }
    CFormValues& Values() { return m_values; }
    const CFormValues& Values() const { return m_values; }

    // Fills the control values from the members and applies the state the dialog opens with
    // (rows created hidden or disabled, then OnOpen). The window calls it once before it shows.
    void Open();
    // The user changed the control (typed, clicked a check box or a radio button, picked an
    // entry): the form's rules that follow a control.
    virtual void OnControlChanged(int32_t id) { (void)id; }
    // A push button row was pressed.
    virtual void OnButton(int32_t id) { (void)id; }
    // The OK rule: the exchange into the members, then the dialog's own rule. True when the
    // dialog closes with OK (the edited object then holds the new values).
    bool OnOK();

    // The runner that runs this form (for forms that open another form).
    void SetRunner(IFormRunner* runner) { m_runner = runner; }
    IFormRunner* GetRunner() const { return m_runner; }

protected:
    CForm(int32_t resourceId, std::string caption, EOkMode okMode);

    CFormRow& AddRow(int32_t id, std::string label, EFieldKind kind, CFieldBinding binding = {});
    CFormRow& AddRadio(std::string groupLabel, std::vector<CRadioButton> buttons, int32_t& index);
    void AddNote(std::string text);
    // A Colour or Font text row with the push button beside it that opens its picker.
    CFormRow& AddPicker(int32_t editId, EFieldKind kind, int32_t buttonId, std::string buttonLabel,
                        std::string& text);

    // Members -> control values, for every bound row.
    void ExchangeToControls();
    // Control values -> members; false after "Enter an integer." or "Enter a number." for the
    // first number row holding no number (the members before it are taken already, as the
    // framework's exchange does; the edited object is not touched).
    bool ExchangeFromControls();

    // The state the dialog opens with, after the members were exchanged.
    virtual void OnOpen() {}
    // The dialog's OK rule after a successful exchange: validate, write back, true to close.
    virtual bool Validate() = 0;

    CFormDescriptor m_descriptor;
    CFormValues m_values;
    IFormRunner* m_runner = nullptr;
};

// Reads a whole text as an int32 (blanks around it allowed); false for anything else.
bool ReadIntegerField(const std::string& text, int32_t& value);
// Reads a whole text as a real (blanks around it allowed, a decimal point whatever the
// locale); false for anything else, the empty text included.
bool ReadRealField(const std::string& text, double& value);
