// The run of a table dumper: the listed tables as table text (a header line with the variable
// names, then one line per record, all tab-separated and led by the table name) in one file of
// the session's data folder, with CR LF line ends.

#include "calc/lang/BuiltinSemantics.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/messages/Message.h"
#include "core/services/SystemHelpers.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/TableFileNames.h"

void EEXTableDumper::Run(CMultiVarTable& tables)
{
    // A restore re-runs the first period: the file keeps what the earlier session wrote last.
    if (outputfilename.empty() || CHeldBackProgramStarts::IsActive())
        return;
    std::string path;
    if (!ResolveTableFilePath(EvaluateTableFileName(outputfilename, tables), path))
        return;
    CStdioFile file;
    try {
        file.Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite |
                            CStdioFile::shareExclusive | CStdioFile::typeText);
    } catch (const CFileException&) {
        ShowMessage("Could not create/open file for table dump.");
        return;
    }
    try {
        // The names are cut at each ";" from left to right; a name without table is passed
        // over.
        size_t start = 0;
        for (;;) {
            const size_t end = tabledescriptions.find(';', start);
            const std::string name = StringTrim(tabledescriptions.substr(start, end - start));
            if (!name.empty())
                if (const CVarTable* table = tables.FindTable(name))
                    table->WriteTable(std::string(), file, false);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        file.Close();
    } catch (const CFileException& e) {
        // A dump that could not be written whole is not passed over in silence.
        ShowMessage(
            StrFormat("The table dump \"%s\" could not be written: %s", path.c_str(), e.what()));
    }
}
