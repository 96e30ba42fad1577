#pragma once
// A treatment while it runs on the server. The running copy owns its own copy of the treatment
// (parameters and element tree) and its own table set, so that editing the document never
// touches a running treatment; a copy or clone of a game takes the treatment and the run
// counters, never the tables. A game made by a document (or by dynamic creation) is the empty
// game that only holds the document's treatment.
//
// Periods: the period index runs from 0 over the practice periods and then the actual periods;
// the period number the tables show is index - numpracticeperiods + 1 (practice periods 0 and
// below). A repetition ("RepeatTreatment" above 0 at the end) runs the whole treatment again with
// the numbers going on: the game's copy of the general parameters then has numpracticeperiods =
// -(r x n) and numactualperiods = n + r x n (n the periods of one pass, r the repetition).
//
// Tables: a period table is made new in every period and the one of the ending period becomes
// "OLD" + its name; a treatment table lives for the run; a session table is the session's own
// table object, entered into the game's set under its name and taken out again (never deleted)
// when the game cleans up. Invariant: every table name in m_sessionTableNames names a table of
// m_database that belongs to the session's set.
//
// Subject states: 12 before the first stage; for stage k (from 0) 13 + 2k while its active
// screen shows and 14 + 2k while its waiting screen shows; the last state 2 x stages + 12 ends
// the period once every subject of the game has reached it. A state change never moves the
// flow at once: the state-reached event that it posts is handled after the current event.
//
// Every step of a game ends with UpdateViews: the step's table changes reach the session log and
// then the clients, and are cleared.
//
// Everything runs on the user-interface thread.

#include "session/handlers/GOrQHandler.h"
#include "treatment/params/GameParam.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CClientMatcher;
class CGESM_PGX_ButtonPressed;
class CLongArray;
class CScreenInputs;
class CVarTable;
class EEXChecker;
class EEXContractButton;
class CSrvrGEHandler;
class EEXAnyProgram;
class EEXProgram;
class EEXExportFile;
class EEXPlotInput;
class EEXImportFile;
class EEXStage;
class EEXStageTreeItemArray;

// The occasion on which a list of programs runs: what decides the context of each program.
enum class EProgramOccasion : uint8_t {
    entryOfAll,  // every subject enters a stage together
    entryOfOne,  // one subject enters a stage
    button,      // after an accepted stage-done input
    recordList,  // after a contract or a chat entry, over the records concerned
    plotInput,   // after an accepted plot input, in the plot object's context
};

class CGame : public CGOrQHandler {
    VX_DECLARE_CLASS(CGame)
public:
    // The game name the clients receive when the game is selected.
    static constexpr const char* kGameName = "PGX";
    // The highest stage state there can be (257 stages).
    static constexpr int32_t kMaxStageState = 526;

    // The empty game without document (dynamic creation).
    CGame();
    // The empty game of a treatment document.
    explicit CGame(IHandlerDocument* document);
    // The running copy: the base's copy, the run counters and a deep copy of the treatment; a
    // new empty table set for 1 subject.
    CGame(const CGame& other);
    CGame& operator=(const CGame&) = delete;
    // Cleanup, then out of the server's event handler (its later events and clocks with it).
    ~CGame() override;

    CGame* Clone() const override { return new CGame(*this); }
    // The treatment's body (CGameParam); documents before version 14 hold old run records after
    // it, which are read and dropped. Nothing of a run is stored.
    void Serialize(CVersionArchive& ar) override;
    // The old run records (loading only; storing raises an archive error).
    static void ReadOldRunRecords(CVersionArchive& ar);

    static std::string GetGameName() { return kGameName; }
    CGameParam& GetParam() { return m_param; }
    const CGameParam& GetParam() const { return m_param; }
    CGenParam& GetGenParam() { return m_param.GetGenParam(); }
    const CGenParam& GetGenParam() const { return m_param.GetGenParam(); }
    CMultiVarTable& GetDatabase() override { return *m_database; }
    // numsubjects of the general parameters (-1: left open).
    int GetNumberOfSubjects() const override;
    int GetPeriod() const override { return m_period; }
    int32_t GetRepetition() const { return m_repetition; }
    bool GetStopAfterThisPeriod() const { return m_stopAfterThisPeriod != 0; }
    // How many subjects entered each stage in the current period.
    const std::vector<int32_t>& GetStageEntryCounts() const { return m_stageEntryCounts; }
    // The period number of a period index: index - numpracticeperiods + 1.
    int32_t PeriodNumber(int periodIndex) const;

