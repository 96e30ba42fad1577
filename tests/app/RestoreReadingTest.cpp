// Restore Session reads the earlier session's files once (ERestoreReading::once): the log in one
// reading, its copies of the session's own tables passed over and read once at the end, the log
// copied as it is read, the data file's lines copied in pieces, the clients file written once
// at the end. It must leave what the plain reading leaves (record by record, line by line, the
// clients file written at every change): the tables of the session and of every treatment,
// where each client stands, what it says, and every file it writes, byte for byte. The README's
// launcher session, killed while its ultimatum games run (welcome and public goods games ended,
// the session's tables in every record of a table set), is restored both ways, each into a
// session of its own.

#include "AppTestSupport.h"
#include "LauncherCrashRun.h"

#include "app/SrvrApp.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/EventLoop.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/events/SrvrGEHandler.h"
#include "session/game/Game.h"
#include "session/clients/GOrQHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace vxtest;

namespace {

// The stored form of every table of the set, by name.
std::string Stored(const CMultiVarTable& tables)
{
    std::string text;
    for (int i = 0; i < tables.GetTableCount(); ++i) {
        CMemoryStream bytes;
        {
            CVersionArchive ar(&bytes, CArchive::store, 0);
            StoreObject(ar, tables.GetTable(i));
            ar.Close();
        }
        text += tables.GetTableName(i) + "=" +
                std::string(bytes.Data().begin(), bytes.Data().end()) + "\n";
    }
    return text;
}

// What a restore left: its tables and clients, what it said, and the files of its session (by
// name, the session's own name in names and contents replaced by "<session>", its working
// folder by "<work>").
struct CRestored {
    bool restored = false;
    std::string state;
    std::string said;
    std::map<std::string, std::string> files;
};

CRestored RestoreIn(const std::string& infoFile, const std::string& sessionFolder,
                    const char* stamp, ERestoreReading reading)
{
    CRestored result;
    CTempDir work;
    CManualEventLoop loop;
    CRecordingMessageUi ui;
    const CScopedMessageUi scopedUi(ui);
    CSrvrApp app(work.Path(), &loop);
    app.ListenOnAnyLoopbackPort();
    if (app.InitInstance({}, stamp, "240307") != startUpRunning)
        return result;
    result.restored = app.RestoreSession(infoFile, reading);
    const std::string name = app.GetSession().GetSessionName();
    const auto own = [&](const std::string& text) {
        return Replaced(Replaced(text, name, "<session>"), work.Path(), "<work>");
    };
    result.state = "session\n" + Stored(app.GetSession().GetSessionTables());
    CSrvrGEHandler& events = app.GetSession().GetEventHandler();
    for (int i = 0; i < events.GetHandlerCount(); ++i) {
        CGOrQHandler& handler = *events.GetHandlerAt(i);
        result.state += "handler " + std::to_string(handler.GetId());
        if (const auto* game = dynamic_cast<const CGame*>(&handler))
            result.state += " period " + std::to_string(game->GetPeriod());
        result.state += "\n" + Stored(handler.GetDatabase());
    }
    CClientMatcher& matcher = app.GetSession().GetClientMatcher();
    for (int i = 0; i < matcher.GetPlayerCount(); ++i) {
        const CPlayer& player = *matcher.GetPlayers().GetAt(i);
        result.state +=
            "client " + player.GetClientName() + " " + std::to_string(player.GetTreatmentNumber()) +
            " " + std::to_string(player.GetSubjectIndex()) + " " +
            std::to_string(player.GetPeriod()) + " " + std::to_string(player.GetState()) + "\n";
    }
    for (const std::string& line : ui.m_shown)
        result.said += own(line) + "\n";
    for (const std::string& folder : {work.Path(), sessionFolder})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (const std::string file = entry.path().filename().string();
                file.find(name) != std::string::npos)
                result.files[own(file)] = own(CTempDir::ReadBytes(entry.path().string()));
    return result;
}

TEST(RestoreReading, ReadingTheFilesOnceLeavesWhatReadingThemRecordByRecordLeaves)
{
    RegisterLauncherSessionClasses();
    CLauncherRun run;
    ASSERT_TRUE(run.Start() && run.Connect(kClients)) << run.Failure();
    // Welcome (one input) and ten periods of public goods done, the ultimatum games begun.
    ASSERT_TRUE(run.Play([&] {
        for (int c = 0; c < kClients; ++c)
            if (run.Client(c).acknowledged < 12)
                return false;
        return true;
    })) << run.Failure();
    run.Kill();
    const std::string folder = run.Folder().Path();
    std::map<std::string, std::string> earlier;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        earlier[entry.path().string()] = CTempDir::ReadBytes(entry.path().string());

    const CRestored plain =
        RestoreIn(run.InfoFile(), folder, "240307_1306", ERestoreReading::plain);
    const CRestored once = RestoreIn(run.InfoFile(), folder, "240307_1307", ERestoreReading::once);
    ASSERT_TRUE(plain.restored) << plain.said;
    EXPECT_TRUE(once.restored) << once.said;
    EXPECT_EQ(once.said, plain.said);
    EXPECT_TRUE(once.state == plain.state) << "the tables or clients differ";
    ASSERT_EQ(once.files.size(), plain.files.size());
    for (const auto& [file, content] : plain.files) {
        const auto other = once.files.find(file);
        ASSERT_NE(other, once.files.end()) << file;
        EXPECT_TRUE(other->second == content)
            << file << ": " << other->second.size() << " bytes, plainly " << content.size();
    }
    // The earlier session's files were only read.
    for (const auto& [path, content] : earlier)
        EXPECT_TRUE(CTempDir::ReadBytes(path) == content) << path;
}

}  // namespace
