// Fuzz target: the text import of questionnaires, as File > Import reads a text that begins with
// "questionnaires". The bytes are the text. A questionnaire that imports without an error is
// checked, exported as text and imported again, with as many screens. The first round may change
// a number: the export writes a real option with 15 significant digits and a negative zero as 0,
// so an `inc` of 0.0177777777777777777 or -.00 comes back as another number. The text form is a
// fixed point after that round: the export of the second import imports as the second import
// (both saved as documents, which open again). Only a screen's name may come back otherwise, and
// only when it holds a character that the export escapes: the reader of a screen's header takes
// the name as it stands and undoes no escape.

#include "FuzzSession.h"
#include "FuzzTarget.h"

#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "session/documents/QuesterDoc.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/questionnaire/Quester.h"

#include <string>

namespace {
// The questionnaire of the text file, or null when it does not import without an error.
std::unique_ptr<EEXQuesterDoc> Import(const std::string& path)
{
    auto document = std::make_unique<EEXQuesterDoc>();
    document->OnNewDocument();
    EEXImportFile file(path);
    std::string word;
    if (!file.ReadWord(word) || word != "questionnaires" || !document->ImportQuestionnaire(file))
        return nullptr;
    return document;
}

// A name that the export writes with an escape ("\"", "\\", tab, line feed, carriage return)
// and the reader of a screen's header keeps escaped.
bool ComesBackEscaped(const std::string& name)
{
    return name.find_first_of("\"\\\t\n\r") != std::string::npos;
}

// The document exported as text and imported again; the export and the import must succeed.
std::unique_ptr<EEXQuesterDoc> ExportAndImport(EEXQuesterDoc& document, const std::string& name)
{
    const std::string exported = vxfuzz::ScratchDirectory() + "/" + name;
    VX_FUZZ_REQUIRE(document.ExportQuestionnaire(exported),
                    "an imported questionnaire does not export");
    std::unique_ptr<EEXQuesterDoc> imported = Import(exported);
    VX_FUZZ_REQUIRE(imported != nullptr, "an exported questionnaire does not import");
    return imported;
}

// The document as saved; the saved file must open again.
std::string Saved(EEXQuesterDoc& document, const std::string& name)
{
    const std::string path = vxfuzz::ScratchDirectory() + "/" + name;
    VX_FUZZ_REQUIRE(document.OnSaveDocument(path), "an imported questionnaire does not save");
    EEXQuesterDoc opened;
    VX_FUZZ_REQUIRE(opened.OnOpenDocument(path), "a saved questionnaire does not open");
    return vxfuzz::ReadWholeFile(path);
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    seeds.push_back(vxfuzz::kSessionQuestionnaire);
    seeds.push_back(
        "questionnaires \"T\" {\r\n questionnaire \"Q\" { title = \"x\"; "
        "ruler { leftborder = 10; rightborder = 90; space = 5; labelsize = 30; }\r\n"
        "item { label = \"<>n <x|1>\"; variable = x; type = slider; input = TRUE; "
        "min = 0; max = 10; inc = 0.5; }\r\n"
        "item { label = \"c\"; variable = c; type = checkbox; input = TRUE; "
        "texts { \"a\"; \"b\"; \"c\"; } }\r\n"
        "item { label = \"h\"; type = radiolineheader; texts { \"1\"; \"2\"; } "
        "spacearoundmiddleradiobutton = 4; }\r\n"
        "button { name = \"Go\"; } }\r\n"
        " adress \"A\" { helptext = \"h\"; furtherexpquestiontext = \"f\"; }\r\n}\r\n");
    seeds.push_back("questionnaires \"T\" {\r\n questionaire \"R\" { }\r\n}\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        const vxfuzz::CQuietRun run;
        const std::string path = vxfuzz::WriteScratchFile("in.txt", data, size);
        std::unique_ptr<EEXQuesterDoc> imported = Import(path);
        if (imported && run.ui.m_shown.empty()) {
            imported->OnCheck();
            const std::unique_ptr<EEXQuesterDoc> again = ExportAndImport(*imported, "first.txt");
            const std::unique_ptr<EEXQuesterDoc> third = ExportAndImport(*again, "second.txt");
            const EEXQuester& first = *imported->GetQuester();
            const EEXQuester& second = *again->GetQuester();
            EEXQuester& last = *third->GetQuester();
            VX_FUZZ_REQUIRE(first.GetScreenCount() == second.GetScreenCount() &&
                                second.GetScreenCount() == last.GetScreenCount(),
                            "an exported questionnaire imports with other screens");
            for (int i = 0; i < second.GetScreenCount(); ++i)
                if (ComesBackEscaped(second.GetScreen(i)->name))
                    last.GetScreen(i)->name = second.GetScreen(i)->name;
            VX_FUZZ_REQUIRE(Saved(*again, "second.vxq") == Saved(*third, "third.vxq"),
                            "an exported questionnaire imports as another one");
        }
    }
    vxfuzz::ClearScratchDirectory();
    return 0;
}
