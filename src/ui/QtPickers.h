#pragma once
// The colour and font pickers of the property dialogs on Qt's own dialogs: QColorDialog opens
// with the given colour chosen, QFontDialog with the active dialog's font under the given face
// name and height. Both are owned by the modal dialog in front (the property dialog whose
// button was pressed). The rules of what goes in and comes out are the model's (Pickers.h).

#include "dialogs/Pickers.h"

class CQtPickers : public IPickers {
public:
    bool PickColour(int32_t initial, int32_t& chosen) override;
    bool PickFont(const std::string& faceName, int32_t height, std::string& chosenFace) override;
};
