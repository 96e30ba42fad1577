/*
 * Copies each chosen table file with the first tab of every line turned into a dash, and notes
 * when the key made of the first two fields changes between lines. The menu entry gets the paths,
 * the list version of FixFiles runs FixFile on each, and the texts that come back are joined into
 * one list. An empty text means nothing to report, so key changes and file errors reach the
 * experimenter through the same list.
 */
#include "tools/FixFile.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "tools/ToolFiles.h"

// "data.xls" becomes "data_.xls", while "notes.html", whose fourth character from the end is no
// dot, becomes "notes.html-".
void MakeFixedFileName(std::string& path)
{
    if (path.size() >= 4 && path[path.size() - 4] == '.')
        path = path.substr(0, path.size() - 4) + "_" + path.substr(path.size() - 4);
    else
        path += "-";
}

std::string FixFile(const std::string& inputPath)
{
    std::string result;
    CFixFileInFile input;
    if (!OpenToolFile(input, inputPath, kToolInputFlags))
        return "could not open input file " + inputPath;
    std::string outputPath = inputPath;
    MakeFixedFileName(outputPath);
    // A copy name that is another name of the input (a link) must not truncate the input.
    CFixFileOutFile output;
    // The identity test stands first so that the creation is skipped when both names lead to one
    // file.
    if (IsSameExistingFile(outputPath, inputPath) || !CreateToolOutput(output, outputPath))
        return "could not open ouput file " + inputPath;
    const auto stopped = [&](const std::string& failure) {
        output.Discard();
        return NothingWrittenTo(failure + inputPath, outputPath);
    };

    std::string previousKey;
    std::string line;
    for (;;) {
        try {
            if (!ReadToolLine(input, line))
                break;
        } catch (const CFileException&) {
            return stopped("could not read input file ");
        }
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            // For "S1", "3", "17" separated by tabs the key is "S1-3" and the line becomes "S1-3",
            // tab, "17". Without a second tab the second field runs to the end of the line. A line
            // with no tab is copied unchanged and takes no part in the comparison.
            const size_t secondEnd = line.find('\t', tab + 1);
            std::string key =
                line.substr(0, tab) + "-" +
                line.substr(tab + 1, secondEnd == std::string::npos ? std::string::npos
                                                                    : secondEnd - tab - 1);
            // Assigned, not appended, so a path is listed once however often its key changes. The
            // first keyed line has nothing to be compared with.
            if (key != previousKey && !previousKey.empty())
                result = inputPath + "\n";
            previousKey = std::move(key);
            line[tab] = '-';
        }
        try {
            WriteToolLine(output, line);
        } catch (const CFileException&) {
            return stopped("could not write output file ");
        }
    }
    // Closing can fail as writing can, so it gets the same treatment before the result is
    // returned.
    try {
        output.Close();
    } catch (const CFileException&) {
        return stopped("could not write output file ");
    }
    return result;
}

void FixFiles(const std::vector<std::string>& paths, const ChooseReportFileFn& chooseReportFile)
{
    std::string list;
    int count = 0;
    for (const std::string& path : paths) {
        const std::string result = FixFile(path);
        if (!result.empty()) {
            list += result;
            ++count;
        }
    }
    if (count == 0) {
        ShowMessage("All files OK");
        return;
    }
    ShowMessage("There were files with lines to delete: " + list);

    std::string reportPath;
    // An empty std::function would throw when called, hence the test before the call.
    if (!chooseReportFile || !chooseReportFile("errors.txt", ".txt", reportPath))
        return;
    CWholeFile report;
    if (!CreateToolOutput(report, reportPath)) {
        ShowMessage("Could not create file " + reportPath);
        return;
    }
    try {
        report.WriteString(list);
        report.Close();
    } catch (const CFileException&) {
        report.Discard();
        ShowMessage(NothingWrittenTo("Could not write file " + reportPath, reportPath));
    }
}

bool ChooseReportFileToSave(const std::string& proposedName, const std::string& defaultExtension,
                            std::string& path)
{
    IFileDialogUi* dialog = GetFileDialogUi();
    if (!dialog)
        return false;
    // The dialog works on a copy, so the caller's path is untouched on Cancel.
    std::string chosen = proposedName;
    if (!dialog->ChooseFileToSave(defaultExtension, chosen))
        return false;
    path = chosen;
    return true;
}

void FixFiles(const ChooseReportFileFn& chooseReportFile)
{
    std::vector<std::string> paths;
    if (!SelectFilesToOpen("", paths))
        return;
    FixFiles(paths, chooseReportFile);
}
