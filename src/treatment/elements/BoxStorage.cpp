// The stored form of the boxes (every kind but the plot box: plots/PlotStorage.cpp), of the
// buttons and of the items. Every box record begins with the box part (EEXWindow::Serialize);
// the kinds add their fields after it.
//
// Each Serialize writes the newest form and reads every earlier version's. Old documents keep
// some settings in forms that later versions dropped (box placement as numbers, one button per
// box given by its name, layout values as numbers); reading turns them into the present fields.
// Parsed forms and cursors are rebuilt from their texts after reading, without messages.

#include "calc/lang/BuiltinSemantics.h"
#include "calc/values/Value.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/TreatmentStorage.h"

#include <memory>
#include <string>

namespace {
// A number of a document before version 22: single precision, rounded at the seventh
// significant digit.
double ReadOldReal(CVersionArchive& ar) { return RoundFloatToDouble(ar.ReadFloat()); }

// A real of the current form, or of the single-precision form of documents before version 22.
void SerializeReal(CVersionArchive& ar, double& value)
{
    if (ar.IsStoring())
        ar.WriteDouble(value);
    else
        value = ar.GetVersion() <= 21 ? ReadOldReal(ar) : ar.ReadDouble();
}

// The placement of a box in documents before version 4: seven int16 A, B, C, D, frame, E, F
// and the width and height as single-precision numbers. B and A say whether the box stands at
// the left and at the top (else at the right and at the bottom), D and C whether it cuts the
// remaining area on that side, E and F whether width and height are fractions of the screen.
void LoadOldPlacement(CVersionArchive& ar, EEXWindow& box)
{
    const int32_t atTop = ar.ReadWord();
    const int32_t atLeft = ar.ReadWord();
    const int32_t cutVertically = ar.ReadWord();
    const int32_t cutHorizontally = ar.ReadWord();
    box.hasframe = ar.ReadWord();
    const bool widthIsFraction = ar.ReadWord() != 0;
    const bool heightIsFraction = ar.ReadWord() != 0;
    const float width = ar.ReadFloat();
    const float height = ar.ReadFloat();
    box.left = atLeft ? "0 p" : "";
    box.right = atLeft ? "" : "0 p";
    box.top = atTop ? "0 p" : "";
    box.bottom = atTop ? "" : "0 p";
    ConvertOldBoxSize(box.width, width, widthIsFraction);
    ConvertOldBoxSize(box.height, height, heightIsFraction);
    box.cutleft = cutHorizontally && atLeft ? 1 : 0;
    box.cutright = cutHorizontally && !atLeft ? 1 : 0;
    box.cuttop = cutVertically && atTop ? 1 : 0;
    box.cutbottom = cutVertically && !atTop ? 1 : 0;
}

// Appends a button of the caption to buttons; nothing for an empty caption.
EEXContractButton* AddNamedButton(EEXStageTreeItemArray& buttons, const std::string& caption)
{
    if (caption.empty())
        return nullptr;
    auto button = std::make_unique<EEXContractButton>();
    button->m_name = caption;
    return buttons.Add(std::move(button));
}

// Documents before version 7 name the OK button and the no-record button of a contract box:
// the OK caption renames the first button (or adds one), the no-record caption adds a button
// that makes or selects no record.
void AddOldContractButtons(EEXStageTreeItemArray& buttons, const std::string& okCaption,
                           const std::string& noRecordCaption)
{
    if (!okCaption.empty()) {
        if (buttons.GetSize() > 0) {
            if (auto* first = dynamic_cast<EEXContractButton*>(buttons.GetItem(0)))
                first->m_name = okCaption;
        } else {
            AddNamedButton(buttons, okCaption);
        }
    }
    if (EEXContractButton* noRecord = AddNamedButton(buttons, noRecordCaption))
        noRecord->norecordmadeorselected = 1;
}

// The items and buttons of the item and button boxes before version 8: a box part and the items
// (the standard box then names its button).
void LoadOldItemBox(CVersionArchive& ar, EEXItemButtonWindow& box)
{
    box.EEXWindow::Serialize(ar);
    SerializeElementList(ar, box.m_items, VX_RUNTIME_CLASS(EEXInfoItem));
    box.m_buttons.DeleteAll();
}

// Value objects of an item: int32 count, then one object record per value, none null.
void SerializeValueList(CVersionArchive& ar, EEXObArray& values)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(values.GetSize());
        for (const EEXObject* value : values)
            StoreObject(ar, value);
        return;
    }
    values.DeleteAll();
    const int32_t count = ar.ReadElementCount();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CValue> value = LoadTreatmentObjectAs<CValue>(ar);
        if (!value)
            throw CArchiveException(CArchiveException::badSchema, "missing value");
        values.Add(value.release());
    }
}
}  // namespace

