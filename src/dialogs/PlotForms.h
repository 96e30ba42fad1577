#pragma once
// The property forms of the plot box and of the eight plot elements inside it (axis, graph,
// input, line, pie, point, rectangle, text). Each form holds a copy of the element's settings
// (the settings struct of its kind) that its rows edit, plus the name and the display
// condition; the buttons beside colour and font texts open the pickers (Pickers.h).
//
// OK:
// - a plot element: a temporary element of the class gets the values and runs its check with
//   the element path in a copy of the variables table (so a refused OK declares nothing); on
//   success the form's values are written into the edited element field by field, except for
//   the plot input, which takes the temporary input's values by its copy operation (keeping
//   its id; the edited element is the tree's copy without children, so no child is lost).
// - the plot box: the common box fields are checked first, then a temporary plot box with the
//   common fields and the twelve settings runs its check with the path; on success the common
//   fields and then the twelve settings are written into the box, whose plot items and other
//   fields stay as they were.
//
// The plot input's rules (event, action panels, key, modifier bits) and the rectangle's picture
// options are form rules on the control values, followed on opening and on every click.

#include "dialogs/BoxFields.h"
#include "dialogs/ElementForms.h"
#include "dialogs/Pickers.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"

#include <cstdint>
#include <string>

// The rows every plot element form shares.
enum EPlotControl : int32_t {
    idPlotName = 1067,
    idPlotDisplayCondition = 1296,
    idLineColorButton = 1319,
    idFillColorButton = 1320,
    idLineColor = 1306,
    idLineWidth = 1305,
    idFillColor = 1303,
};

// A plot element form: the name first, the display condition last (the plot input has its own
// "Use if" instead), a copy of the element's settings (TSettings, the settings struct of its
// kind) that the rows edit, the pickers behind the colour and font buttons. The temporary
// element gets the name, the display condition, the settings, then what FillOwn adds.
template <class T, class TSettings>
class CPlotElementForm : public CElementCheckForm<T> {
public:
    void OnButton(int32_t id) override { RunFormPicker(*this, id, *this->m_context.variables); }

    std::string m_name;
    std::string m_displayCondition;
    TSettings m_settings;

protected:
    CPlotElementForm(int32_t resourceId, std::string caption, T& element,
                     const CElementEditContext& context,
                     EStoreBack storeBack = EStoreBack::FieldByField)
        : CElementCheckForm<T>(resourceId, std::move(caption), element, context,
                               EOkMode::ElementCheckPath, storeBack),
          m_name(element.m_name),
          m_displayCondition(element.displaycondition),
          m_settings(element)
    {
        this->AddRow(idPlotName, "Name", EFieldKind::Text, m_name);
    }
    void AddDisplayCondition()
    {
        this->AddRow(idPlotDisplayCondition, "Display condition", EFieldKind::Text,
                     m_displayCondition);
    }
    void Fill(T& temporary) const final
    {
        temporary.m_name = m_name;
        temporary.displaycondition = m_displayCondition;
        static_cast<TSettings&>(temporary) = m_settings;
        FillOwn(temporary);
    }
    // The values that are not settings as they stand.
    virtual void FillOwn(T& temporary) const { (void)temporary; }
};

class CPlotAxisForm : public CPlotElementForm<EEXPlotAxis, CPlotAxisSettings> {
public:
    enum : int32_t {
        idXAxis = 1344,
        idYAxis = 1034,
        idPosition = 1335,
        idFrom = 1336,
        idTo = 1337,
        idTickDistance = 1338,
        idGridFrom = 1339,
        idGridTo = 1345,
        idGridIncrement = 1346,
        idDataLabelDistance = 1341,
        idDataLabelFormat = 1343,
        idCaption = 1340,
    };
    // The axis radio: "x-axis" first, "y-axis" second.
    enum EAxisChoice : int32_t { choiceXAxis = 0, choiceYAxis = 1 };
    CPlotAxisForm(EEXPlotAxis& axis, const CElementEditContext& context);

    int32_t m_axisChoice = choiceXAxis;

protected:
    void FillOwn(EEXPlotAxis& temporary) const override;
};

class CPlotGraphForm : public CPlotElementForm<EEXPlotGraph, CPlotGraphSettings> {
public:
    enum : int32_t {
        idTable = 1191,
        idCondition = 1194,
        idSorting = 1028,
        idConnectionColor = 1309,
        idConnectionWidth = 1310,
        idFillToXAxis = 1307,
        idConnectToPrevious = 1308,
    };
    CPlotGraphForm(EEXPlotGraph& graph, const CElementEditContext& context);
};

class CPlotLineForm : public CPlotElementForm<EEXPlotLine, CPlotLineSettings> {
public:
    enum : int32_t {
        idX1 = 1327,
        idY1 = 1328,
        idX2 = 1329,
        idY2 = 1330,
        idArrowSize1 = 1332,
        idArrowSize2 = 1333,
        idArrowWidth = 1334,
        idArrowClosed = 1331,
    };
    CPlotLineForm(EEXPlotLine& line, const CElementEditContext& context);
};

