#pragma once
// What runs a group of clients on the server: the common base of a running treatment and a
// running questionnaire. The server's event handler keeps the running handlers and forwards
// every client event to the client's current handler through one operation per kind of event;
// one plain CGOrQHandler is the default handler of the clients that belong to nothing. The base
// does nothing with client events except the answer to a bankruptcy question.
//
// A handler is created with id -1 and treatments row -1 (prepared or loaded, not running).
// Registration gives it the next treatment number as id (events carry it as their
// treatmentNumber) and its row in the session table "treatments"; from then on it is running.
// Ending it sets both back to -1.
//
// Every step of a handler (a handled input, a stage change, a later program, a period change)
// ends with UpdateViews, which passes the step's table changes on and clears them.
//
// The session: a handler runs in the session that registered it (JoinSession; the default
// handler in the session of its event handler), and sends, changes states and ends through that
// session alone. A handler that no session registered (a document's, a launch's prototype, a
// copy) has no clients, and a step of a run asked of it is a fault of its caller: Session()
// raises std::logic_error rather than let the step do nothing.
//
// Size: CGOrQHandler keeps about 60 member functions because it is the base through which the
// event handler reaches every running treatment and questionnaire: most of them are the virtual
// operations, one per kind of client event and step of a run, that CGame and EEXQuester
// override; registration and the session are the rest.

#include "core/objects/EEXObject.h"
#include "protocol/ReplayHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameEvent;
class CVarTable;
class CGEMS_PGX_DBModify;
class CGEMS_PGX_DBReplace;
class CGESMAnswerBancrupt;
class CGESM_Logging;
class CGESM_PGX_Chat;
class CGESM_PGX_Contract;
class CGESM_PGX_PlotInput;
class CGESM_PGX_StageDone;
class CGESMAdressDone;
class CGESMQuesterDone;
class CGEMMNextPeriod;
class CGEMMStateReached;
class CLaterEvent;
class CMultiVarTable;
class CPlayer;
class ISessionCalls;
class CTreePosition;

// The document a running handler was started from (a treatment or questionnaire document); the
// handler shows its treatment number in the document's title.
class IHandlerDocument {
public:
    virtual ~IHandlerDocument() = default;
    virtual std::string GetTitle() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
};

class CGOrQHandler : public EEXObject, public CReplayHandler {
    VX_DECLARE_CLASS(CGOrQHandler)
public:
    // The text that separates a document's title from the treatment number shown after it.
    static constexpr const char* kTitleSeparator = "  === ";

    CGOrQHandler() = default;
    // Copies the id, the row, the subject list and the document reference; the copy runs in
    // no session.
    CGOrQHandler(const CGOrQHandler& other);
    ~CGOrQHandler() override = default;

    // Stores nothing.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    virtual void SetDocument(IHandlerDocument* document);
    virtual IHandlerDocument* GetDocument() const;
    // The document's title without an earlier " === n" suffix, and with " === id" while the
    // handler runs (id 0 or more). Nothing without a document.
    virtual void UpdateTitle();
    // GetId() >= 0.
    virtual bool IsRunning() const;

    // The subject list: one entry per subject.
    // Resizes the list to n entries (new entries 0).
    virtual void SetSubjectCount(int n);
    // CInvalidArgException for an index the list does not have.
    virtual void SetSubjectEntry(int index, int32_t value);
    virtual int32_t GetSubjectEntry(int index) const;

    // The tables the handler works on: the session tables for the base.
    virtual CMultiVarTable& GetDatabase();
    // -1: any number of subjects.
    virtual int GetNumberOfSubjects() const;
    // True when GetNumberOfSubjects() is -1 or n.
    virtual bool AcceptsNumberOfSubjects(int n) const;
    virtual int GetPeriod() const;
    // The re-evaluation after a client left; the subject is not used. Nothing in the base.
    virtual void AdvanceSubject(int subject);
    // The check of the handler's content and the check against the session's tables before a
    // start; 1 means fine.
    virtual int Check(CTreePosition& errors);
    virtual int CheckForStart(CMultiVarTable& sessionTables, CTreePosition& position);
    virtual void SetNumberOfSubjects(int n);
    virtual void InitTables();

