// Fuzz target: the session log reader. The bytes are a ".gsf" file as a crash, a full disk or a
// hostile copy may leave it; it is read record by record (every event dumped as text) and
// exported as text, as the restore and the experimenter's export read it.

#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/Message.h"
#include "core/NumberArrays.h"
#include "core/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"
#include "protocol/TableMessages.h"
#include "session/GameSafe.h"

#include <fstream>
#include <iterator>

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    vxfuzz::RegisterAllClasses();
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CVarTable values("subjects");
    values.AddRecords(2);
    values.AddVariable("Profit", CValueReal(1.5));
    values.AddVariable("Name", CValueString("x"));
    CLongArray records;
    records.Add(0);
    records.Add(1);
    CGEMS_PGX_DBModify modify(3, 1, 0, "subjects", records, values);
    CMultiVarTable tables;
    tables.AddTable("globals");
    tables.AddTable("subjects");
    tables.FindTable("subjects")->AddRecords(2);
    tables.FindTable("subjects")->AddVariable("Profit", CValueReal(2.0));
    CGEMS_PGX_DBReplace replace(3, 1, tables);

    CGameSafe log;
    log.Open(vxfuzz::ScratchDirectory(), "seed");
    log.WriteEvent(modify);
    log.WriteEvent(replace);
    log.WriteEvent(modify);
    log.Close();
    std::ifstream in(log.GetPath(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    seeds.push_back(whole);
    seeds.push_back(whole.substr(0, whole.size() / 2));
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::RegisterAllClasses();
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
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
