#pragma once
// Running treatments in the session tests: a game read from a treatment text (the text form's
// keyword blocks) running in a session (CSession) on a manual loop, with its players.

#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/files/ImportFile.h"
#include "core/containers/NumberArrays.h"
#include "session/game/Game.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The text of a treatment: the background's numbers and options (background), then the stages
// and the rest (body).
inline std::string TreatmentText(int subjects, int practice, int actual,
                                 const std::string& background, const std::string& body)
{
    return "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = " + std::to_string(subjects) +
           ";\n\t\tnumgroups = 1;\n\t\tnumpracticeperiods = " + std::to_string(practice) +
           ";\n\t\tnumactualperiods = " + std::to_string(actual) + ";\n" + background + "\t}\n" +
           body + "}\n";
}

class GameTest : public RunningSessionTest {
public:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        RegisterTreatmentClasses();
        m_eventHandler = &Session().GetEventHandler();
    }
    void TearDown() override
    {
        EndGameAndSession();
        RunningSessionTest::TearDown();
    }

    // A new session without game, players or tables.
    void ResetGame()
    {
        EndGameAndSession();
        ResetSession();
        m_eventHandler = &Session().GetEventHandler();
    }
    // The game goes while the session's tables, which it holds, still stand, after the end of
    // the session's turns, which may write the clients file with the game's numbers.
    void EndGameAndSession()
    {
        if (m_session)
            m_session->EndTurns();
        if (m_game && m_session)
            m_eventHandler->RemoveHandler(m_game.get());
        m_game.reset();
        EndSession();
    }

    // A game of the treatment text, not registered.
    std::unique_ptr<CGame> MakeGame(const std::string& text)
    {
        m_dir.Write("t.txt", text);
        EEXImportFile file(m_dir.File("t.txt"));
        auto game = std::make_unique<CGame>();
        EXPECT_TRUE(game->ImportText(file)) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
        return game;
    }
    // m_game from the text, with one player per subject (connected clients "c1", "c2", ...)
    // assigned to it, registered with the session (the first treatment of the session gets
    // number 1) in treatments row 0.
    void StartGameOf(const std::string& text, int players)
    {
        m_game = MakeGame(text);
        std::vector<std::string> names;
        for (int i = 0; i < players; ++i)
            names.push_back("c" + std::to_string(i + 1));
        Build(names);
        CLongArray clients;
        for (int i = 0; i < players; ++i)
            clients.Add(i);
        m_game->SetIds(-1, 0);
        Session().RegisterHandler(*m_game, clients);
        for (int i = 0; i < players; ++i)
            Player(i).SetSubjectIndex(i);
        ClearStates();
    }

    CPlayer& Player(int index) { return *Matcher().GetPlayers().GetAt(index); }
    // The value of a variable in a record of a table of the game, as text; "(none)" when the
    // table, record or variable is missing.
    std::string Cell(const std::string& table, const std::string& variable, int record = 0)
    {
        const CVarTable* found = m_game->GetDatabase().FindTable(table);
        if (!found || record >= found->GetRecordCount())
            return "(none)";
        const CValueView cell = found->GetValueCellByName(variable, record);
        return cell ? cell->GetText() : "(none)";
    }

    CSrvrGEHandler* m_eventHandler = nullptr;  // the session's
    std::unique_ptr<CGame> m_game;
    CIgnoredInputLines m_ignored;
};
