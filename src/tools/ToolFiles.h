#pragma once
// What the data file tools share about table files: tab-separated text lines (CR LF on disk, a
// bare LF accepted), 8-bit texts compared byte for byte, banner lines "***** " skipped where a
// header or first line is looked for, and the way inputs and outputs are opened.
//
// Texts are in the single-byte code page (Windows-1252), so a separator byte (tab, comma, dot,
// slash) is always that character and the searches below are plain byte searches.
//
// Every output is written whole or not at all (CWholeFile, platform/WholeFile.h): under a
// temporary name beside it until it is complete, then synced and renamed into place. A tool that
// a file error stops (a read error, a line beyond kToolMaxLineLength, an output that cannot be
// written: a full disk) lets its unfinished outputs go, so the earlier files of their names stay
// as they were, and says that nothing was written (NothingWrittenTo, NothingWrittenFor). What a
// tool ends with by its own rules (an input without a header line, Cancel on a question) is
// written as the tool leaves it.

#include "platform/StdioFile.h"
#include "platform/WholeFile.h"

#include <string>
#include <string_view>
#include <vector>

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
// Creates an output (its temporary file; it takes its name at Close) with the flags; false (no
// message) when it cannot be created.
bool CreateToolOutput(CWholeFile& file, const std::string& path, unsigned flags = kToolOutputFlags);

// The outputs of one input of a tool that writes several (Separate Tables, Split Files): each
// output, once complete, is finished (synced and closed) and waits here; Commit gives them all
// their names when the input is done. Outputs that wait when this object goes (a file error
// stopped the input) are not written.
class CToolOutputGroup {
public:
    // Throws CFileException naming the output (which is then not written).
    void Finish(CWholeFile& output) { m_finished.push_back(output.Finish()); }
    // The finished outputs take their names in the order they were finished (a later output of
    // a name replaces an earlier one). Throws CFileException naming an output that could not
    // (the outputs before it have their names, those after it are not written).
    void Commit();

private:
    std::vector<CFinishedFile> m_finished;
};

// "Error: Could not read or write file " and the file: a tool stopped by a file error.
std::string ToolFileErrorMessage(const std::string& file);
// The message of a tool that stopped, followed by ". Nothing was written to <output>." (one
// output) or ". Nothing was written for <input>." (the outputs of an input).
std::string NothingWrittenTo(const std::string& message, const std::string& output);
std::string NothingWrittenFor(const std::string& message, const std::string& input);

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
class CDBToolsJoinOutFile : public CWholeFile {
public:
    CDBToolsJoinOutFile() = default;
    ~CDBToolsJoinOutFile() override = default;
};
