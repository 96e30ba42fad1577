// The application's side of the treatment and questionnaire documents: the list of open
// treatment documents (which a launch of an open document's file runs), the client selection of
// Start Treatment and the start of a document's running copy.

#include "app/SessionDocuments.h"

#include "app/SessionFileSet.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/game/Game.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/scheduler/Scheduler.h"
#include "session/runtime/Session.h"
#include "session/scheduler/SchedulerJournal.h"
#include "treatment/params/StateNames.h"

#include <algorithm>

void CSessionDocuments::RegisterDocument(CServerDoc& document) { m_documents.push_back(&document); }

void CSessionDocuments::UnregisterDocument(CServerDoc& document)
{
    // The running copies started from the document outlive it: they forget it.
    for (int i = 0; i < m_session->GetEventHandler().GetHandlerCount(); ++i) {
        CGOrQHandler* handler = m_session->GetEventHandler().GetHandlerAt(i);
        if (handler->GetDocument() == &document)
            handler->SetDocument(nullptr);
    }
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), &document),
                      m_documents.end());
}

std::string CSessionDocuments::NameBackupCopy(const std::string& name, const std::string& extension)
{
    return m_files.MakeBackupFileName(name, extension);
}

CServerDoc* CSessionDocuments::FindOpenDocument(const std::string& path)
{
    for (CServerDoc* document : m_documents)
        if (!path.empty() && document->GetPathName() == path)
            return document;
    return nullptr;
}

int CSessionDocuments::SelectClientsForTreatment(int required, CLongArray& clients)
{
    return m_session->GetClientMatcher().SelectClientsForTreatment(required, 0, clients);
}

std::unique_ptr<CGOrQHandler> CSessionDocuments::CreateHandlerForDocument(CServerDoc& document)
{
    return CreateHandlerForDocument(document.GetPathName(), document.GetTitle(),
                                    CServerDoc::kExtension, document.StoreCopy(),
                                    std::make_unique<CGame>(*document.GetGame()));
}

std::unique_ptr<CGOrQHandler> CSessionDocuments::CreateHandlerForDocument(EEXQuesterDoc& document)
{
    if (!document.GetQuester())
        document.OnNewDocument();
    auto copy = std::make_unique<EEXQuester>(*document.GetQuester());
    // The questionnaire document does not tell the application when it closes: its running
    // copy must not refer to it.
    copy->SetDocument(nullptr);
    return CreateHandlerForDocument(document.GetPathName(), document.GetTitle(),
                                    EEXQuesterDoc::kExtension, document.StoreCopy(),
                                    std::move(copy));
}

std::unique_ptr<CGOrQHandler> CSessionDocuments::CreateHandlerForDocument(
    const std::string& path, const std::string& title, const std::string& extension,
    std::vector<uint8_t> bytes, std::unique_ptr<CGOrQHandler> copy)
{
    // The copy that a restore rebuilds the run from: without it the run does not start.
    CScheduler& scheduler = m_session->GetScheduler();
    std::string backup, error;
    if (!scheduler.MakeBackupCopy(path.empty() ? title : path, extension, std::move(bytes), backup,
                                  error)) {
        ShowMessage(error);
        return nullptr;
    }
    CTreatmentsTable& treatments = scheduler.GetTreatmentsTable();
    // A treatments file or journal that cannot be written is shown; the run starts all the
    // same.
    const int row = scheduler.AddRow(-1, title, "menu");
    treatments.SetBackupFileName(row, backup);
    copy->SetTreatmentRow(row);
    return copy;
}

bool CSessionDocuments::StartDocumentCopy(std::unique_ptr<CGOrQHandler> copy,
                                          const CLongArray& clients)
{
    if (!copy) {
        // The clients the refused start selected are free again, as after a treatment.
        for (int k = 0; k < clients.GetSize(); ++k) {
            CPlayer* player = m_session->GetClientMatcher().GetPlayers().GetAt(clients.GetAt(k));
            if (player && player->GetState() == stateSelected) {
                player->SetSubjectIndex(-1);
                m_session->SetClientState(*player, stateReady);
            }
        }
        return false;
    }
    m_session->StartAdoptedHandler(std::move(copy), clients);
    // Registering filled the row's start; the file follows.
    m_session->GetScheduler().GetTreatmentsTable().MarkModified();
    m_session->GetScheduler().SaveTreatmentsIfModified();
    return true;
}

bool CSessionDocuments::StartDocument(CServerDoc& document, const CLongArray& clients)
{
    return StartDocumentCopy(CreateHandlerForDocument(document), clients);
}

bool CSessionDocuments::StartDocument(EEXQuesterDoc& document, const CLongArray& clients)
{
    return StartDocumentCopy(CreateHandlerForDocument(document), clients);
}
