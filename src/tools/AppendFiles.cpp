/*
 * Concatenates tab-separated tables into one whose header merges the columns of the inputs. The
 * dialog model edits a list owned by AppendFiles() through a reference, and the overload with
 * arguments then drives one merger. The merger opens the inputs, creates the output, reads the
 * headers and writes the rows, in this order: the header line needs the names from every input, so
 * no row can be written earlier. Values are fetched by column name, which puts them under the
 * right heading whatever their position in the input.
 */
#include "tools/AppendFiles.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tools/ToolDialogUi.h"
#include "tools/ToolFiles.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace {

// Calls onField(number, text) for each field of the line, numbered from 0; the text after the
// last tab is the last field, also when it is empty.
template <typename OnField>
void ForEachField(std::string_view line, OnField onField)
{
    int number = 0;
    for (;;) {
        // With no tab left, substr takes the whole rest, so an empty line still gives one empty
        // field, number 0.
        const size_t tab = line.find('\t');
        onField(number, line.substr(0, tab));
        if (tab == std::string_view::npos)
            return;
        line.remove_prefix(tab + 1);
        ++number;
    }
}

// Creating the output would wipe an input before it is read.
bool OutputIsAnInput(const std::vector<std::string>& inputFiles, const std::string& outputFile)
{
    for (const std::string& input : inputFiles) {
        if (IsSameExistingFile(input, outputFile)) {
            ShowMessage("The output file must not be one of the input files");
            return true;
        }
    }
    return false;
}

}  // namespace

void CFileListDialog::OnAdd()
{
    std::vector<std::string> chosen;
    if (!SelectFilesToOpen("", chosen))
        return;
    m_inputFiles.insert(m_inputFiles.end(), chosen.begin(), chosen.end());
}

void CFileListDialog::OnRemove(int index)
{
    if (index >= 0 && size_t(index) < m_inputFiles.size())
        m_inputFiles.erase(m_inputFiles.begin() + index);
}

bool CFileListDialog::OnOK()
{
    if (m_inputFiles.empty()) {
        ShowMessage("Please add some input files");
        return false;
    }
    if (m_outputFile.empty()) {
        ShowMessage("Please select an output file");
        return false;
    }
    return !OutputIsAnInput(m_inputFiles, m_outputFile);
}

bool CMergerInputFile::ReadHeader(std::vector<std::string>& unionNames)
{
    m_lineNumber = 1;
    std::string line;
    if (!ReadFirstNonBannerLine(*this, line)) {
        ShowMessage("Could not read header line");
        return false;
    }
    // Copies of the names known before this header, so inserting into the union during the walk
    // cannot disturb the lookup. std::less<> lets find take a string_view.
    const std::set<std::string, std::less<>> known(unionNames.begin(), unionNames.end());
    std::vector<std::string> pending;
    // New names wait in pending until a known one shows their place. With the union A, B, D and
    // the header A, C, D, the name C waits, D is found, and the union becomes A, B, C, D.
    ForEachField(line, [&](int, std::string_view name) {
        // Unnamed columns are kept as well, because ReadRow finds a field's name by its position.
        m_columnNames.emplace_back(name);
        if (name.empty())
            return;
        if (known.find(name) == known.end()) {
            pending.emplace_back(name);
        } else if (!pending.empty()) {
            const auto before = std::find(unionNames.begin(), unionNames.end(), name);
            unionNames.insert(before, pending.begin(), pending.end());
            pending.clear();
        }
    });
    unionNames.insert(unionNames.end(), pending.begin(), pending.end());
    return true;
}

bool CMergerInputFile::ReadRow()
{
    m_values.clear();
    std::string line;
    if (!ReadToolLine(*this, line))
        return false;
    ++m_lineNumber;
    bool tooLong = false;
    ForEachField(line, [&](int number, std::string_view value) {
        // Empty fields are passed over before the range test, so trailing tabs beyond the header
        // do not make a row too long. The walk cannot be stopped from here; once the flag is set,
        // the remaining calls do nothing.
        if (tooLong || value.empty())
            return;
        if (size_t(number) >= m_columnNames.size()) {
            tooLong = true;
            return;
        }
        const std::string& name = m_columnNames[size_t(number)];
        if (!name.empty())
            m_values[name] = value;
    });
    if (tooLong) {
        ShowMessage(StrFormat("Line too long. GFile \"%s\", line %d.",
                              ToolFileNamePart(GetFilePath()).c_str(), m_lineNumber));
        return false;
    }
    return true;
}

// The reference points into the current row or to a shared empty string. The next ReadRow clears
// the row, so use the value before then.
const std::string& CMergerInputFile::GetValue(const std::string& name) const
{
    static const std::string empty;
    const auto found = m_values.find(name);
    return found == m_values.end() ? empty : found->second;
}

CTableFileMerger::CTableFileMerger(std::vector<std::string> inputFiles, std::string outputFile)
    : m_inputFiles(std::move(inputFiles)), m_outputFile(std::move(outputFile))
{
}

bool CTableFileMerger::OpenFiles()
{
    // The inputs come first, so one that cannot be opened ends the work before an output is
    // started.
    for (const std::string& path : m_inputFiles) {
        auto input = std::make_unique<CMergerInputFile>();
        if (!OpenToolFile(*input, path, kToolInputFlags)) {
            ShowMessage("Error: Could not open file.");
            return false;
        }
        m_inputs.push_back(std::move(input));
    }
    if (!CreateToolOutput(m_output, m_outputFile)) {
        ShowMessage("Error: Could not create output file.");
        return false;
    }
    return true;
}

bool CTableFileMerger::ReadHeaders()
{
    for (const auto& input : m_inputs) {
        if (!input->ReadHeader(m_columnNames))
            return false;
    }
    return true;
}

void CTableFileMerger::WriteAll()
{
    std::string line;
    for (const std::string& name : m_columnNames)
        line.append(name).append("\t");
    WriteToolLine(m_output, line);
    for (const auto& input : m_inputs) {
        while (input->ReadRow()) {
            line.clear();
            for (const std::string& name : m_columnNames)
                line.append(input->GetValue(name)).append("\t");
            WriteToolLine(m_output, line);
        }
    }
}

void AppendFiles()
{
    std::vector<std::string> inputFiles;
    CFileListDialog dialog(inputFiles);
    IToolDialogUi* ui = GetToolDialogUi();
    if (!ui || !ui->RunFileListDialog(dialog))
        return;
    AppendFiles(inputFiles, dialog.m_outputFile);
}

void AppendFiles(const std::vector<std::string>& inputFiles, const std::string& outputFile)
{
    // Repeated here for callers that did not go through the dialog's OnOK.
    if (OutputIsAnInput(inputFiles, outputFile))
        return;
    // A read error, a line beyond the longest a table file may hold or an output that cannot
    // be written ends the tool, and nothing is written.
    std::string failure;
    {
        // The inner scope destroys the merger before the message is shown. The failure text is
        // built inside the catch because ShownPath needs the merger alive.
        CTableFileMerger merger(inputFiles, outputFile);
        try {
            if (!merger.OpenFiles())
                return;
            if (merger.ReadHeaders())
                merger.WriteAll();
            merger.CloseOutput();
            return;
        } catch (const CFileException& e) {
            failure = ToolFileErrorMessage(merger.ShownPath(e.m_strFileName));
        }
    }
    ShowMessage(NothingWrittenTo(failure, outputFile));
}
