/*
 * Reads each input twice: first line by line to cut it into table files, then again for its
 * questionnaire lines. In the first pass SeparateOneFile takes a line and its output key from
 * ReadRecord, finds or creates the output for that key in the map, and moves finished outputs into
 * a CToolOutputGroup that is committed after the last line. OpenAndDetect has to run before
 * ReadRecord, because it sets the session name and the column layout the keys are built from.
 * WriteQuestionnairesFile makes the second pass with a file object of its own, after a first pass
 * without failure.
 */
#include "tools/SeparateTables.h"

#include "core/services/FileDialog.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "core/text/TextUtil.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/WholeFile.h"
#include "tools/ToolFiles.h"

namespace {

// Names the three fields that stand in front of the column part in an output line.
const std::string kOutputHeaderStart = "SessionID\tTreatmentNumber\tTable\t";
const std::string kQuestionnairesSuffix = "_questionnaires.xls";
const std::string kQuesterTablePrefix = "Q.";

}  // namespace

// ---- CSeparateTablesInFile ----

bool CSeparateTablesInFile::OpenAndDetect(const std::string& path)
{
    if (!OpenToolFile(*this, path, kToolInputFlags)) {
        ShowMessage("Error: Could not open file.");
        return false;
    }
    std::string line;
    // Banner lines at the top are passed over, since they tell nothing about the layout.
    if (!ReadFirstNonBannerLine(*this, line)) {
        ShowMessage("Could not read first line");
        return false;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
        ShowMessage("Illegal file format");
        return false;
    }
    const std::string first = line.substr(0, tab);
    if (first == "1") {
        // Without a session column the file is named after its session.
        m_hasSessionColumn = false;
        // For example "runs/a.b.xls" gives the session name "a.b": the directory goes first, then
        // the text from the last dot.
        m_sessionName = ToolFileNamePart(path);
        const size_t dot = m_sessionName.rfind('.');
        if (dot != std::string::npos)
            m_sessionName.erase(dot);
    } else {
        m_hasSessionColumn = true;
        m_sessionName = first;
    }
    // The line examined above is itself a record, so reading has to start again at the beginning.
    Seek(0);
    return true;
}

// Takes the leading fields off a copy of the line until the column part is left. For example, with
// session S and no session column, "1", "subjects", "Period", "Subject" gives the key
// "S_1_subjects" and the column part "Period", "Subject". As the first line of its key it becomes
// the output header, with the fixed field names in front.
bool CSeparateTablesInFile::ReadRecord(std::string& line, std::string& key, bool& known,
                                       int& treatmentNumber, bool& end)
{
    if (!ReadToolLine(*this, line))
        return false;
    std::string rest = line;
    if (m_hasSessionColumn) {
        if (rest.find('\t') == std::string::npos)
            return false;
        ExtractTabField(rest);  // the session of the key is the one of the first line
    } else {
        line = m_sessionName + g_tab + line;
    }
    // To the caller, false here looks like the end of the file, so the tables read up to this line
    // are still committed.
    if (rest.find('\t') == std::string::npos)
        return false;
    m_treatment = ExtractTabField(rest);
    int number = 0;
    // The number decides which outputs an end line closes; the key uses the text of the treatment
    // field instead.
    if (ReadLeadingInteger(m_treatment, number))
        m_treatmentNumber = number;
    treatmentNumber = m_treatmentNumber;
    // The table name; what follows its tab is the column part.
    m_tableName = ExtractTabField(rest);
    const std::string& columnPart = rest;
    // An end line also passes through the header lookup below, but the caller tests end first and
    // writes nothing for it.
    end = m_tableName == g_endMarker;
    key = m_sessionName + "_" + m_treatment + "_" + m_tableName;

    const auto found = m_headers.find(key);
    // The first line of a key is taken as its header. A later line counts as known when its column
    // part equals that header exactly, so repeated headers are dropped and data lines are kept.
    if (found == m_headers.end()) {
        m_headers.emplace(key, columnPart);
        known = false;
        line = kOutputHeaderStart + columnPart;
    } else {
        known = found->second == columnPart;
    }
    return true;
}

// ---- CSeparateTablesOutFilesMap ----

CSeparateTablesOutFile* CSeparateTablesOutFilesMap::Lookup(const std::string& key) const
{
    const auto found = m_files.find(key);
    return found == m_files.end() ? nullptr : found->second.get();
}

void CSeparateTablesOutFilesMap::SetAt(const std::string& key,
                                       std::unique_ptr<CSeparateTablesOutFile> file)
{
    m_files[key] = std::move(file);
}

