// Every tool writes its outputs whole or not at all. A tool that a file error stops (an input
// line beyond the bound of a table file, a disk that fills up while the output is written)
// leaves the earlier files of its outputs' names as they were, leaves no temporary file, and says
// that nothing was written.

#include "tools/AppendFiles.h"
#include "tools/FixFile.h"
#include "tools/JoinFiles.h"
#include "tools/JoinQuestionnairesFile.h"
#include "tools/SeparateTables.h"
#include "tools/SplitFiles.h"
#include "tools/ToolFiles.h"

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// A table of rows rows under the header, each row from the line of its number; with tooLong a
// line beyond the bound of a table file follows them, and one more row after it.
std::string Table(const std::string& header, int rows, const std::function<std::string(int)>& row,
                  bool tooLong)
{
    std::string text = header + "\r\n";
    for (int r = 1; r <= rows; ++r)
        text += row(r) + "\r\n";
    if (tooLong)
        text += std::string(kToolMaxLineLength + 1, 'x') + "\r\n" + row(rows + 1) + "\r\n";
    return text;
}

// A tool run over the inputs it writes into the folder: the messages it showed (with the
// result text of Fix File).
struct ToolCase {
    const char* name;
    // The inputs, with the line beyond the bound in the one that fails to be read.
    std::function<void(const CTempDir& dir, bool tooLong)> write;
    std::function<Texts(const CTempDir& dir)> run;
    std::vector<std::string> outputs;
    // The file named by the error when the input cannot be read, and when an output cannot
    // be written; what nothing was written "to" (one output) or "for" (an input's outputs).
    std::string unreadable;
    std::string unwritable;
    std::string nothingWritten;
};

Texts Shown(const std::function<void()>& run)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    run();
    return ui.m_shown;
}

constexpr int kRows = 2000;

std::vector<ToolCase> Cases()
{
    const auto plain = [](int r) { return std::to_string(r) + "\tvalue " + std::to_string(r); };
    return {
        {"Append Files",
         [=](const CTempDir& dir, bool tooLong) {
             dir.Write("a.xls", Table("id\tv", kRows, plain, false));
             dir.Write("b.xls", Table("id\tw", kRows, plain, tooLong));
         },
         [](const CTempDir& dir) {
             return Shown([&] {
                 AppendFiles({dir.File("a.xls"), dir.File("b.xls")}, dir.File("out.xls"));
             });
         },
         {"out.xls"},
         "b.xls",
         "out.xls",
         " to out.xls"},
        {"Join Files",
         [=](const CTempDir& dir, bool tooLong) {
             dir.Write("data.xls",
                       Table(
                           "id\tv", kRows, [](int r) { return "1\tvalue " + std::to_string(r); },
                           tooLong));
             dir.Write("key.xls", "id\tk\r\n1\tA\r\n");
         },
         [](const CTempDir& dir) {
             CToolJoinDialog choices;
             choices.m_dataFile = dir.File("data.xls");
             choices.m_keyFile = dir.File("key.xls");
             choices.m_outputFile = dir.File("out.xls");
             choices.m_linkVariables = choices.m_keyVariables = "id";
             return Shown([&] { JoinFiles(choices); });
         },
         {"out.xls"},
         "data.xls",
         "out.xls",
         " to out.xls"},
        {"Join Questionnaires File",
         [=](const CTempDir& dir, bool tooLong) {
             dir.Write("d.xls", Table(
                                    "ClientNumber\tv", kRows,
                                    [](int r) {
                                        return (r == 1 ? "sess" : "1") + std::string("\tv") +
                                               std::to_string(r);
                                    },
                                    tooLong));
             dir.Write("sess_questionnaires.xls",
                       "sess\tClientNumber\tq1\t\r\nsess\tsess\ta\t\r\nsess\t1\tb\t\r\n");
         },
         [](const CTempDir& dir) {
             return Shown([&] { JoinQuestionnairesFile({dir.File("d.xls")}); });
         },
         {"d+Q.xls"},
         "d.xls",
         "d+Q.xls",
         " to d+Q.xls"},
        {"Separate Tables",
         [=](const CTempDir& dir, bool tooLong) {
             dir.Write("in.xls",
                       Table(
                           "s\t1\tt\ta", kRows,
                           [](int r) { return "s\t1\tt\t" + std::to_string(r); }, tooLong));
         },
         [](const CTempDir& dir) {
             return Shown([&] { SeparateTables({dir.File("in.xls")}, dir.Path()); });
         },
         {"s_1_t.xls", "s_questionnaires.xls"},
         "in.xls",
         "s_1_t.xls",
         " for in.xls"},
        {"Split Files",
         [=](const CTempDir& dir, bool tooLong) {
             dir.Write("t.xls", Table("id\tv", kRows, plain, tooLong));
         },
         [](const CTempDir& dir) { return Shown([&] { SplitFiles({dir.File("t.xls")}); }); },
         {"t_1_1.xls"},
         "t.xls",
         "t_1_1.xls",
         " for t.xls"},
        {"Fix File",
         [=](const CTempDir& dir, bool tooLong) {
             dir.Write("s.xls", Table(
                                    "s\t1\ta", kRows,
                                    [](int r) { return "s\t1\t" + std::to_string(r); }, tooLong));
         },
         [](const CTempDir& dir) { return Texts{FixFile(dir.File("s.xls"))}; },
         {"s_.xls"},
         "",
         "",
         " to s_.xls"},
    };
}

