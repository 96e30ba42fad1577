// The clients file, its previous copy and the client order file of the client matcher.
//
// Clients file: one line per player in client index order, then one line per free connection in
// list order; fields separated by tabs, lines ending in CR LF. A player line holds the client
// name, the IP address of its connection (empty without one), "x", the client index, treatment
// number, subject index, period, participation row, state, state text, money set-up flag,
// questionnaire screen, stop-after-period flag and has-address flag, then the eight fields of
// the address record. A free connection line holds the client name, the IP address and ".".

#include "session/clients/ClientMatcher.h"

#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "core/text/TextUtil.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "session/files/FileRewrite.h"
#include "session/clients/Player.h"
#include "session/clients/ServerSocket.h"
#include "session/clients/SessionCalls.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <charconv>
#include <utility>

namespace {

const char kClientsFileSuffix[] = "_clients.txt";
const char kPreviousClientsFileSuffix[] = "_clients_prev.txt";
const char kClientOrderFileName[] = "@lastclt.txt";
const char kNoClientsFile[] = "Could not find client info file at %s.";
const char kUnknownClientMarker[] = "Error in client info file line %d, unknown client identifier.";
// A restore that reads the previous copy of the clients file: "%s" the file, "%s" what is wrong
// with it, "%s" the copy, "%s" the clients that stand there one change back.
const char kClientsFilePassedOver[] =
    "The clients file %s %s: its previous copy %s is read instead, which is one change older%s.";
const char kClientsBackThere[] = "; there %s stand where they stood before that change";
// At most this many client numbers are listed.
constexpr int kListedClients = 20;

// The lines of the text that end in a line feed.
std::vector<std::string> WholeLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// kClientsFilePassedOver for the file passed over and the previous copy read instead: the
// clients (by number, from 1) whose lines in the copy are not those of the file's whole lines.
std::string DescribePassedOver(const std::string& path, const std::string& previous)
{
    const std::string text = ReadWhole(path);
    const char* what = !PathExists(path) ? "is missing" : text.empty() ? "is empty" : "is cut off";
    const std::vector<std::string> lines = WholeLines(text);
    const std::vector<std::string> older = WholeLines(ReadWhole(previous));
    std::vector<int> back;
    for (size_t i = 0; i < older.size(); ++i) {
        // A free connection's line ("name TAB address TAB .") is no client's.
        std::string fields = older[i];
        ExtractTabField(fields);
        ExtractTabField(fields);
        if (ExtractTabField(fields) != g_markX)
            continue;
        if (i >= lines.size() || lines[i] != older[i])
            back.push_back(int(i) + 1);
    }
    std::string clients;
    for (size_t k = 0; k < back.size() && k < size_t(kListedClients); ++k)
        clients += (k == 0 ? "" : ", ") + std::to_string(back[k]);
    if (back.size() > size_t(kListedClients))
        clients += StrFormat(" and %d more", int(back.size()) - kListedClients);
    return StrFormat(
        kClientsFilePassedOver, path.c_str(), what, previous.c_str(),
        back.empty() ? ""
                     : StrFormat(kClientsBackThere,
                                 ((back.size() == 1 ? "client " : "clients ") + clients).c_str())
                           .c_str());
}

// The running session's address directory and name; the working directory and no name
// without a session (the editor's view of the client order, tests). Looked up, not given:
// GetClientOrderFileName is a free function that the editor calls with or without a session.
std::string AddressDirectory()
{
    const ISessionCalls* session = GetSessionCalls();
    return session ? session->GetAddressDirectory() : ".";
}

std::string SessionName()
{
    const ISessionCalls* session = GetSessionCalls();
    return session ? session->GetSessionName() : std::string();
}

std::string ClientsFilePath(const std::string& sessionName, const char* suffix)
{
    return JoinPath(AddressDirectory(), sessionName + suffix);
}

// The next field read as "%d" into value; a field that is no number leaves it unchanged.
bool ReadIntField(std::string& line, int32_t& value)
{
    int number = 0;
    if (!ReadLeadingInteger(ExtractTabField(line), number))
        return false;
    value = number;
    return true;
}

}  // namespace

