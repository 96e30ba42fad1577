#include "AppTestSupport.h"
#include "core/services/EEXApp.h"
#include "session/files/GameSafe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// What a refusal to overwrite an earlier session adds to the name of the file it found.
const std::string kHint = CSrvrApp::kSameMinuteHint;
}  // namespace

class SrvrAppTest : public CAppTest {
protected:
    std::string SessionFile(const std::string& extension) const
    {
        return Wd(std::string(kSession) + extension);
    }
};

TEST_F(SrvrAppTest, StartWithoutCommandLine)
{
    auto app = MakeApp();
    EXPECT_EQ(&GetSrvrApp(), app.get());
    EXPECT_EQ(&GetApp(), app.get());
    ASSERT_EQ(app->InitInstance({}, kSession, kDate), startUpRunning);
    EXPECT_TRUE(m_ui.m_shown.empty());

    const CSessionDirectories& d = app->GetSettings().dirs;
    for (const std::string* dir : {&d.homeDir, &d.xlsDir, &d.sbjDir, &d.adrDir, &d.payDir,
                                   &d.gsfDir, &d.vxtDir, &d.treatmentDir, &d.tempDir, &d.pellorDir})
        EXPECT_EQ(*dir, m_dir.Path());
    EXPECT_EQ(app->GetSettings().channel, 0);
    EXPECT_EQ(app->GetSession().GetSessionName(), kSession);
    EXPECT_EQ(app->GetSession().GetGameSafe()->GetPath(), SessionFile(".gsf"));
    EXPECT_EQ(app->GetSettings().adressFileName, SessionFile(".adr"));
    EXPECT_EQ(app->GetSettings().paymentFileName, SessionFile(".pay"));
    EXPECT_EQ(app->GetDataFolder(), m_dir.Path());
    EXPECT_TRUE(app->GetSettings().treatmentFile.empty());
    EXPECT_TRUE(app->GetSettings().documentsToOpen.empty());
    EXPECT_EQ(app->GetSession().GetSessionTables().GetTableCount(), 4);
    // The session log holds its version number, 46, and nothing else yet.
    EXPECT_EQ(CTempDir::ReadBytes(SessionFile(".gsf")), std::string("\x2e\0\0\0", 4));
    // Without an event loop there is no network: no "server.eec"; the clients file, empty.
    EXPECT_EQ(m_dir.Entries(),
              (std::set<std::string>{"240307_1305.gsf", "240307_1305_sessioninfo.txt",
                                     "240307_1305_clients.txt"}));
    EXPECT_EQ(m_dir.Read("240307_1305_clients.txt"), "");
}

TEST_F(SrvrAppTest, SecondStartInTheSameMinuteRefusesToOverwrite)
{
    {
        auto first = MakeApp();
        ASSERT_EQ(first->InitInstance({}, kSession, kDate), startUpRunning);
        EXPECT_TRUE(first->SaveAllModified());
        first->ExitInstance();
    }
    auto second = MakeApp();
    EXPECT_EQ(second->InitInstance({}, kSession, kDate), startUpFailed);
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "File \"" + SessionFile(".gsf") +
                                   "\" already exists: a session of this name was started in "
                                   "the same minute. Wait for the next minute and start again, "
                                   "or put a text in front of the session name with "
                                   "/SESSIONPREFIX <text>.");
    // The first session's log is left as it was.
    EXPECT_EQ(CTempDir::ReadBytes(SessionFile(".gsf")), std::string("\x2e\0\0\0", 4));
    second->ExitInstance();
}

TEST_F(SrvrAppTest, ANameThatWasAskedForIsRefusedWithoutTheAdviceToWait)
{
    m_dir.Write("exp_240307.gsf", "earlier");
    auto app = MakeApp();
    m_ui.QueueString("exp_240307");
    EXPECT_EQ(app->InitInstance({"/ASKSESSIONNAME"}, kSession, kDate), startUpFailed);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{
                                "File \"" + Wd("exp_240307.gsf") +
                                "\" already exists: a session of this name was started before. "
                                "Start again with another session name."});
    EXPECT_EQ(m_dir.Read("exp_240307.gsf"), "earlier");
}

