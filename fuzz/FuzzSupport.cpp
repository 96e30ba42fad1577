/*
 * Gives the fuzz targets their common ground: a failure report that ends the process, a scratch
 * directory with whole-file reads and writes, sample tables and treatments, and two texts in the
 * experimenter's language. The builders feed each other: the sample change list is cut from the
 * sample tables, and the rich treatment puts the rich program and expression into its elements, so
 * a change to either text also changes the seeds built from them. The scratch directory comes into
 * being on first use and is shared by the file helpers until exit. With a directory named in the
 * environment, libFuzzer's start-up hook writes the linked target's seeds there and ends the
 * process before any input runs.
 */
#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "process/ProcessState.h"
#include "protocol/TableMessages.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

void VxFuzzFail(const char* condition, const char* file, int line, const std::string& detail)
{
    // The detail can hold any text from the input, so it is passed as an argument and not as the
    // format; a percent sign in it prints as it is.
    std::fprintf(stderr, "%s:%d: promise broken: %s\n%s\n", file, line, condition, detail.c_str());
    // Abort raises a signal that a fuzzer or a test runner sees as a crash. It skips the exit
    // handlers, so a scratch directory in use stays on disk after a broken promise.
    std::abort();
}

namespace vxfuzz {

void RegisterAllClasses()
{
    static std::once_flag once;
    // The leading :: picks the global function. Without it the name would find this wrapper, which
    // would then wait on its own once flag. The flag makes repeated calls cheap, as targets call
    // this for every input.
    std::call_once(once, [] { ::RegisterAllClasses(); });
}

namespace {
std::string MakeScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vxfuzz-XXXXXX").string();
    // mkdtemp replaces the six X in place with a unique ending and creates the directory, so it
    // needs the writable buffer; afterwards pattern is the real path.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    // atexit takes a plain function pointer, so the lambda cannot capture the path and reads it
    // from a static. The static is constructed before the handler is registered; exit work runs in
    // reverse order, so the string still exists when the handler uses it.
    static std::string removeAtExit;
    removeAtExit = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeAtExit, ignored);
    });
    return pattern;
}
}  // namespace

const std::string& ScratchDirectory()
{
    // The local static runs the creation once, on the first call, so a process that never asks for
    // the directory leaves nothing on disk.
    static const std::string directory = MakeScratchDirectory();
    return directory;
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchDirectory() + "/" + name;
    // The length goes along explicitly, so zero bytes in the input reach the file instead of
    // ending it early.
    WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size));
    return path;
}

