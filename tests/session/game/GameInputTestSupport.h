#pragma once
// Subjects' inputs to a running treatment in the session tests: a game of two subjects that
// stand in the active state of its first stage, the ids of its elements by what they show,
// the inputs a client sends, and the messages client gets back, in short form.

#include "GameTestSupport.h"

#include "calc/tables/DBModification.h"
#include "core/objects/TreePosition.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/plots/PlotItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::unique_ptr<EEXDBModification> Modification(const std::string& table,
                                                       const std::string& variable, int record,
                                                       double value)
{
    return std::make_unique<EEXDBModification>(table, variable, record,
                                               std::make_unique<CValueReal>(value));
}

class GameInputTestBase : public GameTest {
public:
    // Two subjects in the active state of the first stage of the first period of the treatment
    // of the background's lines and the stages (two periods).
    // The session starts the stage once both have reached state 12 before it.
    // A game that ran before goes first, with its session. With check set
    // the treatment passes its check first, which decodes the items' layouts as a start does.
    void RunTreatment(const std::string& background, const std::string& stages, bool check = false)
    {
        if (m_game)
            ResetGame();
        StartGameOf(TreatmentText(2, 0, 2, background, stages), 2);
        if (check) {
            CTreePosition position;
            ASSERT_EQ(m_game->Check(position), 1)
                << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
        }
        Handle([&] { m_game->StartRepetition(); });
        ASSERT_EQ(Player(0).GetState(), 13);
        ASSERT_EQ(Player(1).GetState(), 13);
        m_sent.clear();
        ClearStates();
        m_ignored.Clear();
    }

    // The id of the first element of kind T that fits.
    template <class T>
    int32_t Id(const std::function<bool(const T&)>& fits)
    {
        const EEXStageTreeItemRefArray& index = m_game->GetGenParam().GetElementIndex();
        for (int id = 0; id < index.GetSize(); ++id)
            if (const T* element = index.FindElement<T>(id); element && fits(*element))
                return id;
        ADD_FAILURE() << "no such element";
        return -1;
    }
    int32_t Button(const std::string& caption)
    {
        return Id<EEXContractButton>(
            [&](const EEXContractButton& b) { return b.m_name == caption; });
    }
    int32_t Box(const std::string& name)
    {
        return Id<EEXWindow>([&](const EEXWindow& b) { return b.m_name == name; });
    }
    int32_t Item(const std::string& variable)
    {
        return Id<EEXInfoItem>([&](const EEXInfoItem& i) { return i.variable == variable; });
    }
    int32_t Checker(const std::string& message)
    {
        // Checkers of buttons are numbered with their button.
        return Id<EEXChecker>([&](const EEXChecker& c) { return c.message == message; });
    }

    std::unique_ptr<CGESM_PGX_StageDone> StageDone(const std::string& box, int32_t button)
    {
        auto input = std::make_unique<CGESM_PGX_StageDone>(-1, m_game->GetPeriod(), 13);
        input->m_windowID = Box(box);
        input->m_buttonID = button;
        input->m_doUnlockD = 1;
        return input;
    }
    std::unique_ptr<CGESM_PGX_Contract> Contract(int32_t action, const std::string& box,
                                                 int32_t button)
    {
        auto input = std::make_unique<CGESM_PGX_Contract>();
        input->m_period = m_game->GetPeriod();
        input->m_state = 13;
        input->m_action = action;
        input->m_windowID = box.empty() ? -1 : Box(box);
        input->m_buttonID = button;
        return input;
    }
    // A table of records with one real variable.
    static void Records(CVarTable& table, const std::string& variable,
                        const std::vector<double>& values)
    {
        for (double value : values) {
            const int r = table.AddRecord();
            if (table.FindColumn(variable) < 0)
                table.AddVariable(variable, CValueReal(0));
            table.SetValueByName(variable, r, CValueReal(value));
        }
    }

    // The class names of the messages client 0 got, short: "echo" for its input, "checker n"
    // (with "+input" when the input travels with it), "done n" for a stage-done of state n,
    // "changes" and "unlock".
    std::vector<std::string> Sent(int client = 0) const
    {
        std::vector<std::string> names;
        for (const CSentEvent& sent : m_sent) {
            if (sent.clientIndex != client)
                continue;
            const CGameEvent* event = sent.event.get();
            if (const auto* checker = dynamic_cast<const CGEMS_PGX_CheckerMessage*>(event))
                names.push_back("checker " + std::to_string(checker->m_checkerID) +
                                (checker->m_buttonPressedEvent ? "+input" : ""));
            else if (const auto* done = dynamic_cast<const CGESM_PGX_StageDone*>(event))
                names.push_back(done->m_buttonID == -1 && done->m_windowID == -1 &&
                                        done->m_modifications.GetSize() == 0 &&
                                        done->m_doUnlockD == 0
                                    ? "done " + std::to_string(done->m_state)
                                    : "echo");
            else if (dynamic_cast<const CGEMS_PGX_DBModify*>(event))
                names.push_back("changes");
            else if (dynamic_cast<const CGEMS_PGX_Unlock*>(event))
                names.push_back("unlock");
            else
                names.push_back("echo");
        }
        return names;
    }
    int Records(const std::string& table)
    {
        const CVarTable* found = m_game->GetDatabase().FindTable(table);
        return found ? found->GetRecordCount() : -1;
    }
};

using Names = std::vector<std::string>;
