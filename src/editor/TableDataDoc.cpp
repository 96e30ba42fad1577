// The document of one live table (CTableDataDoc, TableDataWindows.h): finding its table among the
// session-level tables and the running handlers' tables, following their changes, its title,
// saving and exporting the table.

#include "editor/TableDataWindows.h"

#include "app/SrvrApp.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/MultiVarTableHandlers.h"
#include "calc/tables/VarTable.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "core/services/UserFeedback.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "session/events/SrvrGEHandler.h"

#include <algorithm>
#include <stdexcept>

// Registered with one table set, which owns it; tells the document when that set changes its
// structure or goes.
class CTableDataDoc::CStructureHandler : public CMultiVarTableStructureChangeHandler {
public:
    CStructureHandler(CTableDataDoc& document, CGOrQHandler* handler, CVarTableChanges& tables,
                      int32_t number)
        : m_document(document), m_handler(handler), m_tables(tables), m_number(number)
    {
    }
    // ResetTable unregisters this handler from its set, which deletes it, so no member may be
    // touched once the call returns.
    void OnStructureChanged() override { m_document.ResetTable(); }
    void OnDestroyed() override { m_document.OnTablesDestroyed(this); }

    CTableDataDoc& m_document;
    // Only compared by address, in IsRegisteredWith, to tell whether a leaving handler concerns
    // the document.
    CGOrQHandler* m_handler;  // not owned
    CVarTableChanges& m_tables;
    int32_t m_number;
};

CTableDataDoc::CTableDataDoc(CTableWindows& windows, int32_t treatmentNumber, std::string tableName)
    : m_windows(windows), m_treatmentNumber(treatmentNumber), m_tableName(std::move(tableName))
{
    UpdateTitle();
}

CTableDataDoc::~CTableDataDoc()
{
    // The handlers are taken off by hand because ResetTable would queue the document again after
    // it left the to-do list, and the list would then hold a pointer to a destroyed document.
    m_windows.ForgetDocument(*this);
    for (CStructureHandler* handler : m_handlers)
        handler->m_tables.RemoveStructureChangeHandler(handler);
    m_handlers.clear();
}

void CTableDataDoc::Register(CGOrQHandler* handler, CVarTableChanges& tables, int32_t number)
{
    auto owned = std::make_unique<CStructureHandler>(*this, handler, tables, number);
    // Noted before the move: afterwards the set owns the object, and this pointer is the
    // document's only way to unregister it.
    m_handlers.push_back(owned.get());
    tables.AddStructureChangeHandler(std::move(owned));
}

CVarTable* CTableDataDoc::GetTable()
{
    if (m_table)
        return m_table;
    CSrvrApp& app = m_windows.GetApp();
    CSrvrGEHandler& events = app.GetSession().GetEventHandler();
    // A session-level table wins even over a treatment that has a table of the same name. The
    // number then becomes -2, which makes FindTableWindow return this document for whatever number
    // is asked.
    if (CVarTable* table = app.GetSession().GetSessionTables().FindTable(m_tableName)) {
        m_treatmentNumber = -2;
        m_table = table;
        // A running handler may take the session-level tables into its own set and change
        // their structure there.
        for (int i = events.GetHandlerCount() - 1; i >= 0; --i) {
            CGOrQHandler* handler = events.GetHandlerAt(i);
            // One registration per running handler, so a change in any of their sets drops the
            // table, even though the table came from the session's own set.
            if (handler != m_windows.GetLeavingHandler())
                Register(handler, handler->GetDatabase(), handler->GetId());
        }
        Register(&events.GetDefaultHandler(), app.GetSession().GetSessionTables(), -1);
    } else {
        CGOrQHandler* found = nullptr;
        // A bound document first tries its own number; the search below runs only when that
        // treatment is not running, is leaving or lacks the table.
        if (m_treatmentNumber >= 0) {
            for (int i = 0; i < events.GetHandlerCount() && !found; ++i) {
                CGOrQHandler* handler = events.GetHandlerAt(i);
                if (handler->GetId() == m_treatmentNumber &&
                    handler != m_windows.GetLeavingHandler() &&
                    handler->GetDatabase().FindTable(m_tableName))
                    found = handler;
            }
        }
        // Goes from the last handler to the first and stops at the first hit. With number 3 gone
        // and handlers 1 and 2 both having the table, 2 is taken and the document is bound to 2
        // from then on.
        for (int i = events.GetHandlerCount() - 1; i >= 0 && !found; --i) {
            CGOrQHandler* handler = events.GetHandlerAt(i);
            if (handler != m_windows.GetLeavingHandler() &&
                handler->GetDatabase().FindTable(m_tableName))
                found = handler;
        }
        // Number, title and ended flag stay as they were, and no update is queued, so a window
        // without a table does not keep asking for redraws.
        if (!found)
            return nullptr;
        m_treatmentNumber = found->GetId();
        m_table = found->GetDatabase().FindTable(m_tableName);
        Register(found, found->GetDatabase(), m_treatmentNumber);
    }
    m_treatmentEnded = false;
    UpdateTitle();
    // A lookup can also come from saving or exporting; the queued update then lets the views take
    // over the new table's size.
    m_windows.QueueTableWindowUpdate(*this);
    return m_table;
}