std::string CClientMatcher::GetClientsFileName() const
{
    return ClientsFilePath(SessionName(), kClientsFileSuffix);
}

std::string GetClientOrderFileName() { return JoinPath(AddressDirectory(), kClientOrderFileName); }

void CClientMatcher::SetClientsFileLoop(CEventLoop* loop)
{
    WriteClientsFileIfChanged();  // a write posted to the old loop is dropped
    m_clientsFileWrite.SetLoop(loop);
}

void CClientMatcher::SetClientsFileDeferral(std::function<bool()> defer)
{
    m_clientsFileDeferral = std::move(defer);
}

void CClientMatcher::MarkClientsFileChanged()
{
    if (m_clientsFileWrite.IsPending())
        return;  // the write waiting for the first change takes this one too
    if (m_clientsFileDeferral && m_clientsFileDeferral()) {
        m_clientsFileWrite.MarkHeld();  // written at the end of the turn
        return;
    }
    m_clientsFileWrite.Mark();
}

void CClientMatcher::WriteClientsFileAtTurnEnd()
{
    if (m_clientsFileDeferral && m_clientsFileDeferral()) {
        m_clientsFileWrite.MarkHeld();
        return;
    }
    WriteClientsFile();
}

void CClientMatcher::WriteClientsFileIfChanged() { m_clientsFileWrite.WriteIfPending(); }

