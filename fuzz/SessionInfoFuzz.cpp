// Fuzz target: the session info file of an earlier session as Restore Session reads it first
// (CSessionFileSet::ReadSessionInfo): the session's name, its channel, its ten directories and the
// names of its address and payment files. The bytes are the file; a session in a scratch folder
// reads it. Only the reading runs: the directories a damaged file names are not written to.

#include "FuzzSession.h"
#include "FuzzTarget.h"

#include "app/SrvrApp.h"

#include <string>

namespace {
constexpr const char* kEarlier = "240307_1305";
}

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    {
        const vxfuzz::CQuietRun run;
        vxfuzz::CFuzzSession earlier(0, kEarlier);
        VX_FUZZ_REQUIRE(earlier.IsRunning(), "the session's start-up failed");
        seeds.push_back(vxfuzz::ReadWholeFile(earlier.App().GetFiles().GetSessionInfoFileName()));
    }
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        const vxfuzz::CQuietRun run;
        vxfuzz::CFuzzSession session(0, "240307_1306");
        VX_FUZZ_REQUIRE(session.IsRunning(), "the session's start-up failed");
        const std::string path = vxfuzz::WriteScratchFile("info.txt", data, size);
        const std::string name = session.App().GetFiles().ReadSessionInfo(path);
        VX_FUZZ_REQUIRE(name.find('\n') == std::string::npos, "a session name with a line feed");
    }
    vxfuzz::ClearScratchDirectory();
    return 0;
}
