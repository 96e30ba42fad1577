// Fuzz target: the session log reader. The bytes are a ".gsf" file as a crash, a full disk or a
// hostile copy may leave it; it is read record by record (every event dumped as text) and
// exported as text, as the restore and the experimenter's export read it.

#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"
#include "protocol/TableMessages.h"
#include "session/files/GameSafe.h"

#include <fstream>
#include <iterator>

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    const vxfuzz::CQuietRun run;
    const std::unique_ptr<CGEMS_PGX_DBModify> modify = vxfuzz::MakeSampleChanges();
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    CGEMS_PGX_DBReplace replace(3, 1, tables);

    CGameSafe log;
    log.Open(vxfuzz::ScratchDirectory(), "seed");
    log.WriteEvent(*modify);
    log.WriteEvent(replace);
    log.WriteEvent(*modify);
    log.Close();
    const std::string whole = vxfuzz::ReadWholeFile(log.GetPath());
    seeds.push_back(whole);
    seeds.push_back(whole.substr(0, whole.size() / 2));
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    const std::string path = vxfuzz::WriteScratchFile("input.gsf", data, size);
    const std::string exportPath = vxfuzz::ScratchDirectory() + "/export.txt";
    try {
        CStdioFile dump(exportPath, CStdioFile::modeCreate | CStdioFile::modeWrite);
        ReadGameSafe(path, [&](CGameEvent& event) { event.WriteText(dump, "r"); });
    } catch (const CArchiveException&) {
    } catch (const CInvalidArgException&) {
    } catch (const CFileException&) {
    }
    try {
        CStdioFile out(exportPath, CStdioFile::modeCreate | CStdioFile::modeWrite);
        ExportGameSafe(path, out);
    } catch (const CArchiveException&) {
    } catch (const CInvalidArgException&) {
    } catch (const CFileException&) {
    }
    return 0;
}
