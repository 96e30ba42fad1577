/*
 * Copies, stores and fills a screen, which holds a list of boxes, a list of checkers and a few
 * flags. Assignment takes over both lists, while the clone without children leaves them out.
 * Serialize handles flags, boxes and checkers in the same order both ways, and the archive version
 * decides which of them an older treatment contains.
 */
#include "treatment/Screen.h"

#include "core/EEXApp.h"
#include "core/MessageTexts.h"
#include "core/VersionArchive.h"
#include "treatment/Boxes.h"
#include "treatment/Checker.h"
#include "treatment/InfoItem.h"
#include "treatment/ItemBoxes.h"
#include "treatment/TreatmentStorage.h"

VX_IMPLEMENT_CLASS(EEXScreen, EEXStageTreeItem)

EEXScreen& EEXScreen::operator=(const EEXScreen& other)
{
    if (&other == this)
        return *this;
    usesbg = other.usesbg;
    EEXStageTreeItem::CopyFrom(other);
    m_boxes.CopyFrom(other.m_boxes);
    m_checkers.CopyFrom(other.m_checkers);
    m_isActiveScreen = other.m_isActiveScreen;
    withalertscreen = other.withalertscreen;
    noalertscreen = other.noalertscreen;
    return *this;
}

EEXScreen* EEXScreen::CloneWithoutChildren() const
{
    // The base part is not copied either; it stays as the constructor sets it. The caller owns the
    // result.
    auto copy = std::make_unique<EEXScreen>();
    copy->usesbg = usesbg;
    copy->m_isActiveScreen = m_isActiveScreen;
    copy->withalertscreen = withalertscreen;
    copy->noalertscreen = noalertscreen;
    return copy.release();
}

void EEXScreen::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        for (int32_t flag : {usesbg, withalertscreen, noalertscreen})
            ar.WriteWord(uint16_t(flag));
    } else {
        usesbg = ar.ReadWord();
        // Below version 24 neither flag is read, and both keep the values they had before loading.
        if (ar.GetVersion() >= 24) {
            withalertscreen = ar.ReadWord();
            noalertscreen = ar.ReadWord();
        }
    }
    SerializeElementList(ar, m_boxes, VX_RUNTIME_CLASS(EEXWindow));
    if (ar.IsStoring() || ar.GetVersion() >= 3)
        SerializeElementList(ar, m_checkers, VX_RUNTIME_CLASS(EEXChecker));
    else
        m_checkers.DeleteAll();
    // The active mark is not stored, so every loaded screen starts out active.
    if (ar.IsLoading())
        m_isActiveScreen = 1;
}

void EEXScreen::RemoveAllBoxes()
{
    m_boxes.DeleteAll();
    m_checkers.DeleteAll();
}

void EEXScreen::MakeDefaultWaitingScreen()
{
    RemoveAllBoxes();
    auto box = std::make_unique<EEXDialogWindow>();
    box->m_name = "Text";
    box->m_items.Add(std::make_unique<EEXInfoItem>(GetApp().GetMessage(msgPleaseWait)));
    AddBox(std::move(box));
}

void EEXScreen::MakeDefaultHeaderScreen()
{
    m_boxes.DeleteAll();
    AddBox(std::make_unique<EEXHeaderWindow>());
}

void EEXScreen::MakeDefaultActiveScreen()
{
    RemoveAllBoxes();
    auto help = std::make_unique<EEXHelpWindow>();
    help->help = "help text";
    // Boxes are placed one after the other, so what the help box cuts away is gone before the
    // dialog box is placed.
    AddBox(std::move(help));
    AddBox(std::make_unique<EEXDialogWindow>());
}

EEXWindow* EEXScreen::AddBox(std::unique_ptr<EEXWindow> box) { return m_boxes.Add(std::move(box)); }
