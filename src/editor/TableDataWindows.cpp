#include "editor/TableDataWindows.h"

#include "app/SrvrApp.h"
#include "calc/tables/MultiVarTable.h"
#include "editor/ConnectionView.h"
#include "calc/tables/VarTable.h"
#include "protocol/InternalEvents.h"
#include "session/events/SrvrGEHandler.h"

#include <algorithm>

CTableWindows::CTableWindows(CSrvrApp& app, ITableWindowFrame* frame) : m_app(app), m_frame(frame)
{
}

CTableWindows::~CTableWindows()
{
    while (!m_documents.empty())
        m_documents.pop_back();
}

CTableDataDoc* CTableWindows::FindTableWindow(int32_t treatmentNumber,
                                              const std::string& tableName) const
{
    for (const auto& document : m_documents)
        if (document->GetTableName() == tableName &&
            (document->GetTreatmentNumber() == -2 ||
             document->GetTreatmentNumber() == treatmentNumber))
            return document.get();
    return nullptr;
}

CTableDataDoc* CTableWindows::OpenTableWindow(int32_t treatmentNumber, const std::string& tableName)
{
    if (CTableDataDoc* found = FindTableWindow(treatmentNumber, tableName)) {
        if (m_frame)
            m_frame->ShowTableWindows(*found);
        return found;
    }
    m_documents.push_back(std::make_unique<CTableDataDoc>(*this, treatmentNumber, tableName));
    CTableDataDoc* document = m_documents.back().get();
    if (m_frame)
        m_frame->CreateTableWindow(*document);
    return document;
}

void CTableWindows::CloseDocument(CTableDataDoc& document)
{
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [&](const auto& d) { return d.get() == &document; });
    if (it == m_documents.end())
        return;
    // Out of the list before it goes, so that nothing finds it while it is destroyed.
    std::unique_ptr<CTableDataDoc> closing = std::move(*it);
    m_documents.erase(it);
}

void CTableWindows::ForgetDocument(CTableDataDoc& document)
{
    m_toDo.erase(std::remove(m_toDo.begin(), m_toDo.end(), &document), m_toDo.end());
}

void CTableWindows::QueueTableWindowUpdate(CTableDataDoc& document)
{
    if (std::find(m_toDo.begin(), m_toDo.end(), &document) == m_toDo.end())
        m_toDo.push_back(&document);
    m_app.GetSession().PostEvent(std::make_unique<CGEMMUpdateToDo>());
}

void CTableWindows::ProcessUpdateToDo()
{
    if (m_toDo.empty())
        return;
    // Updated while still listed: the queueing of its own update adds nothing.
    CTableDataDoc* document = m_toDo.front();
    document->UpdateAllViews();
    ForgetDocument(*document);
    if (!m_toDo.empty())
        m_app.GetSession().PostEvent(std::make_unique<CGEMMUpdateToDo>());
}

void CTableWindows::UpdateTableWindowsOfHandler(CGOrQHandler* handler)
{
    const CMultiVarTable& tables =
        handler ? handler->GetDatabase() : m_app.GetSession().GetSessionTables();
    const int32_t number = handler ? handler->GetId() : -1;
    for (int i = 0; i < tables.GetTableCount(); ++i)
        if (const CVarTable* table = tables.GetTable(i))
            if (CTableDataDoc* document = FindTableWindow(number, table->GetName()))
                QueueTableWindowUpdate(*document);
}

void CTableWindows::OnTableChanged(int32_t treatmentNumber, const std::string& tableName)
{
    CTableDataDoc* document = FindTableWindow(treatmentNumber, tableName);
    if (!document)
        return;
    if (tableName == "time") {
        document->UpdateAllViews();
        // The update looked the table up again, which asks for one more: it would show nothing
        // new.
        ForgetDocument(*document);
    } else {
        QueueTableWindowUpdate(*document);
    }
}

void CTableWindows::RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                           CMultiVarTable& tables)
{
    // Every cell of the table asks for the same window: one request does what all of them
    // would (the window is listed once; only "time" is drawn at once, and once is enough).
    if (tables.FindTable(tableName))
        OnTableChanged(treatmentNumber, tableName);
}

void CTableWindows::UpdateAllTableWindows()
{
    for (const auto& document : m_documents)
        QueueTableWindowUpdate(*document);
    NotifySessionChanged();
}

void CTableWindows::NotifySessionChanged()
{
    if (m_onSessionChanged)
        m_onSessionChanged();
}

void CTableWindows::DetachTableWindows(int32_t treatmentNumber)
{
    for (const auto& document : m_documents)
        if (document->GetTreatmentNumber() == treatmentNumber)
            document->SetTreatmentNumber(-1);
}

void CTableWindows::OnHandlerRemoved(CGOrQHandler& handler)
{
    // A refresh that runs at once (outside an event) must not take the leaving handler's
    // tables again.
    const CGOrQHandler* previous = m_leaving;
    m_leaving = &handler;
    // A window that shows a table of this treatment says that it ended, until it takes a
    // table again.
    for (const auto& document : m_documents)
        if (handler.GetId() >= 0 && document->GetTreatmentNumber() == handler.GetId())
            document->SetTreatmentEnded(true);
    if (handler.GetId() >= 0)
        DetachTableWindows(handler.GetId());
    for (size_t i = 0; i < m_documents.size(); ++i)
        if (m_documents[i]->IsRegisteredWith(&handler))
            m_documents[i]->ResetTable();
    m_leaving = previous;
    NotifySessionChanged();
}

void CTableWindows::RedrawConnectionMonitor()
{
    if (m_connectionsDoc)
        m_connectionsDoc->RefreshViews();
    NotifySessionChanged();
}
