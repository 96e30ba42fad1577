/*
 * Copies, stores and fills a screen, which holds a list of boxes and a list of checkers beside a
 * few flags. Assignment takes the flags, the base element's data and both lists,
 * CloneWithoutChildren only the flags. The MakeDefault methods delete the old boxes before they
 * append through AddBox, so calling one twice does not double the boxes.
 */
#include "treatment/elements/Screen.h"

#include "core/services/EEXApp.h"
#include "core/messages/MessageTexts.h"
#include "core/objects/VersionArchive.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/TreatmentStorage.h"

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
    auto copy = std::make_unique<EEXScreen>();
    copy->usesbg = usesbg;
    copy->m_isActiveScreen = m_isActiveScreen;
    copy->withalertscreen = withalertscreen;
    copy->noalertscreen = noalertscreen;
    return copy.release();
}

void EEXScreen::Serialize(CVersionArchive& ar)
{
    SerializeInt16(ar, usesbg);
    // A document of version 10, for example, has checkers but neither alert flag; both flags then
    // keep the values they had before loading.
    if (StoredSince(ar, 24)) {
        SerializeInt16(ar, withalertscreen);
        SerializeInt16(ar, noalertscreen);
    }
    SerializeElementList(ar, m_boxes, VX_RUNTIME_CLASS(EEXWindow));
    if (StoredSince(ar, 3))
        SerializeElementList(ar, m_checkers, VX_RUNTIME_CLASS(EEXChecker));
    else
        m_checkers.DeleteAll();
    // The flag is not stored, so a screen that needs another value has to get it after loading.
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
    // Filled before AddBox, since the move leaves box empty.
    box->m_items.Add(std::make_unique<EEXInfoItem>(GetApp().GetMessage(msgPleaseWait)));
    AddBox(std::move(box));
}

void EEXScreen::MakeDefaultHeaderScreen()
{
    // Unlike RemoveAllBoxes, this leaves the checkers in place.
    m_boxes.DeleteAll();
    AddBox(std::make_unique<EEXHeaderWindow>());
}

void EEXScreen::MakeDefaultActiveScreen()
{
    RemoveAllBoxes();
    auto help = std::make_unique<EEXHelpWindow>();
    help->help = "help text";
    AddBox(std::move(help));
    AddBox(std::make_unique<EEXDialogWindow>());
}

EEXWindow* EEXScreen::AddBox(std::unique_ptr<EEXWindow> box) { return m_boxes.Add(std::move(box)); }
