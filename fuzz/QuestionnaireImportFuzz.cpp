// Fuzz target: the text import of questionnaires, as File > Import reads a text that begins with
// "questionnaires". The bytes are the text. A questionnaire that imports without an error is
// checked, exported as text and imported again, and must store as the first one did (the text
// form reads back to the same questionnaire); both are saved as documents and open again. Only
// a screen's name may come back otherwise, and only when it holds a character that the export
// escapes: the reader of a screen's header takes the name as it stands and undoes no escape.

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
            const std::string exported = vxfuzz::ScratchDirectory() + "/export.txt";
            VX_FUZZ_REQUIRE(imported->ExportQuestionnaire(exported),
                            "an imported questionnaire does not export");
            const std::unique_ptr<EEXQuesterDoc> again = Import(exported);
            VX_FUZZ_REQUIRE(again != nullptr, "an exported questionnaire does not import");
            const EEXQuester& first = *imported->GetQuester();
            EEXQuester& second = *again->GetQuester();
            VX_FUZZ_REQUIRE(first.GetScreenCount() == second.GetScreenCount(),
                            "an exported questionnaire imports with other screens");
            for (int i = 0; i < first.GetScreenCount(); ++i)
                if (ComesBackEscaped(first.GetScreen(i)->name))
                    second.GetScreen(i)->name = first.GetScreen(i)->name;
            VX_FUZZ_REQUIRE(Saved(*imported, "first.vxq") == Saved(*again, "second.vxq"),
                            "an exported questionnaire imports as another one");
        }
    }
    vxfuzz::ClearScratchDirectory();
    return 0;
}
