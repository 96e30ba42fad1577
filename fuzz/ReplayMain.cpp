// The replay program of a fuzz target: runs the target's seeds and every input file named on
// the command line (files, or directories of files) through its entry point, in order. With
// "--write-seeds DIR" it writes the seeds as files into DIR instead (the start corpus of a
// campaign). A finding ends the process as it ends the fuzzer.

#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
int RunOne(const std::string& input)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
        vxfuzz::WriteSeedFiles(argv[2]);
        return 0;
    }
    std::vector<std::string> seeds;
    VxFuzzSeeds(seeds);
    size_t count = 0;
    for (const std::string& seed : seeds) {
        RunOne(seed);
        ++count;
    }
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    files.push_back(entry.path());
        } else {
            files.emplace_back(argv[i]);
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::printf("replaying %s\n", file.string().c_str());
            std::fflush(stdout);
            RunOne(vxfuzz::ReadWholeFile(file.string()));
            ++count;
        }
    }
    std::printf("%zu inputs replayed without a finding\n", count);
    return 0;
}
