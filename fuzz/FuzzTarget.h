#pragma once
// What every fuzz target of the project provides, and what the targets share.
//
// A target is one source file with two entry points:
// - LLVMFuzzerTestOneInput: runs one input through a reader of outside input. It must end for
//   every input with a result or a clear error; a crash, a sanitizer report, a hang or a broken
//   promise (checked with VX_FUZZ_REQUIRE) is a finding.
// - VxFuzzSeeds: the seed inputs, made with the project's own writers.
//
// The same file is built in two ways: with clang's libFuzzer for a campaign (option VX_FUZZ),
// and into a plain replay program that runs the seeds and the stored reproducers of earlier
// findings through the entry point (the regression test of every build).

#include "core/messages/Message.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameParam;
class CGEMS_PGX_DBModify;
class CMultiVarTable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Appends the target's seed inputs.
void VxFuzzSeeds(std::vector<std::string>& seeds);

// Ends the process with the message when a promise of the code under test does not hold.
void VxFuzzFail(const char* condition, const char* file, int line, const std::string& detail);
#define VX_FUZZ_REQUIRE(condition, detail)                        \
    do {                                                          \
        if (!(condition))                                         \
            VxFuzzFail(#condition, __FILE__, __LINE__, (detail)); \
    } while (0)

namespace vxfuzz {

// Registers every persistent class of the model and of the session runtime once.
void RegisterAllClasses();

// What every run of an input starts with: the classes registered, and the messages of the
// code under test recorded instead of shown.
struct CQuietRun {
    CQuietRun() { RegisterAllClasses(); }
    CRecordingMessageUi ui;
    CScopedMessageUi scope{ui};
};

// A directory of its own for the files of this process, made once (removed at exit).
const std::string& ScratchDirectory();
// Writes the bytes into the file (created or replaced) and returns the path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
std::string WriteScratchFile(const std::string& name, const std::string& text);
// Writes the bytes into the file at path (created or replaced).
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Removes everything inside the scratch directory.
void ClearScratchDirectory();

// Writes the target's seeds as files "seed-N" into the directory (made if missing).
size_t WriteSeedFiles(const std::string& directory);

// Reads the whole file (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);

// A set with a "globals" table of one record and a "subjects" table of three records, with a
// column of every type and an array.
void MakeSampleTables(CMultiVarTable& tables);
// A table change list of the three records of the sample subjects, as the session sends it out.
std::unique_ptr<CGEMS_PGX_DBModify> MakeSampleChanges();

// A treatment with an element of every class: programs of every kind, a connector with an
// inlet and an outlet, and a stage whose screen holds every kind of box with items, buttons,
// checkers, triggers, slides and plot items.
std::unique_ptr<CGameParam> MakeRichTreatment();

// A program that uses every statement and most built-ins: the seed of the language targets.
extern const char* const kRichProgram;
// An expression that uses every operator level.
extern const char* const kRichExpression;

}  // namespace vxfuzz