// Every path under the folder, with the names of those inside subfolders.
std::vector<std::string> AllEntries(const CTempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        names.push_back(entry.path().lexically_relative(dir.Path()).string());
    return names;
}

TEST(ToolOutputs, AToolThatAFileErrorStopsWritesNothingAndSaysSo)
{
    for (const ToolCase& c : Cases()) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ": a full disk" : ": a line too long"));
            CTempDir dir;
            c.write(dir, !full);
            for (const std::string& output : c.outputs)
                dir.Write(output, "earlier\r\n");
            const std::vector<std::string> before = AllEntries(dir);
            Texts shown;
            if (full) {
                // The disk fills up before the first output is complete.
                const CFileSizeLimit limit(4096);
                shown = c.run(dir);
            } else {
                shown = c.run(dir);
            }
            for (const std::string& output : c.outputs)
                EXPECT_EQ(dir.Read(output), "earlier\r\n") << output;
            EXPECT_EQ(AllEntries(dir), before);
            const std::string nothing = ". Nothing was written" +
                                        (c.nothingWritten.substr(0, 4) == " to "
                                             ? " to " + dir.File(c.nothingWritten.substr(4))
                                             : " for " + dir.File(c.nothingWritten.substr(5))) +
                                        ".";
            const std::string failure =
                c.unreadable.empty()
                    ? (full ? "could not write output file " : "could not read input file ") +
                          dir.File("s.xls")
                    : ToolFileErrorMessage(dir.File(full ? c.unwritable : c.unreadable));
            EXPECT_EQ(shown, Texts{failure + nothing});
        }
    }
}

// The same tools write whole outputs when nothing fails: the file of the output's name is
// replaced by the new one, and no temporary file stays beside it.
TEST(ToolOutputs, AToolThatCompletesReplacesTheEarlierOutputs)
{
    for (const ToolCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        c.write(dir, false);
        for (const std::string& output : c.outputs)
            dir.Write(output, "earlier\r\n");
        const std::vector<std::string> before = AllEntries(dir);
        c.run(dir);
        for (const std::string& output : c.outputs) {
            const std::string written = dir.Read(output);
            EXPECT_NE(written, "earlier\r\n") << output;
            EXPECT_EQ(written.substr(written.size() - 2), "\r\n") << output;
        }
        EXPECT_EQ(AllEntries(dir), before);
    }
}

}  // namespace
