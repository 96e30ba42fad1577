/*
 * Opens, reads, writes and names files for the data tools. A file error while opening or creating
 * becomes a false result here, whereas line reading, line writing and Commit do not catch
 * CFileException, so the tool can end its input with one message.
 */
#include "tools/ToolFiles.h"

#include "core/text/GlobalNames.h"
#include "core/text/NumberText.h"
#include "platform/Exceptions.h"

#include <filesystem>
#include <system_error>

namespace {
// Whether open ran without a file error.
template <class Open>
bool Opens(Open open)
{
    // Exceptions of other types are not caught and reach the caller.
    try {
        open();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}
}  // namespace

bool OpenToolFile(CStdioFile& file, const std::string& path, unsigned flags)
{
    return Opens([&] { file.Open(path, flags); });
}

bool CreateToolOutput(CWholeFile& file, const std::string& path, unsigned flags)
{
    return Opens([&] { file.Create(path, flags); });
}

void CToolOutputGroup::Commit()
{
    std::vector<CFinishedFile> finished;
    // Emptying the group first means that a later Commit cannot install the same file again, even
    // after an Install that threw.
    finished.swap(m_finished);
    for (CFinishedFile& file : finished)
        file.Install();
}

std::string ToolFileErrorMessage(const std::string& file)
{
    return "Error: Could not read or write file " + file;
}

std::string NothingWrittenTo(const std::string& message, const std::string& output)
{
    return message + ". Nothing was written to " + output + ".";
}

std::string NothingWrittenFor(const std::string& message, const std::string& input)
{
    return message + ". Nothing was written for " + input + ".";
}

bool ReadToolLine(CStdioFile& file, std::string& line)
{
    return file.ReadString(line, kToolMaxLineLength);
}

bool IsBannerLine(std::string_view line)
{
    // A line shorter than the banner is compared as it is and does not match.
    return line.substr(0, kCitationBanner.size()) == kCitationBanner;
}

bool ReadFirstNonBannerLine(CStdioFile& file, std::string& line)
{
    while (ReadToolLine(file, line)) {
        if (!IsBannerLine(line))
            return true;
    }
    return false;
}

void WriteToolLine(CStdioFile& file, const std::string& text)
{
    file.WriteString(text);
    file.WriteString(g_newline);
}

std::string ToolDirectoryPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The slash stays with the directory: "runs/a.xls" gives "runs/", which together with
    // ToolFileNamePart makes up the path again.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ToolFileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MakeSafeFileName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe) {
        // A slash would turn part of the name into a directory, and a null character would end it
        // early as a C string: "a/b" becomes "a_b".
        if (c == '/' || c == '\0')
            c = '_';
    }
    // These two names stand for directories, so "." becomes "_.".
    if (safe == "." || safe == "..")
        return "_" + safe;
    return safe;
}

int ReadLeadingIntegerField(std::string_view field)
{
    int value = 0;
    // A field without a number gives the same result as a field of 0.
    if (!ReadLeadingInteger(field, value))
        return 0;
    return value;
}

bool IsSameExistingFile(const std::string& first, const std::string& second)
{
    // With the error code, a missing file gives false instead of an exception, so an output that
    // does not exist yet counts as no clash.
    std::error_code error;
    return std::filesystem::equivalent(first, second, error) && !error;
}
