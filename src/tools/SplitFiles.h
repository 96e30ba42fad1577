#pragma once
// Split Files: cuts table files that are too wide or too long for a spreadsheet into a grid of
// output files, parts of consecutive lines times groups of consecutive columns, named
// "<base>_<part>_<group>.<extension>" next to the input. The files of an input are written whole
// and take their names together once the input is read (tools/ToolFiles.h): a file error on the
// way writes none of them.

#include "platform/StdioFile.h"
#include "platform/WholeFile.h"

#include <memory>
#include <string>
#include <vector>

class CToolOutputGroup;

// Columns per group and lines per part of the menu command.
inline constexpr int kSplitColumnsPerGroup = 250;
inline constexpr int kSplitLinesPerPart = 16000;

// The input: measured first (its widest line gives the group count), then read in pieces.
class CSplitTablesInFile : public CStdioFile {
public:
    CSplitTablesInFile() = default;
    ~CSplitTablesInFile() override = default;

    // Opens the file, measures its widest line (tabs plus one) and rewinds. The group count is
    // that width divided by columnsPerGroup, rounded up (0 for an empty file). Shows "Error:
    // Could not open file." and returns false when the file cannot be opened.
    bool OpenAndMeasure(const std::string& path, int linesPerPart, int columnsPerGroup,
                        int& groupCount);
    // Reads the next line as one piece per group: its columns of the group joined by tabs,
    // empty for groups the line does not reach. False at the end of the file.
    bool ReadPieces(std::vector<std::string>& pieces);

private:
    int m_columnsPerGroup = kSplitColumnsPerGroup;
    int m_groupCount = 0;
};

// The output files of the current part, one per column group; finished parts wait in the group
// of outputs of the input (tools/ToolFiles.h).
class CSplitTablesOutFileArray {
public:
    CSplitTablesOutFileArray(std::string baseName, std::string extension, int groupCount,
                             CToolOutputGroup& outputs)
        : m_baseName(std::move(baseName)),
          m_extension(std::move(extension)),
          m_groupCount(groupCount),
          m_outputs(outputs)
    {
    }
    // The files still open are not written.
    ~CSplitTablesOutFileArray() = default;
    CSplitTablesOutFileArray(const CSplitTablesOutFileArray&) = delete;
    CSplitTablesOutFileArray& operator=(const CSplitTablesOutFileArray&) = delete;

    // Finishes the current part's files and creates those of the next part; a file that cannot
    // be created is reported ("could not create file " and its name) and its group is left out.
    void NextPart();
    // Finishes every open output file into the group of outputs and deletes it; throws
    // CFileException naming one whose data could not be written (the others are not written).
    void CloseAll();
    // Writes the piece and a line feed into the file of the group (from 0), if it is open.
    void WriteLine(int group, const std::string& piece);
    // The name to show for the file a failure names: an output's own for its temporary file.
    std::string ShownPath(const std::string& path) const;

private:
    std::vector<std::unique_ptr<CWholeFile>> m_files;  // null where a file was not created
    std::string m_baseName;
    std::string m_extension;
    int m_groupCount;
    int m_partNumber = 0;
    CToolOutputGroup& m_outputs;
};

// The base name and the extension of an input: the path up to the last dot of its file name
// and the text after that dot. When the file name has no dot the whole path is the base name
// and the extension is empty.
void SplitBaseAndExtension(const std::string& path, std::string& base, std::string& extension);

// The name of the file of a part and a group (both from 1): "%s_%d_%d.%s" of base, part, group
// and extension; without the dot when the extension is empty.
std::string SplitOutputName(const std::string& base, int part, int group,
                            const std::string& extension);

// The menu command: lets the experimenter choose the files and splits each.
void SplitFiles();
// Splits each file in order; a file that cannot be opened is reported and skipped.
void SplitFiles(const std::vector<std::string>& paths);