class CPlotPieForm : public CPlotElementForm<EEXPlotPie, CPlotPieSettings> {
public:
    enum : int32_t {
        idX = 1300,
        idY = 1301,
        idXRadius = 1332,
        idYRadius = 1335,
        idAngleStart = 1333,
        idAngleSize = 1334,
        idNoCenterLines = 1400,
    };
    CPlotPieForm(EEXPlotPie& pie, const CElementEditContext& context);
};

class CPlotPointForm : public CPlotElementForm<EEXPlotPoint, CPlotPointSettings> {
public:
    enum : int32_t {
        idX = 1300,
        idY = 1301,
        idIsStar = 1302,
        idSize = 1304,
        idNumEdges = 1307,
        idStartAt = 1308,
    };
    CPlotPointForm(EEXPlotPoint& point, const CElementEditContext& context);
};

class CPlotRectForm : public CPlotElementForm<EEXPlotRect, CPlotRectSettings> {
public:
    enum : int32_t {
        idX = 1300,
        idY = 1301,
        idWidth = 1180,
        idHeight = 1181,
        idTop = 1214,
        idLeft = 1212,
        idRight = 1213,
        idBottom = 1211,
        idPicture = 1304,
        idResizeToFit = 1415,
        idMaintainAspectRatio = 1416,
        idCentered = 1385,
    };
    CPlotRectForm(EEXPlotRect& rect, const CElementEditContext& context);
    // The picture options follow "centered" and "resize to fit".
    void OnControlChanged(int32_t id) override;

protected:
    void OnOpen() override;
};

class CPlotTextForm : public CPlotElementForm<EEXPlotText, CPlotTextSettings> {
public:
    enum : int32_t {
        idText = 1322,
        idX = 1300,
        idY = 1301,
        idWidth = 1180,
        idAlignLeft = 1324,
        idAlignCenter = 1034,
        idAlignRight = 1035,
        idAlignTop = 1325,
        idAlignFirstLine = 1112,
        idAlignVerticalCenter = 1113,
        idAlignBottom = 1036,
        idOrientation = 1022,
        idTextColorButton = 1321,
        idTextColor = 1323,
        idFontButton = 1326,
        idFont = 1023,
        idFontSize = 1024,
        idBold = 1025,
        idItalic = 1026,
        idUnderline = 1027,
    };
    CPlotTextForm(EEXPlotText& text, const CElementEditContext& context);
};

class CPlotInputForm : public CPlotElementForm<EEXPlotInput, CPlotInputSettings> {
public:
    enum : int32_t {
        idLeftClick = 1349,
        idRightClick = 1350,
        idKey = 1351,
        idMouseEnters = 1355,
        idMouseLeaves = 1356,
        idKeyText = 1022,
        idShift = 1352,
        idAlt = 1353,
        idCtrl = 1354,
        idEventTime = 1031,
        idLeaveStage = 1305,
        idUseIf = 1194,
        idNew = 1311,
        idSelect = 1316,
        idDrag = 1318,
        idFrameNew = 1386,
        idFrameSelect = 1389,
        idFrameDrag = 1395,
        idTable = 1191,
        idXVariable = 1304,
        idYVariable = 1068,
        idSnapX0 = 1025,
        idSnapY0 = 1024,
        idSnapX = 1027,
        idSnapY = 1026,
        idSnapXCorrected = 1029,
        idSnapYCorrected = 1028,
        idSnapProgram = 1023,
    };
    CPlotInputForm(EEXPlotInput& input, const CElementEditContext& context);
    // The event and action rules.
    void OnControlChanged(int32_t id) override;

    // The key as a text, and the three modifier checks.
    std::string m_key;
    int32_t m_shift = 0;
    int32_t m_alt = 0;
    int32_t m_ctrl = 0;

protected:
    void OnOpen() override;
    void FillOwn(EEXPlotInput& temporary) const override;

private:
    // Shows the panel of the action and hides the others.
    void ShowActionPanel(int32_t action);
    // The key text and the enabled actions of the event; clicked: the action moves to one the
    // event allows.
    void ApplyEvent(int32_t event, bool clicked);
};

// The stored key of a key text: leading white space removed, its first character, a blank when
// nothing is left.
char KeyOfText(const std::string& text);
// The modifier bits of the three checks: Shift + 2 Alt + 4 Ctrl.
int32_t KeyModifierBits(bool shift, bool alt, bool ctrl);

class CPlotBoxForm : public CBoxForm {
public:
    enum : int32_t {
        idHorizontalMargin = 1022,
        idVerticalMargin = 1026,
        idFillColorButton = 1401,
        idFillColor = 1024,
        idMaintainAspectRatio = 1297,
        idXCategorical = 1298,
        idXLinear = 1034,
        idXLogarithmic = 1035,
        idXLeft = 1023,
        idXRight = 1025,
        idYCategorical = 1299,
        idYLinear = 1037,
        idYLogarithmic = 1038,
        idYTop = 1027,
        idYBottom = 1028,
        idMoveToX = 1029,
        idMoveToY = 1030,
    };
    CPlotBoxForm(EEXPlotWindow& box, const CElementEditContext& context);
    EEXWindow* GetWindow() override { return &m_box; }
    void OnButton(int32_t id) override { RunFormPicker(*this, id, m_tables); }

    CPlotWindowSettings m_settings;

protected:
    bool ValidateBox() override;

private:
    EEXPlotWindow& m_box;
    CElementEditContext m_context;
};
