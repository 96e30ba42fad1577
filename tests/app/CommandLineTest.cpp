/*
 * Checks how the server's command line is read, from the single rules up to a whole start-up. The
 * rules are tested as plain functions on tables of tokens, numbers, sizes, channels and help
 * requests. The start-up tests pass arguments to CSrvrApp::InitInstance in a temporary directory
 * and compare its result, the messages shown and the settings it leaves. Options are applied from
 * left to right, so several cases differ just in the order of the same options. The session name
 * has tests of its own, because it can involve questions to the user.
 */
#include "AppTestSupport.h"
#include "app/CommandLine.h"
#include "core/messages/Languages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// "{wd}" stands for the working directory of the test.
std::string Expand(std::string text, const std::string& wd)
{
    // Searches from the front after each replacement, so it relies on the path having no "{wd}" of
    // its own. The 4 below is the length of that mark.
    for (size_t at; (at = text.find("{wd}")) != std::string::npos;)
        text.replace(at, 4, wd);
    return text;
}
}  // namespace

TEST(CommandLineRules, OptionTokens)
{
    // An option is a slash followed by nothing but ASCII letters, in either case. A digit, a
    // second slash, a dot or a letter outside ASCII makes the token something else, which is what
    // lets a path such as /home/lab/pd.vxt stand for a document.
    const struct {
        const char* token;
        bool option;
    } cases[] = {{"/channel", true},          {"/CHANNEL", true}, {"/", true},
                 {"/home/lab/pd.vxt", false}, {"/CH1", false},    {"//", false},
                 {"channel", false},          {"", false},        {"/tmp/", false},
                 {"/\xe9t\xe9", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsOptionToken(c.token), c.option) << c.token;
    EXPECT_EQ(GetOptionName("/treatmentDir"), "TREATMENTDIR");
    // A slash alone is an option with an empty name. It is therefore refused as unknown, with
    // nothing between the quotation marks of the message.
    EXPECT_EQ(GetOptionName("/"), "");
}

TEST(CommandLineRules, IntegersAreReadAsPercentD)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit, so "3x" gives 3. At least one digit is needed. A number outside 32 bits is refused
    // rather than wrapped: 2147483647 is read and 2147483648 is not.
    const struct {
        const char* text;
        bool read;
        int32_t value;
    } cases[] = {{"3", true, 3},
                 {"3x", true, 3},
                 {" -12", true, -12},
                 {"+5", true, 5},
                 {"abc", false, 0},
                 {"", false, 0},
                 {"-", false, 0},
                 {"x3", false, 0},
                 {"2147483647", true, INT32_MAX},
                 {"-2147483648", true, INT32_MIN},
                 {"2147483648", false, 0},
                 {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ReadCommandLineInteger(c.text, value), c.read) << c.text;
        // What value holds after a failed reading is not part of the rule, so it is not compared.
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(CommandLineRules, DiskSpaceSizes)
{
    // The last character is the unit, K for 1024 or M for 1048576, and everything before it is the
    // number: 12k is 12 * 1024 = 12288. The number is judged before the unit, so "1", with no
    // digits left in front of its last character, is not a number rather than a bad unit. The
    // casts to 64 bits are needed because 3000 * 1048576 is already more than an int holds.
    const struct {
        const char* text;
        EDiskSpaceSize result;
        int64_t bytes;
    } cases[] = {{"500M", diskSpaceSizeValid, 524288000},
                 {"3000M", diskSpaceSizeValid, int64_t(3000) * 1048576},
                 {"3000m", diskSpaceSizeValid, int64_t(3000) * 1048576},
                 {"12k", diskSpaceSizeValid, 12288},
                 {" 7K", diskSpaceSizeValid, 7168},
                 {"2000000000M", diskSpaceSizeValid, int64_t(2000000000) * 1048576},
                 {"100", diskSpaceSizeBadUnit, 0},  // the number 10 with the unit "0"
                 {"100G", diskSpaceSizeBadUnit, 0},
                 {"M", diskSpaceSizeNotANumber, 0},
                 {"xM", diskSpaceSizeNotANumber, 0},
                 {"1", diskSpaceSizeNotANumber, 0},
                 {"", diskSpaceSizeNotANumber, 0}};
    for (const auto& c : cases) {
        int64_t bytes = 0;
        EXPECT_EQ(ParseDiskSpaceSize(c.text, bytes), c.result) << c.text;
        if (c.result == diskSpaceSizeValid) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(CommandLineRules, ChannelsThatGiveAPort)
{
    // The limits are those of a port made of 7000 plus the channel, which must lie between 1 and
    // 65535: 58535 gives 65535 and -6999 gives 1, while 58536 and -7000 fall just outside.
    // INT32_MAX must be refused too, although adding 7000 to it would not fit into 32 bits.
    EXPECT_TRUE(IsChannelUsable(0));
    EXPECT_TRUE(IsChannelUsable(58535));
    EXPECT_FALSE(IsChannelUsable(58536));
    EXPECT_TRUE(IsChannelUsable(-6999));
    EXPECT_FALSE(IsChannelUsable(-7000));
    EXPECT_FALSE(IsChannelUsable(INT32_MAX));
}

TEST(CommandLineRules, HelpAndVersion)
{
    EXPECT_EQ(FindInfoRequest({}), infoNone);
    // The request is found anywhere among the arguments, also behind other options, and help wins
    // over version even when version comes first.
    EXPECT_EQ(FindInfoRequest({"/CHANNEL", "3", "--help"}), infoHelp);
    EXPECT_EQ(FindInfoRequest({"--version", "--help"}), infoHelp);
    EXPECT_EQ(FindInfoRequest({"--version"}), infoVersion);
    EXPECT_EQ(FindInfoRequest({"-help"}), infoNone);
    const std::string help = GetCommandLineHelp();
    // "/TREATMENT " is searched with its blank, since without it the text of /TREATMENTDIR would
    // satisfy the check.
    for (const char* option :
         {"/LANGUAGE",      "/CHANNEL",   "/DATADIR",        "/XLSDIR",        "/SBJDIR",
          "/PRIVDIR",       "/ADRDIR",    "/PAYDIR",         "/GSFDIR",        "/VXTDIR",
          "/TREATMENTDIR",  "/TEMPDIR",   "/PELLORDIR",      "/HOMEDIR",       "/DIR ",
          "/TREATMENT ",    "/RESTORE ",  "/ASKSESSIONNAME", "/SESSIONPREFIX", "/CHECKDISKSPACE",
          "/TABLEFONTSIZE", "--headless", "--help",          "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The expression has to match the whole line, so nothing may follow the four numbers.
    EXPECT_THAT(GetVersionLine(),
                testing::MatchesRegex("varnex [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
}

namespace {
// One start of the application and what it must leave behind. An empty list of messages means that
// nothing may be shown. The function check is optional and also runs after a failed start, which
// lets a case look at options read before the failure.
struct CCommandLineCase {
    const char* what;
    std::vector<std::string> arguments;  // "{wd}" is the working directory
    EStartUpResult result;
    std::vector<std::string> messages;  // shown, in order ("{wd}" expanded)
    std::function<void(const CSrvrApp&, const std::string& wd)> check;
};

// The directories are named by pointers to members, so a case lists those that matter to it. One
// that is not listed is not compared.
void Dirs(const CSrvrApp& app,
          const std::vector<std::pair<std::string CSessionDirectories::*, std::string>>& expected)
{
    for (const auto& [member, path] : expected)
        EXPECT_EQ(app.GetSettings().dirs.*member, path);
}
}  // namespace

class CommandLineTest : public CAppTest {};

// The cases of the command line, in the forms of a Linux command line (one argument, one token).
TEST_F(CommandLineTest, Cases)
{
    using D = CSessionDirectories;
    // One message covers a missing value, a value that is no number and a channel without a usable
    // port.
    const std::string kNoPort = CCommandLineReader::kIllegalPortMessage;
    // Every case runs with an application of its own, so no option carries over to the next. The
    // directories and files named here are created below, before the loop; "none" is left out
    // there on purpose.
    const std::vector<CCommandLineCase> cases = {
        // clang-format off
        {"channel in lower case", {"/channel", "3"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetSettings().channel, 3); }},
        {"channel not a number", {"/CHANNEL", "abc"}, startUpFailed, {kNoPort}, nullptr},
        {"restore, relative to the home directory", {"/RESTORE", "s_sessioninfo.txt"},
         startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // Without /HOMEDIR the home directory is the working directory, and the setting holds
             // the full path.
             EXPECT_EQ(app.GetSettings().restoreFile, wd + "/s_sessioninfo.txt");
         }},
        {"restore without file", {"/RESTORE"}, startUpFailed,
         {"Missing file name in option RESTORE"}, nullptr},
        {"channel without value", {"/CHANNEL"}, startUpFailed, {kNoPort}, nullptr},
        {"channel read as %d", {"/CHANNEL", "3x"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetSettings().channel, 3); }},
        {"channel without port", {"/CHANNEL", "60000"}, startUpFailed, {kNoPort},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetSettings().channel, 0); }},
        {"value that is an option", {"/XLSDIR", "/GSFDIR", "{wd}/g"}, startUpFailed,
         {"Missing file name in option XLSDIR"}, nullptr},
        {"a slash alone", {"/"}, startUpFailed, {"Error in commandline. Unknown option \"\""},
         nullptr},
        {"unknown option, upper-cased", {"/nosuch", "x"}, startUpFailed,
         {"Error in commandline. Unknown option \"NOSUCH\""}, nullptr},
        {"earlier options have taken effect", {"/CHANNEL", "4", "/NOSUCH"}, startUpFailed,
         {"Error in commandline. Unknown option \"NOSUCH\""},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetSettings().channel, 4); }},
        {"home directory first", {"/HOMEDIR", "{wd}/exp", "/XLSDIR", "data"}, startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // /HOMEDIR changes the base for relative names that follow it. Directories that
             // already have a value stay where they are, so gsfDir is still the working directory.
             Dirs(app, {{&D::homeDir, wd + "/exp"}, {&D::xlsDir, wd + "/exp/data"},
                        {&D::gsfDir, wd}});
         }},
        {"home directory after", {"/XLSDIR", "data", "/HOMEDIR", "{wd}/exp"}, startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // The same two options the other way round: "data" was resolved when it was read,
             // against the old home directory, and is not moved afterwards.
             Dirs(app, {{&D::homeDir, wd + "/exp"}, {&D::xlsDir, wd + "/data"}});
         }},
        {"relative home directory is taken from the root", {"/HOMEDIR", "exp"}, startUpFailed,
         {"Error in option \"HOMEDIR\": Directory does not exist or you have no write "
          "permission."},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetSettings().dirs.homeDir, "/exp"); }},
        {"treatment directory against the old one", {"/HOMEDIR", "{wd}/exp", "/TREATMENTDIR", "t"},
         startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // A relative treatment directory is taken from the previous treatment directory, not
             // from the home directory. Had it been taken from there, the path would be exp/t,
             // which is not created.
             Dirs(app, {{&D::treatmentDir, wd + "/t"}});
         }},
        {"missing treatment directory", {"/TREATMENTDIR", "none"}, startUpFailed,
         {"Error in option \"TREATMENTDIR\": Directory \"{wd}/none\" does not exist in "
          "\"{wd}\" or you have no read permission."},
         nullptr},
        {"missing directory", {"/XLSDIR", "none"}, startUpFailed,
         {"Error in option \"XLSDIR\": Directory does not exist or you have no write "
          "permission."},
         nullptr},
        {"a file is no directory", {"/GSFDIR", "pd.vxt"}, startUpFailed,
         {"Error in option \"GSFDIR\": Directory does not exist or you have no write "
          "permission."},
         nullptr},
        {"above the root", {"/XLSDIR", "{up}"}, startUpFailed,
         {"Illegal Directory in option XLSDIR"}, nullptr},
        {"a directory with a blank", {"/XLSDIR", "my data"}, startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // An argument is one token whatever it contains, so the blank needs no quotation
             // marks here.
             Dirs(app, {{&D::xlsDir, wd + "/my data"}});
         }},
        {"data directory", {"/DATADIR", "d"}, startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // /DATADIR stands for three directories, those of xls, sbj and vxt. The private ones,
             // the gsf directory and the home directory keep their values.
             Dirs(app, {{&D::xlsDir, wd + "/d"}, {&D::sbjDir, wd + "/d"}, {&D::vxtDir, wd + "/d"},
                        {&D::adrDir, wd}, {&D::gsfDir, wd}, {&D::homeDir, wd}});
         }},
        {"private directory", {"/PRIVDIR", "p"}, startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // /PRIVDIR sets the address and payment directories together and leaves the data
             // directories alone.
             Dirs(app, {{&D::adrDir, wd + "/p"}, {&D::payDir, wd + "/p"}, {&D::xlsDir, wd}});
         }},
        {"single directories",
         {"/XLSDIR", "a", "/SBJDIR", "b", "/ADRDIR", "c", "/PAYDIR", "d", "/GSFDIR", "e",
          "/VXTDIR", "g", "/TEMPDIR", "p", "/PELLORDIR", "t"},
         startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // Each option gets a different letter, so two options that set each other's directory
             // would be noticed. The treatment and home directories have no option in this case
             // and must not move.
             Dirs(app, {{&D::xlsDir, wd + "/a"}, {&D::sbjDir, wd + "/b"}, {&D::adrDir, wd + "/c"},
                        {&D::payDir, wd + "/d"}, {&D::gsfDir, wd + "/e"}, {&D::vxtDir, wd + "/g"},
                        {&D::tempDir, wd + "/p"}, {&D::pellorDir, wd + "/t"},
                        {&D::treatmentDir, wd}, {&D::homeDir, wd}});
         }},
        {"every directory", {"/HOMEDIR", "{wd}/exp", "/DIR", "data"}, startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // "data" is resolved once, against exp, and the result goes to all ten directories,
             // the home directory among them. Resolving it again for each one could give
             // exp/data/data after the home directory has changed.
             const std::string d = wd + "/exp/data";
             Dirs(app, {{&D::homeDir, d}, {&D::xlsDir, d}, {&D::sbjDir, d}, {&D::adrDir, d},
                        {&D::payDir, d}, {&D::gsfDir, d}, {&D::vxtDir, d},
                        {&D::treatmentDir, d}, {&D::tempDir, d}, {&D::pellorDir, d}});
         }},
        {"language in lower case", {"/LANGUAGE", "english"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetLanguage(), 0); }},
        {"SV is Slovak", {"/LANGUAGE", "SV"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetLanguage(), 22); }},
        {"unknown language goes on", {"/LANGUAGE", "klingon", "/CHANNEL", "2"}, startUpRunning,
         {"unknown language parameter"},
         [](const CSrvrApp& app, auto&) {
             // Unlike the other wrong values, an unknown language does not stop the start. The
             // message is shown, the language is 1, and the options behind it are still read, as
             // the channel shows.
             EXPECT_EQ(app.GetLanguage(), 1);
             EXPECT_EQ(app.GetSettings().channel, 2);
         }},
        {"treatment and a trailing document", {"/TREATMENT", "pd.vxt", "other.vxt"},
         startUpRunning,
         {"Error in commandline in \"other.vxt\". Use /treatment to start treatments"},
         [](const CSrvrApp& app, const std::string& wd) {
             // The message belongs to the mixture: documents without /TREATMENT raise none in the
             // cases below. The start goes on all the same.
             EXPECT_EQ(app.GetSettings().treatmentFile, wd + "/pd.vxt");
             // The document is kept as it was typed. No file other.vxt is created for this test,
             // so its existence is not a condition for being listed.
             EXPECT_EQ(app.GetSettings().documentsToOpen, std::vector<std::string>{"other.vxt"});
         }},
        {"treatment in the treatment directory", {"/TREATMENTDIR", "t", "/TREATMENT", "x.vxt"},
         startUpRunning, {},
         [](const CSrvrApp& app, const std::string& wd) {
             // A relative treatment is looked up in the treatment directory set before it, where
             // x.vxt is the one file.
             EXPECT_EQ(app.GetSettings().treatmentFile, wd + "/t/x.vxt");
         }},
        {"treatment not found", {"/TREATMENT", "none.vxt"}, startUpFailed,
         {"Error in treatment command: Treatment \"none.vxt\" not found."}, nullptr},
        {"a directory is no treatment", {"/TREATMENT", "t"}, startUpFailed,
         {"Error in treatment command: Treatment \"t\" not found."}, nullptr},
        {"an absolute path is a document", {"/home/lab/pd.vxt"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) {
             // The inner slashes keep this path from being an option, and it goes to the documents
             // to open, not to the treatment to start.
             EXPECT_EQ(app.GetSettings().documentsToOpen, std::vector<std::string>{"/home/lab/pd.vxt"});
             EXPECT_TRUE(app.GetSettings().treatmentFile.empty());
         }},
        {"options end at the first document", {"pd.vxt", "/CHANNEL", "3"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) {
             // From the first document on, every token is a document, even one that looks like an
             // option. The channel therefore stays 0.
             EXPECT_EQ(app.GetSettings().documentsToOpen,
                       (std::vector<std::string>{"pd.vxt", "/CHANNEL", "3"}));
             EXPECT_EQ(app.GetSettings().channel, 0);
         }},
        {"session prefix", {"/SESSIONPREFIX", "lab_"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) {
             // The prefix goes in front of the name made from the session's start, here kSession.
             EXPECT_EQ(app.GetSettings().sessionName, "lab_240307_1305");
         }},
        {"disk space of 1K", {"/CHECKDISKSPACE", "1K"}, startUpRunning, {}, nullptr},
        {"disk space unit", {"/CHECKDISKSPACE", "100"}, startUpFailed,
         {"Check disk option size has format 123k of 123m"}, nullptr},
        {"disk space number", {"/CHECKDISKSPACE", "xM"}, startUpFailed,
         {"Check disk option not a number."}, nullptr},
        {"disk space without value", {"/CHECKDISKSPACE"}, startUpFailed,
         {"Check disk option not a number."}, nullptr},
        {"more disk space than any disk", {"/CHECKDISKSPACE", "2000000000M"}, startUpFailed,
         {"Not enough disk space available."}, nullptr},
        {"table font size", {"/TABLEFONTSIZE", "14"}, startUpRunning, {},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetTableFontSize(), 14); }},
        {"table font size not a number", {"/TABLEFONTSIZE", "big"}, startUpFailed,
         {"Error in commandline: Illegal table font size."},
         [](const CSrvrApp& app, auto&) { EXPECT_EQ(app.GetTableFontSize(), 12); }},
        // clang-format on
    };

    // Makes exp as well, which the cases use as another home directory.
    MakeDir("exp/data");
    MakeDir("data");
    MakeDir("t");
    MakeDir("my data");
    for (const char* d : {"a", "b", "c", "d", "e", "g", "p"})
        MakeDir(d);
    // The file can be empty because the cases need it just to exist: as a treatment to find, and
    // as something that is not a directory for /GSFDIR.
    m_dir.Write("pd.vxt", "");
    m_dir.Write("s_sessioninfo.txt", "session\ts\r\n");
    m_dir.Write("t/x.vxt", "");
    // More ".." than the working directory has parts.
    std::string up = "..";
    // Adds one step for each slash to the first "..". A path such as /a/b has two slashes and two
    // parts, which gives "../../..", one step more than there are parts.
    for (char c : m_dir.Path())
        if (c == '/')
            up += "/..";

    for (const CCommandLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.m_shown.clear();
        auto app = MakeApp();
        std::vector<std::string> arguments;
        // "{up}" is replaced as a whole argument, while "{wd}" can stand anywhere inside one.
        for (const std::string& a : c.arguments)
            arguments.push_back(a == "{up}" ? up : Expand(a, m_dir.Path()));
        const EStartUpResult result = app->InitInstance(arguments, kSession, kDate);
        EXPECT_EQ(result, c.result);
        std::vector<std::string> expected;
        for (const std::string& m : c.messages)
            expected.push_back(Expand(m, m_dir.Path()));
        // Compares number, order and full text, so an extra message fails the case too.
        EXPECT_EQ(m_ui.m_shown, expected);
        // Runs while the application still exists, since the checks read its settings.
        if (c.check)
            c.check(*app, m_dir.Path());
        // Nothing was written when the command line failed.
        if (result != startUpRunning) {
            EXPECT_FALSE(std::filesystem::exists(Wd(std::string(kSession) + ".gsf")));
        }
        // Every case starts a session of its own.
        app.reset();
        // All the cases use the same session start and mostly the same session name, so a file
        // left over would still be there when the next one starts. Subdirectories are searched
        // too, because some cases move the directories.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path()))
            if (entry.path().extension() == ".gsf")
                std::filesystem::remove(entry.path());
    }
}

