#pragma once
// Fix File: for each chosen table file a copy beside it in which the first two fields of every
// line are fused into one ("first-second", in a session data file session and treatment), and
// the list of the files whose lines carry more than one such key ("files with lines to
// delete"), which the experimenter may save as a text file.

#include "platform/StdioFile.h"
#include "platform/WholeFile.h"

#include <functional>
#include <string>
#include <vector>

// The input of Fix File.
class CFixFileInFile : public CStdioFile {
public:
    CFixFileInFile() = default;
    ~CFixFileInFile() override = default;
};

// The copy written by Fix File (whole or not at all, tools/ToolFiles.h).
class CFixFileOutFile : public CWholeFile {
public:
    CFixFileOutFile() = default;
    ~CFixFileOutFile() override = default;
};

// The name of the copy: "_" inserted before a three-letter extension (the fourth character from
// the end is a dot), else "-" appended.
void MakeFixedFileName(std::string& path);

// Writes the copy of one file. The result is empty when all keyed lines share one key, the path
// and a line feed when the key changes somewhere, and "could not open input file " or "could
// not open ouput file " followed by the input path (no line feed) when a file does not open
// ("could not read input file " / "could not write output file " and the input path, then
// ". Nothing was written to " and the copy's path and ".", when reading or writing fails on the
// way: the copy is then not written, an earlier copy stays as it was).
std::string FixFile(const std::string& inputPath);

// Asks for the path of the report file (file-save dialog with the proposed name and default
// extension, asking before an existing file is replaced); false on Cancel.
using ChooseReportFileFn = std::function<bool(
    const std::string& proposedName, const std::string& defaultExtension, std::string& path)>;

// Fixes the files and reports: "All files OK", or "There were files with lines to delete: " and
// the list, then offers to save the list ("errors.txt") through chooseReportFile (no offer
// without one).
void FixFiles(const std::vector<std::string>& paths, const ChooseReportFileFn& chooseReportFile);

// The report file through the installed file-save dialog (core/services/FileDialog.h): the proposed
// name as the initial name; false without a dialog or on Cancel.
bool ChooseReportFileToSave(const std::string& proposedName, const std::string& defaultExtension,
                            std::string& path);

// The menu command: the files are chosen in the file-open dialog (SelectFilesToOpen); Cancel
// ends it without a message. The report is offered through the file-save dialog.
void FixFiles(const ChooseReportFileFn& chooseReportFile = ChooseReportFileToSave);
