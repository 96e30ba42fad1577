// The questionnaire while it runs: its clients are led through the screens one at a time; their
// answers are kept per question form and written as "Q." lines to the session data file; the
// address form leads to the address and payment files; a client is released when the last
// screen is shown, and the run ends with its last client.

#include "session/questionnaire/QuesterHandler.h"

#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/TextUtil.h"
#include "core/objects/TreePosition.h"
#include "platform/Format.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ChangePropagation.h"
#include "session/clients/ClientMatcher.h"
#include "session/files/GameSafe.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/params/StateNames.h"

#include <vector>

namespace {
// The clients of the questionnaire's session; none for a questionnaire outside a session (a
// document's, a launch's prototype), which has no clients.
CClientMatcher* MatcherOf(const CGOrQHandler& handler)
{
    return handler.InSession() ? handler.Session().GetSessionMatcher() : nullptr;
}

// Writes a value into a record of a session table (recorded as a change); nothing when the
// table, the record or the variable is not there.
void SetCell(const std::string& tableName, int record, const std::string& variable,
             const CValue& value)
{
    CMultiVarTable& tables = RunningSessionTables();
    const CVarTable* table = tables.FindTable(tableName);
    if (!table || record < 0 || record >= table->GetRecordCount() ||
        table->FindColumn(variable) < 0)
        return;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(tableName, record);
    tables.SetVariable(variable, value, 0);
}

// The answer as one field of an answer line: a double quote gets a backslash before it, and
// carriage returns and line feeds become the two characters "\r" and "\n", so that an answer
// never breaks its line.
std::string AnswerField(const std::string& answer)
{
    std::string field;
    field.reserve(answer.size());
    for (const char c : answer) {
        if (c == '"')
            field += "\\\"";
        else if (c == '\r')
            field += "\\r";
        else if (c == '\n')
            field += "\\n";
        else
            field += c;
    }
    return field;
}
}  // namespace

CRunningSession& EEXQuester::Session() const
{
    return static_cast<CRunningSession&>(CGOrQHandler::Session());
}

CMultiVarTable& EEXQuester::GetDatabase() { return RunningSessionTables(); }

int EEXQuester::GetNumberOfSubjects() const
{
    const CClientMatcher* matcher = MatcherOf(*this);
    return matcher ? matcher->CountPlayersIn(this) : 0;
}

void EEXQuester::InitTables()
{
    Cleanup();
    CTreePosition position;
    {
        // The check runs for its tables; its messages were seen when the run was started.
        CMessageCollector quiet;
        Check(position);
    }
    if (!m_checkTables)
        return;
    CMultiVarTable& tables = GetDatabase();
    for (int i = 0; i < m_checkTables->GetTableCount(); ++i) {
        const std::string& name = m_checkTables->GetTableName(i);
        tables.AddTable(name);
        tables.FindTable(name)->AddVariablesFrom(*m_checkTables->GetTable(i));
    }
}

int32_t EEXQuester::TextToState(const std::string& text) const
{
    int32_t state = stateNoState;
    return ParseStateName(text, state) ? state : int32_t(stateQuestionnaire);
}

void EEXQuester::Start()
{
    GetDatabase();
    InitTables();
    Session().UpdateTableWindowsOfHandler(nullptr);
    UpdateViews();
}

void EEXQuester::UpdateViews()
{
    CMultiVarTable& tables = GetDatabase();
    if (m_checkTables)
        LogAndSendChanges(Session(), tables, GetId(), GetPeriod(), *m_checkTables);
    else
        LogChanges(Session(), tables, GetId(), GetPeriod());
    tables.ClearChangeInfo();
}