TEST_F(CommandLineTest, AskedSessionNameAndPrefixInBothOrders)
{
    {
        // The block ends the first application before the second one starts in the same directory.
        auto app = MakeApp();
        m_ui.QueueString("exp_240307");
        // The question comes first and proposes the plain name. The prefix is read afterwards and
        // goes in front of the answer: "lab_" and "exp_240307" give "lab_exp_240307".
        EXPECT_EQ(app->InitInstance({"/ASKSESSIONNAME", "/SESSIONPREFIX", "lab_"}, kSession, kDate),
                  startUpRunning);
        EXPECT_EQ(m_ui.m_asked, std::vector<std::string>{"Session name"});
        EXPECT_EQ(m_ui.m_prefilled, std::vector<std::string>{"240307_1305"});
        EXPECT_EQ(app->GetSession().GetSessionName(), "lab_exp_240307");
        EXPECT_TRUE(std::filesystem::exists(Wd("lab_exp_240307.gsf")));
    }
    m_ui.m_asked.clear();
    m_ui.m_prefilled.clear();
    {
        auto app = MakeApp();
        m_ui.QueueString("exp_240307");
        // Now the prefix is already part of the proposed name. The answer replaces that name as a
        // whole, so a prefix the user leaves out is gone: the session is "exp_240307".
        EXPECT_EQ(app->InitInstance({"/SESSIONPREFIX", "lab_", "/ASKSESSIONNAME"}, kSession, kDate),
                  startUpRunning);
        EXPECT_EQ(m_ui.m_prefilled, std::vector<std::string>{"lab_240307_1305"});
        EXPECT_EQ(app->GetSession().GetSessionName(), "exp_240307");
        EXPECT_TRUE(std::filesystem::exists(Wd("exp_240307.gsf")));
    }
}

