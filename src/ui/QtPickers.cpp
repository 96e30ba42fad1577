/*
 * Asks the user for a colour or a font with Qt's modal dialogs and hands the answer back in the
 * program's own form: a colour packed into an int32_t, a font as its face name alone. On Cancel
 * both return false and leave the output argument untouched.
 */
#include "ui/QtPickers.h"

#include "ui/QtText.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QWidget>

namespace {
// The dialog in front, whose button opened the picker.
QWidget* PickerOwner() { return QApplication::activeModalWidget(); }
}  // namespace

bool CQtPickers::PickColour(int32_t initial, int32_t& chosen)
{
    // Red sits in the lowest byte: 0x00FF80 opens with red 128, green 255, blue 0.
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor colour = QColorDialog::getColor(start, PickerOwner());
    // An invalid colour is Qt's answer for Cancel.
    if (!colour.isValid())
        return false;
    chosen = colour.red() | (colour.green() << 8) | (colour.blue() << 16);
    return true;
}

bool CQtPickers::PickFont(const std::string& faceName, int32_t height, std::string& chosenFace)
{
    QWidget* owner = PickerOwner();
    QFont font = owner ? owner->font() : QApplication::font();
    if (!faceName.empty())
        font.setFamily(ToQString(faceName));
    // Needs a height above zero; Qt refuses other pixel sizes.
    font.setPixelSize(height);
    bool ok = false;
    const QFont picked = QFontDialog::getFont(&ok, font, owner);
    if (!ok)
        return false;
    // Only the family goes back; a size or style picked in the dialog is dropped.
    chosenFace = FromQString(picked.family());
    return true;
}