void EEXQuester::ResumeAfterRestore()
{
    GetDatabase().ClearChangeInfo();
    m_clientsPerScreen.SetSize(0);
    for (int i = 0; i < m_screens.GetSize(); ++i)
        m_clientsPerScreen.Add(0);
    CClientMatcher* matcher = MatcherOf(*this);
    if (!matcher)
        return;
    matcher->GetPlayers().ForEachPlayerOfTreatment(GetId(), [&](const CPlayer& player) {
        const int screen = player.GetQuestionnaireScreen();
        if (screen >= 0 && screen < m_clientsPerScreen.GetSize())
            m_clientsPerScreen[screen] += 1;
    });
}

// ---- Start and screens --------------------------------------------------------------------------

std::vector<CPlayer*> EEXQuester::GetClients() const
{
    // The player array keeps the players of each handler in client order: a start or a
    // sending of the tables touches the run's clients only, however many the session has.
    CClientMatcher* matcher = MatcherOf(*this);
    return matcher ? matcher->GetPlayers().GetPlayersOfHandler(this) : std::vector<CPlayer*>();
}

void EEXQuester::StartQuestionnaire()
{
    m_clientsPerScreen.SetSize(0);
    for (int i = 0; i < m_screens.GetSize(); ++i)
        m_clientsPerScreen.Add(0);
    if (CClientMatcher* matcher = MatcherOf(*this))
        matcher->ClearSelection();
    if (m_screens.GetSize() == 0) {
        End();
        return;
    }
    InitTables();
    m_answers.ClearAll();

    const std::vector<CPlayer*> clients = GetClients();
    CMultiVarTable& tables = GetDatabase();
    for (CPlayer* player : clients) {
        const int client = player->GetClientIndex();
        SetCell(g_tableClients, client, g_varTreatmentNumber, CValueReal(GetId()));
        const int row = tables.AddRecord(g_tableParticipations);
        player->SetParticipationRow(row);
        SetCell(g_tableParticipations, row, g_varParticipationID, CValueReal(row + 1));
        SetCell(g_tableParticipations, row, g_varClientNumber, CValueReal(client + 1));
        SetCell(g_tableParticipations, row, g_varSubject,
                CValueReal(player->GetSubjectIndex() + 1));
        SetCell(g_tableParticipations, row, g_varTreatmentNumber, CValueReal(GetId()));
        SetCell(g_tableParticipations, row, g_varStartInPeriod, CValueReal(1));
        SetCell(g_tableParticipations, row, g_varFinishedPeriod, CValueReal(0));
        SendClientRow(*player);
    }
    // Every client gets the tables once, when the rows of all clients are set (sending them
    // again for each client would cost the square of the number of clients).
    SendTablesToClients();
    for (CPlayer* player : clients) {
        if (m_ended || player->GetHandler() != this)
            continue;
        player->SetQuestionnaireState(-1, "");
        Session().SetClientState(*player, stateQuestionnaire);
        ShowScreen(*player, 0);
    }
    if (clients.empty())
        End();
}

namespace {
// The payment columns of an address form: its output questions.
std::vector<CPaymentColumn> PaymentColumns(const EEXQuesterAdress& adress)
{
    std::vector<CPaymentColumn> columns;
    for (int k = 0; k < adress.children.GetSize(); ++k)
        if (const auto* item = dynamic_cast<const EEXQuesterItem*>(adress.children.GetItem(k)))
            columns.push_back({item->label, item->variable, item->inc});
    return columns;
}
}  // namespace

