// The application's side of the treatment documents: the list of open documents, the client
// selection of Start Treatment and the start of a document's running copy.

#include "app/SrvrApp.h"

#include "core/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "session/ClientMatcher.h"
#include "session/Game.h"
#include "session/SchedulerJournal.h"

#include <algorithm>

void CSrvrApp::RegisterDocument(CServerDoc& document)
{
    m_documents.push_back(&document);
}

void CSrvrApp::UnregisterDocument(CServerDoc& document)
{
    // The running copies started from the document outlive it: they forget it.
    for (int i = 0; i < m_eventHandler->GetHandlerCount(); ++i) {
        CGOrQHandler* handler = m_eventHandler->GetHandlerAt(i);
        if (handler->GetDocument() == &document)
            handler->SetDocument(nullptr);
    }
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), &document),
                      m_documents.end());
}

int CSrvrApp::SelectClientsForTreatment(int required, CLongArray& clients)
{
    return m_clientMatcher->SelectClientsForTreatment(required, 0, clients);
}

void CSrvrApp::StartDocument(CServerDoc& document, const CLongArray& clients)
{
    auto game = std::make_unique<CGame>(*document.GetGame());
    const std::string name =
        document.GetPathName().empty() ? document.GetTitle() : document.GetPathName();
    // The copy that a restore rebuilds the treatment from; without it (shown) the session goes
    // on.
    const std::string backup = MakeBackupFileName(
        name, CServerDoc::kExtension, [&](const std::string& path) { document.WriteCopy(path); });
    CTreatmentsTable& treatments = m_scheduler->GetTreatmentsTable();
    // A treatments file or journal that cannot be written is shown; the treatment starts all
    // the same.
    const int row = m_scheduler->AddRow(-1, document.GetTitle(), "menu");
    treatments.SetBackupFileName(row, backup);
    game->SetTreatmentRow(row);
    StartAdoptedHandler(std::move(game), clients);
    // Registering filled the row's start; the file follows.
    treatments.MarkModified();
    m_scheduler->SaveTreatmentsIfModified();
}
