// The run of a table loader: the table blocks of a replacement file replace the records of the
// tables they name, then those of an appending file are added to their tables. Both files are
// read as the table dumper writes them (typed: the columns must be variables of the tables),
// from the session's data folder.

#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/TableFileNames.h"

namespace {
// Reads every block of the named file into the tables: appending to the tables' records, or
// replacing them. A file that does not open shows openFailure; the empty name reads nothing.
void LoadTableFile(CMultiVarTable& tables, const std::string& name, bool append,
                   const char* openFailure)
{
    if (name.empty())
        return;
    std::string path;
    if (!ResolveTableFilePath(name, path))
        return;
    CStdioFile file;
    try {
        // A directory opens for reading here but holds no lines.
        if (IsDirectory(path))
            throw CFileException(CFileException::accessDenied, path);
        file.Open(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite | CStdioFile::typeText);
    } catch (const CFileException&) {
        ShowMessage(openFailure);
        return;
    }
    int number = 0;
    std::string tableName;
    // Replacing: each block's table is emptied first (clearExisting); appending: the block goes
    // into the table as it is (useExisting). Both read the values in the variables' types.
    while (tables.ReadTables(file, false, false, false, true, append, true, number, tableName)) {
    }
}
}  // namespace

void EEXTableLoader::Run(CMultiVarTable& tables)
{
    CVarTableContextSaver savedContexts(tables);
    tables.SetContext1(g_tableGlobals, 0);
    const std::string replaceName = EvaluateTableFileName(inputreplacefilename, tables);
    const std::string appendName = EvaluateTableFileName(inputappendfilename, tables);
    LoadTableFile(tables, replaceName, false, "Could not open replacement file.");
    LoadTableFile(tables, appendName, true, "Could not open appending file.");
}
