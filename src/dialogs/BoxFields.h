#pragma once
// The properties every box of a screen shares and the base of the box dialogs: name, frame,
// width and height, the distances to the four margins, the four flags of the group "Adjustment
// to the remaining box" and the display condition. The members are copied from the box when the
// dialog is made (LoadBoxFields), checked against the variables table before OK
// (CheckBoxFields) and written into a box (StoreBoxFields, which parses the display condition
// again).
//
// Size texts are an expression of the language followed by the unit "p" (pixels) or "%" (of the
// space available), blanks around it allowed; the single text "0" needs no unit; an empty text
// means "not set".
//
// The OK rule of a box dialog: the exchange, CheckBoxFields, then the dialog's own validation
// (ValidateBox); CheckBoxFields leaves the variables table's context stack as it found it.

#include "dialogs/FormModel.h"

#include <cstdint>
#include <memory>
#include <string>

class CCalcExpression;
class CMultiVarTable;
class EEXWindow;

// The expression of a size text and its unit ("p", "%" or empty), or none: for an empty text
// or one of blanks, for a unit that is neither "p" nor "%", for an expression that does not
// parse.
std::unique_ptr<CCalcExpression> SplitSizeText(const std::string& text, std::string& unit);

// The control ids the box dialogs share.
enum EBoxControl : int32_t {
    idBoxName = 1067,
    idBoxFrame = 1176,
    idBoxWidth = 1180,
    idBoxHeight = 1181,
    idCutTop = 1207,
    idCutBottom = 1208,
    idCutLeft = 1209,
    idCutRight = 1210,
    idDistanceBottom = 1211,
    idDistanceLeft = 1212,
    idDistanceRight = 1213,
    idDistanceTop = 1214,
    idDisplayCondition = 1296,
};

class CBoxForm : public CForm {
public:
    // The box being edited; the base has none.
    virtual EEXWindow* GetWindow() { return nullptr; }

    // Checks the members against the variables table in the context "globals" record 0 with
    // "subjects" record 0 inside it: height, width, top, bottom, left, right (where not empty),
    // then the display condition. Shows the first failure ("Error in height.", ...) and is
    // false; the context stack is restored in every case.
    bool CheckBoxFields();

    int32_t m_hasFrame = 0;
    std::string m_height;
    std::string m_width;
    std::string m_name;
    int32_t m_cutBottom = 0;
    int32_t m_cutLeft = 0;
    int32_t m_cutRight = 0;
    int32_t m_cutTop = 0;
    std::string m_distanceBottom;
    std::string m_distanceLeft;
    std::string m_distanceRight;
    std::string m_distanceTop;
    std::string m_displayCondition;

protected:
    // The common rows; the dialog adds its own rows after them.
    CBoxForm(int32_t resourceId, std::string caption, EOkMode okMode, CMultiVarTable& tables);

    // Box -> members.
    void LoadBoxFields(const EEXWindow& box);
    // Members -> box; the display condition is parsed again.
    void StoreBoxFields(EEXWindow& box) const;

    // The box dialog's validation and write-back after CheckBoxFields passed. The plain boxes
    // store the common fields into the box.
    virtual bool ValidateBox();
    bool Validate() final;

    CMultiVarTable& m_tables;
};
