// The application object's life: construction, start-up (InitInstance), listening, the session
// log, quitting and the session's files at the end; the other parts are named in SrvrApp.h.

#include "app/SrvrApp.h"

#include "app/SessionFiles.h"
#include "core/files/FileHelpers.h"
#include "core/messages/Message.h"
#include "core/services/SystemHelpers.h"
#include "core/time/TimeHelpers.h"
#include "platform/EventLoop.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/clients/ServerListeningSocket.h"
#include "session/turns/TurnCommit.h"
#include "treatment/params/GameParam.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {
CSrvrApp* g_srvrApp = nullptr;

// The system's text of an error number, at most 255 characters.
std::string SystemErrorText(int error)
{
    std::string text = std::strerror(error);
    if (text.size() > 255)
        text.resize(255);
    return text;
}
}  // namespace

CSrvrApp::CSrvrApp(const std::string& workingDirectory, CEventLoop* loop)
    : m_ownLoop(loop ? nullptr : std::make_unique<CManualEventLoop>()),
      m_loop(loop ? loop : m_ownLoop.get()),
      m_networked(loop != nullptr)
{
    if (g_srvrApp)
        throw std::logic_error("a second application object");
    m_settings.dirs.SetAll(workingDirectory);
    m_session = std::make_unique<CSession>(*m_loop, m_files, m_documents);
    m_files.JoinSession(*m_session);
    m_documents.JoinSession(*m_session);
    g_srvrApp = this;
    SetApp(this);
    SetRunningSession(m_session.get());
    SetLanguageHost(m_session.get());
}

CSrvrApp::~CSrvrApp()
{
    // The held treatment leaves the list of documents while that list still stands.
    m_openTreatment.reset();
    // Nothing is accepted any more, then the connections go while the services still stand.
    m_listeningSocket.reset();
    // What waits for the end of a turn is written (and sent) as the session had it; so is a
    // change still waiting for the clients file, the treatments file and the payment files.
    m_session->EndTurns();
    m_files.WritePaymentFilesIfChanged();
    // The session data file and the time file close with the file set.
    m_session->Close();
    SetLanguageHost(nullptr);
    SetRunningSession(nullptr);
    SetApp(nullptr);
    g_srvrApp = nullptr;
}

CSrvrApp& GetSrvrApp()
{
    if (!g_srvrApp)
        throw std::logic_error("no application object");
    return *g_srvrApp;
}

bool HasSrvrApp() { return g_srvrApp != nullptr; }

bool GetUsableWorkingDirectory(std::string& directory)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    if (error || !IsDirectoryWritable(path.string()))
        return false;
    directory = path.string();
    return true;
}

void ShowStartUpMessage(const std::string& text) { GetMessageUi().ShowMessageBox(text); }

EStartUpResult CSrvrApp::InitInstance(const std::vector<std::string>& arguments,
                                      const std::string& sessionName,
                                      const std::string& sessionDate)
{
    // A stale note to the clients that the server ended goes, in the working directory: the
    // command line has not moved the clients' directory yet.
    RemoveFileQuietly(JoinPath(m_settings.dirs.pellorDir, "@arakiri.txt"));

    // The windows (templates, main frame) are made here when there is a display.

    m_settings.sessionName = sessionName;
    m_settings.sessionDate = sessionDate;
    if (!arguments.empty()) {
        const EStartUpResult result =
            CCommandLineReader(m_settings, *this).ReadCommandLine(arguments);
        if (result != startUpRunning)
            return result;
    }
    SetDataFolder(m_settings.dirs.xlsDir);

    // A session to restore whose info file is not there (or is none) is told as such, before
    // this session's own files are looked at.
    if (!m_settings.restoreFile.empty() && !m_files.CheckSessionInfoFile(m_settings.restoreFile))
        return startUpFailed;
    if (!RefuseToOverwriteEarlierSession())
        return startUpFailed;
    if (!OpenSessionLog())
        return startUpFailed;
    m_files.NameAddressAndPaymentFiles();

    // A session that restores another gets its info file once the restore has written its
    // files: until then the newest info file is still the one of the session to restore. A new
    // session without its info file could not be restored after a crash: it does not start.
    if (m_settings.restoreFile.empty() && !m_files.WriteSessionInfo())
        return startUpFailed;

    m_session->CreateSessionTables();
    m_session->GetScheduler().SetFiles(m_settings.dirs.tempDir, m_settings.dirs.gsfDir,
                                       m_session->GetSessionName());

    // The treatment that /TREATMENT named is opened and held; a new empty treatment document
    // comes with the documents.
    if (!m_settings.treatmentFile.empty() && !m_treatmentOpenedByWindows)
        OpenTreatmentFile(m_settings.treatmentFile);

    if (m_networked) {
        if (!WriteServerAddressFile() || !StartListening())
            return startUpFailed;
    }
    // The monotonic clock of 64 bits does not run out: no warning for a computer that has run
    // for long.
    m_session->GetClientMatcher().WriteClientsFile();
    // The start of the /TREATMENT treatment comes with the treatment documents.

    SetStartUpFinished(true);
    return startUpRunning;
}

