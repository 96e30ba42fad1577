/*
 * Holds one questionnaire in memory and moves it between files, bytes, text and the tree views.
 * Every store runs through Serialize, which first lets the views write their trees into the
 * questionnaire; check and export call UpdateFromViews themselves. Opening a file does not use
 * Serialize: a separate questionnaire is read completely and only then replaces the current one. A
 * start passes through the check and the choice of clients before the starter gets the document.
 */
#include "session/documents/QuesterDoc.h"
#include "session/documents/DocumentFile.h"

#include "core/files/ExportFile.h"
#include "core/text/GlobalNames.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "session/clients/ClientMatcher.h"
#include "session/questionnaire/QuesterHandler.h"

#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace {
// The size of the file, or -1 when it cannot be asked.
long long FileSize(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
}  // namespace

EEXQuesterDoc::EEXQuesterDoc() = default;

// Defined here because the header only forward-declares EEXQuester, and unique_ptr needs the
// complete type to delete it.
EEXQuesterDoc::~EEXQuesterDoc() = default;

bool EEXQuesterDoc::OnNewDocument()
{
    m_quester = std::make_unique<EEXQuester>();
    m_quester->SetDocument(this);
    m_modified = false;
    return true;
}

std::unique_ptr<EEXQuester> EEXQuesterDoc::ReadStoredQuestionnaire(const std::string& path,
                                                                   int32_t& version)
{
    CFileStream file(path, CFileStream::modeRead);
    // An empty file gets its own text here; an end of file met later, inside the try, is reported
    // as a cut-off file.
    if (file.GetLength() == 0)
        throw CArchiveException(CArchiveException::endOfFile, kEmptyFileError);
    auto quester = std::make_unique<EEXQuester>();
    try {
        CVersionArchive ar(&file, CArchive::load, CVersionArchive::kCurrentVersion);
        version = ar.GetVersion();
        quester->Serialize(ar);
        ar.Close();
    } catch (const CArchiveException& e) {
        // Only the endOfFile cause is reworded. Other causes pass on unchanged through the bare
        // throw.
        if (e.m_cause == CArchiveException::endOfFile)
            throw CArchiveException(CArchiveException::endOfFile, kCutFileError);
        throw;
    }
    return quester;
}

bool EEXQuesterDoc::OnOpenDocument(const std::string& path, EEmptyFile emptyFile)
{
    std::unique_ptr<EEXQuester> quester;
    // Starts as the current version because the new-questionnaire branch never sets it; an empty
    // file therefore skips the renaming below.
    int32_t version = CVersionArchive::kCurrentVersion;
    try {
        // A file that cannot be asked gives -1, not 0, so it goes to ReadStoredQuestionnaire and
        // its error reaches the message.
        if (emptyFile == EEmptyFile::newQuestionnaire && FileSize(path) == 0)
            quester = std::make_unique<EEXQuester>();
        else
            quester = ReadStoredQuestionnaire(path, version);
    } catch (const std::exception& e) {
        ShowMessage(StrFormat(kOpenFailedMessage, path.c_str(), e.what()));
        return false;
    }
    // The old questionnaire is released only here, after the whole file was read.
    m_quester = std::move(quester);
    m_quester->SetDocument(this);
    m_pathName = path;
    m_modified = false;
    // Must follow the clearing of the flag above: a version 45 file is renamed and ends up
    // modified, a version 46 file stays unmodified.
    if (version < CVersionArchive::kCurrentVersion) {
        m_quester->RenameTable(g_tableSession, g_tableClients);
        m_modified = true;
        ShowMessage(kSessionRenamedMessage);
    }
    return true;
}

void EEXQuesterDoc::WriteCopy(const std::string& path)
{
    WriteDocumentFile(path, [this](CVersionArchive& ar) { Serialize(ar); });
}

std::vector<uint8_t> EEXQuesterDoc::StoreCopy()
{
    return StoreDocumentBytes([this](CVersionArchive& ar) { Serialize(ar); });
}

bool EEXQuesterDoc::OnSaveDocument(const std::string& path)
{
    try {
        WriteCopy(path);
    } catch (const std::exception& e) {
        ShowMessage(StrFormat(kSaveFailedMessage, path.c_str(), e.what()));
        return false;
    }
    // Path and flag change only after the write succeeded, so a failed save still counts as
    // unsaved.
    m_pathName = path;
    m_modified = false;
    return true;
}

bool EEXQuesterDoc::CanCloseFrame() const { return !m_quester || !m_quester->IsRunning(); }

void EEXQuesterDoc::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring())
        UpdateFromViews();
    if (!m_quester)
        m_quester = std::make_unique<EEXQuester>();
    m_quester->Serialize(ar);
    if (ar.IsLoading())
        m_quester->SetDocument(this);
}

void EEXQuesterDoc::AddView(IQuesterTreeView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void EEXQuesterDoc::RemoveView(IQuesterTreeView* view)
{
    // Removing a view that was never added does nothing. A view must be removed before it is
    // destroyed, since the loops over m_views call through these plain pointers.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void EEXQuesterDoc::UpdateFromViews()
{
    for (IQuesterTreeView* view : m_views)
        view->UpdateModel();
}

int EEXQuesterDoc::CheckQuestionnaire(CTreePosition& position)
{
    UpdateFromViews();
    if (!m_quester)
        OnNewDocument();
    return m_quester->Check(position);
}

void EEXQuesterDoc::ShowErrorItem(const CTreePosition& position)
{
    for (IQuesterTreeView* view : m_views)
        view->SelectItemAtPath(position);
}

bool EEXQuesterDoc::ImportQuestionnaire(EEXImportFile& file)
{
    if (!m_quester)
        m_quester = std::make_unique<EEXQuester>();
    m_quester->SetDocument(this);
    return m_quester->ImportText(file);
}

bool EEXQuesterDoc::ExportQuestionnaire(const std::string& path)
{
    try {
        EEXExportFile file(m_title, path);
        UpdateFromViews();
        if (!m_quester)
            m_quester = std::make_unique<EEXQuester>();
        m_quester->ExportText(file);
        // Closed inside the try, so that an error raised while closing shows the message instead
        // of returning true.
        file.Close();
        return true;
    } catch (const std::exception& e) {
        ShowMessage(StrFormat(kSaveFailedMessage, path.c_str(), e.what()));
        return false;
    }
}

bool EEXQuesterDoc::OnCheck()
{
    CTreePosition position;
    if (CheckQuestionnaire(position))
        return true;
    ShowErrorItem(position);
    return false;
}

bool EEXQuesterDoc::OnStartTreatment(CClientMatcher& matcher, IQuesterDocStarter& starter)
{
    if (!OnCheck())
        return false;
    CLongArray clients;
    // A selection that succeeds with no clients in it also starts nothing.
    if (!matcher.SelectClientsForQuestionnaire(clients) || clients.GetSize() == 0)
        return false;
    return starter.StartDocument(*this, clients);
}
