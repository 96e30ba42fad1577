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
// The session: a game runs in the session that registered it (CGOrQHandler::JoinSession), and
// sends, changes states and refuses inputs through that session alone. A game that no session
// registered (a document's treatment, a copy) has no clients, and a step of a run asked of it is
// a fault of its caller: Session() raises std::logic_error rather than let the step do nothing.
//
// The game's parts, each a class of its own that works on the game's tables and clients: the
// program runs (GameProgramRuns.h), the stage machine (GameStageFlow.h), the checks of an input
// (GameInputChecks.h) and the money (GameMoney.h); the rules of a screen are GameInputRules.h.
//
// Size: CGame keeps about 90 member functions because it is the face that the event handler,
// the session and the restore call: 33 are the handler's operations it overrides (one per kind
// of client event, the replay, the life cycle, the checks), 20 are the accessors of its
// treatment, run counters and parts, and most of the rest are the steps of a period and of an
// input that the parts call back. The work behind them sits in the parts.
//
// Everything runs on the user-interface thread.

#include "session/game/GameInputChecks.h"
#include "session/game/GameMoney.h"
#include "session/game/GameProgramRuns.h"
#include "session/game/GameStageFlow.h"
#include "session/clients/GOrQHandler.h"
#include "treatment/params/GameParam.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CClientMatcher;
class CRunningSession;
class CGESM_PGX_ButtonPressed;
class CLongArray;
class CScreenInputs;
class CVarTable;
class EEXChecker;
class EEXContractButton;
class CSrvrGEHandler;
class EEXExportFile;
class EEXPlotInput;
class EEXImportFile;
class EEXStage;
class EEXStageTreeItemArray;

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
    // The stage of a state, null for none (GameStages.cpp).
    EEXStage* StageAt(int32_t state) const;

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
    void ToggleStopAfterThisPeriod() override;

    // ---- Stages and subject states (GameStages.cpp) ----
    void OnStateReached(CPlayer* player, CGEMMStateReached* event) override;
    // The re-evaluation after a client left the game; the argument is not used.
    void AdvanceSubject(int subject) override;
    // Run > Leave Stage for one client in an active state (asks first when the stage takes
    // input).
    void LeaveStage(CPlayer* player, int32_t state) override;
    std::string StateToText(int32_t state) const override;
    int32_t TextToState(const std::string& text) const override;
    // The stage machine (GameStageFlow.h).
    CGameStageFlow& Stages() { return m_stageFlow; }
    // Asks for the period after the current one (by an event, handled after the current one).
    void AskForNextPeriod();

    // ---- Program runs (GameProgramRuns.h) ----
    CGameProgramRuns& Programs() { return m_programRuns; }
    // Runs a delayed program in the context it was asked for, then the steps after an input
    // (GameInputSteps.cpp); the seconds until a repeating one runs again, -1 for one that runs
    // once.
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
        // The game's session is taken here, so that an input to a game outside a session fails
        // before anything of it is applied (never in the destructor).
        UnlockGuard(const CGame& game, CPlayer* player, bool armed)
            : m_session(game.Session()),
              m_treatmentNumber(game.GetId()),
              m_player(player),
              m_armed(armed)
        {
        }
        ~UnlockGuard();
        UnlockGuard(const UnlockGuard&) = delete;
        UnlockGuard& operator=(const UnlockGuard&) = delete;

    private:
        CRunningSession& m_session;
        int32_t m_treatmentNumber;
        CPlayer* m_player;
        bool m_armed;
    };

    // The checks of an input before anything of it stays (GameInputChecks.h).
    CGameInputChecks& InputChecks() { return m_inputChecks; }
    // The input refused by the rules of the screen: logged, nothing applied.
    void RefuseInput(const CPlayer& player, const char* kind, const std::string& reason) const;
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

    // ---- Money (GameMoney.h) ----
    CGameMoney& Money() { return m_money; }
    // The answer to the question of state 5 (show-up fee) or 8 (own money); an answer in any
    // other state changes nothing (GameMoney.cpp).
    void OnAnswerBancrupt(CPlayer* player, CGESMAnswerBancrupt* event) override;

    // ---- Restore and resend (GameRestoreAndResend.cpp) ----
    // The replay of a logged table set: the period, and each table of the set into the game's
    // table of its name, an "OLD" table beside its base table, or a session table; a table
    // that none of them has is passed over.
    void MergeDatabase(const CGEMS_PGX_DBReplace& replaceEvent) override;
    // The table of the name, or a session table; none for an "OLD" table (which MergeDatabase
    // puts beside its base table).
    CVarTable* FindMergeTarget(const std::string& name) override;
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

    // ---- The session and the game's clients (Game.cpp) ----
    // The running session the game was registered in (CGOrQHandler::JoinSession): the handler
    // base holds it through the clients' face, ISessionCalls, whose one implementation it
    // is; std::logic_error when no session registered the game.
    CRunningSession& Session() const;
    // The clients of the game (current handler this game), in client order; none outside a
    // session.
    std::vector<CPlayer*> GetPlayersOfGame() const;
    // The clients whose treatment number is the game's (also while a restore assigns them).
    std::vector<CPlayer*> PlayersWithTreatmentNumber() const;