bool CSrvrApp::WriteServerAddressFile()
{
    std::string addresses;
    const std::string path = JoinPath(m_settings.dirs.pellorDir, kServerAddressFileName);
    if (GetLocalIpAddresses(addresses) && !addresses.empty()) {
        try {
            CFileStream file(path, CFileStream::modeWrite);
            file.Write(addresses.data(), addresses.size());
            file.Close();
            return true;
        } catch (const CFileException&) {
        }
    }
    ShowStartUpMessage(kAddressMessage);
    return false;
}

bool CSrvrApp::StartListening()
{
    auto socket = std::make_unique<CServerListeningSocket>(*m_loop, m_session->GetEventHandler(),
                                                           m_session->GetClientMatcher());
    const int error = m_anyLoopbackPort ? socket->Listen("127.0.0.1", 0)
                                        : socket->ListenOnChannel(m_settings.channel);
    if (error != 0) {
        ShowStartUpMessage(kNetworkMessage);
        return false;
    }
    m_listeningSocket = std::move(socket);
    return true;
}

uint16_t CSrvrApp::GetListeningPort() const
{
    return m_listeningSocket ? m_listeningSocket->GetLocalPort() : 0;
}

std::string CSrvrApp::DescribeNetwork() const
{
    const uint16_t port = GetListeningPort();
    return port == 0 ? std::string() : StrFormat("Listening for clients on port %d\n", int(port));
}

bool CSrvrApp::RefuseToOverwriteEarlierSession()
{
    const std::pair<const std::string*, const char*> files[] = {
        {&m_settings.dirs.gsfDir, CGameSafe::kExtension},
        {&m_settings.dirs.xlsDir, ".xls"},
        {&m_settings.dirs.sbjDir, ".sbj"},
        {&m_settings.dirs.adrDir, ".adr"},
        {&m_settings.dirs.payDir, ".pay"}};
    for (const auto& [directory, extension] : files) {
        const std::string path = JoinPath(*directory, m_settings.sessionName + extension);
        CFileStream file;
        try {
            file.Open(path, CFileStream::modeRead);
        } catch (const CFileException& e) {
            if (e.m_lOsError == ENOENT)
                continue;
            ShowStartUpMessage(StrFormat(kFileNotCreatableMessage, path.c_str(),
                                         SystemErrorText(e.m_lOsError).c_str()));
            return false;
        }
        ShowStartUpMessage(SessionExistsMessage(path));
        return false;
    }
    return true;
}

std::string CSrvrApp::SessionExistsMessage(const std::string& path) const
{
    return StrFormat(kFileExistsMessage, path.c_str()) +
           (m_settings.sessionNameAsked ? kAskedNameHint : kSameMinuteHint);
}

bool CSrvrApp::OpenSessionLog()
{
    // The log's name is claimed with a new file first, so that a server started at the same
    // moment with the same directories cannot empty this session's log, nor this one its log.
    const std::string path =
        JoinPath(m_settings.dirs.gsfDir, m_settings.sessionName + CGameSafe::kExtension);
    int error = 0;
    if (!CreateNewFile(path, &error)) {
        if (error == EEXIST)
            ShowStartUpMessage(SessionExistsMessage(path));
        else
            ShowStartUpMessage(
                StrFormat(kFileNotCreatableMessage, path.c_str(), SystemErrorText(error).c_str()));
        return false;
    }
    m_sessionNameClaimed = true;
    try {
        m_session->GetSessionLog().Open(m_settings.dirs.gsfDir, m_settings.sessionName);
    } catch (const CFileException& e) {
        m_sessionNameClaimed = false;
        RemoveFileQuietly(path);
        ShowStartUpMessage(StrFormat(kFileNotCreatableMessage, path.c_str(),
                                     SystemErrorText(e.m_lOsError).c_str()));
        return false;
    }
    return true;
}

bool CSrvrApp::AreAllClientsReady() const
{
    return m_session->GetClientMatcher().AllPlayersReady() != 0;
}

bool CSrvrApp::SaveAllModified(bool mayAsk)
{
    // On every attempt to quit, also one that is then cancelled.
    m_files.GetSessionDataFile().WriteTables(m_session->GetSessionTables(), -1);
    // The modified documents are asked about here (treatment documents).
    return !mayAsk || !m_session->IsClientOrderFixed() || AreAllClientsReady() ||
           AskQuestion(kStillRunningQuestion, kQuitAnyway, kContinueSession);
}

