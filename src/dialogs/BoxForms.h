#pragma once
// The property forms of the boxes of a screen (the plot box has its own, PlotForms.h). Every box
// form starts with the common box rows (BoxFields.h) and adds its own; it copies the box's
// options into its members when it is made and changes the box only when OK succeeds:
// - plain boxes (Box, Standard, Grid, Header, Help, History, Message): the common check, then
//   the common fields and the form's own fields are stored into the box;
// - boxes with the element check (chat, contract creation, contract box, slide show,
//   multimedia): the common check, then a temporary box of the class gets the common fields and
//   the own fields and runs its check in a copy of the variables table (the multimedia box with
//   the element path, the others without), so that a refused OK leaves nothing declared; on
//   success the box takes the temporary box's values by its copy operation.
// A refused OK leaves the box as it was and the form open with the user's entries.
//
// The table lists (chat, contract creation, contract box) offer the declarations that are not
// standard tables and "contracts", and have no edit field: a stored table that is none of them
// opens with nothing chosen, and OK then takes an empty table name.

#include "dialogs/BoxFields.h"
#include "editor/ElementEditHost.h"

#include <cstdint>
#include <string>

class EEXChatterbox;
class EEXDialogWindow;
class EEXGridWindow;
class EEXHeaderWindow;
class EEXHelpWindow;
class EEXHistoryWindow;
class EEXMakeContractWindow;
class EEXMessageWindow;
class EEXMultimediaWindow;
class EEXShowContractWindow;
class EEXSlideShowWindow;

// The two radio groups of the boxes that place buttons: "Position", nine buttons without
// captions in a three by three grid ("buttonposition" 0 "TOPLEFT" to 8 "BOTTOMRIGHT" in reading
// order), and the arrangement, "In rows" (0, "HORIZONTAL") and "In columns" (1, "VERTICAL",
// also any other stored value).
struct CButtonPlacement {
    enum : int32_t {
        idTopLeft = 1230,  // .. 1238 bottom right
        idInRows = 1239,
        idInColumns = 1240,
    };
    int32_t m_position = 0;
    int32_t m_sequence = 0;

    template <class TBox>
    void Load(const TBox& box)
    {
        m_position = box.buttonposition;
        m_sequence = box.buttonsequence == 0 ? 0 : 1;
    }
    // A group with no button chosen keeps the box's value.
    template <class TBox>
    void Store(TBox& box) const
    {
        if (m_position >= 0)
            box.buttonposition = m_position;
        if (m_sequence >= 0)
            box.buttonsequence = m_sequence;
    }
};

// The base of the box forms of this file: the box of class T, its editing context and the OK
// rule by the form's mode (PlainBox, ElementCheck or ElementCheckPath). Fill writes the form's
// own members into a box of the class.
template <class T>
class CBoxFormOf : public CBoxForm {
public:
    EEXWindow* GetWindow() override;

protected:
    CBoxFormOf(int32_t resourceId, std::string caption, EOkMode okMode, T& box,
               const CElementEditContext& context);
    virtual void Fill(T& box) const = 0;
    bool ValidateBox() override;
    // The rows of the buttons' position and arrangement, the latter titled arrangementTitle.
    void AddButtonPlacement(CButtonPlacement& placement, const std::string& arrangementTitle);
    // The table list: the selectable declarations of the context.
    CFormRow& AddTableList(int32_t id, std::string& table);

    T& m_box;
    CElementEditContext m_context;
};

// "Box": the container and the calculator box, the common fields only.
class CAnyBoxForm : public CBoxFormOf<EEXWindow> {
public:
    CAnyBoxForm(EEXWindow& box, CMultiVarTable& tables);

protected:
    void Fill(EEXWindow&) const override {}
};

class CStandardBoxForm : public CBoxFormOf<EEXDialogWindow> {
public:
    CStandardBoxForm(EEXDialogWindow& box, CMultiVarTable& tables);

