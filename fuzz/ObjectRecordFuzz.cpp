// Fuzz target: the object-record reader. The first byte chooses the form: a document (with the
// format version in front, as files are read) or the network form (as connections read); the
// rest is one object record of any registered class. An object that loads is copied and
// stored again, and what was stored must load again (a saved document is never lost); an
// expression that loads prints to a text that is not too deep to parse.

#include "FuzzTarget.h"

#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/CalcExpression.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/Message.h"
#include "core/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "treatment/Boxes.h"
#include "treatment/Chatterbox.h"
#include "treatment/Checker.h"
#include "treatment/Connectors.h"
#include "treatment/ContractBoxes.h"
#include "treatment/ContractButton.h"
#include "treatment/GameParam.h"
#include "treatment/InfoItem.h"
#include "treatment/ItemBoxes.h"
#include "treatment/Multimedia.h"
#include "treatment/OnOffTrigger.h"
#include "treatment/PlotItems.h"
#include "treatment/PlotWindow.h"
#include "treatment/Programs.h"
#include "treatment/SlideShow.h"
#include "treatment/Stage.h"

#include <memory>

namespace {
constexpr uint8_t kDocumentForm = 0;

// The form byte and the object's record in that form.
std::string Stored(uint8_t form, const EEXObject* object)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store,
                           form == kDocumentForm ? CVersionArchive::kCurrentVersion : 0);
        StoreObject(ar, object);
        ar.Close();
    }
    return std::string(1, char(form)) + std::string(stream.Data().begin(), stream.Data().end());
}

// An element of class T holding a checker and a program (the lists of the classes that have
// both).
template <class T>
std::unique_ptr<T> WithCheckerAndProgram()
{
    auto element = std::make_unique<T>();
    element->m_checkers.Add(std::make_unique<EEXChecker>())->SetCondition(vxfuzz::kRichExpression);
    element->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText(vxfuzz::kRichProgram);
    return element;
}

// A plot box holding every kind of plot item, a graph with a nested point and input.
std::unique_ptr<EEXPlotWindow> RichPlotBox()
{
    auto box = std::make_unique<EEXPlotWindow>();
    box->m_triggers.Add(WithCheckerAndProgram<EEXOnOffTrigger>());
    auto* graph = box->m_plotItems.Add(std::make_unique<EEXPlotGraph>());
    graph->m_children.Add(std::make_unique<EEXPlotPoint>())
        ->m_children.Add(WithCheckerAndProgram<EEXPlotInput>());
    box->m_plotItems.Add(std::make_unique<EEXPlotAxis>());
    box->m_plotItems.Add(std::make_unique<EEXPlotLine>());
    box->m_plotItems.Add(std::make_unique<EEXPlotPie>());
    box->m_plotItems.Add(std::make_unique<EEXPlotRect>());
    box->m_plotItems.Add(std::make_unique<EEXPlotText>());
    box->m_plotItems.Add(std::make_unique<EEXPlotItem>());
    return box;
}

// A treatment with an element of every class: programs of every kind, a connector with an inlet
// and an outlet, and a stage whose screen holds every kind of box with items, buttons, checkers,
// triggers, slides and plot items.
std::unique_ptr<CGameParam> RichTreatment()
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& background = treatment->GetGenParam();
    background.m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText(vxfuzz::kRichProgram);
    background.m_programs.Add(std::make_unique<EEXExternalProgram>());
    background.m_programs.Add(std::make_unique<EEXTableDumper>());
    background.m_programs.Add(std::make_unique<EEXTableLoader>());
    auto* connector = background.m_connectors.Add(std::make_unique<EEXConnector>());
    auto* inlet = connector->m_inlets.Add(std::make_unique<EEXConnectorIn>());
    inlet->m_items.Add(std::make_unique<EEXInfoItem>());
    inlet->m_programs.Add(std::make_unique<EEXProgram>());
    connector->m_outlets.Add(std::make_unique<EEXConnectorOut>());

    auto* stage = background.m_stages.Add(std::make_unique<EEXStage>());
    stage->SetStartCondition(vxfuzz::kRichExpression);
    stage->m_activeScreen.MakeDefaultActiveScreen();
    EEXScreen& screen = stage->m_activeScreen;
    screen.m_checkers.Add(std::make_unique<EEXChecker>());
    auto item = WithCheckerAndProgram<EEXInfoItem>();
    item->layoutValue = std::make_unique<CValueReal>(1.5);
    item->optionValues.Add(new CValueString("a"));
    item->optionValueTexts = {"a"};
    item->optionLabels = {"A"};
    auto standard = std::make_unique<EEXDialogWindow>();
    standard->m_items.Add(std::move(item));
    standard->m_buttons.Add(WithCheckerAndProgram<EEXContractButton>());
    screen.AddBox(std::move(standard));
    auto container = std::make_unique<EEXContainerWindow>();
    container->m_boxes.Add(std::make_unique<EEXGridWindow>())
        ->m_items.Add(std::make_unique<EEXInfoItem>());
    container->m_boxes.Add(std::make_unique<EEXHistoryWindow>());
    container->m_boxes.Add(std::make_unique<EEXInfoItemGroupWindow>());
    container->m_boxes.Add(std::make_unique<EEXItemButtonWindow>());
    container->m_checkers.Add(std::make_unique<EEXChecker>());
    screen.AddBox(std::move(container));
    screen.AddBox(std::make_unique<EEXHeaderWindow>());
    screen.AddBox(std::make_unique<EEXMessageWindow>());
    screen.AddBox(std::make_unique<EEXButtonWindow>());
    screen.AddBox(std::make_unique<EEXContractWorkWindow>());
    screen.AddBox(std::make_unique<EEXMakeContractWindow>());
    screen.AddBox(std::make_unique<EEXShowContractWindow>());
    screen.AddBox(WithCheckerAndProgram<EEXChatterbox>());
    screen.AddBox(std::make_unique<EEXMultimediaWindow>());
    screen.AddBox(std::make_unique<EEXWindow>());
    screen.AddBox(RichPlotBox());
    auto show = std::make_unique<EEXSlideShowWindow>();
    auto* sequence = show->m_slides.Add(std::make_unique<EEXSlideSequence>());
    sequence->m_members.Add(std::make_unique<EEXSlide>())->m_boxes.Add(RichPlotBox());
    screen.AddBox(std::move(show));
    stage->m_waitingScreen.MakeDefaultWaitingScreen();
    return treatment;
}

