// Fuzz target: the text import of treatments and questionnaires. The bytes are an import file;
// it is read as a whole treatment (the treatment's import, every element's reader), the
// treatment read is written out and read once more, and the bytes are also read token by token
// as an element importer reads them (keywords, blocks, option lines, quoted texts and program
// blocks), with every program block and expression value parsed as the import does.

#include "FuzzTarget.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {
// Reads the file until it ends or reports an error; the option's name picks the reader of its
// value, as the element importers pick it by the option they know.
void ReadAll(EEXImportFile& in)
{
    for (int step = 0; step < 100000; ++step) {
        std::string word;
        if (!in.ReadWord(word))
            return;
        if (word == "{" || word == "}")
            continue;
        const char kind = word.empty() ? ' ' : word[0];
        bool ok = true;
        std::string text;
        switch (kind) {
        case 'b': {
            bool value;
            ok = in.ReadBoolean(word, value);
            break;
        }
        case 'i': {
            int value;
            ok = in.ReadInteger(word, value);
            break;
        }
        case 'r': {
            double value;
            ok = in.ReadReal(word, value);
            break;
        }
        case 'w': ok = in.ReadWordItem(word, text); break;
        case 's': ok = in.ReadString(word, text); break;
        case 'q': ok = in.ReadQuotedString(text); break;
        case 'u': ok = in.ReadUntil(';', text); break;
        case 'n': {
            int value;
            ok = in.ReadIntegerWord(value);
            break;
        }
        case 'o': ok = in.ReadOpenBrace(); break;
        case 'c': ok = in.ReadCloseBrace(); break;
        case 'e':
            ok = in.ReadExpression(word, text);
            if (ok && !text.empty())
                ParseExpression(text);
            break;
        case 'p':
            ok = in.ReadProgram(text);
            if (ok)
                ParseProgram(text);
            break;
        default: ok = in.SkipSemicolon(); break;
        }
        if (!ok && in.HasError())
            return;
    }
}

// A treatment with a box of each family, a plot with its items and the parameter table.
std::unique_ptr<CGameParam> MakeSeedTreatment()
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& g = treatment->GetGenParam();
    g.numsubjects = 2;
    g.numpracticeperiods = 1;
    g.startendowment = 1e20;
    auto program = std::make_unique<EEXProgram>();
    program->SetProgramText(vxfuzz::kRichProgram);
    g.m_programs.Add(std::move(program));
    auto stage = std::make_unique<EEXStage>();
    stage->SetTimeout("");
    auto box = std::make_unique<EEXDialogWindow>();
    auto item = std::make_unique<EEXInfoItem>("Offer");
    item->variable = "Offer";
    item->input = 1;
    item->max = vxfuzz::kRichExpression;
    item->m_checkers.Add(std::make_unique<EEXChecker>());
    box->m_items.Add(std::move(item));
    stage->m_activeScreen.AddBox(std::move(box));
    auto maker = std::make_unique<EEXMakeContractWindow>();
    maker->SetNumRecords("n + 1");
    stage->m_activeScreen.AddBox(std::move(maker));
    auto plot = std::make_unique<EEXPlotWindow>();
    auto graph = std::make_unique<EEXPlotGraph>();
    graph->sorting = "a; -b";
    graph->m_children.Add(std::make_unique<EEXPlotPoint>());
    plot->m_plotItems.Add(std::move(graph));
    auto input = std::make_unique<EEXPlotInput>();
    input->keymodifier = 5;
    plot->m_plotItems.Add(std::move(input));
    auto show = std::make_unique<EEXSlideShowWindow>();
    auto slide = std::make_unique<EEXSlide>();
    slide->m_boxes.Add(std::move(plot));
    show->m_slides.Add(std::move(slide));
    stage->m_activeScreen.AddBox(std::move(show));
    g.m_stages.Add(std::move(stage));
    treatment->AdjustParamTable();
    treatment->GetRoles().GetAt(1)->SetName("Responder");
    return treatment;
}

// The treatment in the text written by the export.
std::string ExportedText(const CGameParam& treatment, const std::string& title)
{
    const std::string path = vxfuzz::ScratchDirectory() + "/export.txt";
    {
        EEXExportFile out(title, path);
        treatment.ExportText(out);
        out.Close();
    }
    return vxfuzz::ReadWholeFile(path);
}

// Reads the file as a treatment; true when that went without error.
bool ImportTreatment(const std::string& path, CGameParam& treatment)
{
    EEXImportFile in(path);
    return treatment.ImportText(in);
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    {
        const vxfuzz::CQuietRun run;
        seeds.push_back(ExportedText(CGameParam(), "Default"));
        seeds.push_back(ExportedText(*MakeSeedTreatment(), "Seed {1}"));
    }
    const std::string path = vxfuzz::ScratchDirectory() + "/seed.txt";
    {
        EEXExportFile out("Treatment", path);
        out.WriteKeyword("stage");
        out.WriteQuotedWord("Stage \"1\"");
        out.OpenBlock();
        out.WriteBoolean("bshow", true);
        out.WriteInteger("inumber", -12);
        out.WriteReal("rvalue", 1e20);
        out.WriteString("stitle", "a \"quoted\"\ttext");
        out.WriteText("sabout", "line one\nline two");
        out.WriteExpression("econdition", "x > 2 & s == \"a\"");
        out.WriteKeyword("program");
        out.WriteProgram(vxfuzz::kRichProgram);
        out.CloseBlock();
        out.Close();
    }
    seeds.push_back(vxfuzz::ReadWholeFile(path));
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    const std::string path = vxfuzz::WriteScratchFile("import.txt", data, size);
    try {
        CGameParam treatment;
        ImportTreatment(path, treatment);
        const std::string again =
            vxfuzz::WriteScratchFile("again.txt", ExportedText(treatment, "t"));
        CGameParam second;
        ImportTreatment(again, second);
        EEXImportFile in(path);
        ReadAll(in);
    } catch (const CFileException&) {
    }
    return 0;
}
