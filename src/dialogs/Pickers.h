#pragma once
// The colour and font pickers that the buttons beside a colour or font text open. The system
// dialogs sit behind IPickers (the windows install the Qt dialogs, tests a script); what is
// handed to them and what is written back is decided here:
// - colour: the text is evaluated as a colour expression in the dialog's variables table (an
//   empty text or one that does not parse gives black), the dialog opens with that colour
//   chosen, and OK writes the chosen colour as "rgb(r,g,b)" (FormatColorRgb); Cancel changes
//   nothing;
// - font: the dialog starts from the dialog's own font with the text as its face name (cut to
//   kFontFaceCapacity characters; an empty text keeps the dialog's face) at height
//   kPickerFontHeight; OK writes back the chosen face name only.
// Without installed pickers a picker button does nothing.

#include <cstdint>
#include <string>

class CForm;
class CMultiVarTable;

// The longest face name a font takes.
inline constexpr size_t kFontFaceCapacity = 31;
// The height the font dialog starts with.
inline constexpr int32_t kPickerFontHeight = 24;

class IPickers {
public:
    virtual ~IPickers() = default;
    // Shows the colour dialog with initial (packed 0x00BBGGRR) chosen; true and the chosen
    // colour on OK.
    virtual bool PickColour(int32_t initial, int32_t& chosen) = 0;
    // Shows the font dialog on the dialog's font with faceName (empty: the dialog's face) at
    // height; true and the chosen face name on OK.
    virtual bool PickFont(const std::string& faceName, int32_t height, std::string& chosenFace) = 0;
};

// The installed pickers, or null.
IPickers* GetPickers();
// Installs pickers (null: none); the caller keeps them alive while installed.
void SetPickers(IPickers* pickers);

// Installs pickers for the lifetime of the scope and puts the previous ones back at its end.
class CPickersScope {
public:
    explicit CPickersScope(IPickers* pickers) : m_previous(GetPickers()) { SetPickers(pickers); }
    ~CPickersScope() { SetPickers(m_previous); }
    CPickersScope(const CPickersScope&) = delete;
    CPickersScope& operator=(const CPickersScope&) = delete;

private:
    IPickers* m_previous;
};

// Runs the colour picker on text; true when a colour was chosen and written into text.
bool PickColourText(std::string& text, CMultiVarTable& tables);
// Runs the font picker on text; true when a face was chosen and written into text.
bool PickFontText(std::string& text);
// The picker button buttonId of form was pressed: runs the picker of its Colour or Font row
// on the row's control text and puts the choice there. False when the id is no picker button
// or nothing was chosen.
bool RunFormPicker(CForm& form, int32_t buttonId, CMultiVarTable& tables);