// ---- The box part -------------------------------------------------------------------------------

void EEXWindow::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, m_name);
    if (StoredSince(ar, 4)) {
        for (int32_t* flag : {&hasframe, &cutleft, &cutright, &cuttop, &cutbottom})
            SerializeInt16(ar, *flag);
        SerializeStrings(ar, {&left, &right, &width, &top, &bottom, &height});
    } else {
        LoadOldPlacement(ar, *this);
    }
    if (StoredSince(ar, 18)) {
        SerializeCondition(ar, m_displaycondition);
    } else {
        CStoredTextParsing quiet;
        m_displaycondition.Set("");
    }
    if (StoredSince(ar, 40))
        SerializeElementList(ar, m_triggers, VX_RUNTIME_CLASS(EEXOnOffTrigger));
    else
        m_triggers.DeleteAll();
}

// ---- The simple boxes ---------------------------------------------------------------------------

void EEXHeaderWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeInt16(ar, showPeriods);
    SerializeInt16(ar, showNumPeriods);
    SerializeStrings(
        ar, {&periodtext, &periodoftext, &practiceperiodprefix, &timestr, &pleasedecidetext});
    if (StoredSince(ar, 4))
        SerializeInt16(ar, showtime);
    else
        showtime = timestr.empty() ? 0 : 1;
}

void EEXHelpWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    if (StoredSince(ar, 5))
        SerializeString(ar, label);
    SerializeString(ar, help);
}

void EEXMessageWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeString(ar, initialmessage);
}

void EEXButtonWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeInt32(ar, m_calculatorSetting);
}

void EEXContainerWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeElementList(ar, m_boxes, VX_RUNTIME_CLASS(EEXWindow));
    SerializeElementList(ar, m_checkers, VX_RUNTIME_CLASS(EEXChecker));
}

// ---- Item boxes ---------------------------------------------------------------------------------

void EEXInfoItemGroupWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeElementList(ar, m_items, VX_RUNTIME_CLASS(EEXInfoItem));
}

void EEXHistoryWindow::Serialize(CVersionArchive& ar)
{
    EEXInfoItemGroupWindow::Serialize(ar);
    if (StoredSince(ar, 17))
        SerializeInt16(ar, showcurrentperiod);
    else
        showcurrentperiod = 1;
}

void EEXItemButtonWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeElementList(ar, m_items, VX_RUNTIME_CLASS(EEXInfoItem));
    SerializeElementList(ar, m_buttons, VX_RUNTIME_CLASS(EEXContractButton));
    SerializeInt32(ar, buttonposition);
    SerializeInt32(ar, buttonsequence);
}

void EEXDialogWindow::Serialize(CVersionArchive& ar)
{
    if (StoredSince(ar, 8)) {
        EEXItemButtonWindow::Serialize(ar);
        return;
    }
    LoadOldItemBox(ar, *this);
    AddNamedButton(m_buttons, ar.ReadString());
}

void EEXGridWindow::Serialize(CVersionArchive& ar)
{
    if (StoredSince(ar, 8))
        EEXItemButtonWindow::Serialize(ar);
    else
        LoadOldItemBox(ar, *this);
    SerializeInt32(ar, numrows);
    SerializeInt32(ar, numcolumns);
    SerializeReal(ar, firstcolumnwidth);
    SerializeReal(ar, firstrowheight);
    for (int32_t* flag : {&fieldsinrows, &infieldlabeisallowed, &firstrowislabel,
                          &firstcolumnislabel, &labelseparators, &rowseparators, &columnseparators})
        SerializeInt16(ar, *flag);
    if (ar.IsLoading() && ar.GetVersion() >= 5 && ar.GetVersion() <= 7)
        AddNamedButton(m_buttons, ar.ReadString());
}

// ---- Chat, slide show, multimedia ---------------------------------------------------------------

void EEXChatterbox::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading())
        DeleteCursor();
    EEXWindow::Serialize(ar);
    SerializeStrings(
        ar, {&table, &inputvariable, &inputlength, &inputnumlines, &condition, &outputtext});
    SerializeInt32(ar, outputtextwrap);
    if (StoredSince(ar, 32))
        SerializeInt32(ar, outputtextcentered);
    else
        outputtextcentered = 0;
    SerializeCheckersAndPrograms(ar, m_checkers, m_programs);
    if (ar.IsLoading())
        CreateCursor();
}

void EEXSlideShowWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeInt32(ar, vsync);
    SerializeInt32(ar, skipdelayed);
    SerializeElementList(ar, m_slides,
                         {VX_RUNTIME_CLASS(EEXSlideSequence), VX_RUNTIME_CLASS(EEXSlide)});
}

void EEXMultimediaWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    if (ar.IsLoading())
        m_content.reset();
    SerializeString(ar, URL);
    // Only a box without URL names its content description.
    if (URL.empty()) {
        if (ar.IsStoring())
            StoreObject(ar, m_content.get());
        else
            m_content = LoadTreatmentObjectAs<EEXMultimediaContent>(ar);
    }
    SerializeString(ar, startafter);
    if (StoredSince(ar, 28))
        SerializeString(ar, volumestr);
    if (ar.IsLoading() && ar.GetVersion() <= 28)
        ar.ReadString();
    if (StoredSince(ar, 29))
        SerializeInt16(ar, dorepeat);
    for (int32_t* flag : {&maintainaspectratio, &enlargetofit, &shrinktofit, &allowusercontrol})
        SerializeInt16(ar, *flag);
    if (StoredSince(ar, 37))
        SerializeInt16(ar, rewind);
}

// ---- Contract boxes -----------------------------------------------------------------------------

void EEXContractWorkWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeElementList(ar, m_items, VX_RUNTIME_CLASS(EEXInfoItem));
    if (StoredSince(ar, 7)) {
        SerializeString(ar, table);
        SerializeElementList(ar, m_buttons, VX_RUNTIME_CLASS(EEXContractButton));
        SerializeInt32(ar, buttonposition);
        SerializeInt32(ar, buttonsequence);
        if (StoredSince(ar, 8))
            SerializeInt32(ar, emptyallowed);
        if (StoredSince(ar, 9))
            SerializeInt32(ar, allemptyallowed);
        else
            allemptyallowed = 0;
        return;
    }
    // The box's one button of earlier versions: its checkers and programs, kept when it has
    // any.
    m_buttons.DeleteAll();
    auto button = std::make_unique<EEXContractButton>();
    SerializeCheckersAndPrograms(ar, button->m_checkers, button->m_programs);
    if (button->m_checkers.GetSize() > 0 || button->m_programs.GetSize() > 0)
        m_buttons.Add(std::move(button));
    SerializeString(ar, table);
    allemptyallowed = 0;
}

void EEXMakeContractWindow::Serialize(CVersionArchive& ar)
{
    EEXContractWorkWindow::Serialize(ar);
    SerializeParsedText(ar, m_numrecords,
                        [&](const std::string& numrecords) { SetNumRecords(numrecords); });
    SerializeReservedInt16(ar, 0);
    SerializeInt16(ar, tablelayout);
    if (ar.IsLoading() && ar.GetVersion() <= 6) {
        const std::string okCaption = ar.ReadString();
        const std::string noRecordCaption = ar.ReadString();
        AddOldContractButtons(m_buttons, okCaption, noRecordCaption);
    }
}

void EEXShowContractWindow::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading())
        DeleteCursor();
    EEXContractWorkWindow::Serialize(ar);
    SerializeStrings(ar, {&ownervariable, &condition, &sortfields});
    SerializeReservedInt16(ar, 0);
    SerializeInt16(ar, tablelayout);
    if (ar.IsLoading() && ar.GetVersion() <= 6) {
        const std::string first = ar.ReadString();
        const std::string second = ar.ReadString();
        const std::string third = ar.ReadString();
        if (tablelayout == tableLayoutList)
            AddOldContractButtons(m_buttons, second, third);
        else
            AddOldContractButtons(m_buttons, first, "");
    }
    SerializeInt16(ar, scrollatstart);
    SerializeInt16(ar, scrollatEnd);
    if (StoredSince(ar, 8))
        SerializeInt16(ar, selectbest);
    if (ar.IsLoading())
        CreateCursor();
}

// ---- Buttons ------------------------------------------------------------------------------------

