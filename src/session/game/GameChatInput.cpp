// What a running treatment does with a subject's chat line.

#include "session/game/Game.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "protocol/InputMessages.h"
#include "session/game/GameInputRules.h"
#include "session/clients/Player.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"

#include <memory>
#include <string>
#include <vector>

// Takes a chat line through screen lookup, column extraction and a trial on a copy of the tables
// before it touches the real ones. A refusal at any of these steps ends the handling before the
// echo. Past that point an objecting checker is answered with its id and nothing is stored, while
// an accepted line is appended as records on which the chat box's programs run, followed by the
// view update and a closing message.
void CGame::OnChat(CPlayer* player, CGESM_PGX_Chat* event)
{
    if (!player || !event)
        return;
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    auto* chat = GetGenParam().GetElementIndex().FindElement<EEXChatterbox>(event->m_windowID);
    if (!screen->HasElement(chat))
        return RefuseInput(*player, "chat", "no chat box of the screen");
    std::unique_ptr<CVarTable> kept;
    const CVarTable& entry = m_inputChecks.EnteredColumns(*player, "chat", *screen, event->m_entry,
                                                          chat->table, nullptr, kept);
    std::string refusal;
    const EEXChecker* objecting =
        m_inputChecks.CheckOnACopy(*player, entry, chat->table, &chat->m_checkers,
                                   event->m_IDsOfAcceptedCheckers, screen, refusal);
    if (!refusal.empty())
        return RefuseInput(*player, "chat", refusal);

    Echo(*player, *event);
    if (objecting) {
        // The message carries the chat event only if the checker has both a yes and a no text;
        // with either one empty it carries null.
        const bool withInput = !objecting->yesButtonStr.empty() && !objecting->noButtonStr.empty();
        SendCheckerMessage(*player, state, objecting->GetId(), withInput ? event : nullptr);
        return;
    }
    CMultiVarTable& tables = *m_database;
    CVarTableContextSaver saver(tables);
    const std::vector<int> records = m_inputChecks.AppendRecords(*player, entry, chat->table);
    m_programRuns.RunRecordPrograms(*player, &chat->m_programs, records);
    AfterInputSteps();
    UpdateViews();
    // The -1 stands where a checker's id would go: no checker objected.
    SendCheckerMessage(*player, state, -1, nullptr);
}