TEST_F(CommandLineTest, AskedSessionNameMustContainTheDate)
{
    auto app = MakeApp();
    // The date to look for is kDate, 240307. "monday" does not have it and leads to a second
    // question; "x240307y" does, and the place of the date within the name does not matter.
    m_ui.QueueString("monday");
    m_ui.QueueString("x240307y");
    // A value-less option leaves the next token for the documents.
    EXPECT_EQ(
        app->InitInstance({"/SESSIONPREFIX", "lab_", "/ASKSESSIONNAME", "pd.vxt"}, kSession, kDate),
        startUpRunning);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"The session name must contain the date."});
    // Asked again with the name from before the question, not the rejected answer.
    EXPECT_EQ(m_ui.m_prefilled, (std::vector<std::string>{"lab_240307_1305", "lab_240307_1305"}));
    EXPECT_EQ(app->GetSession().GetSessionName(), "x240307y");
    EXPECT_EQ(app->GetSettings().documentsToOpen, std::vector<std::string>{"pd.vxt"});
}

TEST_F(CommandLineTest, CancelledSessionNameEndsTheProcessBeforeAnythingIsWritten)
{
    auto app = MakeApp();
    // The rejected name comes before Cancel, so the test covers giving up at the repeated
    // question. The result differs from startUpFailed: the user has ended the start, and no option
    // was wrong.
    m_ui.QueueString("monday");
    m_ui.QueueCancel();
    EXPECT_EQ(app->InitInstance({"/ASKSESSIONNAME"}, kSession, kDate), startUpEndsProcess);
    // The directory is completely empty, so the name is settled before the first file of the
    // session is created.
    EXPECT_EQ(m_dir.Entries(), std::set<std::string>{});
}