    // Client events: the sending player (null for a client without player) and the event,
    // which stays the caller's.
    // Sends the answer back, moves the client to the state that follows its answer and, for a
    // show-up fee invested, sets "ShowUpFeeInvested" of its "clients" record to 1.
    virtual void OnAnswerBancrupt(CPlayer* player, CGESMAnswerBancrupt* event);
    virtual void OnStageDone(CPlayer* player, CGESM_PGX_StageDone* event);
    virtual void OnContract(CPlayer* player, CGESM_PGX_Contract* event);
    virtual void OnPlotInput(CPlayer* player, CGESM_PGX_PlotInput* event);
    virtual void OnChat(CPlayer* player, CGESM_PGX_Chat* event);
    virtual void OnLogging(CPlayer* player, CGESM_Logging* event);
    virtual void OnStateReached(CPlayer* player, CGEMMStateReached* event);
    virtual void OnNextPeriod(CPlayer* player, CGEMMNextPeriod* event);
    virtual void OnContractMake(CPlayer* player, CGESM_PGX_Contract* event);
    virtual void OnContractNoMake(CPlayer* player, CGESM_PGX_Contract* event);
    virtual void OnContractSelect(CPlayer* player, CGESM_PGX_Contract* event);
    virtual void OnContractNoSelect(CPlayer* player, CGESM_PGX_Contract* event);
    virtual void OnQuesterDone(CPlayer* player, CGESMQuesterDone* event);
    virtual void OnAdressDone(CPlayer* player, CGESMAdressDone* event);
    // A delayed program is due; the seconds until it repeats, negative to drop it (-1.0 here).
    virtual double OnLaterEvent(CLaterEvent& laterEvent);

    // Replay of the session log.
    // Each table of the event's set replaces its FindMergeTarget; other tables are ignored.
    void MergeDatabase(const CGEMS_PGX_DBReplace& replaceEvent) override;
    // The table that a logged table of the name replaces in MergeDatabase (null: none): here the
    // same-named table of GetDatabase().
    virtual CVarTable* FindMergeTarget(const std::string& name);
    // Applies the event's changes to GetDatabase(): a whole-table entry empties its table; the
    // records of the other entries are written at their indices, appending records for new
    // ones. Entries of tables GetDatabase() lacks, records out of reach and values that do not
    // fit their cells are passed over.
    void ApplyModifications(const CGEMS_PGX_DBModify& modifyEvent) override;
    // The event's Replay with this handler.
    virtual void ReplayEvent(CGameEvent& event);
    using CReplayHandler::ReplayEvent;
    virtual void ResumeAfterRestore();
    // Rewrites the inspection dump of the handler's tables (nothing here); a treatment does at
    // every period change.
    virtual void DumpDatabase();
    // Run > Leave Stage for one client in the given state; nothing in the base.
    virtual void LeaveStage(CPlayer* player, int32_t state);
    // The Connection Monitor's stop-after-this-period cell of one of the handler's clients: a
    // running treatment inverts its flag; nothing in the base.
    virtual void ToggleStopAfterThisPeriod();

    virtual void SetIds(int32_t id, int32_t row);
    virtual void SetId(int32_t id);
    virtual void SetTreatmentRow(int32_t row);
    virtual int32_t GetId() const;
    virtual int32_t GetTreatmentRow() const;
    // Treatments row + 1.
    virtual int32_t GetTreatmentId() const;
    // The names of the fixed states, "MAXBASESTATE" for its number, "----" for the stage
    // states and anything else.
    virtual std::string StateToText(int32_t state) const;
    // The number of a fixed state's name; 0 for any other text.
    virtual int32_t TextToState(const std::string& text) const;
    virtual void Cleanup();
    // Tells the scheduler that this handler ended.
    virtual void OnEnded();
    virtual void Start();
    // The end of each step: the session tables' changes go to the session log, the table
    // windows are refreshed and the changes are cleared.
    virtual void UpdateViews();

    // Lets the scheduler tick after the event being handled (and after the events queued).
    void PostSchedule();

    // ---- The session ----
    // The session registers the handler to run in it (once; the handler keeps it for its
    // life); std::logic_error for another session.
    void JoinSession(ISessionCalls& session);
    // The session the handler runs in; std::logic_error when no session registered it.
    ISessionCalls& Session() const;
    bool InSession() const { return m_session != nullptr; }

private:
    int32_t m_id = -1;
    int32_t m_treatmentRow = -1;
    std::vector<int32_t> m_subjects;
    IHandlerDocument* m_document = nullptr;  // not owned
    ISessionCalls* m_session = nullptr;      // not owned
};