    CButtonPlacement m_buttons;

protected:
    void Fill(EEXDialogWindow& box) const override;
};

class CGridBoxForm : public CBoxFormOf<EEXGridWindow> {
public:
    enum : int32_t {
        idNumRows = 1185,
        idNumColumns = 1186,
        idFieldsInRows = 1204,
        idFieldsInColumns = 1205,
        idFirstRowIsLabel = 1198,
        idFirstRowHeight = 1187,
        idFirstColumnIsLabel = 1199,
        idFirstColumnWidth = 1188,
        idLabelSeparators = 1202,
        idRowSeparators = 1200,
        idColumnSeparators = 1201,
    };
    CGridBoxForm(EEXGridWindow& box, CMultiVarTable& tables);

    int32_t m_numRows = 1;
    int32_t m_numColumns = 1;
    int32_t m_fieldsOrder = 0;  // 0 row by row ("fieldsinrows" set), 1 column by column
    int32_t m_firstRowIsLabel = 0;
    double m_firstRowHeight = 0.0;
    int32_t m_firstColumnIsLabel = 0;
    double m_firstColumnWidth = 0.0;
    int32_t m_labelSeparators = 0;
    int32_t m_rowSeparators = 0;
    int32_t m_columnSeparators = 0;
    CButtonPlacement m_buttons;

protected:
    void Fill(EEXGridWindow& box) const override;
};

class CHeaderBoxForm : public CBoxFormOf<EEXHeaderWindow> {
public:
    enum : int32_t {
        idShowPeriods = 1166,
        idShowNumPeriods = 1167,
        idPeriodText = 1168,
        idPeriodOfText = 1169,
        idPracticePrefix = 1170,
        idShowTime = 1173,
        idTimeText = 1171,
        idPleaseDecideText = 1172,
    };
    CHeaderBoxForm(EEXHeaderWindow& box, CMultiVarTable& tables);

    int32_t m_showPeriods = 0;
    int32_t m_showNumPeriods = 0;
    std::string m_periodText;
    std::string m_periodOfText;
    std::string m_practicePrefix;
    int32_t m_showTime = 0;
    std::string m_timeText;
    std::string m_pleaseDecideText;

protected:
    void Fill(EEXHeaderWindow& box) const override;
};

class CHelpBoxForm : public CBoxFormOf<EEXHelpWindow> {
public:
    enum : int32_t { idLabel = 1158, idHelp = 1165 };
    CHelpBoxForm(EEXHelpWindow& box, CMultiVarTable& tables);

    std::string m_label;
    std::string m_help;

protected:
    void Fill(EEXHelpWindow& box) const override;
};

class CHistoryBoxForm : public CBoxFormOf<EEXHistoryWindow> {
public:
    enum : int32_t { idShowCurrentPeriod = 1293 };
    CHistoryBoxForm(EEXHistoryWindow& box, CMultiVarTable& tables);

    int32_t m_showCurrentPeriod = 0;

protected:
    void Fill(EEXHistoryWindow& box) const override;
};

class CMessageBoxForm : public CBoxFormOf<EEXMessageWindow> {
public:
    enum : int32_t { idInitialMessage = 12223 };
    CMessageBoxForm(EEXMessageWindow& box, CMultiVarTable& tables);

    std::string m_initialMessage;

protected:
    void Fill(EEXMessageWindow& box) const override;
};

class CChatBoxForm : public CBoxFormOf<EEXChatterbox> {
public:
    enum : int32_t {
        idTable = 1191,
        idInputVariable = 1382,
        idInputLength = 1182,
        idInputLines = 1183,
        idCondition = 1022,
        idOutputText = 1374,
        idWrap = 1384,
        idCentered = 1385,
    };
    CChatBoxForm(EEXChatterbox& box, const CElementEditContext& context);

    std::string m_table;
    std::string m_inputVariable;
    std::string m_inputLength;
    std::string m_inputLines;
    std::string m_condition;
    std::string m_outputText;
    int32_t m_wrap = 0;
    int32_t m_centered = 0;

protected:
    void Fill(EEXChatterbox& box) const override;
};

