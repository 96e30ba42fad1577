// Instances of the welcome and dropout launches: a row of their own with a copy of the
// template's launch, started with just the clients concerned.

#include "session/scheduler/Scheduler.h"

#include "calc/lang/statements/TreatmentLaunch.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/clients/ServerSocket.h"

#include <cmath>

bool CScheduler::InstantiateLaunch(int templateRow, std::unique_ptr<CGOrQHandler>& handler)
{
    handler.reset();
    CGOrQHandler* prototype = GetLaunchHandler(templateRow);
    if (!prototype)
        return false;
    std::unique_ptr<CGOrQHandler> copy(static_cast<CGOrQHandler*>(prototype->Clone()));
    CTreatmentsTable& treatments = GetTreatmentsTable();
    const int row =
        AddRow(templateRow, treatments.GetString(templateRow, g_varFileName), kStartMethodAuto);
    if (row < 0)
        return false;
    // The copy of a whenever() launch does not repeat: the journal gets it so, in one record.
    std::unique_ptr<CStatementTreatmentLaunch> launch;
    if (const CStatementTreatmentLaunch* original = GetLaunch(templateRow)) {
        launch.reset(original->Clone());
        launch->SetRepeating(0);
    }
    SetLaunch(row, std::move(launch));
    // The instance runs a copy of what the template loaded: its backup copy is the template's.
    treatments.SetBackupFileName(row, treatments.GetString(templateRow, g_varBackupFileName));
    treatments.SetNumberOfSubjects(row, 1);
    if (size_t(templateRow) < m_rowFiles.size()) {
        if (m_rowFiles.size() <= size_t(row))
            m_rowFiles.resize(size_t(row) + 1);
        m_rowFiles[size_t(row)] = m_rowFiles[size_t(templateRow)];
    }
    copy->SetTreatmentRow(row);
    handler = std::move(copy);
    return true;
}

bool CScheduler::PrepareInstance(int treatmentId, const CLongArray& clients)
{
    const int row = treatmentId - 1;
    // The prototype the instance's handler is a copy of; nothing is read again.
    CGOrQHandler* prototype = GetPrototype(row);
    if (!prototype)
        prototype = GetLaunchHandler(TemplateRowOf(row));
    if (!prototype) {
        FailInstance(row, kCouldNotLoad);
        return false;
    }
    CTreatmentsTable& treatments = GetTreatmentsTable();
    if (!prototype->AcceptsNumberOfSubjects(clients.GetSize())) {
        treatments.SetErrorString(row, kWelcomeNeedsOne);
        return false;
    }
    std::string messages;
    bool fine;
    {
        CTreePosition position;
        CMessageCollector collector;
        fine = CheckLaunchHandler(row, *prototype, position) &&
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

namespace {
// A connection that a welcome may take: its client has named itself, it is still open, and it
// belongs to no player (a player is in an instance, or was in one).
bool IsWaitingConnection(const CClientMatcher& matcher, const CGEServerSocket* connection)
{
    return connection && !connection->GetName().empty() && connection->IsConnected() &&
           !matcher.FindPlayerOfConnection(connection);
}
}  // namespace

void CScheduler::FailInstance(int row, const char* reason)
{
    // The next tick drops the launch; nothing tests the row again.
    CTreatmentsTable& treatments = GetTreatmentsTable();
    if (treatments.GetString(row, g_varErrorString).empty())
        treatments.SetErrorString(row, reason);
}

void CScheduler::StartWelcomeForWaitingClients(int row)
{
    if (row < 0 || row != GetWelcomeLaunch())
        return;
    CClientMatcher& matcher = m_host.GetClientMatcher();
    // Every tick comes here: while thousands connect, a walk over the free connections that
    // have not named themselves yet would cost the square of their number.
    if (!matcher.HasNamedFreeConnection())
        return;
    CLongArray list;
    // The rows of the free connections follow the players' rows; a client that has left
    // already is not taken.
    for (int r = matcher.GetPlayerCount(); r < matcher.GetRowCount(); ++r) {
        CPlayer* player = nullptr;
        CGEServerSocket* connection = nullptr;
        matcher.GetPlayerAndConnectionOfRow(r, player, connection);
        if (!player && IsWaitingConnection(matcher, connection))
            list.Add(r);
    }
    if (list.GetSize() == 0)
        return;
    std::unique_ptr<CGOrQHandler> handler;
    if (!InstantiateLaunch(row, handler) || !PrepareInstance(handler->GetTreatmentId(), list))
        return;
    matcher.CreatePlayersForClients(list);
    const bool questionnaire = dynamic_cast<EEXQuester*>(handler.get()) != nullptr;
    if (!matcher.SelectClientsForLaunch(*handler, questionnaire ? 1 : 0, list)) {
        FailInstance(handler->GetTreatmentRow(), kCouldNotSelect);
        return;
    }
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
    // A client that has left, or that a welcome has taken since it said hello, gets none.
    if (!found.found || found.player || !IsWaitingConnection(matcher, found.connection))
        return;
    CLongArray list;
    list.Add(found.row);
    std::unique_ptr<CGOrQHandler> handler;
    if (!InstantiateLaunch(welcome, handler) || !PrepareInstance(handler->GetTreatmentId(), list))
        return;
    const int client = matcher.AdmitClient(-1, clientName);
    if (client < 0) {
        FailInstance(handler->GetTreatmentRow(), kCouldNotSelect);
        return;
    }
    list.SetAt(0, client);
    m_host.StartHandler(std::move(handler), list);
    Tick();
}

void CScheduler::StartDropoutTreatment(int treatmentRow, int clientIndex)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    const double base = std::trunc(treatments.GetNumber(treatmentRow, g_varBaseTreatment) - 1);
    const int baseRow = base >= 0 && base < GetRowCount() ? int(base) : treatmentRow;
    int launch = GetDropoutLaunch(baseRow);
    if (launch == -1)
        launch = GetDefaultDropoutLaunch();
    if (launch == -1)
        return;
    CClientMatcher& matcher = m_host.GetClientMatcher();
    const CPlayer* player = clientIndex >= 0 ? matcher.GetPlayers().GetAt(clientIndex) : nullptr;
    // Only a client that its treatment has let go, and that no instance has taken since. It may
    // have left: the dropout treatment is there for clients that dropped out, and shows its
    // screen when the client connects again.
    if (!player || player->GetTreatmentNumber() != -1) {
        Tick();
        return;
    }
    CLongArray list;
    list.Add(matcher.AdmitClient(clientIndex, ""));
    std::unique_ptr<CGOrQHandler> handler;
    if (!InstantiateLaunch(launch, handler))
        return;
    if (list.GetAt(0) >= 0 && PrepareInstance(handler->GetTreatmentId(), list))
        m_host.StartHandler(std::move(handler), list);
    else
        FailInstance(handler->GetTreatmentRow(), kCouldNotSelect);
    Tick();
}
