#pragma once
// What the data file tools share about table files: tab-separated text lines (CR LF on disk, a
// bare LF accepted), 8-bit texts compared byte for byte, banner lines "***** " skipped where a
// header or first line is looked for, and the way inputs and outputs are opened.
//
// Texts are in the single-byte code page (Windows-1252), so a separator byte (tab, comma, dot,
// slash) is always that character and the searches below are plain byte searches.

#include "platform/StdioFile.h"

#include <string>
#include <string_view>

// Open flags of every input: read-only, others may read but not write.
inline constexpr unsigned kToolInputFlags = CStdioFile::modeRead | CStdioFile::shareDenyWrite;
// Open flags of every output: created (an existing file is replaced), write-only, exclusive.
inline constexpr unsigned kToolOutputFlags =
    CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::shareExclusive;
// The one output that is also read back: created for reading and writing, others may read.
inline constexpr unsigned kToolReadWriteOutputFlags =
    CStdioFile::modeCreate | CStdioFile::modeReadWrite | CStdioFile::shareDenyWrite;

// The longest line the tools read from a table file; a longer line makes the file unreadable
// (CFileException from the read) instead of filling memory.
inline constexpr size_t kToolMaxLineLength = size_t(16) << 20;

// Opens the file with the flags; false (no message) when it cannot be opened.
bool OpenToolFile(CStdioFile& file, const std::string& path, unsigned flags);

// The next line without its line end; false at the end of the file. Throws CFileException on
// a read error or a line longer than kToolMaxLineLength.
bool ReadToolLine(CStdioFile& file, std::string& line);

// True when the line begins with the banner "***** ".
bool IsBannerLine(std::string_view line);

// Reads lines until one is not a banner line; false when the file ends first.
bool ReadFirstNonBannerLine(CStdioFile& file, std::string& line);

// Writes the text and a line feed.
void WriteToolLine(CStdioFile& file, const std::string& text);

// The directory part of a path: up to and including its last "/"; empty when there is none.
std::string ToolDirectoryPart(const std::string& path);
// The file name of a path: what follows its last "/" (the whole path when there is none).
std::string ToolFileNamePart(const std::string& path);

// A file name built from the contents of a file (session, treatment and table names) made safe
// to use as one name inside the output directory: every "/" and NUL byte becomes "_", and a
// name that would be "." or ".." gets "_" in front. The name can then never leave the directory.
std::string MakeSafeFileName(const std::string& name);

// True when both paths name the same existing file (an output must never replace the input
// it is made from).
bool IsSameExistingFile(const std::string& first, const std::string& second);

// The integer at the start of the field (white space skipped, whatever follows the digits
// ignored); 0 when the field has no leading number.
int ReadLeadingIntegerField(std::string_view field);

// The output of Join Files and of Join Questionnaires File.
class CDBToolsJoinOutFile : public CStdioFile {
public:
    CDBToolsJoinOutFile() = default;
    ~CDBToolsJoinOutFile() override = default;
};
