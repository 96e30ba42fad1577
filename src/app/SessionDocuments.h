#pragma once
// The documents the experimenter has open, as the session sees them: the list of open
// treatment documents (a launch of an open document's file runs the document), the client
// selection of Start Treatment and the start of a document's running copy, with the backup
// copy and the row of "treatments" that a restore rebuilds the run from. It is what a document
// asks of the application (IDocumentHost, IQuesterDocStarter) and what a launch asks of it
// (ILaunchHost: the treatment folder, the name of a backup copy, an open document).
//
// Invariants:
// - The list holds every treatment document that registered and has not closed, in the order
//   they registered; it owns none of them.
// - No running copy refers to a document that has closed (UnregisterDocument), and a
//   questionnaire's running copy refers to none.
// - A running copy starts only with its backup copy written and its row of "treatments" added.
//
// The application owns the one object (CSrvrApp::GetDocuments). It is made before the session
// that asks it for launches, joins that session at once (JoinSession) and outlives it.
// Everything runs on the user-interface thread.

#include "app/SessionSettings.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "session/scheduler/Scheduler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGOrQHandler;
class CLongArray;
class CSession;
class CSessionFileSet;

class CSessionDocuments : public IDocumentHost, public IQuesterDocStarter, public ILaunchHost {
public:
    // settings: the treatment folder; files: the names of the backup copies.
    CSessionDocuments(const CSessionSettings& settings, CSessionFileSet& files)
        : m_settings(settings), m_files(files)
    {
    }
    CSessionDocuments(const CSessionDocuments&) = delete;
    CSessionDocuments& operator=(const CSessionDocuments&) = delete;
    // The session the documents start in, once, before anything else.
    void JoinSession(CSession& session) { m_session = &session; }

    // The open treatment documents, in the order they were opened. A document that closes is
    // forgotten by the running copies started from it.
    void RegisterDocument(CServerDoc& document) override;
    void UnregisterDocument(CServerDoc& document) override;
    const std::vector<CServerDoc*>& GetOpenDocuments() const { return m_documents; }
    // The client matcher's selection for Start Treatment (only ready clients not required).
    int SelectClientsForTreatment(int required, CLongArray& clients) override;
    // The running copy of a treatment or questionnaire document: the backup copy of the
    // document is made (CScheduler::MakeBackupCopy), a row of "treatments" is added
    // (StartMethod "menu", the document's title as FileName, the backup copy's name as
    // BackupFileName) and the copy of the document's game or questionnaire gets that row. The
    // treatment's copy keeps the document (it forgets it when the document closes); the
    // questionnaire's has none. A backup copy that cannot be written outside a turn refuses
    // the start: null, shown (kBackupCopyRefusedMessage), no row added. A row that cannot be
    // written is shown and the copy is made all the same.
    std::unique_ptr<CGOrQHandler> CreateHandlerForDocument(CServerDoc& document);
    std::unique_ptr<CGOrQHandler> CreateHandlerForDocument(EEXQuesterDoc& document);
    // CreateHandlerForDocument, then the copy is registered with the clients and its start is
    // posted; the event handler keeps it until it ends. The treatments file is saved (a
    // failure is shown; the start goes on). False when the start was refused.
    bool StartDocument(CServerDoc& document, const CLongArray& clients) override;
    bool StartDocument(EEXQuesterDoc& document, const CLongArray& clients) override;

    // ---- What a launch needs of the application ----
    std::string GetTreatmentDirectory() const override { return m_settings.dirs.treatmentDir; }
    // The free name of CSessionFileSet::MakeBackupFileName.
    std::string NameBackupCopy(const std::string& name, const std::string& extension) override;
    CServerDoc* FindOpenDocument(const std::string& path) override;

private:
    // The part of CreateHandlerForDocument common to both kinds of documents: path and title
    // of the document, its type's extension, bytes its stored form (the backup copy), copy is
    // the running copy, which gets the row.
    std::unique_ptr<CGOrQHandler> CreateHandlerForDocument(const std::string& path,
                                                           const std::string& title,
                                                           const std::string& extension,
                                                           std::vector<uint8_t> bytes,
                                                           std::unique_ptr<CGOrQHandler> copy);
    // StartAdoptedHandler, then the treatments file is saved; nothing without a copy (false).
    bool StartDocumentCopy(std::unique_ptr<CGOrQHandler> copy, const CLongArray& clients);

    const CSessionSettings& m_settings;
    CSessionFileSet& m_files;
    CSession* m_session = nullptr;         // not owned; set once by JoinSession
    std::vector<CServerDoc*> m_documents;  // not owned
};
