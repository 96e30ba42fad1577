#pragma once
// What a running treatment or questionnaire offers to the restore of a crashed session: the
// session log holds the table changes and whole table sets of every run, and the restore hands
// each record back to the run it belongs to through ReplayEvent. The event dispatches itself
// (CGameEvent::Replay): a list of table changes to ApplyModifications, a table set to
// MergeDatabase; every other event does nothing. The session runtime's handler base implements
// the two operations.

class CGameEvent;
class CGEMS_PGX_DBModify;
class CGEMS_PGX_DBReplace;

class CReplayHandler {
public:
    // Applies the table changes of the record to the run's tables.
    virtual void ApplyModifications(const CGEMS_PGX_DBModify& event) = 0;
    // Takes over the tables of the record's set that the run has.
    virtual void MergeDatabase(const CGEMS_PGX_DBReplace& event) = 0;

    // The entry: the event's Replay with this handler. Null does nothing.
    void ReplayEvent(CGameEvent* event);

protected:
    ~CReplayHandler() = default;
};