// An output is erased after Finish has returned. If Finish throws, the failing output is therefore
// still in the map, where ShownPath can look it up for the message.
template <class Take>
void CSeparateTablesOutFilesMap::Close(Take take, CToolOutputGroup& group)
{
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (!take(*it->second)) {
            ++it;
            continue;
        }
        group.Finish(*it->second);
        // erase returns the entry after the removed one, so the loop must not advance again here.
        it = m_files.erase(it);
    }
}

void CSeparateTablesOutFilesMap::CloseTreatment(int treatmentNumber, CToolOutputGroup& group)
{
    Close(
        [&](const CSeparateTablesOutFile& file) {
            return file.GetTreatmentNumber() == treatmentNumber;
        },
        group);
}

void CSeparateTablesOutFilesMap::CloseAll(CToolOutputGroup& group)
{
    Close([](const CSeparateTablesOutFile&) { return true; }, group);
}

// An output that answers with a different path has recognised the given one as its temporary file;
// a path that no output recognises is returned unchanged.
std::string CSeparateTablesOutFilesMap::ShownPath(const std::string& path) const
{
    for (const auto& [key, file] : m_files)
        if (file->ShownPath(path) != path)
            return file->GetPath();
    return path;
}

// ---- CSeparateTablesQuesterFile ----

bool CSeparateTablesQuesterFile::Open() { return OpenToolFile(m_file, m_path, kToolInputFlags); }

// Leaves the split line in m_fields, m_rest and m_row, where TakeLine picks it up. For example
// "S", "1", "Q.age", "3", "25" gives row 2 and the rest "25".
bool CSeparateTablesQuesterFile::ReadQuesterLine(bool& header)
{
    while (ReadToolLine(m_file, m_line)) {
        // Kept for lines of other tables too, so GetLastSession reports the last line read even
        // when it was no "Q." line.
        m_lastLine = m_line;
        m_rest = m_line;
        for (std::string& field : m_fields)
            field = ExtractTabField(m_rest);
        // A table name shorter than the prefix compares as different and is skipped as well.
        if (m_fields[2].compare(0, kQuesterTablePrefix.size(), kQuesterTablePrefix) != 0)
            continue;
        if (m_fields[3] == g_varClientNumber) {
            header = true;
            return true;
        }
        int clientNumber = 0;
        if (!ReadLeadingInteger(m_fields[3], clientNumber))
            return false;
        // Client numbers below 1 give no row (a negative row only makes the columns exist).
        m_row = clientNumber > 0 ? clientNumber - 1 : -1;
        header = false;
        return true;
    }
    return false;
}

// Works on the line that ReadQuesterLine has just split, so the two must be called in turn.
// Answers of several "Q." tables go to the same row for the same client.
void CSeparateTablesQuesterFile::TakeLine(bool header)
{
    if (header) {
        // A new header replaces the names of the one before. The client number takes index 0, so
        // that index 1 is the first field of m_rest in the answer lines too.
        m_columnNames.assign(1, g_varClientNumber);
        std::string rest = m_rest;
        while (!rest.empty())
            m_columnNames.push_back(ExtractTabField(rest));
        return;
    }
    m_table.SetValue(g_varClientNumber, m_row, m_fields[3]);
    std::string rest = m_rest;
    for (size_t i = 1; !rest.empty(); ++i) {
        // Before the first header the list is empty, so an answer there throws as well.
        if (i >= m_columnNames.size())
            throw CInvalidArgException();
        m_table.SetValue(m_columnNames[i], m_row, ExtractTabField(rest));
    }
}

std::string CSeparateTablesQuesterFile::GetLastSession() const
{
    // Works on a copy, because taking a field out shortens the string.
    std::string line = m_lastLine;
    return ExtractTabField(line);
}

// ---- the tool ----

