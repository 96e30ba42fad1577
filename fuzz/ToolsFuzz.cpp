// Fuzz target: the readers of the data file tools. The first byte chooses the tool; the rest is
// its input file, and for the tools that read two files (Append Files, Expand Timefile, Join
// Files) the part after the first "\xFF\xFE" is the second file. Each tool runs on the files
// through its path entry point, with its outputs in a scratch directory.

#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"
#include "tools/AppendFiles.h"
#include "tools/ExpandTimefile.h"
#include "tools/FixFile.h"
#include "tools/JoinFiles.h"
#include "tools/JoinQuestionnairesFile.h"
#include "tools/SeparateTables.h"
#include "tools/SplitFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
enum ETool : uint8_t {
    separateTables,
    joinQuestionnaires,
    appendFiles,
    splitFiles,
    fixFile,
    expandTimefile,
    joinFiles,
    toolCount
};

const char kSecondFile[] = "\xFF\xFE";

// A session's table file as the session writes it: session and treatment columns in front.
std::string SessionTables()
{
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    const std::string path = vxfuzz::ScratchDirectory() + "/seed.xls";
    {
        CStdioFile out(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
        tables.WriteTables(out, "260101_1000\t1\t", false);
        tables.WriteTables(out, "260101_1000\t2\t", false);
        out.Close();
    }
    const std::string text = vxfuzz::ReadWholeFile(path);
    vxfuzz::ClearScratchDirectory();
    return text;
}

const char kTimeFile[] =
    "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\tEvent\t"
    "Parameters\r\n"
    "1\t1\tc1\t1\t2026\t1\t1\t10\t00\t00\ttriggercount\t1\r\n"
    "1\t1\tc1\t1\t2026\t1\t1\t10\t00\t00.5\tclick\ta\r\n"
    "1\t1\tc1\t1\t2026\t1\t1\t10\t00\t01\ttriggercount\t2\r\n";
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    vxfuzz::RegisterAllClasses();
    const std::string tables = SessionTables();
    for (uint8_t tool = 0; tool < toolCount; ++tool) {
        std::string seed = std::string(1, char(tool)) + tables;
        if (tool == expandTimefile)
            seed += kSecondFile + std::string(kTimeFile);
        else if (tool == appendFiles || tool == joinFiles)
            seed += kSecondFile + tables;
        seeds.push_back(seed);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    if (size == 0)
        return 0;
    vxfuzz::ClearScratchDirectory();
    const std::string whole(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = whole.find(kSecondFile);
    const std::string first = whole.substr(0, split);
    const std::string second = split == std::string::npos ? whole : whole.substr(split + 2);
    const std::string dir = vxfuzz::ScratchDirectory();
    std::filesystem::create_directories(dir + "/out");
    const std::string in = vxfuzz::WriteScratchFile("input.xls", first);
    const std::string in2 = vxfuzz::WriteScratchFile("second.xls", second);
    try {
        switch (data[0] % toolCount) {
        case separateTables: SeparateTables({in}, dir + "/out"); break;
        case joinQuestionnaires: JoinQuestionnairesFile({in}); break;
        case appendFiles: AppendFiles({in, in2}, dir + "/out/appended.xls"); break;
        case splitFiles: SplitFiles({in}); break;
        case fixFile: FixFile(in); break;
        case expandTimefile: {
            CToolExpandTimefileDialog fields;
            fields.m_dataFile = in;
            fields.m_timeFile = in2;
            fields.m_startTreatment = "1";
            fields.m_triggerCount = "2";
            fields.m_subject = "1";
            fields.m_treatment = "1";
            fields.m_triggerStep = "1.5";
            if (fields.OnOK())
                ExpandTimefile(fields);
            break;
        }
        default: {
            CToolJoinDialog choices;
            choices.m_dataFile = in;
            choices.m_keyFile = in2;
            choices.m_outputFile = dir + "/out/joined.xls";
            choices.m_keyVariables = "Subject";
            choices.m_linkVariables = "Subject";
            choices.m_storeLinesWithoutKey = true;
            if (choices.OnOK())
                JoinFiles(choices);
            break;
        }
        }
    } catch (const CFileException&) {
        // A file the tool could not read or write; the tools report these themselves too.
    }
    return 0;
}
