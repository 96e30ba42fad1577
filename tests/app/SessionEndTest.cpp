// The end of a process that closes the session's files and then leaves without destroying what it
// holds (CSrvrApp::CloseSessionFiles, as the server without windows ends): its files are those of
// the end that destroys everything first (ExitInstance and the destructor), byte for byte, and
// destroying the application afterwards (as a test does) changes none of them.

#include "LoopbackAppTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace {

// The times of the moment of a run, which differ between two runs: the start and end times of
// the "treatments" rows, the times of the session log's records.
std::string MaskTimes(const std::string& text)
{
    static const std::regex time(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}[-+][0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, time, "<time>");
}

class SessionEndTest : public CQuesterLoopbackTest {
protected:
    // Every file of the folder by name, with its bytes, the times masked; the session log as
    // its records, each with its time 0.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            if (!entry.is_regular_file())
                continue;
            const std::string name = entry.path().filename().string();
            std::string text;
            if (name == std::string(kSession) + CGameSafe::kExtension) {
                const CGameSafeReadResult read =
                    ReadGameSafe(entry.path().string(), [&](CGameEvent& event) {
                        event.time = 0;
                        const CTestClient::Bytes record = CTestClient::RecordOf(&event);
                        text += std::string(record.begin(), record.end()) + "\n";
                    });
                EXPECT_EQ(read.m_end, gameSafeComplete) << read.m_message;
            } else {
                text = m_dir.Read(name);
            }
            files[name] = MaskTimes(text);
        }
        return files;
    }
    // A session in the fixture's folder: two subjects play a period of a treatment of two and
    // send a line for the time file, the quit has written the session's tables, and the writes
    // of the clients file and the payment files wait in the loop.
    void PlayUntilTheQuit()
    {
        ASSERT_NO_FATAL_FAILURE(StartClockedProgramTreatment(2, "\t\t\t\tProfit = 3 * Subject;\n"));
        CGESMTimeLog line;
        line.treatmentNumber = 1;
        line.m_descriptionStr = "1\t2024\t3\t7\t13\t6\t1\tStageStart\tA";
        ASSERT_TRUE(Client(0).Send(line));
        Settle(0);
        Settle(1);
        LetTheClockEndTheStage();
        m_loop.Post([&] { EXPECT_TRUE(m_app->SaveAllModified(false)); });
        m_loop.RunPending();
        // Writes that wait in the loop when it ends, behind the quit.
        m_app->GetSession().GetClientMatcher().MarkClientsFileChanged();
        m_app->GetFiles().MarkPaymentFilesChanged({});
    }
};

TEST_F(SessionEndTest, ClosingTheFilesAndLeavingWritesWhatTheFullEndWrites)
{
    std::map<std::string, std::string> ends[2];
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "files closed, then left" : "the full end");
        if (!quick) {
            // The second session in the same folder, with the same name.
            for (const auto& [name, text] : ends[0])
                std::filesystem::remove(m_dir.File(name));
            m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
            m_app->ListenOnAnyLoopbackPort();
            ASSERT_EQ(m_app->InitInstance({}, kSession, kDate), startUpRunning);
        }
        ASSERT_NO_FATAL_FAILURE(PlayUntilTheQuit());
        std::map<std::string, std::string>& end = ends[quick ? 0 : 1];
        if (quick) {
            m_app->CloseSessionFiles();
            end = Files();
        } else {
            m_app->ExitInstance();
        }
        m_app.reset();
        m_clients.clear();
        m_loop.RunPending();
        if (quick)
            EXPECT_EQ(Files(), end) << "the destructor changed a file";
        else
            end = Files();
    }
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.find("could not be written"), std::string::npos) << shown;
    EXPECT_EQ(ends[0], ends[1]);
}

}  // namespace