private:
    // The stage machine moves the game's clients and counts their stage entries; the money
    // moves a bankrupt client.
    friend class CGameStageFlow;
    friend class CGameMoney;

    void Construct();
    // The session's client matcher and event handler (Session() first), null while the
    // session lacks them.
    CClientMatcher* Matcher() const;
    CSrvrGEHandler* EventHandler() const;
    // True when every client of the game is in the state (true without clients).
    bool AllInState(int32_t state) const;
    // Sets a client's state through the game's session.
    void SetState(CPlayer& player, int32_t state);
    // Tells the client its new state, then sets it.
    void SendAndSetState(CPlayer& player, int32_t state);
    // The timeout of the stage in seconds (globals record 0).
    int32_t StageTimeout(const EEXStage& stage);
    // A real variable in the context (globals 0, subjects record of the subject); false when
    // missing.
    bool ReadSubjectVariable(CPlayer& player, const std::string& name, double& value);
    void WriteSubjectVariable(int subjectIndex, const std::string& name, double value);
    void WriteGlobalsVariable(const std::string& name, double value);
    bool ReadGlobalsVariable(const std::string& name, double& value);
    // Enters a session table into the game's set (the session's object, not a copy).
    void EnterSessionTable(CMultiVarTable& sessionTables, const std::string& name);
    // Takes every session table out of the game's set again.
    void ReleaseSessionTables();
    // ResumeAfterRestore in a repetition (m_repetition > 0) of periodsOfPass periods a pass: the
    // passes before count as practice periods, and "Period" of globals and of the subjects is
    // written anew.
    void NumberPeriodsOfRepetition(const std::vector<CPlayer*>& players, int64_t periodsOfPass);
    // NextPeriod once the period after the current one begins: the tables saved, the period
    // started, its prompt shown and the clients (players) told, each before the first stage.
    void EnterPeriod(int next, const std::vector<CPlayer*>& players);
    // ---- Client input (GameInputSteps.cpp) ----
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

    int32_t m_stopAfterThisPeriod = 0;
    int32_t m_repetition = 0;
    int32_t m_period = -1;
    CGameParam m_param;
    std::vector<int32_t> m_stageEntryCounts;
    std::unique_ptr<CMultiVarTable> m_database;
    // The session tables entered into m_database (owned by the session's set).
    std::vector<std::string> m_sessionTableNames;
    // The game's parts: its program runs, its stage machine, its input checks and its money.
    CGameProgramRuns m_programRuns{*this};
    CGameStageFlow m_stageFlow{*this};
    CGameInputChecks m_inputChecks{*this};
    CGameMoney m_money{*this};
};
