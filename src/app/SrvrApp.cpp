#include "app/SrvrApp.h"

#include "core/FileHelpers.h"
#include "core/Message.h"
#include "core/TimeHelpers.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"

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
} // namespace

void CSessionDirectories::SetAll(const std::string& directory)
{
    for (std::string* dir : {&homeDir, &xlsDir, &sbjDir, &adrDir, &payDir, &treatmentDir,
                             &gsfDir, &vxtDir, &tempDir, &pellorDir})
        *dir = directory;
}

CSrvrApp::CSrvrApp(const std::string& workingDirectory)
{
    if (g_srvrApp)
        throw std::logic_error("a second application object");
    m_dirs.SetAll(workingDirectory);
    g_srvrApp = this;
    SetApp(this);
}

CSrvrApp::~CSrvrApp()
{
    // The session data file and the time file are closed here too, once they exist.
    if (m_gameSafe.IsOpen())
        m_gameSafe.Close();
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

std::string CSrvrApp::GetSessionName() const
{
    return m_gameSafe.IsOpen() ? m_gameSafe.GetSessionName() : m_sessionName;
}

EStartUpResult CSrvrApp::InitInstance(const std::vector<std::string>& arguments,
                                      const std::string& sessionName,
                                      const std::string& sessionDate)
{
    // A stale note to the clients that the server ended goes, in the working directory: the
    // command line has not moved the clients' directory yet.
    RemoveFileQuietly(JoinPath(m_dirs.pellorDir, "@arakiri.txt"));

    // The windows (templates, main frame) are made here when there is a display.

    m_sessionName = sessionName;
    m_sessionDate = sessionDate;
    if (!arguments.empty()) {
        const EStartUpResult result = ReadCommandLine(arguments);
        if (result != startUpRunning)
            return result;
    }
    SetDataFolder(m_dirs.xlsDir);

    if (!RefuseToOverwriteEarlierSession())
        return startUpFailed;
    if (!OpenSessionLog())
        return startUpFailed;
    m_adressFileName = JoinPath(m_dirs.adrDir, GetSessionName() + ".adr");
    m_paymentFileName = JoinPath(m_dirs.payDir, GetSessionName() + ".pay");

    // The session info file is written here (session files).

    CreateSessionTables();

    // Still to come here, in this order, with their parts:
    // - the document: the /TREATMENT file opened, or else a new empty treatment document;
    // - the server's address file "server.eec" in the clients' directory, the listening
    //   socket on port 7000 + channel and its listening (session runtime: listening socket);
    // - the clients file (session runtime: client matching);
    // - the start of the /TREATMENT treatment.

    SetStartUpFinished(true);
    return startUpRunning;
}

bool CSrvrApp::RefuseToOverwriteEarlierSession()
{
    const std::pair<const std::string*, const char*> files[] = {
        {&m_dirs.gsfDir, CGameSafe::kExtension},
        {&m_dirs.xlsDir, ".xls"},
        {&m_dirs.sbjDir, ".sbj"},
        {&m_dirs.adrDir, ".adr"},
        {&m_dirs.payDir, ".pay"}};
    for (const auto& [directory, extension] : files) {
        const std::string path = JoinPath(*directory, m_sessionName + extension);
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
        ShowStartUpMessage(StrFormat(kFileExistsMessage, path.c_str()));
        return false;
    }
    return true;
}

bool CSrvrApp::OpenSessionLog()
{
    // The log's name is claimed with a new file first, so that a server started at the same
    // moment with the same directories cannot empty this session's log, nor this one its log.
    const std::string path = JoinPath(m_dirs.gsfDir, m_sessionName + CGameSafe::kExtension);
    int error = 0;
    if (!CreateNewFile(path, &error)) {
        if (error == EEXIST)
            ShowStartUpMessage(StrFormat(kFileExistsMessage, path.c_str()));
        else
            ShowStartUpMessage(StrFormat(kFileNotCreatableMessage, path.c_str(),
                                         SystemErrorText(error).c_str()));
        return false;
    }
    try {
        m_gameSafe.Open(m_dirs.gsfDir, m_sessionName);
    } catch (const CFileException& e) {
        RemoveFileQuietly(path);
        ShowStartUpMessage(StrFormat(kFileNotCreatableMessage, path.c_str(),
                                     SystemErrorText(e.m_lOsError).c_str()));
        return false;
    }
    return true;
}

bool CSrvrApp::AreAllClientsReady() const
{
    // No clients before the client matcher joins the application.
    return true;
}

bool CSrvrApp::SaveAllModified()
{
    // The session-level tables are appended to the session data file here, on every attempt
    // to quit, also one that is then cancelled (session files).
    if (m_clientOrderFixed && !AreAllClientsReady() &&
        !AskQuestion(kStillRunningQuestion, kQuitAnyway, kContinueSession))
        return false;
    // The modified documents are asked about here (treatment documents).
    return true;
}

void CSrvrApp::ExitInstance()
{
    if (AreAllClientsReady() && m_paymentWritten) {
        RemoveFileQuietly(JoinPath(m_dirs.tempDir, "@lastclt.txt"));
        RemoveFileQuietly(JoinPath(m_dirs.tempDir, "@tprofit.txt"));
        RemoveFileQuietly(JoinPath(m_dirs.tempDir, "@profit.txt"));
        RemoveFileQuietly(JoinPath(m_dirs.pellorDir, "@arakiri.txt"));
    }
    // The listening socket and every connection go here (session runtime).
}

std::string CSrvrApp::DescribeSession() const
{
    return StrFormat("Session %s\n  session log  %s\n  data files   %s\n",
                     GetSessionName().c_str(), m_gameSafe.GetPath().c_str(),
                     m_dirs.xlsDir.c_str());
}