void EEXQuester::ShowScreen(CPlayer& player, int start)
{
    const int32_t treatment = player.GetTreatmentNumber();
    const int count = m_screens.GetSize();
    CMultiVarTable& tables = GetDatabase();
    const int row = player.GetClientIndex();
    int i = start < 0 ? 0 : start;
    bool shown = false;
    while (i < count && !shown) {
        EEXQuesterScreen* screen = GetScreen(i);
        bool applies = true;
        if (auto* form = dynamic_cast<EEXQuesterQuestionnaire*>(screen)) {
            SetCell(g_tableClients, row, g_varParticipate, CValueReal(1));
            double participate = 1;
            if (const CCalcProgram* program = form->GetParsedProgram()) {
                CVarTableContextSaver saver(tables);
                tables.SetContext1(g_tableClients, row);
                program->Execute(tables);
                if (player.GetTreatmentNumber() != treatment)
                    return;  // the program moved the client into another treatment
                CValueReal value(1);
                tables.SetContext1(g_tableClients, row);
                if (tables.GetVariable(g_varParticipate, value, 0))
                    participate = value.GetValue();
                SendClientRow(player);
            }
            applies = participate > 0 || i == count - 1;
        } else if (auto* adress = dynamic_cast<EEXQuesterAdress*>(screen)) {
            applies = adress->HasFields();
            // An address form without fields asks nothing: the first client that passes it
            // has the files written.
            if (!applies && i + 1 < m_clientsPerScreen.GetSize() && m_clientsPerScreen[i + 1] == 0)
                Session().GetHost().MarkPaymentFilesChanged(PaymentColumns(*adress));
        }
        if (applies && screen) {
            SetCell(g_tableClients, row, g_varStateString, CValueString(screen->name));
            UpdateViews();
            player.SetQuestionnaireState(i, screen->name);
            Session().SendEventToClient(player, std::make_unique<CGEMSDoQuester>(i, screen));
            if (CClientMatcher* matcher = MatcherOf(*this))
                matcher->MarkClientsFileChanged();
            shown = true;
        }
        if (i < m_clientsPerScreen.GetSize())
            m_clientsPerScreen[i] += 1;
        if (i > 0)
            WriteAnswers(i - 1, player.GetClientIndex(), player.GetSubjectIndex());
        ++i;
    }
    if (!shown)
        player.SetQuestionnaireState(-1, "done");
    if (i >= count) {
        SetCell(g_tableClients, row, g_varTreatmentNumber, CValueReal(-1));
        SetCell(g_tableParticipations, player.GetParticipationRow(), g_varFinishedPeriod,
                CValueReal(1));
        UpdateViews();
        if (CClientMatcher* matcher = MatcherOf(*this))
            matcher->ReleasePlayer(*this, player);
    }
    EndIfNoClients();
}

void EEXQuester::ShowLastScreen(CPlayer& player)
{
    const int count = m_screens.GetSize();
    if (count > 0)
        Session().SendEventToClient(
            player, std::make_unique<CGEMSDoQuester>(count - 1, GetScreen(count - 1)));
    SetCell(g_tableClients, player.GetClientIndex(), g_varTreatmentNumber, CValueReal(-1));
    UpdateViews();
    if (CClientMatcher* matcher = MatcherOf(*this))
        matcher->ReleasePlayer(*this, player);
}

void EEXQuester::ResendScreen(CPlayer& player)
{
    CMultiVarTable& tables = GetDatabase();
    const CVarTable* clients = tables.FindTable(g_tableClients);
    const int row = player.GetClientIndex();
    if (clients && row >= 0 && row < clients->GetRecordCount())
        player.SendEvent(MakeClientRowMessage(*clients, row));
    const int screen = player.GetQuestionnaireScreen();
    if (const EEXQuesterScreen* shown = GetScreen(screen))
        player.SendEvent(std::make_unique<CGEMSDoQuester>(screen, shown));
}

void EEXQuester::EndIfNoClients()
{
    if (!m_ended && GetNumberOfSubjects() == 0)
        End();
}

void EEXQuester::End()
{
    if (m_ended)
        return;
    m_ended = true;
    OnEnded();
    PostSchedule();
    CRunningSession& session = Session();
    const CMultiVarTable& tables = GetDatabase();
    for (const std::string* name : {&g_tableClients, &g_tableTreatments, &g_tableSessionGlobals})
        session.GetHost().WriteTableToSessionFile(tables, GetId(), *name);
    session.GetHost().WriteSessionFileEndLine(GetId());
    Cleanup();
    session.EndHandler(*this);
}

