/*
 * Each override appends one entry to a public vector, in the order of the calls, and runs nothing,
 * so a test can execute statements and then look at what they asked for. The object has to exist
 * before those statements run. Delayed programs are copied, whereas launches are kept as pointers.
 */
#pragma once
// A language host for tests: it records what the statements hand over to the session (delayed
// programs, launches, client removals) and installs itself for its lifetime.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/TreatmentLaunch.h"

#include <memory>
#include <string>
#include <vector>

class CRecordingLanguageHost : public ILanguageHost {
public:
    struct LaterEvent {
        int treatmentNumber;
        int64_t due;
        std::vector<std::string> names;
        std::vector<int32_t> records;
        int32_t kind;
        std::string secondsText;
        std::unique_ptr<CCalcProgram> program;  // the host's own copy
    };
    struct Launch {
        // Both pointers are borrowed: an entry may be followed only while the test keeps the
        // launch statement and the tables alive.
        const CStatementTreatmentLaunch* statement;
        CMultiVarTable* tables;
    };
    struct Removal {
        int clientIndex;
        int flag;
    };

    CRecordingLanguageHost() : m_scope(*this) {}

    void AddLaterEvent(int treatmentNumber, int64_t due, const std::vector<std::string>& names,
                       const CLongArray& records, int32_t kind, const CCalcExpression& seconds,
                       const CCalcProgram& program) override
    {
        // The program is cloned and the seconds are kept as text, so the entry does not depend on
        // the caller's objects.
        LaterEvent event{treatmentNumber,
                         due,
                         names,
                         {},
                         kind,
                         seconds.GetText(),
                         std::unique_ptr<CCalcProgram>(program.Clone())};
        for (int i = 0; i < records.GetSize(); ++i)
            event.records.push_back(records[i]);
        m_later.push_back(std::move(event));
    }
    void AddLaunch(const CStatementTreatmentLaunch& launch, CMultiVarTable& tables) override
    {
        m_launches.push_back({&launch, &tables});
    }
    void RemoveClientFromTreatment(int clientIndex, int flag) override
    {
        m_removals.push_back({clientIndex, flag});
    }

    std::vector<LaterEvent> m_later;
    std::vector<Launch> m_launches;
    std::vector<Removal> m_removals;

private:
    // Declared last, so it is set up after the vectors and destroyed before them.
    CScopedLanguageHost m_scope;
};