std::unique_ptr<EEXObject> Load(uint8_t form, const uint8_t* data, size_t size)
{
    CMemoryStream stream(std::vector<uint8_t>(data, data + size));
    CVersionArchive ar(&stream, CArchive::load,
                       form == kDocumentForm ? CVersionArchive::kCurrentVersion : 0);
    return LoadObject(ar);
}
} // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    const vxfuzz::CQuietRun run;
    std::unique_ptr<CCalcProgram> program(ParseProgram(vxfuzz::kRichProgram));
    std::unique_ptr<CCalcExpression> expression(ParseExpression(vxfuzz::kRichExpression));
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    CValueBoolean flag(true);
    // A treatment of two subjects with a practice period, and the background a client receives.
    CGameParam treatment;
    treatment.GetGenParam().numsubjects = 2;
    treatment.GetGenParam().numpracticeperiods = 1;
    treatment.AdjustParamTable();
    treatment.GetPeriodParams().GetAt(0)->SetProgram(vxfuzz::kRichProgram);
    const std::unique_ptr<CGameParam> rich = RichTreatment();
    for (uint8_t form : {uint8_t(0), uint8_t(1)}) {
        seeds.push_back(Stored(form, program.get()));
        seeds.push_back(Stored(form, expression.get()));
        seeds.push_back(Stored(form, &tables));
        seeds.push_back(Stored(form, &flag));
        seeds.push_back(Stored(form, &treatment));
        seeds.push_back(Stored(form, &treatment.GetGenParam()));
        seeds.push_back(Stored(form, rich.get()));
        seeds.push_back(Stored(form, &rich->GetGenParam()));
        seeds.push_back(Stored(form, nullptr));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::CQuietRun run;
    if (size == 0)
        return 0;
    const uint8_t form = data[0] & 1;
    std::unique_ptr<EEXObject> object;
    try {
        object = Load(form, data + 1, size - 1);
    } catch (const CArchiveException&) {
        return 0;
    } catch (const CInvalidArgException&) {
        return 0;  // an unknown class name
    }
    if (!object)
        return 0;
    // What loaded is stored again and loads again, also as a copy.
    std::unique_ptr<EEXObject> copy(object->Clone());
    const std::string stored = Stored(form, copy.get());
    std::unique_ptr<EEXObject> again;
    try {
        again = Load(form, reinterpret_cast<const uint8_t*>(stored.data()) + 1, stored.size() - 1);
    } catch (const std::exception& e) {
        VX_FUZZ_REQUIRE(false, std::string("a stored object does not load again: ") + e.what() +
                                   " (" + object->GetRuntimeClass()->m_lpszClassName + ")");
    }
    VX_FUZZ_REQUIRE(again != nullptr, "a stored object loads as null");
    VX_FUZZ_REQUIRE(Stored(form, again.get()) == stored, "a stored object stores differently");
    if (auto* expression = dynamic_cast<CCalcExpression*>(object.get())) {
        // A tree that loads is never too deep for the parser when printed. (Its text may not
        // parse for other reasons: a damaged record can hold any name or code.)
        const std::string text = expression->GetText();
        run.ui.m_shown.clear();
        std::unique_ptr<CCalcExpression> parsed(ParseExpression(text));
        for (const std::string& message : run.ui.m_shown)
            VX_FUZZ_REQUIRE(message.find("nested too deeply") == std::string::npos, message);
    }
    return 0;
}
