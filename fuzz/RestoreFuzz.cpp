// Fuzz target: the files of a crashed session as Restore Session reads them. The bytes are the
// earlier session's scheduler journal, its clients file and its treatments file, separated by
// "\xFF\xFE" (a part left out is an empty file). A session starts and goes away at once, its
// three files are replaced by the parts (their previous copies removed), and a new session in
// the same folders restores it from its session info file (FuzzSession.h), as /RESTORE does.
//
// Built with VX_RESTORE_WITH_LOG (RestoreLogFuzz.cpp) the bytes have a fourth part, the earlier
// session's log, which the restore replays into the treatments it rebuilt (CRestarter::
// ReplayGamesafe, each record's Replay); the seeds then come from a session whose clients have
// played.

#include "FuzzSession.h"
#include "FuzzTarget.h"

#include "app/SrvrApp.h"
#include "platform/FileSystem.h"
#include "session/files/GameSafe.h"
#include "session/scheduler/Scheduler.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/documents/ServerDoc.h"
#include "session/files/TreatmentsTable.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr const char* kEarlier = "240307_1305";
constexpr const char* kLater = "240307_1306";
const std::string kSeparator = "\xFF\xFE";

// A treatment that launches the session's treatment for after its own end, as a welcome
// treatment and as a dropout treatment; its one stage ends after a second.
const char* const kLauncher =
    "treatment \"L\"{\n\tbackground{\n\t\tnumsubjects = 3;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 1;\n"
    "\t\tprogram{\n\t\t\ttable = globals;\n\t\t\tdo{\n"
    "\t\t\t\tL = treatment(\"second.vxt\") { afterend( 1 ); "
    "select( ClientNumber > 0 ) sortedby( -ClientNumber ); }\n"
    "\t\t\t\tW = treatment(\"second.vxt\") { welcome(); }\n"
    "\t\t\t\tD = treatment(\"second.vxt\") { dropout(); }\n"
    "\t\t\t}\n\t\t}\n\t}\n"
    "\tstage \"A\"{\n\t\ttimeout = 1;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"B\"{\n\t\t\t\tbutton \"OK\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";

#ifndef VX_RESTORE_WITH_LOG
#define VX_RESTORE_WITH_LOG 0
#endif

// The files of a session, in the order of the parts.
std::vector<std::string> SessionFiles(CSrvrApp& app, const std::string& session)
{
    const CSessionDirectories& dirs = app.GetSettings().dirs;
    std::vector<std::string> files = {CSchedulerJournal::FilePath(dirs.gsfDir, session),
                                      dirs.adrDir + "/" + session + "_clients.txt",
                                      CTreatmentsTable::FilePath(dirs.tempDir, session)};
    if (VX_RESTORE_WITH_LOG)
        files.push_back(JoinPath(dirs.gsfDir, session + CGameSafe::kExtension));
    return files;
}
std::vector<std::string> PreviousCopies(CSrvrApp& app, const std::string& session)
{
    const CSessionDirectories& dirs = app.GetSettings().dirs;
    return {dirs.adrDir + "/" + session + "_clients_prev.txt",
            CTreatmentsTable::PreviousFilePath(dirs.tempDir, session)};
}

std::vector<std::string> Split(const std::string& bytes)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = bytes.find(kSeparator, from);
        parts.push_back(
            bytes.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + kSeparator.size();
    }
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    {
        const vxfuzz::CQuietRun run;
        vxfuzz::CFuzzSession earlier(3, kEarlier);
        VX_FUZZ_REQUIRE(earlier.IsRunning(), "the session's start-up failed");
        vxfuzz::WriteWholeFile(earlier.Folder() + "/second.txt", vxfuzz::kSessionTreatment);
        CServerDoc second;
        VX_FUZZ_REQUIRE(second.ImportTextFile(earlier.Folder() + "/second.txt") &&
                            second.OnSaveDocument(earlier.Folder() + "/second.vxt"),
                        "the launched treatment cannot be written");
        VX_FUZZ_REQUIRE(earlier.StartTreatment(kLauncher) != nullptr,
                        "the launcher does not start:\n" + earlier.Shown());
        const auto seed = [&] {
            std::string bytes;
            for (const std::string& path : SessionFiles(earlier.App(), kEarlier))
                bytes += (bytes.empty() ? "" : kSeparator) + vxfuzz::ReadWholeFile(path);
            return bytes;
        };
        seeds.push_back(seed());
        // The launcher's stage ends; the launched treatment starts with its clients.
        for (int s = 0; s < 3; ++s)
            earlier.AdvanceClock(1000);
        seeds.push_back(seed());
        if (VX_RESTORE_WITH_LOG) {
            // The clients play on in the launched treatment: its stages end on their clocks.
            for (int s = 0; s < 120; ++s)
                earlier.AdvanceClock(1000);
            seeds.push_back(seed());
        }
    }
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        const vxfuzz::CQuietRun run;
        std::string folder;
        std::vector<std::string> files;
        std::string info;
        {
            vxfuzz::CFuzzSession earlier(0, kEarlier);
            VX_FUZZ_REQUIRE(earlier.IsRunning(), "the earlier session's start-up failed");
            folder = earlier.Folder();
            files = SessionFiles(earlier.App(), kEarlier);
            for (const std::string& copy : PreviousCopies(earlier.App(), kEarlier))
                std::filesystem::remove(copy);
            info = earlier.App().GetFiles().GetSessionInfoFileName();
        }
        const std::vector<std::string> parts =
            Split(std::string(reinterpret_cast<const char*>(data), size));
        for (size_t i = 0; i < files.size(); ++i)
            vxfuzz::WriteWholeFile(files[i], i < parts.size() ? parts[i] : std::string());
        vxfuzz::CFuzzSession later(0, kLater, folder);
        VX_FUZZ_REQUIRE(later.IsRunning(), "the later session's start-up failed");
        later.App().RestoreSession(info);
        later.Settle();
    }
    vxfuzz::ClearScratchDirectory();
    return 0;
}
