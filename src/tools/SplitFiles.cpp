#include "tools/SplitFiles.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tools/ToolFiles.h"

#include <algorithm>
#include <optional>

bool CSplitTablesInFile::OpenAndMeasure(const std::string& path, int /*linesPerPart*/,
                                        int columnsPerGroup, int& groupCount)
{
    if (!OpenToolFile(*this, path, kToolInputFlags)) {
        ShowMessage("Error: Could not open file.");
        return false;
    }
    m_columnsPerGroup = std::max(columnsPerGroup, 1);
    size_t widest = 0;
    std::string line;
    while (ReadToolLine(*this, line))
        widest = std::max(widest, size_t(std::count(line.begin(), line.end(), '\t')) + 1);
    m_groupCount = int((widest + size_t(m_columnsPerGroup) - 1) / size_t(m_columnsPerGroup));
    groupCount = m_groupCount;
    Seek(0);
    return true;
}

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
        pieces.push_back(line.substr(start, i - start));
        start = i + 1;
        tabs = 0;
    }
    if (start < line.size())
        pieces.push_back(line.substr(start));
    if (pieces.size() < size_t(m_groupCount))
        pieces.resize(size_t(m_groupCount));
    return true;
}

CSplitTablesOutFileArray::~CSplitTablesOutFileArray()
{
    try {
        CloseAll();
    } catch (const CFileException&) {
        // An error already being handled ended the split; the files are closed.
    }
}

void CSplitTablesOutFileArray::NextPart()
{
    CloseAll();
    ++m_partNumber;
    for (int group = 1; group <= m_groupCount; ++group) {
        const std::string name = SplitOutputName(m_baseName, m_partNumber, group, m_extension);
        auto file = std::make_unique<CStdioFile>();
        if (OpenToolFile(*file, name, kToolOutputFlags)) {
            m_files.push_back(std::move(file));
        } else {
            ShowMessage("could not create file " + name);
            m_files.push_back(nullptr);
        }
    }
}

void CSplitTablesOutFileArray::CloseAll()
{
    // Every file is closed before a failure to write the last data of one is passed on.
    std::vector<std::unique_ptr<CStdioFile>> files;
    files.swap(m_files);
    std::optional<CFileException> failure;
    for (auto& file : files) {
        try {
            if (file)
                file->Close();
        } catch (const CFileException& e) {
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

void CSplitTablesOutFileArray::WriteLine(int group, const std::string& piece)
{
    if (group >= 0 && size_t(group) < m_files.size() && m_files[size_t(group)])
        WriteToolLine(*m_files[size_t(group)], piece);
}

void SplitBaseAndExtension(const std::string& path, std::string& base, std::string& extension)
{
    const size_t dot = path.rfind('.');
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

void SplitFile(const std::string& path)
{
    CSplitTablesInFile input;
    int groupCount = 0;
    if (!input.OpenAndMeasure(path, kSplitLinesPerPart, kSplitColumnsPerGroup, groupCount))
        return;
    std::string base;
    std::string extension;
    SplitBaseAndExtension(path, base, extension);
    CSplitTablesOutFileArray outputs(base, extension, groupCount);
    outputs.NextPart();
    // The first part ends one line early: the counter starts at 1, and a new part begins as
    // soon as it reaches the limit, also after the last line.
    int lineCounter = 1;
    std::vector<std::string> pieces;
    while (input.ReadPieces(pieces)) {
        for (int group = 0; group < groupCount; ++group)
            outputs.WriteLine(group, pieces[size_t(group)]);
        if (++lineCounter == kSplitLinesPerPart) {
            outputs.NextPart();
            lineCounter = 0;
        }
    }
    outputs.CloseAll();
    input.Close();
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
    for (const std::string& path : paths) {
        // A read or write error ends this input; the next one follows.
        try {
            SplitFile(path);
        } catch (const CFileException& e) {
            ShowMessage("Error: Could not read or write file " + e.m_strFileName);
        }
    }
}