    // ---- Checks and text form (Game.cpp) ----
    // CGameParam::CheckTreatment; 1 when it passes.
    int Check(CTreePosition& errors) override;
    // CGameParam::CheckDeclaredTypes against the session's tables; 1 when it passes.
    int CheckForStart(CMultiVarTable& sessionTables, CTreePosition& position) override;
    void ExportText(EEXExportFile& file) const;
    bool ImportText(EEXImportFile& file);

    // ---- The table set (GameTables.cpp) ----
    // False after a message when a declared table conflicts with the session: a session table
    // that another running handler holds while the session set lacks it, or a period or
    // treatment table whose name the session set has.
    bool CheckSessionTables(CMultiVarTable& sessionTables);
    // Only for an open number of subjects: the treatment is fixed to n subjects.
    void SetNumberOfSubjects(int n) override;
    // The game's number of subjects, the session's "clients" rows of the game's clients, the
    // session tables entered and the treatment tables made new.
    void InitTables() override;
    // Period tables and "OLD" tables deleted, session tables taken out (not deleted), treatment
    // tables deleted.
    void Cleanup() override;
    // Period tables always, treatment and session tables only at the end, to the session data
    // file.
    void SaveTablesToSessionFile(bool atEnd);
    // The step's changes to the session log, then to the clients; the changes cleared.
    void UpdateViews() override;
    // The whole client table set, filled with the game's values, to each client of the game,
    // and the game's whole table set (the session's tables in it) to the session log.
    void SendDatabaseToAll();
    // Rewrites the dump of the session's treatments (CDatabaseDump): the session data file's
    // path, the treatment and session tables of the declarations, then every other table except
    // the period tables and the "OLD" tables. A dump that cannot be written is passed over.
    void DumpDatabase() override;
    // The client tables' context of one client: (globals 0, subjects of its subject), none
    // when the set lacks them.
    static void SetClientContext(CMultiVarTable& clientTables, const CPlayer& player);

    // ---- Life cycle and periods (GamePeriods.cpp) ----
    // Begins a run (or the next pass of a repetition) with every client of the game.
    void StartRepetition();
    // The end of the current period: the next period starts, or the treatment ends.
    void NextPeriod();
    // NextPeriod when the event asks for the period after the current one; else nothing.
    void OnNextPeriod(CPlayer* player, CGEMMNextPeriod* event) override;
    void StartPeriod(int period);
    void EndTreatment();
    // The restore's start: tables and the first period, nothing sent and no states set.
    void Start() override;
    void SetStopAfterThisPeriod(bool stop);
    void ToggleStopAfterThisPeriod();

    // ---- Stages and subject states (GameStages.cpp) ----
    void OnStateReached(CPlayer* player, CGEMMStateReached* event) override;
    // The re-evaluation after a client left the game; the argument is not used.
    void AdvanceSubject(int subject) override;
    // Run > Leave Stage for one client in an active state (asks first when the stage takes
    // input).
    void LeaveStage(CPlayer* player, int32_t state) override;
    std::string StateToText(int32_t state) const override;
    int32_t TextToState(const std::string& text) const override;
    // A subject (none: all) has reached the waiting state.
    void TryAdvance(int32_t waitState, CPlayer* player);
    // Every subject of the game waits in the waiting state.
    void AdvanceAllFromWaitState(int32_t waitState);
    // The everybody-ready step after every stage move and every handled input.
    void AdvanceWaitingSubjects();
    // The subject of the group that may enter the single-entry stage after the waiting state:
    // the lowest "Priority", else a random one among those that pass the start condition.
    CPlayer* PickSingleEntrySubject(int group, int32_t waitState);
    int CountGroupInState(int group, int32_t state);
    int CountGroupInSingleEntryChain(int group, int32_t activeState);
    void EnterStageAll(int32_t activeState);
    void EnterStage(int32_t activeState, CPlayer& player);
    void GoStageAll(int32_t waitState);
    void GoStage(int32_t waitState, CPlayer& player);
    // "LeaveStage" of each subject and "AuctionStop" of globals move subjects out of their
    // active stages (after every handled input and every later program).
    void ApplyLeaveStageRequests();

