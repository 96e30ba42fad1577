#pragma once
// The program runs of a running treatment: on each occasion (a stage entered by all or by one
// subject, an accepted stage-done input, a contract or chat entry, a plot input) every element
// of a program list runs in the contexts its kind, its table and the occasion give it; an
// external program marked to run on the client is sent to that client instead.
//
// It belongs to one game and works on that game's table set; the context levels of the set are
// restored after a run where the occasion says so (see GameProgramRuns.cpp). A program that the
// experimenter's break cut short is reported once per element, with the subjects of its runs.
//
// Everything runs on the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

class CGame;
class CPlayer;
class EEXAnyProgram;
class EEXProgram;
class EEXStageTreeItemArray;

// The occasion on which a list of programs runs: what decides the context of each program.
enum class EProgramOccasion : uint8_t {
    entryOfAll,  // every subject enters a stage together
    entryOfOne,  // one subject enters a stage
    button,      // after an accepted stage-done input
    recordList,  // after a contract or a chat entry, over the records concerned
    plotInput,   // after an accepted plot input, in the plot object's context
};

class CGameProgramRuns {
public:
    explicit CGameProgramRuns(CGame& game) : m_game(game) {}
    CGameProgramRuns(const CGameProgramRuns&) = delete;
    CGameProgramRuns& operator=(const CGameProgramRuns&) = delete;

    // The programs of a stage on its entry by all, and by one subject (activeState: the
    // stage's active state, which external programs started on the clients carry).
    void RunStageProgramsOfAll(const EEXStageTreeItemArray& programs, int32_t activeState);
    void RunStageProgramsOfOne(const EEXStageTreeItemArray& programs, int32_t activeState,
                               CPlayer& player);
    // After an accepted stage-done input.
    void RunButtonPrograms(CPlayer& player, const EEXStageTreeItemArray* programs);
    // After a contract was made or selected or a chat entry was added: records are those
    // concerned, in the table of the innermost context level.
    void RunRecordPrograms(CPlayer& player, const EEXStageTreeItemArray* programs,
                           const std::vector<int>& records);
    // After an accepted plot input, with the plot object's context installed.
    void RunPlotInputPrograms(CPlayer& player, const EEXStageTreeItemArray* programs);

private:
    // The run of one element of a program list on an occasion.
    struct SProgramRun;
    void RunElement(EEXAnyProgram& element, const SProgramRun& run);
    void RunProgramElement(EEXProgram& program, const SProgramRun& run);
    // A program's run on each occasion, after the tables that run alike on all of them.
    struct SProgramSite;
    void RunOnEntryOfAll(const SProgramSite& site);
    void RunOnEntryOfOne(const SProgramSite& site);
    void RunAfterInput(const SProgramSite& site);
    // The steps of RunAfterInput: a program of globals, subjects or clients (false for any
    // other table); after a button; after a record list; in the levels the input was made in.
    bool RunAfterInputOnStandardTable(const SProgramSite& site);
    void RunAfterButton(const SProgramSite& site);
    void RunAfterRecordList(const SProgramSite& site);
    void RunInLevelsOfInput(const SProgramSite& site);
    // RunHere of the site's program, for the site's subject in the site's state.
    void RunAtSite(const SProgramSite& site, bool direct = false);
    void RunOtherElement(EEXAnyProgram& element, const SProgramRun& run);
    // The steps of RunOtherElement: at the entry of all or of one; after a record list; after a
    // plot input.
    void RunOtherOnEntry(EEXAnyProgram& element, const SProgramRun& run, bool onClient);
    void RunOtherAfterRecordList(EEXAnyProgram& element, const SProgramRun& run);
    void RunOtherAfterPlotInput(EEXAnyProgram& element, const SProgramRun& run, bool onClient);
    // Runs the element (or sends it to the client) in the current context: after its
    // condition, or directly.
    void RunHere(EEXAnyProgram& element, bool direct, CPlayer* player, int32_t state);
    // Each record of the table as an innermost level on the current context, RunHere on it.
    void RunOverTable(EEXAnyProgram& element, const std::string& table, bool direct,
                      CPlayer* player, int32_t state);
    // An external program that runs on the client: its command line expanded on the server and
    // sent to the client.
    void SendExternalProgram(EEXAnyProgram& element, CPlayer& player, int32_t state);

    CGame& m_game;
    // While RunElement runs a program: the subjects (0: none) of its runs that ended with the
    // break key pending, for ReportBrokenRun.
    std::vector<int>* m_brokenRuns = nullptr;
};
