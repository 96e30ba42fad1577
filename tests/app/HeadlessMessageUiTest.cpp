/*
 * Drives CHeadlessMessageUi with one temporary file as its input and another as its output, then
 * checks the returned answers and the exact text written. The constructor's last argument selects
 * the behaviour under test: with false, questions are answered without reading input; with true,
 * they prompt and read lines. The last test runs the same two modes through the application's
 * start-up.
 */
#include "AppTestSupport.h"
#include "app/HeadlessMessageUi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
// A terminal stand-in: what is typed, and what the server wrote.
class CScriptedTerminal {
public:
    explicit CScriptedTerminal(const std::string& typed)
        : m_in(std::tmpfile()), m_out(std::tmpfile())
    {
        std::fputs(typed.c_str(), m_in);
        // The text was written through this same stream, so without the rewind the first read
        // would start behind it.
        std::rewind(m_in);
    }
    ~CScriptedTerminal()
    {
        std::fclose(m_in);
        std::fclose(m_out);
    }
    // Rereads everything from the start, so it can be called repeatedly. It is const although it
    // moves the stream's position, since only the pointer is a member.
    std::string Written() const
    {
        std::rewind(m_out);
        std::string text;
        // An int keeps EOF distinct from the byte 0xFF.
        for (int c; (c = std::fgetc(m_out)) != EOF;)
            text += char(c);
        return text;
    }
    std::FILE* m_in;
    std::FILE* m_out;
};
}  // namespace

TEST(HeadlessMessageUi, MessagesGoToStandardErrorLineByLine)
{
    CScriptedTerminal terminal("");
    CHeadlessMessageUi ui(terminal.m_in, terminal.m_out, false);
    ui.ShowMessageBox("Error when initializing network.\nPossible reasons:");
    EXPECT_EQ(terminal.Written(),
              "varnex: Error when initializing network.\nvarnex: Possible reasons:\n");
}

TEST(HeadlessMessageUi, WithoutTerminalQuestionsTakeTheCollectorsAnswer)
{
    // On a terminal "2" would mean NO; the TRUE expected below shows that this input is not
    // consulted.
    CScriptedTerminal terminal("2\n");
    CHeadlessMessageUi ui(terminal.m_in, terminal.m_out, false);
    EXPECT_TRUE(ui.AskQuestionBox("Quit?", "YES, quit", "NO, continue session"));
    std::string answer = "240307_1305";
    EXPECT_TRUE(ui.AskStringBox("Session name", answer));
    EXPECT_EQ(answer, "240307_1305");
    EXPECT_EQ(terminal.Written(),
              "varnex: Quit?\nvarnex: -> YES, quit\n"
              "varnex: Session name: 240307_1305\n");
}

TEST(HeadlessMessageUi, QuestionsOnTheTerminal)
{
    // Anything but 1 or 2 repeats the prompt, and end of input counts as YES. So "yes", an empty
    // line and "2" take three prompts, while the unfinished "x" takes a second prompt, which meets
    // the end.
    const struct {
        const char* typed;
        bool answer;
        int prompts;
    } cases[] = {{"1\n", true, 1},
                 {"2\n", false, 1},
                 {"yes\n\n2\n", false, 3},
                 {"", true, 1},
                 {"x", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CScriptedTerminal terminal(c.typed);
        CHeadlessMessageUi ui(terminal.m_in, terminal.m_out, true);
        EXPECT_EQ(ui.AskQuestionBox("Quit?", "YES", "NO"), c.answer);
        const std::string written = terminal.Written();
        int prompts = 0;
        for (size_t at = 0; (at = written.find("1: YES, 2: NO? ", at)) != std::string::npos; ++at)
            ++prompts;
        EXPECT_EQ(prompts, c.prompts);
    }
}

TEST(HeadlessMessageUi, TextPromptsOnTheTerminal)
{
    // An empty line accepts the pre-filled name; end of input returns false and leaves it
    // unchanged.
    const struct {
        const char* typed;
        bool ok;
        const char* answer;
    } cases[] = {{"lab_240307\n", true, "lab_240307"},
                 {"\n", true, "240307_1305"},
                 {"", false, "240307_1305"},
                 {"last line without end", true, "last line without end"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CScriptedTerminal terminal(c.typed);
        CHeadlessMessageUi ui(terminal.m_in, terminal.m_out, true);
        std::string answer = "240307_1305";
        EXPECT_EQ(ui.AskStringBox("Session name", answer), c.ok);
        EXPECT_EQ(answer, c.answer);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(
            terminal.Written().rfind("varnex: Session name [240307_1305] (Ctrl-D cancels): ", 0),
            0u);
    }
}

class HeadlessStartUpTest : public CAppTest {};

// /ASKSESSIONNAME never asks without end: without a terminal the pre-filled name is taken, on
// a terminal the end of input cancels.
TEST_F(HeadlessStartUpTest, AskedSessionNameEnds)
{
    {
        CScriptedTerminal terminal("");
        CHeadlessMessageUi ui(terminal.m_in, terminal.m_out, false);
        CScopedMessageUi scope(ui);
        auto app = MakeApp();
        EXPECT_EQ(app->InitInstance({"/SESSIONPREFIX", "lab_", "/ASKSESSIONNAME"}, kSession, kDate),
                  startUpRunning);
        EXPECT_EQ(app->GetSession().GetSessionName(), "lab_240307_1305");
    }
    // Neither name contains the date, so both are refused and the third prompt meets the end of
    // input, which ends the start-up.
    CScriptedTerminal terminal("monday\ntuesday\n");
    CHeadlessMessageUi ui(terminal.m_in, terminal.m_out, true);
    CScopedMessageUi scope(ui);
    auto app = MakeApp();
    EXPECT_EQ(app->InitInstance({"/ASKSESSIONNAME"}, kSession, kDate), startUpEndsProcess);
    const std::string written = terminal.Written();
    // The repeated prompt offers the original name again, not the refused "monday".
    EXPECT_NE(written.find("varnex: The session name must contain the date.\n"
                           "varnex: Session name [240307_1305]"),
              std::string::npos);
}
