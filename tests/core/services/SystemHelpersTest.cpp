/*
 * Checks the helpers that format the program version, list the host's IPv4 addresses and start
 * external programs. The start tests capture messages and log lines through scoped objects, and a
 * script records the arguments and directory it was started with. This lets them compare what was
 * asked for, what the program received and what was logged.
 */
#include "core/services/SystemHelpers.h"

#include "ProcessTestSupport.h"
#include "TempDir.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sstream>

TEST(SystemHelpers, FormatProgramVersion)
{
    struct Case {
        const char* version;
        const char* expected;  // null: refused
    } cases[] = {
        {"0.1.0", "0.1.0.0"},
        {"1.2.3.4", "1.2.3.4"},
        {"7", "7.0.0.0"},
        {"65535.0.0.65535", "65535.0.0.65535"},
        {"007.1", "7.1.0.0"},
        {"", nullptr},
        {"1.2.3.4.5", nullptr},
        {"65536", nullptr},
        {"1..2", nullptr},
        {"1.2.", nullptr},
        {".1", nullptr},
        {"1.-2", nullptr},
        {"1.2a", nullptr},
        {"1.2 ", nullptr},
        {"99999999999999999999", nullptr},
    };
    for (const Case& c : cases) {
        // The preset text shows that a refused version leaves the output untouched.
        std::string text = "unchanged";
        bool ok = FormatProgramVersion(c.version, text);
        EXPECT_EQ(ok, c.expected != nullptr) << c.version;
        EXPECT_EQ(text, c.expected ? c.expected : "unchanged") << c.version;
    }
}

TEST(SystemHelpers, GetProgramVersionIsTheBuildVersion)
{
    std::string expected, text;
    // The expected text comes from the same formatter, so the test does not depend on a particular
    // build version.
    ASSERT_TRUE(FormatProgramVersion(VX_PROGRAM_VERSION, expected));
    ASSERT_TRUE(GetProgramVersion(text));
    EXPECT_EQ(text, expected);
}

TEST(SystemHelpers, GetLocalIpAddressesGivesDottedAddressesJoinedByComma)
{
    std::string text = "unchanged";
    if (!GetLocalIpAddresses(text)) {
        EXPECT_EQ(text, "unchanged");
        GTEST_SKIP() << "this host has no IPv4 address";
    }
    std::istringstream in(text);
    int count = 0;
    for (std::string part; std::getline(in, part, ',');) {
        in_addr address;
        // inet_pton returns 1 only for a valid dotted address, so an empty part between two commas
        // fails here.
        EXPECT_EQ(::inet_pton(AF_INET, part.c_str(), &address), 1) << part;
        ++count;
    }
    EXPECT_GE(count, 1);
    // getline yields no empty part after a final comma, so the loop above would miss one.
    EXPECT_NE(text.back(), ',');
}

// A command line from a treatment reaches the program as its words and nothing of it is run
// by a shell.
TEST(SystemHelpers, StartProgramPassesWordsAndNeverUsesAShell)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    WriteRecorderScript(dir, "rec.sh");
    const std::string pwned = dir.File("pwned");
    // Each touch names a file with its own digit, so a file that appears tells which construct a
    // shell has run: the semicolon, the $( ), the backquotes or the pipe.
    std::string commandLine = "\"" + dir.File("rec.sh") + "\" plain \"two  words\" ; touch " +
                              pwned + "1 \"$(touch " + pwned + "2)\" `touch " + pwned +
                              "3` | tee " + pwned + "4 && x;y \"\" end";

    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    std::vector<std::string> log;
    CScopedProgramStartLog scopedLog([&](const std::string& line) { log.push_back(line); });
    StartProgram(commandLine, dir.Path());

    CRecordedRun run;
    // The script runs in a process of its own, so its record has to be awaited before it can be
    // compared.
    ASSERT_TRUE(WaitForRecord(dir, run));
    EXPECT_EQ(run.directory, dir.Path());
    // Quotes group a word and are removed: the two blanks inside "two  words" survive, and ""
    // stays as an empty argument. Shell operators are ordinary words, split only at blanks, so x;y
    // remains one.
    std::vector<std::string> expected = {
        "plain",  "two  words", ";",  "touch", pwned + "1", "$(touch " + pwned + "2)",
        "`touch", pwned + "3`", "|",  "tee",   pwned + "4", "&&",
        "x;y",    "",           "end"};
    EXPECT_EQ(run.arguments, expected);
    for (const char* n : {"1", "2", "3", "4"})
        EXPECT_FALSE(PathExists(pwned + n)) << n;
    EXPECT_TRUE(ui.m_shown.empty());
    // The log shows the arguments as the program received them.
    std::string logged = "External program \"" + dir.File("rec.sh") + "\"";
    // Every argument is quoted in the log, which keeps the empty one visible as "".
    for (const std::string& argument : expected)
        logged += " \"" + argument + "\"";
    EXPECT_EQ(log, std::vector<std::string>{logged + " in \"" + dir.Path() + "\" started"});
}

TEST(SystemHelpers, StartProgramShowsNoMessageButLogsEveryStart)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    std::vector<std::string> log;
    CScopedProgramStartLog scopedLog([&](const std::string& line) { log.push_back(line); });
    // An empty or blank command line names no program and leaves no log line, so four calls give
    // two entries.
    StartProgram("", "");
    StartProgram("   ", dir.Path());
    StartProgram(dir.File("missing") + " a b", "");
    StartProgram("true", dir.File("missing-dir"));
    EXPECT_TRUE(ui.m_shown.empty());
    ASSERT_EQ(log.size(), 2u);
    // rfind with position 0 tests for a prefix; the reason after the colon is left open. No
    // directory was passed, so the line has no "in" part.
    EXPECT_EQ(log[0].rfind("External program \"" + dir.File("missing") +
                               "\" \"a\" \"b\" could not be started: ",
                           0),
              0u)
        << log[0];
    EXPECT_EQ(log[1].rfind("External program \"true\" in \"" + dir.File("missing-dir") +
                               "\" could not be started: ",
                           0),
              0u)
        << log[1];
}