// ---- Answers ------------------------------------------------------------------------------------

bool EEXQuester::IsValidAnswer(const CPlayer* player, int32_t index, const char* kind,
                               const EEXQuesterScreen*& screen) const
{
    screen = nullptr;
    if (!player)
        return false;
    std::string refusal;
    if (player->GetState() != stateQuestionnaire)
        refusal = "the client is not in the questionnaire";
    else if (index != player->GetQuestionnaireScreen() || !GetScreen(index))
        refusal = StrFormat("screen %d is not the client's screen", int(index));
    else
        screen = GetScreen(index);
    if (refusal.empty())
        return true;
    Session().ReportIgnoredClientInput(*player, std::string(kind) + ": " + refusal);
    return false;
}

void EEXQuester::OnQuesterDone(CPlayer* player, CGESMQuesterDone* event)
{
    const EEXQuesterScreen* screen = nullptr;
    if (!event || !IsValidAnswer(player, event->m_index, "answers", screen))
        return;
    const auto* form = dynamic_cast<const EEXQuesterQuestionnaire*>(screen);
    if (!form) {
        Session().ReportIgnoredClientInput(*player, "answers: the screen is no question form");
        return;
    }
    // The variables the form asks for; the client names nothing else.
    std::vector<std::string> inputs;
    for (int k = 0; k < form->children.GetSize(); ++k)
        if (const auto* item = dynamic_cast<const EEXQuesterItem*>(form->children.GetItem(k));
            item && item->input != 0 && !item->variable.empty())
            inputs.push_back(item->variable);
    for (const std::string& question : event->m_questions)
        if (std::find(inputs.begin(), inputs.end(), question) == inputs.end()) {
            Session().ReportIgnoredClientInput(
                *player, "answers: \"" + question + "\" is no question of the form");
            return;
        }
    const int subject = player->GetSubjectIndex();
    for (size_t k = 0; k < event->m_questions.size(); ++k) {
        // Fewer answers than questions: the answers before stay, the client stays.
        if (k >= event->m_answers.size())
            return;
        m_answers.SetValue(form->name, event->m_questions[k], subject, event->m_answers[k]);
    }
    ShowScreen(*player, event->m_index + 1);
}

void EEXQuester::OnAdressDone(CPlayer* player, CGESMAdressDone* event)
{
    const EEXQuesterScreen* screen = nullptr;
    if (!event || !IsValidAnswer(player, event->m_index, "address", screen))
        return;
    const auto* adress = dynamic_cast<const EEXQuesterAdress*>(screen);
    if (!adress) {
        Session().ReportIgnoredClientInput(*player, "address: the screen is no address form");
        return;
    }
    player->SetSubjectInfo(event->m_subjectInfo);
    // The form's answer on more experiments counts as given: taking over only a "yes" would
    // keep the record's "yes" for a subject who answered "no".
    player->GetSubjectInfo().moreExperiments = event->m_subjectInfo.moreExperiments != 0 ? 1 : 0;
    Session().OnTableChanged(GetId(), g_tableSubjects);
    Session().GetHost().MarkPaymentFilesChanged(PaymentColumns(*adress));
    ShowScreen(*player, event->m_index + 1);
}

void EEXQuester::WriteAnswers(int form, int clientIndex, int subject)
{
    const EEXQuesterScreen* screen = GetScreen(form);
    if (!screen)
        return;
    CRunningSession& session = Session();
    const std::string prefix = StrFormat("%s\t%d\tQ.%s", session.GetSessionName().c_str(),
                                         int(GetId()), screen->name.c_str());
    const CTableData& answers = *m_answers.GetTable(screen->name);
    std::string text = prefix + "\tClientNumber\tSubject";
    for (int c = 0; c < answers.GetColumnCount(); ++c) {
        text += '\t';
        text += answers.GetCell(c, -1);
    }
    text += '\n';
    text += prefix;
    text += StrFormat("\t%d\t%d", clientIndex + 1, subject + 1);
    for (int c = 0; c < answers.GetColumnCount(); ++c) {
        text += '\t';
        text += AnswerField(answers.GetCell(c, subject));
    }
    text += '\n';
    session.GetHost().WriteSessionFileText(text);
}