    // ---- Program runs (GamePrograms.cpp) ----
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
    // Runs a delayed program in the context it was asked for, then the steps after an input;
    // the seconds until a repeating one runs again, -1 for one that runs once.
    double OnLaterEvent(CLaterEvent& laterEvent) override;

    // ---- Client input (GameInputSteps.cpp and one file per input: GameStageDoneInput.cpp,
    // GamePlotInput.cpp, GameContractInput.cpp, GameChatInput.cpp) ----
    // Every input passes the gate (its state is the client's current one, an active state, and
    // its period the game's) and the rules of the client's screen (GameInputRules.h) before
    // anything of it is applied; an input that fails either changes nothing (a refused one is
    // logged), and gets only its unlock. An accepted input is answered in this order: the copy
    // of the input, the checker message, the stage end, the table changes, the unlock.

    // Sends the unlock (treatment number, client) when the scope ends and the guard is armed;
    // so the unlock comes after everything else, also for an input that was ignored.
    class UnlockGuard {
    public:
        UnlockGuard(int32_t treatmentNumber, CPlayer* player, bool armed)
            : m_treatmentNumber(treatmentNumber), m_player(player), m_armed(armed)
        {
        }
        ~UnlockGuard();
        UnlockGuard(const UnlockGuard&) = delete;
        UnlockGuard& operator=(const UnlockGuard&) = delete;

    private:
        int32_t m_treatmentNumber;
        CPlayer* m_player;
        bool m_armed;
    };

    // A button or an item that acts, with the values entered.
    void OnStageDone(CPlayer* player, CGESM_PGX_StageDone* event) override;
    // The contract actions by their action code; the unlock always follows.
    void OnContract(CPlayer* player, CGESM_PGX_Contract* event) override;
    // New records from the client's contract entry.
    void OnContractMake(CPlayer* player, CGESM_PGX_Contract* event) override;
    // The same as OnContractNoSelect.
    void OnContractNoMake(CPlayer* player, CGESM_PGX_Contract* event) override;
    // The subject selected a record of a contract box.
    void OnContractSelect(CPlayer* player, CGESM_PGX_Contract* event) override;
    // The subject declined to make or select: its cancel time is recorded, and its stage ends
    // by the button's leave rule; the changes go out before the unlock.
    void OnContractNoSelect(CPlayer* player, CGESM_PGX_Contract* event) override;
    // The plot objects that the subject entered in a plot box.
    void OnPlotInput(CPlayer* player, CGESM_PGX_PlotInput* event) override;
    // A chat line: new records of the chat box's table; never unlocked, never ends the stage.
    void OnChat(CPlayer* player, CGESM_PGX_Chat* event) override;

    // ---- Client reports (GameClientReports.cpp) ----
    // The parameters of a client's error report that "logfile" keeps (ErrorParam0 ...).
    static constexpr int kMaxLoggedErrorParams = 16;
    // A client's error report: a record of "logfile" with the treatment number, the period
    // number of the report's period, the subject, the code, its text and the parameters. The
    // changes go out with the next update.
    void OnLogging(CPlayer* player, CGESM_Logging* event) override;
    // The text of a client's error code with its parameters; empty for other codes and for a
    // report with fewer parameters than its code uses.
    std::string ClientErrorMessage(int32_t code, const CLongArray& params) const;

    // ---- Money (GameMoney.cpp) ----
    // "TotalProfit" of the client's subject (only for a client of this game) in the period:
    // 0 in a practice period; else the total of "OLDsubjects" + "Profit", plus startendowment
    // in the first actual period. Its change is recorded when it differs from the last
    // period's total or from what the cell held.
    virtual void UpdateTotalProfit(CPlayer& player, int periodIndex);
    virtual void UpdateTotalProfitOfAll(int periodIndex);
    // True when the client is bankrupt: its total plus the money it has beside (in the
    // treatment's money) is below 0. It is then asked (states 5 and 8), moved on (show-up fee
    // invested without a question) or held (states 7, 9 and 10).
    virtual bool CheckBankruptcy(CPlayer& player);
    // The client to the last state; with goOn the application sets its money back to 0.
    void EndBankruptcy(CPlayer& player, bool goOn);
    // The answer to the question of state 5 (show-up fee) or 8 (own money); an answer in any
    // other state changes nothing.
    void OnAnswerBancrupt(CPlayer* player, CGESMAnswerBancrupt* event) override;
    // "MoneyEarned" and "MoneyToPay" of the game's clients in "clients".
    virtual void ComputePayment();

