#pragma once
// The running session with its scheduler over loopback: treatment files written into the
// treatment directory, launch statements run in the session-level tables, the rows of
// "treatments" read back.

#include "session/runtime/LoopbackSessionTest.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/CoreClasses.h"
#include "core/text/GlobalNames.h"
#include "session/scheduler/Scheduler.h"
#include "session/documents/ServerDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class CSchedulerSessionTest : public CLoopbackSessionTest {
protected:
    static constexpr const char* kSession = "s1";

    void SetUp() override
    {
        CLoopbackSessionTest::SetUp();
        m_session->GetScheduler().SetFiles(m_dir.Path(), m_dir.Path(), kSession);
        // The launches' variable.
        CMultiVarTable& session = m_session->GetSessionTables();
        session.FindTable(g_tableSessionGlobals)->AddVariable("t", CValueReal(0));
    }

    CScheduler& Scheduler() { return m_session->GetScheduler(); }

    // A treatment of one period and one stage whose active screen lasts timeout seconds; the
    // program, if any, runs in "globals" at the start of the period.
    static std::string TreatmentText(int subjects, int timeout,
                                     const std::string& globalsProgram = "")
    {
        std::string text =
            "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = " + std::to_string(subjects) +
            ";\n\t\tnumgroups = 1;\n\t\tnumpracticeperiods = 0;\n"
            "\t\tnumactualperiods = 1;\n";
        if (!globalsProgram.empty())
            text += "\t\tprogram{\n\t\t\ttable = globals;\n\t\t\tdo{\n" + globalsProgram +
                    "\n\t\t\t}\n\t\t}\n";
        text += "\t}\n\tstage \"A\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = " +
                std::to_string(timeout) +
                ";\n\t\tscreen action{\n\t\t\tstandardbox \"B\"{\n\t\t\t\titem{\n"
                "\t\t\t\t\tlabel = \"x\";\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
        return text;
    }

    // Runs the program in the session-level tables, in the record of "sessionglobals".
    void RunInSession(const std::string& text)
    {
        std::unique_ptr<CCalcProgram> program(ParseProgram(text));
        ASSERT_NE(program, nullptr) << text;
        CMultiVarTable& session = m_session->GetSessionTables();
        session.SetContext1(g_tableSessionGlobals, 0);
        program->Execute(session);
    }
    double LaunchVariable()
    {
        return m_session->GetSessionTables()
            .FindTable(g_tableSessionGlobals)
            ->GetNumber(
                m_session->GetSessionTables().FindTable(g_tableSessionGlobals)->FindColumn("t"), 0);
    }

    std::string Cell(int row, const std::string& column)
    {
        return Scheduler().GetTreatmentsTable().GetString(row, column);
    }
    double Number(int row, const std::string& column)
    {
        return Scheduler().GetTreatmentsTable().GetNumber(row, column);
    }
    int Rows() { return Scheduler().GetTreatmentsTable().GetRowCount(); }

    // Handles the events queued (and those they queue).
    void Pump() { m_loop.RunPending(); }
};
