#pragma once
// The property forms of the elements inside boxes and slide shows: the item, the button, the
// slide and the slide sequence. Each accepts OK by the element check: a temporary element of
// the class gets the members and runs its check with the element path in a copy of the
// variables table (a refused OK leaves nothing declared and the element as it was). On success
// the item takes the temporary item's values by its copy operation; the button, the slide and
// the slide sequence take the members field by field.

#include "dialogs/ElementForms.h"

#include <cstdint>
#include <string>

class EEXContractButton;
class EEXInfoItem;
class EEXSlide;
class EEXSlideSequence;

// The controls of "Minimum", "Maximum", "Show value", "Empty allowed", "Default" and "Event
// time" matter only for input items: they are shown while "Input" is checked and hidden
// otherwise, and hidden ones keep and store their values like shown ones.
class CItemForm : public CElementCheckForm<EEXInfoItem> {
public:
    enum : int32_t {
        idLabel = 1158,
        idVariable = 1159,
        idLayout = 1160,
        idInput = 1157,
        idMinimum = 1161,
        idMaximum = 1162,
        idShowDefault = 1216,
        idEmptyAllowed = 1241,
        idDefault = 1165,
        idEventTime = 1434,
    };
    CItemForm(EEXInfoItem& item, const CElementEditContext& context);
    void OnControlChanged(int32_t id) override;

    std::string m_label;
    std::string m_variable;
    std::string m_layout;
    int32_t m_input = 0;
    std::string m_minimum;
    std::string m_maximum;
    int32_t m_showDefault = 0;
    int32_t m_emptyAllowed = 0;
    std::string m_default;
    std::string m_eventTime;

protected:
    void OnOpen() override;
    void Fill(EEXInfoItem& item) const override;

private:
    void ShowInputControls();
};

// The button's radio groups: "Leave Stage" (0 normal, 1 yes: "terminatestage", 2 no:
// "donotterminatestage", which wins when both are set) and "Color" (0 automatic: no special
// colour, the stored "buttoncolor" kept; 1 gray 13158600; 2 red 5921535).
enum EButtonLeaveStage : int32_t { leaveStageNormal = 0, leaveStageYes = 1, leaveStageNo = 2 };
enum EButtonColorChoice : int32_t {
    buttonColorAutomatic = 0,
    buttonColorGray = 1,
    buttonColorRed = 2
};
// The packed colours of the choices: red 255, green and blue 90; red, green and blue 200.
inline constexpr int32_t kButtonColorRed = 5921535;
inline constexpr int32_t kButtonColorGray = 13158600;

class CButtonForm : public CElementCheckForm<EEXContractButton> {
public:
    enum : int32_t {
        idName = 1067,
        idNoRecord = 1294,
        idClearInput = 1261,
        idLeaveNormal = 1295,
        idLeaveYes = 1035,
        idLeaveNo = 1111,
        idAutomatic = 1112,
        idGray = 1113,
        idRed = 1036,
        idEventTime = 1023,
    };
    CButtonForm(EEXContractButton& button, const CElementEditContext& context);

    std::string m_name;
    int32_t m_noRecord = 0;
    int32_t m_clearInput = 0;
    int32_t m_leaveStage = leaveStageNormal;
    int32_t m_color = buttonColorAutomatic;
    int32_t m_storedColor = 0;
    std::string m_eventTime;

protected:
    void Fill(EEXContractButton& button) const override;
};

// The duration's unit follows the enclosing slide show (the first one on the element path,
// outermost first): "frames" when it synchronizes with the screen refresh ("vsync"), "seconds"
// otherwise, and "seconds" when the path holds no slide show (a slide without "vsync" counts
// seconds).
class CSlideForm : public CElementCheckForm<EEXSlide> {
public:
    enum : int32_t { idName = 1067, idDisplayCondition = 1296, idDuration = 1408, idUnit = 1414 };
    CSlideForm(EEXSlide& slide, const CElementEditContext& context);

    std::string m_name;
    std::string m_displayCondition;
    std::string m_duration;
    std::string m_unit;

protected:
    void Fill(EEXSlide& slide) const override;
};

class CSlideSequenceForm : public CElementCheckForm<EEXSlideSequence> {
public:
    enum : int32_t {
        idName = 1067,
        idTable = 1191,
        idCondition = 1194,
        idSorting = 1028,
        idDisplayCondition = 1296,
        idRepetition = 1023,
    };
    CSlideSequenceForm(EEXSlideSequence& sequence, const CElementEditContext& context);

    std::string m_name;
    std::string m_table;
    std::string m_condition;
    std::string m_sorting;
    std::string m_displayCondition;
    std::string m_repetition;

protected:
    void Fill(EEXSlideSequence& sequence) const override;
};
