/*
 * Joins two tables by loading the rows of the key file into a hash map and then passing once
 * through the data file, looking up each valid row's key. OnOK opens and checks the inputs only to
 * validate the choices; JoinFiles opens them afresh, repeats the checks and hands them to
 * JoinOpenFiles. Both files must have had their variables found before rows are read, because this
 * also supplies the header lines. Keys from both sides go through AdjustJoinKey with the same
 * options, otherwise equal keys would not meet.
 */
#include "tools/JoinFiles.h"

#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tools/ToolDialogUi.h"
#include "tools/ToolFiles.h"
#include "tools/ToolTablesInFile.h"

#include <unordered_map>

namespace {

// Opens the data file and the key file and finds their variables, with the messages of the
// dialog's OK rule; the header lines are handed back.
bool OpenJoinInputs(const CToolJoinDialog& choices, CToolTablesInFile& data,
                    std::string& dataHeader, CToolTablesInFile& key, std::string& keyHeader)
{
    // The order decides which message appears: the first failing step is the only one shown, and
    // the key file is not opened until the data file has passed.
    if (!data.OpenTable(choices.m_dataFile)) {
        ShowMessage("cannot open data file");
        return false;
    }
    if (!data.ReadVariables(choices.m_linkVariables, dataHeader)) {
        ShowMessage("cannot find variables in data file");
        return false;
    }
    if (!key.OpenTable(choices.m_keyFile)) {
        ShowMessage("cannot open key file");
        return false;
    }
    if (!key.ReadVariables(choices.m_keyVariables, keyHeader)) {
        ShowMessage("cannot find variables in key file");
        return false;
    }
    return true;
}

// Creating the output would wipe an input before it is read.
bool OutputIsAnInput(const CToolJoinDialog& choices)
{
    if (IsSameExistingFile(choices.m_outputFile, choices.m_dataFile) ||
        IsSameExistingFile(choices.m_outputFile, choices.m_keyFile)) {
        ShowMessage("The output file must not be the data file or the key file");
        return true;
    }
    return false;
}

// Creates the output and joins the open inputs into it; "Cancel" on a question ends at once,
// with what was written so far. The output takes its name at the end (a file error leaves it
// unwritten: see ToolFiles.h).
void JoinOpenFiles(const CToolJoinDialog& choices, CToolTablesInFile& data,
                   const std::string& dataHeader, CToolTablesInFile& key,
                   const std::string& keyHeader, CDBToolsJoinOutFile& output)
{
    if (!CreateToolOutput(output, choices.m_outputFile)) {
        ShowMessage("Could not create file " + choices.m_outputFile);
        return;
    }
    std::string filler;
    if (choices.m_storeLinesWithoutKey)
        filler.assign(size_t(key.GetColumnCount()), '\t');
    // The whole key line is appended to a matching row, its key columns included, so the whole key
    // header goes here.
    WriteToolLine(output, dataHeader + "\t" + keyHeader);

    std::unordered_map<std::string, std::string> keyRows;
    std::string line;
    std::string rowKey;
    bool valid = false;
    int lineNumber = 1;
    while (key.ReadRow(line, rowKey, valid)) {
        ++lineNumber;
        if (valid) {
            // Rows whose adjusted keys agree share one entry and the last one wins: with leading
            // zeros ignored, "007" and then "7" leave only the row of "7".
            keyRows[AdjustJoinKey(rowKey, choices.m_ignoreLeadingZeros,
                                  choices.m_ignoreWhiteSpace)] = line;
        } else if (!AskQuestion(StrFormat("Error in key file on line %d", lineNumber), "OK",
                                "Cancel")) {
            // Closing here keeps the output, which at this point holds just the header line. OK
            // skips the bad key row instead.
            output.Close();
            return;
        }
    }

    unsigned withoutKey = 0;
    lineNumber = 1;
    while (data.ReadRow(line, rowKey, valid)) {
        ++lineNumber;
        if (!valid) {
            if (!AskQuestion(StrFormat("Error in data file on line %d", lineNumber), "OK",
                             "Cancel")) {
                output.Close();
                return;
            }
            // After OK the invalid row is left out of the output, but it has been counted, so
            // later line numbers stay right.
            continue;
        }
        const auto found = keyRows.find(
            AdjustJoinKey(rowKey, choices.m_ignoreLeadingZeros, choices.m_ignoreWhiteSpace));
        if (found != keyRows.end()) {
            WriteToolLine(output, line + "\t" + found->second);
        } else if (choices.m_storeLinesWithoutKey) {
            WriteToolLine(output, line + "\t" + filler);
            // No question is asked for these rows; they are counted and reported together once the
            // output is closed.
            ++withoutKey;
        } else if (!AskQuestion(StrFormat("Error in data file on line %u: key not found",
                                          unsigned(lineNumber)),
                                "OK", "Cancel")) {
            output.Close();
            return;
        }
    }
    output.Close();
    if (choices.m_storeLinesWithoutKey && withoutKey > 0)
        ShowMessage(StrFormat("Error in data file on %u line(s): key not found", withoutKey));
}

}  // namespace

std::string AdjustJoinKey(std::string key, bool ignoreLeadingZeros, bool ignoreWhiteSpace)
{
    // A key of zeros alone becomes empty, since erase then gets npos as its length. The zeros go
    // before the blanks, so the order matters: with both options "00 7" becomes "7", but " 007"
    // becomes "007" because it starts with a blank.
    if (ignoreLeadingZeros)
        key.erase(0, key.find_first_not_of('0'));
    if (ignoreWhiteSpace)
        std::erase(key, ' ');
    return key;
}

bool CToolJoinDialog::OnOK()
{
    try {
        CToolTablesInFile data;
        CToolTablesInFile key;
        std::string dataHeader;
        std::string keyHeader;
        if (!OpenJoinInputs(*this, data, dataHeader, key, keyHeader))
            return false;
    } catch (const CFileException& e) {
        ShowMessage("Error: Could not read file " + e.m_strFileName);
        return false;
    }
    return !OutputIsAnInput(*this);
}

void JoinFiles()
{
    CToolJoinDialog dialog;
    IToolDialogUi* ui = GetToolDialogUi();
    if (!ui || !ui->RunJoinDialog(dialog))
        return;
    JoinFiles(dialog);
}

void JoinFiles(const CToolJoinDialog& choices)
{
    // A read error, a line beyond the longest a table file may hold or an output that cannot
    // be written ends the tool, and nothing is written.
    std::string failure;
    bool outputStarted = false;
    {
        // Declared outside the try block so that the handler can still ask it for its paths, and
        // inside the inner braces so that it is destroyed before the message is shown.
        CDBToolsJoinOutFile output;
        try {
            CToolTablesInFile data;
            CToolTablesInFile key;
            std::string dataHeader;
            std::string keyHeader;
            // The files may have changed since the dialog closed, and a caller may pass choices
            // that OnOK has not seen. The helpers have already shown the reason when this returns.
            if (!OpenJoinInputs(choices, data, dataHeader, key, keyHeader) ||
                OutputIsAnInput(choices))
                return;
            JoinOpenFiles(choices, data, dataHeader, key, keyHeader, output);
            return;
        } catch (const CFileException& e) {
            failure = ToolFileErrorMessage(output.ShownPath(e.m_strFileName));
            // A path is set only once the output was being created, which separates errors in
            // opening the inputs from errors during the join. It must be read while the output
            // object exists.
            outputStarted = !output.GetPath().empty();
        }
    }
    ShowMessage(outputStarted ? NothingWrittenTo(failure, choices.m_outputFile) : failure);
}
