#pragma once
// The running session with real connections and without the application: a CSession on a
// manual event loop, installed as the running session and the language's host, its listening
// socket on a free loopback port, scripted clients that connect to it (LoopbackClients.h), and
// a test host for what the application gives the session. Every folder is the fixture's: the
// treatment folder, the address and temporary folders, the backup copies.

#include "TempDir.h"
#include "session/runtime/LoopbackClients.h"

#include "calc/lang/CalcClasses.h"
#include "calc/lang/LanguageHost.h"
#include "core/messages/Message.h"
#include "core/objects/CoreClasses.h"
#include "platform/FileSystem.h"
#include "protocol/ProtocolClasses.h"
#include "session/clients/ServerListeningSocket.h"
#include "session/events/SrvrGEHandler.h"
#include "session/registry/SessionClasses.h"
#include "session/runtime/Session.h"
#include "session/scheduler/Scheduler.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the application gives the session, in one folder: the session's files are not written
// (every write succeeds), a backup copy is "@<n>_<name><extension>" there.
class CLoopbackSessionHost : public ISessionHost, public ILaunchHost {
public:
    explicit CLoopbackSessionHost(std::string directory) : m_directory(std::move(directory)) {}

    std::string GetSessionName() const override { return "session"; }
    std::string GetAddressDirectory() const override { return m_directory; }
    std::string GetTempDirectory() const override { return m_directory; }
    bool WriteTableToSessionFile(const CMultiVarTable&, int32_t, const std::string&) override
    {
        return true;
    }
    bool WriteSessionFileEndLine(int32_t) override { return true; }
    bool WriteSessionFileText(const std::string&) override { return true; }
    std::string GetSessionDataFilePath() override { return {}; }
    void WriteTableToFile(CStdioFile&, const CMultiVarTable&, int32_t, const std::string&) override
    {
    }
    void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>&) override {}
    bool WriteTimeFileLine(const CGESMTimeLog&) override { return true; }
    void OnHoldEnded() override {}

    std::string GetTreatmentDirectory() const override { return m_directory; }
    std::string NameBackupCopy(const std::string& name, const std::string& extension) override
    {
        return JoinPath(m_directory, "@" + std::to_string(++m_backupCopies) + "_" +
                                         std::filesystem::path(name).stem().string() + extension);
    }
    CServerDoc* FindOpenDocument(const std::string&) override { return nullptr; }

private:
    std::string m_directory;
    int m_backupCopies = 0;
};

class CLoopbackSessionTest : public testing::Test, protected CLoopbackClients {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterCalcClasses();
        RegisterTreatmentClasses();
        RegisterProtocolClasses();
        RegisterSessionClasses();
        m_session = std::make_unique<CSession>(m_loop, m_host, m_host);
        m_services = std::make_unique<CScopedRunningSession>(*m_session);
        m_languageHost = std::make_unique<CScopedLanguageHost>(*m_session);
        m_session->CreateSessionTables();
        m_listener = std::make_unique<CServerListeningSocket>(m_loop, m_session->GetEventHandler(),
                                                              m_session->GetClientMatcher());
        ASSERT_EQ(m_listener->Listen("127.0.0.1", 0), 0);
    }
    // The session ends as the application ends it: nothing is accepted any more, the clients
    // go, what waits for a turn's end is written, then the connections and the running copies
    // go while the session is still installed.
    void TearDown() override
    {
        m_listener.reset();
        m_clients.clear();
        if (m_session) {
            m_session->EndTurns();
            m_session->Close();
        }
        m_languageHost.reset();
        m_services.reset();
        m_session.reset();
    }

    uint16_t Port() const override { return m_listener->GetLocalPort(); }
    CClientMatcher& Matcher() override { return m_session->GetClientMatcher(); }
    const CTempDir& Folder() const override { return m_dir; }
    CSrvrGEHandler& EventHandler() { return m_session->GetEventHandler(); }

    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    CLoopbackSessionHost m_host{m_dir.Path()};
    std::unique_ptr<CSession> m_session;
    std::unique_ptr<CScopedRunningSession> m_services;
    std::unique_ptr<CScopedLanguageHost> m_languageHost;
    std::unique_ptr<CServerListeningSocket> m_listener;
};