    // ---- Restore and resend (GameRestoreAndResend.cpp) ----
    // The replay of a logged table set: the period, and each table of the set into the game's
    // table of its name, an "OLD" table beside its base table, or a session table; a table
    // that none of them has is passed over.
    void MergeDatabase(const CGEMS_PGX_DBReplace& replaceEvent) override;
    // After the replay: the change records cleared, the repetition and its period numbering
    // taken from "Repetition" in globals, the stage entries counted from the clients' states.
    void ResumeAfterRestore() override;
    // Once the restored clients have their states back: a client whose recorded period is
    // behind the game's waits before the first stage of the game's period, one that is ahead
    // of it (the period change was cut short) waits after the last stage; each client in a
    // timed stage gets its clock again, with its "RemainingSeconds" in "clients" when that
    // lies within the stage's timeout and above 0, else the whole timeout (the value may be
    // left from an earlier stage); then the clients waiting after a stage move on as if their
    // last state had just been reached (the notice of it may have been lost with the crash),
    // and when all wait after the last stage the next period is asked for.
    void ContinueAfterRestore();
    // The client's screen once more, straight to its connection: the selection, the
    // parameters, one period message per period begun, its tables and its state.
    void ResendStateToClient(CPlayer& player);

    // ---- The game's clients (Game.cpp) ----
    // The clients of the game (current handler this game), in client order.
    std::vector<CPlayer*> GetPlayersOfGame() const;
    // The clients whose treatment number is the game's (also while a restore assigns them).
    std::vector<CPlayer*> PlayersWithTreatmentNumber() const;

private:
    void Construct();
    // The application's client matcher and event handler, null without them (tests).
    static CClientMatcher* Matcher();
    static CSrvrGEHandler* EventHandler();
    // True when every client of the game is in the state (true without clients).
    bool AllInState(int32_t state) const;
    // Sets a client's state through the application.
    void SetState(CPlayer& player, int32_t state);
    // Tells the client its new state, then sets it.
    void SendAndSetState(CPlayer& player, int32_t state);
    // "ShowUpFeeInvested" = 1 in the client's "clients" record (a recorded change).
    void SetShowUpFeeInvested(CPlayer& player);
    void SendGoStage(CPlayer& player, int32_t state);
    // The stage of a state, null for none.
    EEXStage* StageAt(int32_t state) const;
    bool IsContinuation(const EEXStage* stage) const;
    bool HeadsChain(const EEXStage* stage) const;
    // The start condition of the stage in the subject's context (true without one).
    bool StartConditionHolds(const EEXStage& stage, CPlayer& player);
    // The timeout of the stage in seconds (globals record 0).
    int32_t StageTimeout(const EEXStage& stage);
    // A real variable in the context (globals 0, subjects record of the subject); false when
    // missing.
    bool ReadSubjectVariable(CPlayer& player, const std::string& name, double& value);
    void WriteSubjectVariable(int subjectIndex, const std::string& name, double value);
    void WriteGlobalsVariable(const std::string& name, double value);
    bool ReadGlobalsVariable(const std::string& name, double& value);
    int GroupOf(CPlayer& player);
    // Enters a session table into the game's set (the session's object, not a copy).
    void EnterSessionTable(CMultiVarTable& sessionTables, const std::string& name);
    // Takes every session table out of the game's set again.
    void ReleaseSessionTables();
    // ---- Client input (GameInputSteps.cpp) ----
    // The gate of an input; an input that fails it is passed over.
    bool PassesGate(const CPlayer& player, int32_t state, int32_t period) const;
    // What the screen of the input's state lets the client write; null when the input fails
    // the gate. Worked out once per stage (the treatment does not change while it runs).
    const CScreenInputs* ScreenOfInput(const CPlayer& player, int32_t state, int32_t period) const;
    // The input refused by the rules of the screen: logged, nothing applied.
    void RefuseInput(const CPlayer& player, const char* kind, const std::string& reason) const;
    // The copy of the input back to the client.
    void Echo(CPlayer& player, const CGameEvent& input);
    // The checker message of the checker (or the input's element, or -1) with a copy of the
    // input (none for null).
    void SendCheckerMessage(CPlayer& player, int32_t state, int32_t checkerId,
                            const CGESM_PGX_ButtonPressed* input);
    // With leave set and the client still in the state of its input: the stage-done message,
    // then the client's state + 1.
    void EndStageOfInput(CPlayer& player, int32_t inputState, bool leave);
    // ApplyLeaveStageRequests, AdvanceWaitingSubjects, then a scheduler tick.
    void AfterInputSteps();
    // A contract button's leave rule in the stage of the state.
    bool LeavesByButton(const EEXContractButton& button, int32_t state) const;
    // Whether the checker's condition holds in the current context (a condition that did not
    // parse objects to nothing).
    static bool CheckerHolds(const EEXChecker& checker, CMultiVarTable& tables);
    // The first checker of the list whose condition fails for the current context (evaluated
    // by holds) and whose objection the subject has not accepted; null for none.
    const EEXChecker* FirstObjectingChecker(
        const EEXStageTreeItemArray* checkers, const CLongArray& accepted,
        const std::function<bool(const EEXChecker&)>& holds) const;
    // The records tried on a copy (the target table's variables added) entered as the table
    // "__", each record with the context (globals 0, subjects s, "__" r): first, with bounds,
    // the values against the bounds of what enters them (a value out of them sets refusal and
    // gives null), then the checkers; the first objecting checker or null. "__" is out of the
    // set again afterwards.
    const EEXChecker* CheckOnACopy(CPlayer& player, const CVarTable& records,
                                   const std::string& target, const EEXStageTreeItemArray* checkers,
                                   const CLongArray& accepted, const CScreenInputs* bounds,
                                   std::string& refusal);
    // The records of a contract entry or chat line as the screen enters them into the target:
    // the records themselves, or, when they carry columns the screen does not enter there, a
    // copy without them (kept holds it); such columns are noted on standard error once per
    // table and column.
    const CVarTable& EnteredColumns(const CPlayer& player, const char* kind,
                                    const CScreenInputs& screen, const CVarTable& records,
                                    const std::string& target, const EEXPlotInput* plotInput,
                                    std::unique_ptr<CVarTable>& kept) const;
    // Appends each record to the target table with the context (globals 0, subjects s, target
    // r) and copies it in; the new records' indices.
    std::vector<int> AppendRecords(CPlayer& player, const CVarTable& records,
                                   const std::string& target);