void EEXContractButton::Serialize(CVersionArchive& ar)
{
    SerializeInt32(ar, norecordmadeorselected);
    SerializeString(ar, m_name);
    SerializeCheckersAndPrograms(ar, m_checkers, m_programs);
    if (StoredSince(ar, 13))
        SerializeInt16(ar, clearinputafterok);
    else
        clearinputafterok = 0;
    if (!StoredSince(ar, 18)) {
        // Before the stage options, a no-record button did not end the stage.
        if (norecordmadeorselected != 0)
            donotterminatestage = 1;
        return;
    }
    SerializeInt16(ar, terminatestage);
    SerializeInt16(ar, donotterminatestage);
    SerializeInt16(ar, specialbuttoncolor);
    SerializeInt32(ar, buttoncolor);
    SerializeReservedInt32(ar, 0);
    SerializeReservedText(ar, "");
    if (StoredSince(ar, 39))
        SerializeString(ar, eventtime);
}

// ---- Items --------------------------------------------------------------------------------------

void EEXInfoItem::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading()) {
        ReleasePrecompiled();
        m_checkers.DeleteAll();
        m_programs.DeleteAll();
    }
    const int32_t version = ar.GetVersion();
    SerializeString(ar, label);
    SerializeString(ar, variable);
    SerializeInt16(ar, input);
    SerializeInt16(ar, showdefault);
    if (StoredSince(ar, 9))
        SerializeInt16(ar, emptyallowed);
    else
        emptyallowed = 0;
    SerializeString(ar, min);
    SerializeString(ar, max);
    SerializeString(ar, format);
    if (StoredSince(ar, 16))
        SerializeString(ar, defaultvalue);
    if (StoredSince(ar, 39))
        SerializeString(ar, eventtime);
    for (int i = 0; i < 4; ++i)
        SerializeReservedInt32(ar, -1);

    // The layout value: an object record, or the number of earlier versions.
    double oldNumber = 0.0;
    if (ar.IsStoring())
        StoreObject(ar, layoutValue.get());
    else if (version >= 45)
        layoutValue = LoadTreatmentObjectAs<CValue>(ar);
    else
        oldNumber = version >= 22 ? ar.ReadDouble() : double(ar.ReadFloat());
    SerializeString(ar, layoutText);
    if (StoredSince(ar, 22)) {
        for (double& real : layoutReals)
            SerializeReal(ar, real);
    } else {
        for (int i = 0; i < (version >= 16 ? 4 : 3); ++i)
            layoutReals[i] = ReadOldReal(ar);
    }
    SerializeInt32(ar, layoutKind);
    if (StoredSince(ar, 45)) {
        SerializeInt32(ar, layoutValueType);
        SerializeValueList(ar, optionValues);
    } else {
        if (format == "!string") {
            layoutValueType = kTypeString;
            layoutValue = std::make_unique<CValueString>(layoutText);
        } else {
            layoutValueType = kTypeReal;
            layoutValue = std::make_unique<CValueReal>(oldNumber);
        }
        optionValues.DeleteAll();
        const int32_t count = ar.ReadElementCount();
        for (int32_t i = 0; i < count; ++i) {
            const double number = version >= 22 ? ar.ReadDouble() : double(ar.ReadFloat());
            optionValues.Add(new CValueReal(number));
        }
    }
    if (StoredSince(ar, 2))
        SerializeStringArray(ar, optionValueTexts);
    SerializeStringArray(ar, optionLabels);
    if (ar.IsLoading() && version <= 24 && layoutKind >= layoutKindRadioSequence)
        SetLayoutKindFromFormat();
    if (StoredSince(ar, 25)) {
        SerializeCheckersAndPrograms(ar, m_checkers, m_programs);
    }
}

void EEXInfoItem::SetLayoutKindFromFormat()
{
    static const std::pair<const char*, int32_t> kKinds[] = {
        {"radiosequence", layoutKindRadioSequence},
        {"radioline", layoutKindRadioLine},
        {"button", layoutKindButton},
        {"checkbox", layoutKindCheckbox},
        {"slider", layoutKindSlider},
        {"scrollbar", layoutKindScrollbar},
    };
    if (format.empty() || format[0] != '!')
        return;
    const size_t colon = format.find(':');
    if (colon == std::string::npos)
        return;
    std::string word = format.substr(1, colon - 1);
    const char* const kBlanks = " \t\r\n";
    word.erase(0, word.find_first_not_of(kBlanks));
    word.erase(word.find_last_not_of(kBlanks) + 1);
    for (const auto& [name, kind] : kKinds)
        if (word == name)
            layoutKind = kind;
}