namespace {

void AppendNumber(std::string& out, int32_t value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The seven texts of an address record in field order.
std::array<const std::string*, 7> AddressTexts(const CSubjectInfo& info)
{
    return {&info.firstName, &info.lastName,  &info.adress,      &info.zipCode,
            &info.location,  &info.telNumber, &info.emailAddress};
}

}  // namespace

bool CClientMatcher::CPlayerLine::Matches(const CPlayer& player, const std::string& newAddress,
                                          const std::array<int32_t, 10>& newNumbers) const
{
    if (!made || numbers != newNumbers || name != player.GetClientName() || address != newAddress ||
        stateText != player.GetStateText())
        return false;
    const CSubjectInfo& info = player.GetSubjectInfo();
    const auto texts = AddressTexts(info);
    for (size_t i = 0; i < texts.size(); ++i)
        if (*texts[i] != addressTexts[i])
            return false;
    return moreExperiments == info.moreExperiments;
}

void CClientMatcher::WriteClientsFile()
{
    if (m_clientsFileFrozen) {
        m_clientsFileWrite.Clear();
        return;
    }
    if (Session().IsHoldingFiles()) {
        m_clientsFileWrite.MarkHeld();
        return;
    }
    m_clientsFileWrite.Clear();
    MakeClientsFileText();
    if (m_holdingWrites) {
        if (m_heldTexts.size() == 2) {
            std::swap(m_heldTexts[0], m_heldTexts[1]);
            m_heldTexts[1] = m_clientsFileText;
        } else {
            m_heldTexts.push_back(m_clientsFileText);
        }
        return;
    }
    const std::string sessionName = SessionName();
    RewriteFileKeepingPrevious(ClientsFilePath(sessionName, kClientsFileSuffix),
                               ClientsFilePath(sessionName, kPreviousClientsFileSuffix),
                               [&](CStdioFile& file) { file.WriteString(m_clientsFileText); });
}

void CClientMatcher::ReleaseClientsFileWrites(bool write)
{
    m_holdingWrites = false;
    if (!write)
        m_heldTexts.clear();
    const std::string sessionName = SessionName();
    for (const std::string& text : m_heldTexts)
        RewriteFileKeepingPrevious(ClientsFilePath(sessionName, kClientsFileSuffix),
                                   ClientsFilePath(sessionName, kPreviousClientsFileSuffix),
                                   [&](CStdioFile& file) { file.WriteString(text); });
    m_heldTexts.clear();
}

std::string CClientMatcher::CClientsCommitFile::GetCommitFolder() const
{
    return AddressDirectory();
}

bool CClientMatcher::CClientsCommitFile::StageCommitChange(CCommitFailure& failure)
{
    m_matcher.m_clientsFileWrite.Clear();
    m_matcher.MakeClientsFileText();
    const std::string path = ClientsFilePath(SessionName(), kClientsFileSuffix);
    if (StageInGroup(
            path, [&](CStdioFile& file) { file.WriteString(m_matcher.m_clientsFileText); }, 0,
            &failure.error, StagingPathOf(path)))
        return true;
    failure.path = StagingPathOf(path);
    return false;
}

bool CClientMatcher::CClientsCommitFile::FinishCommitChange(CCommitFailure& failure)
{
    return Install(failure, true);
}

bool CClientMatcher::CClientsCommitFile::RenameCommitChange(CCommitFailure& failure)
{
    return Install(failure, false);
}

bool CClientMatcher::CClientsCommitFile::Install(CCommitFailure& failure, bool syncFolder)
{
    const std::string sessionName = SessionName();
    const std::string path = ClientsFilePath(sessionName, kClientsFileSuffix);
    if (InstallRewrittenFile(path, ClientsFilePath(sessionName, kPreviousClientsFileSuffix),
                             &failure.error, syncFolder))
        return true;
    failure.path = path;
    return false;
}

void CClientMatcher::MakeClientsFileText()
{
    if (m_playerLines.size() > size_t(GetPlayerCount()))
        m_playerLines.clear();  // another set of players
    m_playerLines.resize(size_t(GetPlayerCount()));
    std::string& content = m_clientsFileText;
    content.clear();
    for (int j = 0; j < GetPlayerCount(); ++j) {
        const CPlayer& player = *m_players->GetAt(j);
        const CGEServerSocket* connection = player.GetConnection();
        static const std::string kNoAddress;
        const std::string& address = connection ? connection->GetIPAddress() : kNoAddress;
        const std::array<int32_t, 10> numbers = {
            player.GetClientIndex(), player.GetTreatmentNumber(),     player.GetSubjectIndex(),
            player.GetPeriod(),      player.GetParticipationRow(),    player.GetState(),
            player.GetMoneySetUp(),  player.GetQuestionnaireScreen(), player.GetStopAfterPeriod(),
            player.GetHasAddress()};
        CPlayerLine& cached = m_playerLines[size_t(j)];
        if (!cached.Matches(player, address, numbers)) {
            const CSubjectInfo& info = player.GetSubjectInfo();
            cached.name = player.GetClientName();
            cached.address = address;
            cached.stateText = player.GetStateText();
            cached.numbers = numbers;
            const auto texts = AddressTexts(info);
            for (size_t i = 0; i < texts.size(); ++i)
                cached.addressTexts[i] = *texts[i];
            cached.moreExperiments = info.moreExperiments;
            cached.made = true;
            // name, address, "x", then "\t%d" five times, "\t%d\t%s" (state, its text; the
            // text up to a NUL, as "%s" takes it), "\t%d" four times, then the address record.
            std::string& line = cached.line;
            line.clear();
            line += cached.name;
            line += g_tab;
            line += address;
            line += g_tab;
            line += g_markX;
            for (size_t i = 0; i < numbers.size(); ++i) {
                line += '\t';
                AppendNumber(line, numbers[i]);
                if (i == 5) {
                    line += '\t';
                    line += cached.stateText.c_str();
                }
            }
            line += g_tab;
            line += info.FormatLine();
            line += g_newline;
        }
        content += cached.line;
    }
    for (const auto& connection : m_connections)
        if (!FindPlayerOfConnection(connection.get()))
            content += connection->GetName() + g_tab + connection->GetIPAddress() + g_tab +
                       g_markDot + g_newline;
}

int CClientMatcher::ReadClientsFile(const std::string& sessionName, const CRestorePoint& point)
{
    const std::string path = ClientsFilePath(sessionName, kClientsFileSuffix);
    std::string chosen = point.RewrittenFile(path, kClientsCommitKey);
    if (chosen == path) {
        // A file that is not whole is passed over for its previous copy, and that is said.
        const std::string previous = ClientsFilePath(sessionName, kPreviousClientsFileSuffix);
        chosen = ChooseCompleteTextFile(path, previous);
        if (chosen == previous)
            ShowMessage(DescribePassedOver(path, previous));
    }
    CStdioFile file;
    try {
        file.Open(chosen, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
    } catch (const CFileException&) {
        ShowMessage(StrFormat(kNoClientsFile, path.c_str()));
        return 0;
    }
    std::string line;
    for (int lineNumber = 0;; ++lineNumber) {
        try {
            if (!file.ReadString(line))
                break;
        } catch (const CFileException&) {
            ShowMessage(StrFormat(kNoClientsFile, path.c_str()));
            return 0;
        }
        const std::string name = ExtractTabField(line);
        ExtractTabField(line);  // the IP address belongs to the connection
        const std::string marker = ExtractTabField(line);
        if (marker == g_markDot)
            continue;
        if (marker != g_markX) {
            ShowMessage(StrFormat(kUnknownClientMarker, lineNumber));
            return 0;
        }
        const CClientSearchResult found = FindClientByName(name);
        CPlayer& player = *GetPlayers().AddPlayer(name);
        if (found.connection && !found.player) {
            // The connection joins the end of the group of the players' connections.
            const int position = CountMappedConnections();
            Map(found.connection, &player);
            MoveListEntry(FindConnectionIndex(found.connection), position);
        }
        // The client index is the player's place in the array: the written index is passed
        // over, so that a damaged number cannot make two players answer to one index.
        int32_t value = player.GetClientIndex();
        ReadIntField(line, value);
        if (value = player.GetTreatmentNumber(); ReadIntField(line, value))
            player.SetTreatmentNumber(value);
        if (value = player.GetSubjectIndex(); ReadIntField(line, value))
            player.SetSubjectIndex(value);
        if (value = player.GetPeriod(); ReadIntField(line, value))
            player.SetPeriod(value);
        if (value = player.GetParticipationRow(); ReadIntField(line, value))
            player.SetParticipationRow(value);
        if (value = player.GetState(); ReadIntField(line, value))
            player.SetState(value);
        const std::string stateText = ExtractTabField(line);
        player.SetStateText(stateText);
        if (value = 0; ReadIntField(line, value))
            player.SetMoneySetUp(value != 0 ? 1 : 0);
        if (value = -1; ReadIntField(line, value) && value >= 0)
            player.SetQuestionnaireState(value, stateText);
        if (value = player.GetStopAfterPeriod(); ReadIntField(line, value))
            player.SetStopAfterPeriod(value);
        if (value = 0; ReadIntField(line, value))
            player.SetHasAddress(value != 0 ? 1 : 0);
        player.GetSubjectInfo().ParseLine(line);
    }
    ResizeSelectionToRows();
    return 1;
}

void CClientMatcher::SaveClientOrder()
{
    WriteClientsFileIfChanged();
    const std::string sessionName = SessionName();
    CopyFile(ChooseCompleteTextFile(ClientsFilePath(sessionName, kClientsFileSuffix),
                                    ClientsFilePath(sessionName, kPreviousClientsFileSuffix)),
             GetClientOrderFileName(), true);
}

bool ReadClientOrder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    try {
        CStdioFile file(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
        std::string line;
        while (file.ReadString(line, kMaxClientOrderLineLength)) {
            std::string name = ExtractTabField(line);
            if (name.empty())
                break;
            names.push_back(std::move(name));
        }
    } catch (const CFileException&) {
        return false;
    }
    return true;
}
