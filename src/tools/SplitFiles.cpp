/*
 * Cuts each input into a grid of smaller files in two readings. OpenAndMeasure finds the widest
 * line and from it the number of column groups; ReadPieces then cuts every line into that many
 * pieces. SplitFile hands each piece to the output with the same index in the current part, and
 * calls NextPart when the line limit is reached. Finished parts gather in one CToolOutputGroup,
 * whose Commit after the last line gives them their names.
 */
#include "tools/SplitFiles.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tools/ToolFiles.h"

#include <algorithm>

bool CSplitTablesInFile::OpenAndMeasure(const std::string& path, int /*linesPerPart*/,
                                        int columnsPerGroup, int& groupCount)
{
    if (!OpenToolFile(*this, path, kToolInputFlags)) {
        ShowMessage("Error: Could not open file.");
        return false;
    }
    // A divisor of at least 1 keeps the rounding below from dividing by zero.
    m_columnsPerGroup = std::max(columnsPerGroup, 1);
    size_t widest = 0;
    std::string line;
    // The whole file is read here, because the number of groups must be known before the first
    // part is created.
    while (ReadToolLine(*this, line))
        widest = std::max(widest, size_t(std::count(line.begin(), line.end(), '\t')) + 1);
    // Rounds up: with 250 columns per group, 500 columns give 749 / 250 = 2 groups and 501 give
    // 750 / 250 = 3.
    m_groupCount = int((widest + size_t(m_columnsPerGroup) - 1) / size_t(m_columnsPerGroup));
    groupCount = m_groupCount;
    Seek(0);
    return true;
}

// For example, with 2 columns per group and 3 groups, the fields a, b, c give the pieces "a", tab,
// "b"; then "c"; then an empty one.
bool CSplitTablesInFile::ReadPieces(std::vector<std::string>& pieces)
{
    std::string line;
    if (!ReadToolLine(*this, line))
        return false;
    pieces.clear();
    size_t start = 0;
    int tabs = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\t' || ++tabs < m_columnsPerGroup)
            continue;
        // The tab that ends a group is left out of both pieces, since it would only separate two
        // files.
        pieces.push_back(line.substr(start, i - start));
        start = i + 1;
        tabs = 0;
    }
    if (start < line.size())
        pieces.push_back(line.substr(start));
    // The caller indexes one piece for every group, so short lines are filled up. There are never
    // more pieces than groups while the file is the one that was measured.
    if (pieces.size() < size_t(m_groupCount))
        pieces.resize(size_t(m_groupCount));
    return true;
}

void CSplitTablesOutFileArray::NextPart()
{
    // On the first call there is nothing to finish, and the part number goes from 0 to 1.
    CloseAll();
    ++m_partNumber;
    for (int group = 1; group <= m_groupCount; ++group) {
        const std::string name = SplitOutputName(m_baseName, m_partNumber, group, m_extension);
        auto file = std::make_unique<CWholeFile>();
        if (CreateToolOutput(*file, name)) {
            m_files.push_back(std::move(file));
        } else {
            ShowMessage("could not create file " + name);
            // The null entry holds the place, so that the later groups still match the index of
            // their pieces.
            m_files.push_back(nullptr);
        }
    }
}

void CSplitTablesOutFileArray::CloseAll()
{
    std::vector<std::unique_ptr<CWholeFile>> files;
    // Taking the files out first leaves the member empty even if Finish throws; the files not yet
    // finished are then destroyed with the local list.
    files.swap(m_files);
    for (auto& file : files)
        if (file)
            m_outputs.Finish(*file);
}

std::string CSplitTablesOutFileArray::ShownPath(const std::string& path) const
{
    for (const auto& file : m_files)
        if (file && file->ShownPath(path) != path)
            return file->GetPath();
    return path;
}

void CSplitTablesOutFileArray::WriteLine(int group, const std::string& piece)
{
    // A piece for a group without a file is dropped silently, as NextPart has already reported it,
    // and the other groups go on.
    if (group >= 0 && size_t(group) < m_files.size() && m_files[size_t(group)])
        WriteToolLine(*m_files[size_t(group)], piece);
}

void SplitBaseAndExtension(const std::string& path, std::string& base, std::string& extension)
{
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "runs.1/data" has no extension, while
    // "runs/a.b.xls" splits into "runs/a.b" and "xls".
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        base = path;
        extension.clear();
        return;
    }
    base = path.substr(0, dot);
    extension = path.substr(dot + 1);
}

std::string SplitOutputName(const std::string& base, int part, int group,
                            const std::string& extension)
{
    if (extension.empty())
        return StrFormat("%s_%d_%d", base.c_str(), part, group);
    return StrFormat("%s_%d_%d.%s", base.c_str(), part, group, extension.c_str());
}

namespace {

// Splits one input; its files take their names together at the end. A read or write error
// ends this input (nothing of it is written); the next one follows.
void SplitFile(const std::string& path)
{
    CSplitTablesInFile input;
    std::string failure;
    {
        // Declared before outputs, which keeps a reference to it and so must be destroyed first.
        CToolOutputGroup written;
        int groupCount = 0;
        std::string base;
        std::string extension;
        SplitBaseAndExtension(path, base, extension);
        // Stands outside the try so that the handler can ask it for the name to show; it is still
        // null if measuring fails.
        std::unique_ptr<CSplitTablesOutFileArray> outputs;
        try {
            if (!input.OpenAndMeasure(path, kSplitLinesPerPart, kSplitColumnsPerGroup, groupCount))
                return;
            outputs =
                std::make_unique<CSplitTablesOutFileArray>(base, extension, groupCount, written);
            outputs->NextPart();
            // The first part ends one line early: the counter starts at 1, and a new part
            // begins as soon as it reaches the limit, also after the last line.
            int lineCounter = 1;
            std::vector<std::string> pieces;
            while (input.ReadPieces(pieces)) {
                for (int group = 0; group < groupCount; ++group)
                    outputs->WriteLine(group, pieces[size_t(group)]);
                // With the limit of 16000, the first part takes 15999 lines and each later full
                // part 16000.
                if (++lineCounter == kSplitLinesPerPart) {
                    outputs->NextPart();
                    lineCounter = 0;
                }
            }
            // The last part has to be finished before Commit, which installs just the files
            // already in the group.
            outputs->CloseAll();
            input.Close();
            written.Commit();
            return;
        } catch (const CFileException& e) {
            failure = ToolFileErrorMessage(outputs ? outputs->ShownPath(e.m_strFileName)
                                                   : e.m_strFileName);
        }
    }
    ShowMessage(NothingWrittenFor(failure, path));
}

}  // namespace

void SplitFiles()
{
    std::vector<std::string> paths;
    if (!SelectFilesToOpen("", paths))
        return;
    SplitFiles(paths);
}

void SplitFiles(const std::vector<std::string>& paths)
{
    // An empty selection needs no test of its own, as the loop then does nothing.
    for (const std::string& path : paths)
        SplitFile(path);
}
