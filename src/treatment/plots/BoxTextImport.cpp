/*
 * Turns the box keywords of a treatment text into box objects and puts them into the element tree.
 * Screens, container boxes and slides share one route: their ImportChild hands the word to
 * ImportBox, which makes an empty box through CreateBoxByKeyword and lets ImportNewChild read it
 * from the file into the caller's m_boxes. A null result means that the word was not taken, so the
 * caller can try its next kind of child.
 */
#include "treatment/plots/BoxTextImport.h"

#include "core/files/ImportFile.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ElementTextSupport.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/plots/PlotWindow.h"

std::unique_ptr<EEXWindow> CreateBoxByKeyword(const std::string& keyword)
{
    using Create = std::unique_ptr<EEXWindow> (*)();
    // The lambdas capture nothing and so convert to plain function pointers; the table is static
    // and built only once. A further keyword needs one more row here.
    static const std::pair<const char*, Create> kBoxes[] = {
        {"headerbox", [] { return std::unique_ptr<EEXWindow>(new EEXHeaderWindow); }},
        {"headerzone", [] { return std::unique_ptr<EEXWindow>(new EEXHeaderWindow); }},
        {"standardbox", [] { return std::unique_ptr<EEXWindow>(new EEXDialogWindow); }},
        {"historybox", [] { return std::unique_ptr<EEXWindow>(new EEXHistoryWindow); }},
        {"helpbox", [] { return std::unique_ptr<EEXWindow>(new EEXHelpWindow); }},
        {"containerbox", [] { return std::unique_ptr<EEXWindow>(new EEXContainerWindow); }},
        {"gridbox", [] { return std::unique_ptr<EEXWindow>(new EEXGridWindow); }},
        {"calculatorbox", [] { return std::unique_ptr<EEXWindow>(new EEXButtonWindow); }},
        {"calulatorbox", [] { return std::unique_ptr<EEXWindow>(new EEXButtonWindow); }},
        {"messagebox", [] { return std::unique_ptr<EEXWindow>(new EEXMessageWindow); }},
        {"makecontractbox", [] { return std::unique_ptr<EEXWindow>(new EEXMakeContractWindow); }},
        {"plotbox", [] { return std::unique_ptr<EEXWindow>(new EEXPlotWindow); }},
        {"selectcontractbox",
         [] { return std::unique_ptr<EEXWindow>(new EEXShowContractWindow(tableLayoutList)); }},
        {"editcontractbox",
         [] {
             return std::unique_ptr<EEXWindow>(new EEXShowContractWindow(tableLayoutHorizontal));
         }},
        {"slideshow", [] { return std::unique_ptr<EEXWindow>(new EEXSlideShowWindow); }},
        {"multimediabox", [] { return std::unique_ptr<EEXWindow>(new EEXMultimediaWindow); }},
        {"chatterbox", [] { return std::unique_ptr<EEXWindow>(new EEXChatterbox); }},
    };
    // The comparison is exact, including case: "helpbox" finds its row, "HelpBox" does not.
    for (const auto& [word, create] : kBoxes)
        if (keyword == word)
            return create();
    return nullptr;
}

namespace {
// A new box of the box keyword, read and appended to boxes; null for any other word.
EEXStageTreeItem* ImportBox(EEXImportFile& file, const std::string& keyword,
                            EEXStageTreeItemArray& boxes)
{
    std::unique_ptr<EEXWindow> box = CreateBoxByKeyword(keyword);
    // Ownership of the box moves on to ImportNewChild. For an unknown word nothing is read from
    // the file and boxes stays as it was.
    return box ? ImportNewChild(file, boxes, std::move(box)) : nullptr;
}
}  // namespace

// ---- The lists that take boxes ------------------------------------------------------------------

EEXStageTreeItem* EEXScreen::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    // A word that names no box falls through to the checkers, whose answer is returned as it is.
    if (EEXStageTreeItem* box = ImportBox(file, identifier, m_boxes))
        return box;
    return ImportChecker(file, identifier, m_checkers);
}

EEXStageTreeItem* EEXContainerWindow::ImportChild(EEXImportFile& file,
                                                  const std::string& identifier)
{
    // The base window gets the first try, so a word it takes never reaches the box list or the
    // checker list.
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    if (EEXStageTreeItem* box = ImportBox(file, identifier, m_boxes))
        return box;
    return ImportChecker(file, identifier, m_checkers);
}

EEXStageTreeItem* EEXSlide::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    // A slide has no second kind of child to try: a word that names no box gives null at once.
    return ImportBox(file, identifier, m_boxes);
}
