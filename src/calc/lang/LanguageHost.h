#pragma once
// What the language's statements ask of the running session: queuing a delayed program (later),
// registering a treatment launch with the scheduler, and taking a client out of its treatment
// (clientremove). The session installs its own host; until it does, the null host does nothing
// and reports nothing, so programs run headless (tests, checks) without a session.
//
// The host is used on the user-interface thread only (checked in debug builds while an event loop
// runs).

#include "core/containers/NumberArrays.h"

#include <cstdint>
#include <string>
#include <vector>

class CCalcExpression;
class CCalcProgram;
class CMultiVarTable;
class CStatementTreatmentLaunch;

class ILanguageHost {
public:
    virtual ~ILanguageHost() = default;

    // Queues a delayed program for the handler of the treatment number. dueMilliseconds is on
    // the clock of the language (GetLoopMilliseconds, the event loop's clock) and may lie in
    // the past. The
    // context lists are outermost first. kind 0 runs once, kind 1 repeats after the seconds
    // evaluated again. The host keeps its own copies: the statement keeps its seconds
    // expression and program.
    virtual void AddLaterEvent(int treatmentNumber, int64_t dueMilliseconds,
                               const std::vector<std::string>& contextNames,
                               const CLongArray& contextRecords, int32_t kind,
                               const CCalcExpression& seconds, const CCalcProgram& program) = 0;

    // Registers a launch with the scheduler, which works on its own clone of the statement and
    // sets the statement's target in the calling set to the number of the launched treatment.
    virtual void AddLaunch(const CStatementTreatmentLaunch& launch, CMultiVarTable& tables) = 0;

    // Takes the client with that index out of its running treatment.
    virtual void RemoveClientFromTreatment(int clientIndex, int flag) = 0;
};

// The installed host (the null host until one is installed).
ILanguageHost& GetLanguageHost();
// Installs a host; null restores the null host. The caller keeps ownership.
void SetLanguageHost(ILanguageHost* host);

// Installs a host for the lifetime of the scope (tests).
class CScopedLanguageHost {
public:
    explicit CScopedLanguageHost(ILanguageHost& host) : m_previous(&GetLanguageHost())
    {
        SetLanguageHost(&host);
    }
    ~CScopedLanguageHost() { SetLanguageHost(m_previous); }
    CScopedLanguageHost(const CScopedLanguageHost&) = delete;
    CScopedLanguageHost& operator=(const CScopedLanguageHost&) = delete;

private:
    ILanguageHost* m_previous;
};
