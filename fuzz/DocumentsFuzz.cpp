// Fuzz target: treatment and questionnaire documents as File > Open, the start-up and the
// launches read them. The first byte chooses the kind (even: a treatment document ".vxt", odd:
// a questionnaire ".vxq"); the rest is the file. A document that opens is checked, saved,
// opened again and saved again: the saves must succeed, the saved document must open, and the
// second save must write the bytes of the first (a document that was opened is never lost).

#include "FuzzSession.h"
#include "FuzzTarget.h"

#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/Params.h"

#include <string>

namespace {
constexpr uint8_t kTreatmentDocument = 0;
constexpr uint8_t kQuestionnaireDocument = 1;

void Check(CServerDoc& document) { document.Check(); }
void Check(EEXQuesterDoc& document) { document.OnCheck(); }

template <class TDocument>
void OpenSaveAndReopen(const std::string& path, const std::string& extension)
{
    TDocument document;
    if (!document.OnOpenDocument(path))
        return;
    Check(document);
    const std::string first = vxfuzz::ScratchDirectory() + "/first" + extension;
    const std::string second = vxfuzz::ScratchDirectory() + "/second" + extension;
    VX_FUZZ_REQUIRE(document.OnSaveDocument(first), "an opened document does not save");
    TDocument again;
    VX_FUZZ_REQUIRE(again.OnOpenDocument(first), "a saved document does not open");
    VX_FUZZ_REQUIRE(again.OnSaveDocument(second), "a reopened document does not save");
    VX_FUZZ_REQUIRE(vxfuzz::ReadWholeFile(first) == vxfuzz::ReadWholeFile(second),
                    "a saved document saves differently once it is opened again");
}

// The kind byte and the saved document.
template <class TDocument>
std::string Saved(uint8_t kind, TDocument& document, const std::string& extension)
{
    const std::string path = vxfuzz::ScratchDirectory() + "/seed" + extension;
    VX_FUZZ_REQUIRE(document.OnSaveDocument(path), "a seed does not save");
    return std::string(1, char(kind)) + vxfuzz::ReadWholeFile(path);
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    {
        const vxfuzz::CQuietRun run;
        // The session's treatment, read from its text.
        vxfuzz::WriteScratchFile("treatment.txt", vxfuzz::kSessionTreatment);
        CServerDoc imported;
        VX_FUZZ_REQUIRE(imported.ImportTextFile(vxfuzz::ScratchDirectory() + "/treatment.txt"),
                        "the session's treatment does not import");
        seeds.push_back(Saved(kTreatmentDocument, imported, ".vxt"));
        // A treatment with an element of every class, and a table of 3 subjects and 1 + 3
        // periods with programs in its periods, roles and cells.
        CServerDoc rich;
        rich.OnNewDocument();
        rich.GetTreatment() = *vxfuzz::MakeRichTreatment();
        CGameParam& treatment = rich.GetTreatment();
        treatment.GetGenParam().numsubjects = 3;
        treatment.GetGenParam().numpracticeperiods = 1;
        treatment.GetGenParam().numactualperiods = 3;
        treatment.AdjustParamTable();
        treatment.GetPeriodParams().GetAt(1)->SetProgram("Price = 10;");
        treatment.GetPeriodParams().GetAt(1)->m_prompt = "Second";
        treatment.GetRoles().GetAt(2)->SetProgram("Type = 2;");
        treatment.GetParamTable().GetCell(2, 1)->SetProgram(vxfuzz::kRichProgram);
        treatment.GetParamTable().GetCell(3, 2)->SetGroup(2);
        seeds.push_back(Saved(kTreatmentDocument, rich, ".vxt"));

        // The session's questionnaire.
        vxfuzz::WriteScratchFile("questionnaire.txt", vxfuzz::kSessionQuestionnaire);
        EEXQuesterDoc questionnaire;
        EEXImportFile file(vxfuzz::ScratchDirectory() + "/questionnaire.txt");
        std::string word;
        VX_FUZZ_REQUIRE(questionnaire.OnNewDocument() && file.ReadWord(word) &&
                            questionnaire.ImportQuestionnaire(file),
                        "the session's questionnaire does not import");
        seeds.push_back(Saved(kQuestionnaireDocument, questionnaire, ".vxq"));
        EEXQuesterDoc empty;
        empty.OnNewDocument();
        seeds.push_back(Saved(kQuestionnaireDocument, empty, ".vxq"));
    }
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    {
        const vxfuzz::CQuietRun run;
        if ((data[0] & 1) == kQuestionnaireDocument)
            OpenSaveAndReopen<EEXQuesterDoc>(vxfuzz::WriteScratchFile("in.vxq", data + 1, size - 1),
                                             ".vxq");
        else
            OpenSaveAndReopen<CServerDoc>(vxfuzz::WriteScratchFile("in.vxt", data + 1, size - 1),
                                          ".vxt");
    }
    vxfuzz::ClearScratchDirectory();
    return 0;
}
