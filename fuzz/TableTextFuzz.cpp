// Fuzz target: the readers of table texts. The first byte holds the reader's flags (keep old
// tables, filter by treatment number, session columns, clear, use existing, typed); the rest is
// the table file. It is read block by block into a set that already holds tables, then once
// more with the typed reader of one table.

#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"

#include <fstream>
#include <iterator>

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    vxfuzz::RegisterAllClasses();
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    for (bool withTypes : {false, true}) {
        const std::string path = vxfuzz::ScratchDirectory() + "/tables.xls";
        {
            CStdioFile out(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
            tables.WriteTables(out, "", withTypes);
            out.Close();
        }
        const std::string text = vxfuzz::ReadWholeFile(path);
        for (uint8_t flags : {0x00, 0x20, 0x01, 0x08, 0x10, 0x30})
            seeds.push_back(std::string(1, char(flags)) + text);
    }
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::string path = vxfuzz::WriteScratchFile("tables.xls", data + 1, size - 1);
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    try {
        CStdioFile in(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
        int number = 1;
        // Every call reads a block or ends the reading; a file of n bytes has at most n blocks.
        for (size_t calls = 0; calls <= size + 1; ++calls) {
            std::string name;
            if (!tables.ReadTables(in, flags & 0x01, flags & 0x02, flags & 0x04, flags & 0x08,
                                   flags & 0x10, flags & 0x20, number, name))
                break;
            VX_FUZZ_REQUIRE(calls < size + 1, "ReadTables does not come to an end");
        }
    } catch (const CFileException&) {
    }
    try {
        CStdioFile in(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
        CMultiVarTable typed;
        vxfuzz::MakeSampleTables(typed);
        typed.ReadVariables(in, *typed.FindTable("subjects"));
    } catch (const CFileException&) {
    }
    return 0;
}