    // The run of one element of a program list on an occasion (see GamePrograms.cpp).
    struct SProgramRun;
    void RunElement(EEXAnyProgram& element, const SProgramRun& run);
    void RunProgramElement(EEXProgram& program, const SProgramRun& run);
    void RunOtherElement(EEXAnyProgram& element, const SProgramRun& run);
    // Runs the element (or sends it to the client) in the current context: after its
    // condition, or directly.
    void RunHere(EEXAnyProgram& element, bool direct, CPlayer* player, int32_t state);
    // Each record of the table as an innermost level on the current context, RunHere on it.
    void RunOverTable(EEXAnyProgram& element, const std::string& table, bool direct,
                      CPlayer* player, int32_t state);
    // A server-side external program: expanded, logged and started (argument list, no shell).
    void SendExternalProgram(EEXAnyProgram& element, CPlayer& player, int32_t state);
    // While RunElement runs a program: the subjects (0: none) of its runs that ended with the
    // break key pending, for ReportBrokenRun.
    std::vector<int>* m_brokenRuns = nullptr;

    int32_t m_stopAfterThisPeriod = 0;
    int32_t m_repetition = 0;
    int32_t m_period = -1;
    CGameParam m_param;
    std::vector<int32_t> m_stageEntryCounts;
    // ScreenOfInput's rules by stage; emptied when the treatment is loaded.
    mutable std::map<const EEXStage*, std::unique_ptr<CScreenInputs>> m_screenInputs;
    // "table\tcolumn" of the columns that entries carried and the screen does not enter.
    mutable std::set<std::string> m_notedColumns;
    std::unique_ptr<CMultiVarTable> m_database;
    // The session tables entered into m_database (owned by the session's set).
    std::vector<std::string> m_sessionTableNames;
    // The "LeaveStage" column of "subjects" as ApplyLeaveStageRequests last found it without a
    // request in any record (table, structure generation, column version; null table: none).
    struct CQuietColumn {
        const CVarTable* table = nullptr;
        uint64_t generation = 0;
        uint64_t version = 0;
    };
    CQuietColumn m_quietLeaveStage;
};
