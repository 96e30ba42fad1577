// Fuzz target: the client order file that Restore Client Order reads (ReadClientOrder): one
// client a line, its name in the first field. The bytes are the file; the names read are not
// empty and hold no tab or line feed, at most one a line (a carriage return inside a line stays
// in its name, which then matches no connection).

#include "FuzzTarget.h"

#include "session/clients/ClientMatcher.h"

#include <algorithm>
#include <string>

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    seeds.push_back("pc1\t10.0.0.1\t.\r\npc2\t10.0.0.2\t.\r\npc3\t10.0.0.3\t.\r\n");
    seeds.push_back("pc2\r\npc1\r\n\r\npc3\r\n");
    seeds.push_back("pc1\tx\npc1\ty\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    const std::string path = vxfuzz::WriteScratchFile("order.txt", data, size);
    std::vector<std::string> names;
    if (!ReadClientOrder(path, names))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t lines = size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    VX_FUZZ_REQUIRE(names.size() <= lines, "more names than lines");
    for (const std::string& name : names)
        VX_FUZZ_REQUIRE(!name.empty() && name.find_first_of("\t\n") == std::string::npos,
                        "a name that no connection carries: " + name);
    return 0;
}