// ---- Tables to the clients ----------------------------------------------------------------------

void EEXQuester::SendClientRow(CPlayer& player)
{
    const CVarTable* clients = GetDatabase().FindTable(g_tableClients);
    const int row = player.GetClientIndex();
    if (!clients || row < 0 || row >= clients->GetRecordCount())
        return;
    Session().SendEventToClient(player, MakeClientRowMessage(*clients, row));
    Session().UpdateTableWindowsOfHandler(this);
}

std::unique_ptr<CGEMS_PGX_DBModify> EEXQuester::MakeClientRowMessage(const CVarTable& clients,
                                                                     int row) const
{
    CVarTable record;
    record.CopyStructure(clients);
    record.AddRecord();
    record.CopyRecordFrom(0, clients, row);
    CLongArray records;
    records.Add(0);
    return std::make_unique<CGEMS_PGX_DBModify>(GetId(), -1, DBChangeRecord, g_tableClients,
                                                records, record);
}

void EEXQuester::SendTablesToClients()
{
    CMultiVarTable& tables = GetDatabase();
    CRunningSession& session = Session();
    // The log first: no client sees tables that a restore would not bring back. The record
    // holds the whole set as it stands, so the changes waiting in it need no records of their
    // own.
    if (CGameSafe* log = session.GetGameSafe())
        log->WriteTableSet(GetId(), 0, tables);
    if (m_checkTables) {
        // The contexts of a client's set: "globals" and its "subjects" record, where the set
        // has them (a questionnaire's tables are mostly "clients" alone); a context on a table
        // the set lacks would make the set unreadable for the client.
        if (m_checkTables->FindTable(g_tableGlobals))
            m_checkTables->SetContext1(g_tableGlobals, 0);
        // The set has a table where both have it (MergeTables).
        const auto inSet = [&](const std::string& name) {
            return m_checkTables->FindTable(name) && tables.FindTable(name);
        };
        const bool contexts = inSet(g_tableGlobals) && inSet(g_tableSubjects);
        const std::vector<CPlayer*> clients = GetClients();
        if (!contexts) {
            // One set for all: its record is written once and shared by every client's message.
            session.SendMergedTablesToPlayers(clients, GetId(), 0, *m_checkTables, tables);
        } else {
            auto clientTables = std::make_unique<CMultiVarTable>();
            clientTables->MergeTables(*m_checkTables, tables);
            for (size_t i = 0; i < clients.size(); ++i) {
                CPlayer& player = *clients[i];
                clientTables->SetContext2(g_tableGlobals, 0, g_tableSubjects,
                                          player.GetSubjectIndex());
                // The last client's message takes the set (a questionnaire's set holds the
                // session's "clients" table: a copy costs as much as the set).
                session.SendEventToClient(
                    player, i + 1 < clients.size()
                                ? std::make_unique<CGEMS_PGX_DBReplace>(GetId(), 0, *clientTables)
                                : std::make_unique<CGEMS_PGX_DBReplace>(GetId(), 0,
                                                                        std::move(clientTables)));
            }
        }
    }
    session.UpdateTableWindowsOfHandler(this);
    tables.ClearChangeInfo();
}

bool EEXQuester::MarkPaymentFilesOfRestore()
{
    for (int i = 0; i < GetScreenCount(); ++i)
        if (const auto* adress = dynamic_cast<const EEXQuesterAdress*>(GetScreen(i));
            adress && adress->HasFields()) {
            Session().GetHost().MarkPaymentFilesChanged(PaymentColumns(*adress));
            return true;
        }
    return false;
}