void CTableDataDoc::ResetTable()
{
    // Cleared before anything else, so that no paint or save can reach the old table through the
    // document.
    m_table = nullptr;
    // Removing a handler deletes it: the list is emptied first, as this may run inside one of
    // the handlers' own notification.
    std::vector<CStructureHandler*> handlers;
    handlers.swap(m_handlers);
    for (CStructureHandler* handler : handlers)
        handler->m_tables.RemoveStructureChangeHandler(handler);
    m_windows.QueueTableWindowUpdate(*this);
}

void CTableDataDoc::OnTablesDestroyed(CStructureHandler* handler)
{
    // The set deletes its handlers itself: this one is only forgotten.
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
    // Unregisters from the remaining sets. A session-level table with two running handlers has
    // three registrations: when one set goes, the other two are removed here, and the next
    // GetTable registers afresh.
    ResetTable();
}

std::string CTableDataDoc::GetNoTableText() const
{
    return m_treatmentEnded ? std::string(kTreatmentEndedText)
                            : StrFormat(kNoTableText, m_tableName.c_str());
}

bool CTableDataDoc::IsRegisteredWith(const CGOrQHandler* handler) const
{
    // For a session-level table this holds for each handler that was running at the lookup, so the
    // leaving of any of them resets the document.
    return std::any_of(m_handlers.begin(), m_handlers.end(),
                       [&](const CStructureHandler* h) { return h->m_handler == handler; });
}

void CTableDataDoc::UpdateTitle()
{
    // Number 3 and name "contracts" give "3 contracts table"; -1 and -2 both give "contracts
    // table".
    const std::string title =
        m_treatmentNumber >= 0
            ? StrFormat("%d %s table", int(m_treatmentNumber), m_tableName.c_str())
            : StrFormat("%s table", m_tableName.c_str());
    // Lookups happen at every update, mostly with the same result; the callback runs only for a
    // real change.
    if (title == m_title)
        return;
    m_title = title;
    if (m_onTitleChanged)
        m_onTitleChanged();
}

// ---- Saving ----

bool CTableDataDoc::WriteTableTo(const std::string& path)
{
    // Needs a current table: callers run GetTable first. False means the file could not be opened,
    // while a failure during writing passes on to the caller as an exception.
    CStdioFile file;
    try {
        file.Open(path,
                  CStdioFile::modeCreate | CStdioFile::modeReadWrite | CStdioFile::shareDenyWrite);
    } catch (const CFileException&) {
        return false;
    }
    m_table->WriteTable("", file, false);
    file.Close();
    return true;
}

bool CTableDataDoc::OnSaveDocument(const std::string& path)
{
    CWaitCursor wait;
    CStdioFile file;
    try {
        file.Open(path,
                  CStdioFile::modeCreate | CStdioFile::modeReadWrite | CStdioFile::shareDenyWrite);
    } catch (const CFileException&) {
        ShowMessage(kCouldNotSaveMessage);
        return false;
    }
    if (!GetTable()) {
        ShowMessage(kTableEmptyMessage);
        return false;
    }
    try {
        m_table->WriteTable("", file, false);
        file.Close();
    } catch (const std::runtime_error&) {
        ShowMessage(kFailedToSaveMessage);
        return false;
    }
    // Set only after writing and closing succeeded, so a failed Save As leaves File > Save on the
    // earlier path.
    m_pathName = path;
    return true;
}

bool CTableDataDoc::DoFileSave()
{
    if (!GetTable()) {
        ShowMessage(kTableEmptyMessage);
        return false;
    }
    // A window never saved has no path: nothing, and no message.
    if (m_pathName.empty())
        return false;
    try {
        return WriteTableTo(m_pathName);
    } catch (const std::runtime_error&) {
        ShowMessage(kFailedToSaveMessage);
        return false;
    }
}

void CTableDataDoc::OnFileExportTable()
{
    if (!GetTable()) {
        ShowMessage(kTableEmptyMessage);
        return;
    }
    IFileDialogUi* dialog = GetFileDialogUi();
    // Goes into the dialog as the suggested name and is then used as the chosen path. The export
    // leaves m_pathName alone, so File > Save keeps its own target.
    std::string path = m_tableName;
    const CFileDialogLookScope look({"Export Table", "Texts|*.txt|All files|*||"});
    if (!dialog || !dialog->ChooseFileToSave(".txt", path))
        return;
    try {
        // A file that cannot be opened is passed over.
        WriteTableTo(path);
    } catch (const std::runtime_error&) {
        ShowMessage(kFailedToSaveMessage);
    }
}

// ---- Views ----

void CTableDataDoc::AddView(CTableDataView* view) { m_views.Add(view); }

void CTableDataDoc::RemoveView(CTableDataView* view) { m_views.Remove(view); }

void CTableDataDoc::UpdateAllViews()
{
    // Each view drops and looks up the table itself in OnUpdate, so the document does no lookup
    // here.
    m_views.ForEach([](CTableDataView& view) { view.OnUpdate(); });
}