std::string WriteScratchFile(const std::string& name, const std::string& text)
{
    return WriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ClearScratchDirectory()
{
    std::error_code ignored;
    // Only the entries go and the directory itself stays, because ScratchDirectory() creates it
    // once and keeps returning the same path. If it cannot be opened, the error code is set and
    // the loop has no entries.
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

std::string ReadWholeFile(const std::string& path)
{
    // In one read: a character at a time costs more than the reader under test for the tens of
    // megabytes a saved document may have.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    // The stream was opened at its end, so tellg gives the file size; the position must go back to
    // 0 before the read.
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // Cuts the text to what was really read, so a read that comes up short leaves no padding of
    // zero bytes at the end.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

void MakeSampleTables(CMultiVarTable& tables)
{
    tables.AddTable("globals");
    tables.AddTable("subjects");
    tables.FindTable("globals")->AddRecords(1);
    tables.FindTable("globals")->AddVariable("Period", CValueInt(3));
    CVarTable* subjects = tables.FindTable("subjects");
    subjects->AddRecords(3);
    subjects->AddVariable("Period", CValueInt(3));
    subjects->AddVariable("Subject", CValueInt(2));
    subjects->AddVariable("Group", CValueInt(1));
    subjects->AddVariable("Profit", CValueReal(1.25));
    // A tab, a backslash, a quote and a line feed in one value: the characters that collide with
    // separators, escapes and quoting when a table is written as text.
    subjects->AddVariable("Name", CValueString("a\tb\\c\"d\ne"));
    subjects->AddVariable("Done", CValueBoolean(true));
    subjects->AddVariable("Colour", CValueColor());
    // Array elements are columns of their own, with the index as part of the name.
    subjects->AddVariable("v[1]", CValueReal(2));
    subjects->AddVariable("v[2]", CValueReal(3));
}

std::unique_ptr<CGEMS_PGX_DBModify> MakeSampleChanges()
{
    CMultiVarTable tables;
    MakeSampleTables(tables);
    CLongArray records;
    // These are the indexes of the three records that MakeSampleTables gives "subjects"; the two
    // places must change together.
    for (int32_t record : {0, 1, 2})
        records.Add(record);
    return std::make_unique<CGEMS_PGX_DBModify>(3, 1, 0, "subjects", records,
                                                *tables.FindTable("subjects"));
}

namespace {
// An element of class T holding a checker and a program (the lists of the classes that have
// both).
template <class T>
std::unique_ptr<T> WithCheckerAndProgram()
{
    auto element = std::make_unique<T>();
    // Add takes over the new object and returns a pointer to it, so it can be filled in after it
    // has joined the list. T needs both m_checkers and m_programs, or the template does not
    // compile.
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
    // The chain goes down one level with each Add: the graph holds the point, and the point holds
    // the input.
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

}  // namespace

// A treatment with an element of every class: programs of every kind, a connector with an inlet
// and an outlet, and a stage whose screen holds every kind of box with items, buttons, checkers,
// triggers, slides and plot items.
std::unique_ptr<CGameParam> MakeRichTreatment()
{
    auto treatment = std::make_unique<CGameParam>();
    // A reference into the treatment, which stays valid to the end because returning the
    // unique_ptr moves the pointer and not the object.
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
    // The item is filled while this function still holds it; after the move into the standard box
    // below, the local pointer is null.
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
    // RichPlotBox() is called anew because every box has a single owner; the one already on the
    // screen cannot be shared with the slide.
    sequence->m_members.Add(std::make_unique<EEXSlide>())->m_boxes.Add(RichPlotBox());
    screen.AddBox(std::move(show));
    stage->m_waitingScreen.MakeDefaultWaitingScreen();
    return treatment;
}

// Escapes are resolved twice, first by C++ and then by the language: the literal a\\\"b reaches
// the parser as a\"b, a string with a quote inside. The text must keep parsing when extended,
// since targets seed themselves with the parsed program as well as with the text.
const char* const kRichProgram =
    "x = 1 + 2 * sum(same(Group), Profit) - 3 / 4; y = \"a\\\"b\" + upper(\"c\");\r\n"
    "if (x > 2 & y != \"q\" | not(x == 1)) { z = mid(\"abc\", 1, 2); }\r\n"
    "elsif (TRUE) { z = format(x, 2); } else { z = \"\"; } /* c */ // d\r\n"
    "for (i, 1, 10, 2) { a[i] = rgb(0.1, 0.2, 0.3); c = mix(a[i], rgb255(1, 2, 3), 0.5); }\r\n"
    "while (x < 10) { x = x + 1; } repeat { x = x - 1; } while (x > 0);\r\n"
    "do { q = optionswitch(x, 1, 2, 3, 4); w = if(x < 2, 1.5e-3, -x); }\r\n"
    "subjects.do { r = :x; } subjects.new { s = \\x; } later (5) do { t = 1; }\r\n"
    "later (x) repeat { t = t + 1; } array v[3]; real array w[1, 4, 0.5];\r\n"
    "n = subjects.count(Profit > 0) + subjects.average(Profit) + maximum(same(Group), x);\r\n"
    "clientremove(); clientreplace();\r\n"
    "t = treatment(\"f.vxt\") { if (x == 1); afterstart(2); dropout(); welcome();\r\n"
    "  select(Profit > 1) sortedby(Profit); posttreatmentprogram { u = 1; }\r\n"
    "  donowintreatment { u = 2; } preselectionprogram { u = 3; } }\r\n";

// The nested brackets test that printing keeps them: with b = 5 and c = 1, b - (c + 1.5e-3) is
// 3.9985, while b - c + 1.5e-3 would be 4.0015.
const char* const kRichExpression =
    "-a * (b - (c + 1.5e-3)) / mod(x[i + 1], 3) < :\\y & not(same(z)) | "
    "if(TRUE, \"a\\\"b\", mid(s, 1, 2)) == \"q\" & a + b + c - d * e / f > power(2, 3)";

}  // namespace vxfuzz

namespace vxfuzz {
size_t WriteSeedFiles(const std::string& directory)
{
    std::vector<std::string> seeds;
    // Resolved by the linker to the target built into this program, so each target writes its own
    // seeds through the same code.
    VxFuzzSeeds(seeds);
    std::filesystem::create_directories(directory);
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Numbers start at 0, so three seeds become seed-0 to seed-2. Files of the same name are
        // replaced, but higher numbers from an earlier, longer list remain. Binary mode matters
        // because seeds may hold zero bytes and line ends that must not change.
        std::ofstream out(std::filesystem::path(directory) / ("seed-" + std::to_string(i)),
                          std::ios::binary | std::ios::trunc);
        out.write(seeds[i].data(), std::streamsize(seeds[i].size()));
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), directory.c_str());
    return seeds.size();
}
}  // namespace vxfuzz

// Under libFuzzer: with VX_FUZZ_WRITE_SEEDS=DIR in the environment the target writes its seeds
// into DIR and ends (the start corpus of a campaign).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* directory = std::getenv("VX_FUZZ_WRITE_SEEDS")) {
        vxfuzz::WriteSeedFiles(directory);
        // Returning would let libFuzzer go on to its campaign. Unlike abort, exit runs the
        // handlers, so a scratch directory made while building the seeds is removed.
        std::exit(0);
    }
    return 0;
}