void CSrvrApp::DropTurnOfBrokenJob()
{
    if (CTurnCommit* commit = m_session->GetTurnCommit())
        commit->DropTurn();
}

bool CSrvrApp::WriteExitFiles()
{
    // What waits for the end of a turn is written and sent as the session had it, before
    // anything else is written: a session that holds because its files cannot be written gives
    // up what waits here when they still cannot be, and its files then stay those of its last
    // complete turn (nothing more is written to them, the payment files included).
    CTurnCommit* commit = m_session->GetTurnCommit();
    const bool complete = !commit || commit->CommitBeforeEnd();
    if (complete)
        m_files.WritePaymentFilesIfChanged();
    m_session->GetScheduler().SaveTreatmentsIfModified();
    if (AreAllClientsReady() && m_session->IsPaymentWritten()) {
        // The saved client order goes from where Save Client Order wrote it (the address
        // directory, GetClientOrderFileName): a later session must not restore this one's.
        RemoveFileQuietly(GetClientOrderFileName());
        // This program writes none of these: they are the notes that other programs of the
        // lab may leave for a session (profits in the temporary directory, the clients' note
        // that the server ended in theirs), which must not outlive a session that ended well.
        RemoveFileQuietly(JoinPath(m_settings.dirs.tempDir, "@tprofit.txt"));
        RemoveFileQuietly(JoinPath(m_settings.dirs.tempDir, "@profit.txt"));
        RemoveFileQuietly(JoinPath(m_settings.dirs.pellorDir, "@arakiri.txt"));
    }
    m_listeningSocket.reset();
    // A change still waiting for the clients file is written as the session had it.
    m_session->GetClientMatcher().WriteClientsFileIfChanged();
    return complete;
}

void CSrvrApp::ExitInstance()
{
    WriteExitFiles();
    m_session->GetClientMatcher().RemoveAllConnections();
    // The running copies go while the session's tables, which they hold, still stand.
    m_session->GetEventHandler().DeleteAdoptedHandlers();
}

void CSrvrApp::CloseSessionFiles()
{
    const bool complete = WriteExitFiles();
    // What the destructor writes: the turns' files, a change still waiting for the clients
    // file, the treatments file and the payment files (not those of a session that gave up
    // what it could not write); then every file of the session closed, on the disk.
    m_session->EndTurns();
    if (complete)
        m_files.WritePaymentFilesIfChanged();
    m_session->GetScheduler().GetJournal().Close();
    CGameSafe& log = m_session->GetSessionLog();
    if (log.IsOpen()) {
        log.SyncToDisk();
        log.Close();
    }
    m_files.CloseOutputFiles();
}

void CSrvrApp::RemoveSessionFiles()
{
    RemoveClaimedFiles();
    if (!m_toldOnceRemoved.empty())
        ShowMessage(std::exchange(m_toldOnceRemoved, std::string()));
}

void CSrvrApp::RemoveClaimedFiles()
{
    if (!m_sessionNameClaimed)
        return;
    m_sessionNameClaimed = false;
    const std::string name = m_session->GetSessionName();
    RemoveBackupCopies();
    if (m_session->GetSessionLog().IsOpen())
        m_session->GetSessionLog().Close();
    m_session->GetScheduler().GetJournal().Close();
    m_files.DropOutputFiles();
    const std::pair<const std::string*, const char*> files[] = {
        {&m_settings.dirs.gsfDir, CGameSafe::kExtension},
        {&m_settings.dirs.gsfDir, CSchedulerJournal::kSuffix},
        {&m_settings.dirs.gsfDir, "_commit.txt"},
        {&m_settings.dirs.gsfDir, "_commit.txt.new"},
        {&m_settings.dirs.tempDir, "_sessioninfo.txt"},
        {&m_settings.dirs.tempDir, "_treatments.gsft"},
        {&m_settings.dirs.tempDir, "_treatments.gsft.new"},
        {&m_settings.dirs.tempDir, "_treatments_prev.gsft"},
        {&m_settings.dirs.adrDir, "_clients.txt"},
        {&m_settings.dirs.adrDir, "_clients.txt.new"},
        {&m_settings.dirs.adrDir, "_clients_prev.txt"},
        {&m_settings.dirs.xlsDir, ".xls"},
        {&m_settings.dirs.xlsDir, "_time.xls"}};
    // The process ends: the log and the data file of a stopped restore can be gigabytes, whose
    // blocks the disk frees after the end.
    for (const auto& [directory, suffix] : files)
        RemoveFileFreedAfterExit(JoinPath(*directory, name + suffix));
}

std::string CSrvrApp::DescribeSession() const
{
    return StrFormat("Session %s\n  session log  %s\n  data files   %s\n",
                     m_session->GetSessionName().c_str(),
                     m_session->GetSessionLog().GetPath().c_str(), m_settings.dirs.xlsDir.c_str());
}
