#pragma once
// The stage machine of a running treatment: which subjects wait in which state, when a stage may
// start for them (wait for all, start if possible, a start condition, at most one subject of a
// group in a single-entry chain), entering a stage (its programs), the move to its screen with
// its clock, and the requests to leave a stage ("LeaveStage" of a subject, "AuctionStop" of the
// globals).
//
// States (see Game.h): a subject waits before stage k in state 12 + 2k and sees its active
// screen in state 13 + 2k. Entering a stage runs its programs; going to it sends the subject its
// screen and sets its state. The last waiting state ends the period once every subject of the
// game is in it: the next period is asked for by an event, never begun at once.
//
// It belongs to one game: the game's tables, clients and session are its own.
//
// Everything runs on the user-interface thread.

#include <cstdint>

class CGame;
class CPlayer;
class CSrvrGEHandler;
class CVarTable;
class EEXStage;

class CGameStageFlow {
public:
    explicit CGameStageFlow(CGame& game) : m_game(game) {}
    CGameStageFlow(const CGameStageFlow&) = delete;
    CGameStageFlow& operator=(const CGameStageFlow&) = delete;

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
    // The client's screen of the state, sent (its state is set apart).
    void SendGoStage(CPlayer& player, int32_t state);

private:
    bool IsContinuation(const EEXStage* stage) const;
    bool HeadsChain(const EEXStage* stage) const;
    // The start condition of the stage in the subject's context (true without one).
    bool StartConditionHolds(const EEXStage& stage, CPlayer& player);
    int GroupOf(CPlayer& player);
    // The subject's group in the parameter table for the period (0 outside the table).
    int ParamGroupOf(const CPlayer& player) const;
    // The steps of TryAdvance once the next stage is known: each subject of the game in the
    // waiting state on its own; whether the next stage may start (for all, or for the
    // subject); its start; the entry into the single-entry chain it heads.
    void TryAdvanceEachWaiting(int32_t waitState);
    bool MayStartNext(const EEXStage& next, int32_t waitState, CPlayer* player);
    void StartNext(const EEXStage& next, int32_t waitState, CPlayer* player);
    void EnterSingleEntryChain(const EEXStage& next, int32_t waitState, CPlayer* player);
    // The next subject of each group into the single-entry chain that ends with the stage before
    // the waiting state.
    void LetNextOfChainIn(int32_t waitState);
    // The period's end once every subject waits after the last stage: the total profits, the
    // step's changes, and the next period asked for.
    void EndPeriodOfAll();
    // GoStageAll for one subject: the stages after the waiting state that the subject does not
    // take part in are entered and passed up to the first it takes part in or the first that
    // cannot be entered on its own (whose waiting state becomes commonWait); the state reached.
    int32_t PassStagesNotTakenPart(CPlayer& player, int32_t waitState, int32_t& commonWait);
    // GoStageAll for one subject: its screen of the state reached and its clock.
    void SettleInState(CPlayer& player, int32_t state, int32_t waitState, int32_t commonWait,
                       CSrvrGEHandler* handler);
    // The parts of ApplyLeaveStageRequests: the subjects' "LeaveStage", then "AuctionStop".
    void ApplySubjectsLeaveRequests();
    void ApplyAuctionStop();
    // Notes the "LeaveStage" column as quiet when no record of it asks to leave (column -1: it
    // was not looked at again, nothing is noted).
    void NoteQuietLeaveStageColumn(const CVarTable* subjects, int column);

    CGame& m_game;
    // The "LeaveStage" column of "subjects" as ApplyLeaveStageRequests last found it without a
    // request in any record (table, structure generation, column version; null table: none).
    struct CQuietColumn {
        const CVarTable* table = nullptr;
        uint64_t generation = 0;
        uint64_t version = 0;
    };
    CQuietColumn m_quietLeaveStage;
};
