// Instances of the welcome and dropout launches: a row of their own with a copy of the
// template's launch, started with just the clients concerned.

#include "session/Scheduler.h"

#include "calc/lang/statements/TreatmentLaunch.h"
#include "core/GlobalNames.h"
#include "core/Message.h"
#include "core/NumberArrays.h"
#include "core/TreePosition.h"
#include "session/ClientMatcher.h"
#include "session/QuesterHandler.h"
#include "session/ServerSocket.h"

#include <cmath>

// Clones the template's handler and gives the clone a row of its own. The caller owns the result;
// on false it is empty, because it is reset first and filled only in the last step.
bool CScheduler::InstantiateLaunch(int templateRow, std::unique_ptr<CGOrQHandler>& handler)
{
    handler.reset();
    CGOrQHandler* prototype = GetLaunchHandler(templateRow);
    if (!prototype)
        return false;
    std::unique_ptr<CGOrQHandler> copy(static_cast<CGOrQHandler*>(prototype->Clone()));
    CTreatmentsTable& treatments = GetTreatmentsTable();
    const int row = AddRow(templateRow, treatments.GetString(templateRow, g_varFileName),
                           kStartMethodAuto);
    if (row < 0)
        return false;
    const CStatementTreatmentLaunch* launch = GetLaunch(templateRow);
    SetLaunch(row, launch ? std::unique_ptr<CStatementTreatmentLaunch>(launch->Clone()) : nullptr);
    treatments.SetBackupFileName(row, treatments.GetString(templateRow, g_varBackupFileName));
    treatments.SetNumberOfSubjects(row, 1);
    // The callers pass the clone's treatment id to PrepareInstance, which takes 1 off to find the
    // row, so the clone must know its new row by then.
    copy->SetTreatmentRow(row);
    handler = std::move(copy);
    return true;
}

// Only the size of the list is read here, so callers may pass matcher rows before any player
// exists. A failed check leaves its reason in the row's error string.
bool CScheduler::PrepareInstance(int treatmentId, const CLongArray& clients)
{
    const int row = treatmentId - 1;
    CGOrQHandler* prototype = GetLaunchHandler(row);
    if (!prototype)
        return false;
    CTreatmentsTable& treatments = GetTreatmentsTable();
    if (!prototype->AcceptsNumberOfSubjects(clients.GetSize())) {
        treatments.SetErrorString(row, kWelcomeNeedsOne);
        return false;
    }
    std::string messages;
    bool fine;
    {
        CTreePosition position;
        // The collector lives only in this block, so its text is copied out before the block ends.
        CMessageCollector collector;
        fine = prototype->Check(position) != 0 &&
               prototype->CheckForStart(SessionTables(), position) != 0;
        messages = collector.GetMessages();
    }
    if (!fine) {
        treatments.SetErrorString(row, messages.empty() ? std::string(kCouldNotStart) : messages);
        DropLaunch(row);
        return false;
    }
    return true;
}

void CScheduler::StartWelcomeForWaitingClients(int row)
{
    // GetWelcomeLaunch gives -1 when there is none, so a row of -1 would match it without the
    // first test.
    if (row < 0 || row != GetWelcomeLaunch())
        return;
    CClientMatcher& matcher = m_host.GetClientMatcher();
    CLongArray list;
    // The rows of the free connections follow the players' rows.
    for (int r = matcher.GetPlayerCount(); r < matcher.GetRowCount(); ++r) {
        CPlayer* player = nullptr;
        CGEServerSocket* connection = nullptr;
        matcher.GetPlayerAndConnectionOfRow(r, player, connection);
        // With 3 players and 5 rows, rows 3 and 4 are looked at; a connection still without a name
        // is passed over.
        if (!player && connection && !connection->GetName().empty())
            list.Add(r);
    }
    if (list.GetSize() == 0)
        return;
    std::unique_ptr<CGOrQHandler> handler;
    if (!InstantiateLaunch(row, handler) || !PrepareInstance(handler->GetTreatmentId(), list))
        return;
    // Players are made only once the launch has passed its checks.
    matcher.CreatePlayersForClients(list);
    const bool questionnaire = dynamic_cast<EEXQuester*>(handler.get()) != nullptr;
    if (!matcher.SelectClientsForLaunch(*handler, questionnaire ? 1 : 0, list))
        return;
    m_host.StartHandler(std::move(handler), list);
    Tick();
}

void CScheduler::StartWelcomeForClient(const std::string& clientName)
{
    const int welcome = GetWelcomeLaunch();
    if (welcome == -1)
        return;
    CClientMatcher& matcher = m_host.GetClientMatcher();
    const CClientSearchResult found = matcher.FindClientByName(clientName);
    if (!found.found)
        return;
    CLongArray list;
    // The matcher row only brings the list to a size of one for the check; the admitted client's
    // index replaces it before the start.
    list.Add(found.row);
    std::unique_ptr<CGOrQHandler> handler;
    if (!InstantiateLaunch(welcome, handler) || !PrepareInstance(handler->GetTreatmentId(), list))
        return;
    const int client = matcher.AdmitClient(-1, clientName);
    if (client < 0)
        return;
    list.SetAt(0, client);
    m_host.StartHandler(std::move(handler), list);
    Tick();
}

void CScheduler::StartDropoutTreatment(int treatmentRow, int clientIndex)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    // The base treatment counts from 1: a value of 3 gives row 2, while 0 gives -1 and falls back
    // to the treatment's own row. The range is tested before the cast, since converting an
    // out-of-range double to int is undefined.
    const double base = std::trunc(treatments.GetNumber(treatmentRow, g_varBaseTreatment) - 1);
    const int baseRow = base >= 0 && base < GetRowCount() ? int(base) : treatmentRow;
    // The base row's own launch goes before the default; with neither, the client is not even
    // admitted.
    int launch = GetDropoutLaunch(baseRow);
    if (launch == -1)
        launch = GetDefaultDropoutLaunch();
    if (launch == -1)
        return;
    CClientMatcher& matcher = m_host.GetClientMatcher();
    CLongArray list;
    list.Add(matcher.AdmitClient(clientIndex, ""));
    std::unique_ptr<CGOrQHandler> handler;
    if (!InstantiateLaunch(launch, handler))
        return;
    // When admission or a check fails nothing starts, but the tick still runs.
    if (list.GetAt(0) >= 0 && PrepareInstance(handler->GetTreatmentId(), list))
        m_host.StartHandler(std::move(handler), list);
    Tick();
}