class CMakeContractBoxForm : public CBoxFormOf<EEXMakeContractWindow> {
public:
    enum : int32_t {
        idTable = 1191,
        idNumRecords = 1217,
        idLabelsOnTop = 1219,
        idLabelsOnLeft = 1111,
        idEmptyAllowed = 1241,
        idAllEmptyAllowed = 1250,
    };
    CMakeContractBoxForm(EEXMakeContractWindow& box, const CElementEditContext& context);

    std::string m_table;
    std::string m_numRecords;
    int32_t m_layout = 0;
    int32_t m_emptyAllowed = 0;
    int32_t m_allEmptyAllowed = 0;
    CButtonPlacement m_buttons;

protected:
    void Fill(EEXMakeContractWindow& box) const override;
};

// The contract box shows a list ("tablelayout" 2, "LIST") or a table: a list hides the layout
// radios and the two empty-record checks, a table the scrolling checks and "Mark best foreign
// contract". A list keeps "tablelayout" 2 through OK; a table takes the radio's index.
class CShowContractBoxForm : public CBoxFormOf<EEXShowContractWindow> {
public:
    enum : int32_t {
        idTable = 1191,
        idOwnerVariable = 1192,
        idCondition = 1022,
        idSorting = 1028,
        idScrollAtStart = 1223,
        idScrollAtEnd = 1224,
        idLabelsOnTop = 1219,
        idLabelsOnLeft = 1229,
        idEmptyAllowed = 1241,
        idAllEmptyAllowed = 1250,
        idSelectBest = 1242,
    };
    CShowContractBoxForm(EEXShowContractWindow& box, const CElementEditContext& context);
    bool IsList() const;

    std::string m_table;
    std::string m_ownerVariable;
    std::string m_condition;
    std::string m_sorting;
    int32_t m_scrollAtStart = 0;
    int32_t m_scrollAtEnd = 0;
    int32_t m_layout = 0;
    int32_t m_emptyAllowed = 0;
    int32_t m_allEmptyAllowed = 0;
    int32_t m_selectBest = 0;
    CButtonPlacement m_buttons;

protected:
    void OnOpen() override;
    void Fill(EEXShowContractWindow& box) const override;
};

class CSlideShowForm : public CBoxFormOf<EEXSlideShowWindow> {
public:
    enum : int32_t { idSkipDelayed = 1414, idVsync = 1413 };
    CSlideShowForm(EEXSlideShowWindow& box, const CElementEditContext& context);

    int32_t m_skipDelayed = 0;
    int32_t m_vsync = 0;

protected:
    void Fill(EEXSlideShowWindow& box) const override;
};

// "Maintain aspect ratio" is enabled exactly while "Enlarge to fit" or "Shrink to fit" is
// checked; unchecking the last of them clears it.
class CMultimediaBoxForm : public CBoxFormOf<EEXMultimediaWindow> {
public:
    enum : int32_t {
        idURL = 1357,
        idEnlargeToFit = 1359,
        idShrinkToFit = 1360,
        idMaintainAspectRatio = 1297,
        idVolume = 1358,
        idStartAfter = 1022,
        idRepeat = 1363,
        idUserControl = 1362,
        idRewind = 1364,
    };
    CMultimediaBoxForm(EEXMultimediaWindow& box, const CElementEditContext& context);
    void OnControlChanged(int32_t id) override;

    std::string m_URL;
    int32_t m_enlargeToFit = 0;
    int32_t m_shrinkToFit = 0;
    int32_t m_maintainAspectRatio = 0;
    std::string m_volume;
    std::string m_startAfter;
    int32_t m_repeat = 0;
    int32_t m_userControl = 0;
    int32_t m_rewind = 0;

protected:
    void OnOpen() override;
    void Fill(EEXMultimediaWindow& box) const override;
};