TEST_F(SrvrAppTest, EveryEarlierSessionFileRefusesInItsDirectory)
{
    const struct {
        std::vector<std::string> arguments;
        std::string existing;  // relative to the working directory
    } cases[] = {
        {{}, "240307_1305.gsf"},
        {{}, "240307_1305.xls"},
        {{}, "240307_1305.sbj"},
        {{}, "240307_1305.adr"},
        {{}, "240307_1305.pay"},
        {{"/GSFDIR", "g"}, "g/240307_1305.gsf"},
        {{"/DATADIR", "d"}, "d/240307_1305.xls"},
        {{"/SBJDIR", "s"}, "s/240307_1305.sbj"},
        {{"/PRIVDIR", "p"}, "p/240307_1305.adr"},
        {{"/PAYDIR", "p"}, "p/240307_1305.pay"},
        {{"/SESSIONPREFIX", "lab_"}, "lab_240307_1305.pay"},
    };
    for (const char* d : {"g", "d", "s", "p"})
        MakeDir(d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        m_ui.m_shown.clear();
        m_dir.Write(c.existing, "earlier");
        {
            auto app = MakeApp();
            EXPECT_EQ(app->InitInstance(c.arguments, kSession, kDate), startUpFailed);
            EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"File \"" + Wd(c.existing) +
                                                             "\" already exists" + kHint});
        }
        // Nothing was written, the earlier file is untouched.
        EXPECT_EQ(m_dir.Read(c.existing), "earlier");
        std::filesystem::remove(Wd(c.existing));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path()))
            EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
}

TEST_F(SrvrAppTest, FilesAreLookedForInOrderAndAnUnreadableOneRefusesToo)
{
    m_dir.Write("240307_1305.pay", "");
    m_dir.Write("240307_1305.xls", "");
    {
        auto app = MakeApp();
        EXPECT_EQ(app->InitInstance({}, kSession, kDate), startUpFailed);
        EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"File \"" + SessionFile(".xls") +
                                                         "\" already exists" + kHint});
    }
    // A name that cannot be opened, for another reason than that it is missing.
    std::filesystem::remove(SessionFile(".xls"));
    std::filesystem::remove(SessionFile(".pay"));
    std::filesystem::create_symlink("240307_1305.sbj", SessionFile(".sbj"));
    m_ui.m_shown.clear();
    auto app = MakeApp();
    EXPECT_EQ(app->InitInstance({}, kSession, kDate), startUpFailed);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"File \"" + SessionFile(".sbj") +
                                       "\" can not be created. Error: Too many levels of "
                                       "symbolic links"});
    EXPECT_FALSE(std::filesystem::exists(SessionFile(".gsf")));
}

TEST_F(SrvrAppTest, SessionLogNameTakenMeanwhileIsNotEmptied)
{
    // A dangling link cannot be opened for reading, so it passes the first look; the log's
    // name is then claimed with a new file, which finds it taken.
    std::filesystem::create_symlink("elsewhere.gsf", SessionFile(".gsf"));
    auto app = MakeApp();
    EXPECT_EQ(app->InitInstance({}, kSession, kDate), startUpFailed);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"File \"" + SessionFile(".gsf") +
                                                     "\" already exists" + kHint});
    EXPECT_FALSE(std::filesystem::exists(Wd("elsewhere.gsf")));
}

TEST_F(SrvrAppTest, StaleClientNoteGoesFromTheWorkingDirectoryOnly)
{
    MakeDir("clients");
    m_dir.Write("@arakiri.txt", "");
    m_dir.Write("clients/@arakiri.txt", "");
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({"/PELLORDIR", "clients"}, kSession, kDate), startUpRunning);
    EXPECT_FALSE(std::filesystem::exists(Wd("@arakiri.txt")));
    EXPECT_TRUE(std::filesystem::exists(Wd("clients/@arakiri.txt")));
}

TEST_F(SrvrAppTest, QuitPathClosesTheSessionLog)
{
    std::string logPath;
    {
        auto app = MakeApp();
        ASSERT_EQ(app->InitInstance({"/GSFDIR", "."}, kSession, kDate), startUpRunning);
        logPath = app->GetSession().GetGameSafe()->GetPath();
        // Before any treatment started, quitting asks nothing.
        EXPECT_TRUE(app->SaveAllModified());
        EXPECT_TRUE(m_ui.m_asked.empty());
        app->ExitInstance();
    }
    EXPECT_FALSE(HasSrvrApp());
    int records = -1;
    const CGameSafeReadResult read = ReadGameSafe(logPath, [&](CGameEvent&) { ++records; });
    EXPECT_EQ(read.m_end, gameSafeComplete);
    EXPECT_EQ(read.m_records, 0);
    // The object is gone, and with it the process's application.
    EXPECT_THROW(GetSrvrApp(), std::logic_error);
    EXPECT_EQ(dynamic_cast<CSrvrApp*>(&GetApp()), nullptr);
}

TEST_F(SrvrAppTest, OneApplicationObjectAtATime)
{
    auto app = MakeApp();
    EXPECT_THROW(CSrvrApp second(m_dir.Path()), std::logic_error);
    EXPECT_EQ(&GetSrvrApp(), app.get());
}
