#pragma once
// Delayed work of a running session: a program that the later statement of a treatment program
// asked to run after some seconds, once or repeatedly, and the scheduler's timed wake-ups.
//
// Due times are milliseconds of the event loop's monotonic clock (64 bits: they never wrap).
// The queue keeps its events ordered by due time, ascending; events with equal due times stay
// in the order they were inserted. It owns its events.
//
// Everything runs on the user-interface thread.

#include "core/containers/NumberArrays.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCalcExpression;
class CCalcProgram;

// What a later event is.
enum ELaterEventKind : int32_t {
    laterRunOnce = 0,  // later ... do
    laterRepeat = 1,   // later ... repeat
};

class CLaterEvent {
public:
    // The owner of a scheduler wake-up.
    static constexpr int32_t kSchedulerOwner = -2;

    // A delayed program: the arrays are copied, the expression and the program cloned.
    CLaterEvent(int32_t owner, int64_t due, const std::vector<std::string>& contextTables,
                const CLongArray& contextRecords, int32_t kind, const CCalcExpression* seconds,
                const CCalcProgram* program);
    // A scheduler wake-up: owner -2, run once, no context, no program.
    explicit CLaterEvent(int64_t due);
    ~CLaterEvent();
    CLaterEvent(const CLaterEvent&) = delete;
    CLaterEvent& operator=(const CLaterEvent&) = delete;

    int32_t GetOwner() const { return m_owner; }
    int64_t GetDue() const { return m_due; }
    void SetDue(int64_t due) { m_due = due; }
    int32_t GetKind() const { return m_kind; }
    const std::vector<std::string>& GetContextTables() const { return m_contextTables; }
    const CLongArray& GetContextRecords() const { return m_contextRecords; }
    // None for a wake-up.
    const CCalcExpression* GetSecondsExpression() const { return m_seconds.get(); }
    const CCalcProgram* GetProgram() const { return m_program.get(); }
    // The program to run (its owner compiles it against the tables it runs in).
    CCalcProgram* GetProgram() { return m_program.get(); }

private:
    int32_t m_owner;
    int64_t m_due;
    std::vector<std::string> m_contextTables;  // outermost first
    CLongArray m_contextRecords;               // one record per context table
    int32_t m_kind;
    std::unique_ptr<CCalcExpression> m_seconds;
    std::unique_ptr<CCalcProgram> m_program;
};

class CLaterEventQueue {
public:
    CLaterEventQueue() = default;
    CLaterEventQueue(const CLaterEventQueue&) = delete;
    CLaterEventQueue& operator=(const CLaterEventQueue&) = delete;

    // Goes after every queued event whose due time is lower than or equal to its own.
    void Insert(std::unique_ptr<CLaterEvent> event);
    // The earliest event, none when empty.
    CLaterEvent* PeekHead() const;
    // Takes the earliest event out, none when empty.
    std::unique_ptr<CLaterEvent> PopHead();
    // Removes (and deletes) every event of the owner.
    void RemoveByOwner(int32_t owner);
    bool IsEmpty() const { return m_events.empty(); }
    int GetSize() const { return int(m_events.size()); }

private:
    std::vector<std::unique_ptr<CLaterEvent>> m_events;  // ascending due times
};