bool WriteQuestionnairesFile(const std::string& path, const std::string& outputDirectory)
{
    CSeparateTablesQuesterFile quester(path);
    // Returns true although nothing was written: false is kept for an invalid answer line, which
    // ends the whole run, while other errors let the next input follow.
    if (!quester.Open())
        return true;
    try {
        bool header = false;
        while (quester.ReadQuesterLine(header))
            quester.TakeLine(header);
    } catch (const CInvalidArgException&) {
        ShowMessage("Error: Invalid questionnaire line in file " + path);
        return false;
    } catch (const CFileException&) {
        ShowMessage("Error: Could not read or write file " + path);
        return true;
    }
    // The table is not tested for being empty, so an input without "Q." lines gets this far too.
    const std::string session = quester.GetLastSession();
    const std::string name =
        JoinPath(outputDirectory, MakeSafeFileName(session + kQuestionnairesSuffix));
    CWholeFile out;
    // The input may itself carry the name built above; creating the output would then replace it.
    if (IsSameExistingFile(name, path) ||
        !CreateToolOutput(out, name, kToolOutputFlags | CStdioFile::typeBinary)) {
        ShowMessage("Could not create file " + name);
        return true;
    }
    try {
        quester.GetTable().WriteToFile(session, out.GetStream(), false);
        out.Close();
    } catch (const CFileException&) {
        // Discard comes before the message, which tells the user that nothing was written.
        out.Discard();
        ShowMessage(NothingWrittenTo("Could not write file " + name, name));
    }
    return true;
}

namespace {

// After next the run goes on with the following input, even if this one failed; stop leaves the
// remaining inputs untouched.
enum class SeparateResult { next, stop };

// True when the output would replace one of the chosen inputs.
bool IsChosenInput(const std::string& name, const std::vector<std::string>& inputs)
{
    // Covers inputs still to come as well, which would otherwise be replaced before they are read.
    for (const std::string& input : inputs) {
        if (IsSameExistingFile(name, input))
            return true;
    }
    return false;
}

// Separates one input: its table files take their names together once it is read; a file
// error, or an output that cannot be created, writes none of them.
SeparateResult SeparateOneFile(const std::string& path, const std::vector<std::string>& inputs,
                               const std::string& outputDirectory)
{
    CSeparateTablesInFile input;
    if (!input.OpenAndDetect(path))
        return SeparateResult::next;
    // Shown once what was not written is gone.
    std::string failure;
    SeparateResult result = SeparateResult::next;
    {
        // The block ends before the message is shown, so that both objects are destroyed by then;
        // outputs, declared second, goes first.
        CToolOutputGroup group;
        CSeparateTablesOutFilesMap outputs;
        try {
            std::string line, key;
            bool known = false, end = false;
            int treatmentNumber = 0;
            while (failure.empty() && input.ReadRecord(line, key, known, treatmentNumber, end)) {
                if (end) {
                    // Moves the finished tables of this treatment into the group now instead of
                    // holding them until the input ends.
                    outputs.CloseTreatment(treatmentNumber, group);
                    continue;
                }
                CSeparateTablesOutFile* output = outputs.Lookup(key);
                if (!output) {
                    auto file = std::make_unique<CSeparateTablesOutFile>(treatmentNumber);
                    const std::string name =
                        JoinPath(outputDirectory, MakeSafeFileName(key + ".xls"));
                    // An output must not replace an input of this run.
                    if (IsChosenInput(name, inputs) || !CreateToolOutput(*file, name)) {
                        failure = "Could not create file " + name;
                        // Unlike a read error, an output that cannot be created ends the run for
                        // the later inputs too.
                        result = SeparateResult::stop;
                        break;
                    }
                    output = file.get();
                    outputs.SetAt(key, std::move(file));
                }
                // A new key comes with known false, so its header is the first line in the new
                // file.
                if (!known)
                    WriteToolLine(*output, line);
            }
            // Commit must come last: it names the files already finished into the group, and
            // CloseAll can still throw while no output has taken its name.
            if (failure.empty()) {
                input.Close();
                outputs.CloseAll(group);
                group.Commit();
            }
        } catch (const CFileException& e) {
            // A line too long for a table file, or an output that could not be written.
            failure = ToolFileErrorMessage(
                e.m_strFileName.empty() ? path : outputs.ShownPath(e.m_strFileName));
        }
    }
    if (!failure.empty()) {
        ShowMessage(NothingWrittenFor(failure, path));
        return result;
    }
    if (!WriteQuestionnairesFile(path, outputDirectory))
        return SeparateResult::stop;
    return SeparateResult::next;
}

}  // namespace

void SeparateTables(const std::vector<std::string>& paths, const std::string& outputDirectory)
{
    // The full list goes along with each path, for the check against replacing an input.
    for (const std::string& path : paths) {
        if (SeparateOneFile(path, paths, outputDirectory) == SeparateResult::stop)
            return;
    }
}

void SeparateTables()
{
    std::vector<std::string> paths;
    // The call to front below needs at least one path.
    if (!SelectFilesToOpen("", paths) || paths.empty())
        return;
    SeparateTables(paths, ToolDirectoryPart(paths.front()));
}
