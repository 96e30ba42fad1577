/*
 * Puts a treatment or a questionnaire behind one document type that forwards each call to
 * whichever of the two was made, and carries out the file commands on a list of such documents.
 * New, opened and imported documents are built first and then pass through Adopt, which lists them
 * and asks for their window; CloseDocument goes the other way and ends in Discard. Saving is a
 * chain: SaveModified asks, SaveDocument uses the known path, SaveDocumentAs asks for one. The
 * command target at the end binds the commands through raw pointers, so manager and document must
 * both be alive when a command runs.
 */
#include "app/CommandsDocuments.h"

#include "app/Commands.h"
#include "app/SrvrApp.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "core/services/UserFeedback.h"
#include "platform/Encoding.h"
#include "platform/Format.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "session/runtime/Session.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string FileNameOf(const std::string& path)
{
    // "/data/a.vxt" gives "a.vxt"; a path without a slash is already the name, and one that ends
    // in a slash gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path as the list of open documents compares it: absolute and without "." and "..".
std::string NormalPath(const std::string& path)
{
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist, so a document whose file was
    // deleted can still be compared. On an error the path is compared as it was given.
    const std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
    return error ? path : normal.string();
}

// The name a text export proposes.
constexpr const char* kExportFileName = "export.txt";

// The save dialog of a text export (the title names the export); false on cancel or without a
// dialog.
bool ChooseExportFile(const char* title, std::string& path)
{
    IFileDialogUi* dialog = GetFileDialogUi();
    // A named object, so that it lives until the dialog has returned; a temporary would end with
    // this statement.
    const CFileDialogLookScope look({title, "Texts|*.txt||"});
    return dialog && dialog->ChooseFileToSave(".txt", path);
}

bool HasExtension(const std::string& path, const char* extension)
{
    // Only the name's characters are lowered, so the extension passed in must be lower case
    // itself. "A.VXT" against ".vxt" compares from index 5 - 4 = 1 and matches.
    const std::string name = FileNameOf(path);
    const size_t length = std::char_traits<char>::length(extension);
    // Without this test the unsigned subtraction below would wrap for a name shorter than the
    // extension.
    if (name.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (ToLower1252(name[name.size() - length + i]) != extension[i])
            return false;
    return true;
}

}  // namespace

// On false, type is left as the caller had it, so it may be read only after true.
bool FindDocumentType(const std::string& path, EDocumentType& type)
{
    if (HasExtension(path, CServerDoc::kExtension)) {
        type = documentTreatment;
        return true;
    }
    if (HasExtension(path, ".vxq")) {
        type = documentQuestionnaire;
        return true;
    }
    return false;
}

// ---- COpenDocument ----

COpenDocument::COpenDocument(EDocumentType type, IDocumentHost* host) : m_type(type)
{
    // Exactly one of the two pointers is set, for the object's whole life. The forwarding methods
    // test m_treatment alone and follow m_questionnaire otherwise, so a third type would need a
    // change in each of them.
    if (type == documentTreatment)
        m_treatment = std::make_unique<CServerDoc>(host);
    else
        m_questionnaire = std::make_unique<EEXQuesterDoc>();
}

// Defined here because the header only declares the two document classes, and unique_ptr needs the
// complete types to destroy them.
COpenDocument::~COpenDocument() = default;

std::string COpenDocument::GetTitle() const
{
    return m_treatment ? m_treatment->GetTitle() : m_questionnaire->GetTitle();
}

void COpenDocument::SetTitle(const std::string& title)
{
    if (m_treatment)
        m_treatment->SetTitle(title);
    else
        m_questionnaire->SetTitle(title);
}

std::string COpenDocument::GetPathName() const
{
    return m_treatment ? m_treatment->GetPathName() : m_questionnaire->GetPathName();
}

bool COpenDocument::IsModified() const
{
    return m_treatment ? m_treatment->IsModified() : m_questionnaire->IsModified();
}

bool COpenDocument::OnNewDocument()
{
    return m_treatment ? m_treatment->OnNewDocument() : m_questionnaire->OnNewDocument();
}

bool COpenDocument::OnOpenDocument(const std::string& path)
{
    const bool opened =
        m_treatment ? m_treatment->OnOpenDocument(path) : m_questionnaire->OnOpenDocument(path);
    // The path is taken only on success: after a failed read or write this class sets neither path
    // nor title, so a failed Save As does not redirect the next Save.
    if (opened)
        TakePath(path);
    return opened;
}

bool COpenDocument::OnSaveDocument(const std::string& path)
{
    const bool saved =
        m_treatment ? m_treatment->OnSaveDocument(path) : m_questionnaire->OnSaveDocument(path);
    if (saved)
        TakePath(path);
    return saved;
}

void COpenDocument::TakePath(const std::string& path)
{
    // The questionnaire keeps its path itself; both take the file's name as their title.
    if (m_treatment)
        m_treatment->SetPathName(path);
    else
        m_questionnaire->SetTitle(FileNameOf(path));
}

bool COpenDocument::CanClose() const
{
    return m_treatment ? m_treatment->CanCloseFrame() : m_questionnaire->CanCloseFrame();
}

void COpenDocument::OnCloseDocument()
{
    // Only a treatment has a step to do here. Since it must be done for a document that never
    // reached the manager's list too, the failure paths of opening and importing call this method
    // themselves.
    if (m_treatment)
        m_treatment->OnCloseDocument();
}

const char* COpenDocument::GetExtension() const
{
    return m_treatment ? CServerDoc::kExtension : ".vxq";
}

// ---- CRecentFiles ----

void CRecentFiles::Add(const std::string& path)
{
    // Taking the path out first turns a repeated use into a move: adding c to a, b, c gives c, a,
    // b. It also keeps a known path from pushing out the oldest entry of a full list.
    Remove(path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > kMaxRecentFiles)
        m_files.resize(kMaxRecentFiles);
}

void CRecentFiles::Remove(const std::string& path)
{
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
}

void CRecentFiles::SetFiles(const std::vector<std::string>& files)
{
    // The list is cleared before the input is read, so files must not be the reference that
    // GetFiles returns.
    m_files.clear();
    // Add puts each path at the front, so going backwards restores the given order: a, b, c is
    // added as c, b, a. With a repeat, the place nearest the front wins: a, b, a ends as a, b. Of
    // twelve different paths, the last two are pushed out.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (!it->empty())
            Add(*it);
}

// ---- CDocumentManager ----

CDocumentManager::CDocumentManager(IDocumentHost* host, IDocumentWindows& windows)
    : m_host(host), m_windows(windows)
{
}

CDocumentManager::~CDocumentManager()
{
    // Each document gets its closing call while the whole list still exists; the members are
    // destroyed only after this loop.
    for (const auto& document : m_documents)
        document->OnCloseDocument();
}

COpenDocument* CDocumentManager::Adopt(std::unique_ptr<COpenDocument> document)
{
    // The document is listed before its window is made, so FindDocument and Contains already know
    // it while the window is being created.
    m_documents.push_back(std::move(document));
    // The list holds pointers, so this address stays valid when the vector grows or other
    // documents leave it.
    COpenDocument* adopted = m_documents.back().get();
    if (!m_windows.CreateDocumentWindow(*adopted)) {
        // This destroys the document, so the caller gets null and has nothing left to release. The
        // windows are not told of a change, as the list is back to what it was.
        Discard(*adopted);
        return nullptr;
    }
    m_windows.DocumentsChanged();
    return adopted;
}

void CDocumentManager::Discard(COpenDocument& document)
{
    // The closing call needs the living object and therefore comes before the erase. Afterwards
    // the reference the caller passed in is dangling.
    document.OnCloseDocument();
    m_documents.erase(std::remove_if(m_documents.begin(), m_documents.end(),
                                     [&](const auto& d) { return d.get() == &document; }),
                      m_documents.end());
}

// The result is not in the list yet: the caller either hands it to Adopt or calls OnCloseDocument
// before dropping it.
std::unique_ptr<COpenDocument> CDocumentManager::MakeNewDocument(EDocumentType type)
{
    auto document = std::make_unique<COpenDocument>(type, m_host);
    document->OnNewDocument();
    // The type's value is the index, so the array needs an entry for each type. Numbers are not
    // given back: if the import that took "Treatment1" fails, the next new treatment is
    // "Treatment2".
    const int number = ++m_untitled[type];
    document->SetTitle(
        StrFormat(type == documentTreatment ? "Treatment%d" : "Questionnaire%d", number));
    return document;
}

COpenDocument* CDocumentManager::NewDocument(EDocumentType type)
{
    return Adopt(MakeNewDocument(type));
}

COpenDocument* CDocumentManager::OnFileNew()
{
    EDocumentType type = documentTreatment;
    if (!m_windows.ChooseDocumentType(type))
        return nullptr;
    return NewDocument(type);
}

COpenDocument* CDocumentManager::OpenDocumentFile(const std::string& path)
{
    // The search comes first because a second object for the same file would let one save
    // overwrite the other's changes. The recent files stay as they are in this case.
    if (COpenDocument* open = FindDocument(path)) {
        m_windows.ActivateDocumentWindow(*open);
        return open;
    }
    EDocumentType type;
    if (!FindDocumentType(path, type))
        return nullptr;
    auto document = std::make_unique<COpenDocument>(type, m_host);
    if (!document->OnOpenDocument(path)) {
        // The document was never listed, so Discard does not apply and the closing call is made
        // directly. A file that could not be read also leaves the recent files, while a path with
        // an unknown extension returned earlier and stays there.
        document->OnCloseDocument();
        m_recentFiles.Remove(path);
        return nullptr;
    }
    COpenDocument* opened = Adopt(std::move(document));
    // The path is remembered only once the document has its window, and in the spelling the caller
    // gave.
    if (opened)
        m_recentFiles.Add(path);
    return opened;
}

COpenDocument* CDocumentManager::ImportDocument(EDocumentType type, EEXImportFile& file)
{
    std::unique_ptr<COpenDocument> document = MakeNewDocument(type);
    bool read;
    {
        // The inner block ends the wait cursor before the document gets its window.
        const CWaitCursor wait;
        read = type == documentTreatment ? document->GetTreatment()->ImportText(file)
                                         : document->GetQuestionnaire()->ImportQuestionnaire(file);
    }
    if (!read) {
        document->OnCloseDocument();
        return nullptr;
    }
    // The imported content is in no document file yet; the flag makes SaveModified ask about it on
    // closing.
    if (type == documentTreatment)
        document->GetTreatment()->SetModifiedFlag(true);
    else
        document->GetQuestionnaire()->SetModifiedFlag(true);
    return Adopt(std::move(document));
}

bool CDocumentManager::SaveDocument(COpenDocument& document)
{
    const std::string path = document.GetPathName();
    if (path.empty())
        return SaveDocumentAs(document);
    const bool saved = document.OnSaveDocument(path);
    // The windows are told whether or not the save succeeded.
    m_windows.DocumentsChanged();
    return saved;
}

bool CDocumentManager::SaveDocumentAs(COpenDocument& document)
{
    std::string path = document.GetPathName();
    // A document that was never saved proposes its title, such as "Treatment1.vxt"; a saved one
    // proposes its present path. The dialog replaces this value with the chosen path.
    if (path.empty())
        path = document.GetTitle() + document.GetExtension();
    IFileDialogUi* dialog = GetFileDialogUi();
    const CFileDialogLookScope look({"Save As", document.GetType() == documentTreatment
                                                    ? "Treatments|*.vxt||"
                                                    : "Questionnaires|*.vxq||"});
    if (!dialog || !dialog->ChooseFileToSave(document.GetExtension(), path))
        return false;
    if (!document.OnSaveDocument(path))
        return false;
    m_recentFiles.Add(path);
    m_windows.DocumentsChanged();
    return true;
}

// True means that the caller may go on, not that the document was saved: it is also the result for
// an unmodified document, for the answer No and for the document that is only reported.
bool CDocumentManager::SaveModified(COpenDocument& document)
{
    if (!document.IsModified())
        return true;
    // Asking would lead nowhere here: Yes would go through SaveDocument to SaveDocumentAs, which
    // returns false without a dialog, and quitting would be held up each time.
    if (document.GetPathName().empty() && !GetFileDialogUi()) {
        ShowMessage(StrFormat(kNotSavedMessage, document.GetTitle().c_str()));
        return true;
    }
    switch (m_windows.AskSaveChanges(document.GetTitle())) {
    // A failed save counts as a cancel, so the changes stay in the open document.
    case saveAnswerYes: return SaveDocument(document);
    case saveAnswerNo: return true;
    case saveAnswerCancel: break;
    }
    return false;
}

bool CDocumentManager::CloseDocument(COpenDocument& document)
{
    // Tested before the save question, so that nobody is asked about a document that has to stay
    // open anyway.
    if (!document.CanClose()) {
        MessageBeep();
        return false;
    }
    if (!SaveModified(document))
        return false;
    // The windows go first because they show the document that Discard destroys. After Discard the
    // parameter must not be touched; the last call tells the windows of a list that no longer
    // holds it.
    m_windows.DestroyDocumentWindows(document);
    Discard(document);
    m_windows.DocumentsChanged();
    return true;
}

bool CDocumentManager::SaveAllModified()
{
    // Index and size are read again on each pass, so the loop holds no iterator that a change of
    // the list during a question could invalidate. Documents saved before a cancel stay saved, and
    // none is closed here.
    for (size_t i = 0; i < m_documents.size(); ++i)
        if (!SaveModified(*m_documents[i]))
            return false;
    return true;
}

void CDocumentManager::CheckDocument(COpenDocument& document)
{
    bool passed = false;
    if (CServerDoc* treatment = document.GetTreatment())
        passed = treatment->Check() != 0;
    else if (EEXQuesterDoc* questionnaire = document.GetQuestionnaire())
        passed = questionnaire->OnCheck();
    if (passed)
        m_windows.ShowStatusText(StrFormat(kCheckPassedText, document.GetTitle().c_str()));
}

COpenDocument* CDocumentManager::FindDocument(const std::string& path) const
{
    // Both sides are brought to the same form: "/data/./a.vxt" finds a document opened as
    // "/data/a.vxt". A document without a path is skipped, so a new one never matches.
    const std::string wanted = NormalPath(path);
    for (const auto& document : m_documents) {
        const std::string own = document->GetPathName();
        if (!own.empty() && NormalPath(own) == wanted)
            return document.get();
    }
    return nullptr;
}

bool CDocumentManager::Contains(const COpenDocument* document) const
{
    // The pointer is compared, not followed; null gives false.
    return std::any_of(m_documents.begin(), m_documents.end(),
                       [&](const auto& d) { return d.get() == document; });
}

std::vector<CDocumentWindows> CDocumentManager::DescribeWindows() const
{
    std::vector<CDocumentWindows> list;
    for (const auto& document : m_documents)
        list.push_back(m_windows.DescribeDocumentWindows(*document));
    return list;
}

// ---- CDocumentCommands ----

CDocumentCommands::CDocumentCommands(CDocumentManager& manager, COpenDocument& document)
{
    // The handlers copy these two pointers and do not use the command target itself. Closing may
    // destroy the document and this target during the handler, which is why the call is the last
    // thing it does.
    COpenDocument* doc = &document;
    CDocumentManager* docs = &manager;
    OnCommand(cmdFileSave, [docs, doc] { docs->SaveDocument(*doc); });
    OnCommand(cmdFileSaveAs, [docs, doc] { docs->SaveDocumentAs(*doc); });
    OnCommand(cmdFileClose, [docs, doc] { docs->CloseDocument(*doc); });
    OnCommand(cmdCheck, [docs, doc] { docs->CheckDocument(*doc); });
    if (CServerDoc* treatment = document.GetTreatment()) {
        OnCommand(cmdStartTreatment, [treatment] { treatment->StartTreatment(); });
        OnCommand(cmdExportTreatment, [treatment] {
            // The proposal goes in and the chosen path comes out; on cancel nothing is exported.
            std::string path = kExportFileName;
            if (ChooseExportFile("Export Treatment", path))
                treatment->OnExportTreatment(path);
        });
    } else if (EEXQuesterDoc* questionnaire = document.GetQuestionnaire()) {
        // The application that starts treatments starts questionnaires too, with the clients
        // its matcher selects.
        if (auto* starter = dynamic_cast<IQuesterDocStarter*>(manager.GetHost()))
            OnCommand(cmdStartTreatment, [questionnaire, starter] {
                // Asked when the command runs, not when it is bound, because the session's client
                // matcher is reached through the application. A host that cannot start
                // questionnaires leaves the command unbound.
                if (HasSrvrApp())
                    questionnaire->OnStartTreatment(GetSrvrApp().GetSession().GetClientMatcher(),
                                                    *starter);
            });
        OnCommand(cmdExportQuestionnaire, [questionnaire] {
            std::string path = kExportFileName;
            if (ChooseExportFile("Export Questionnaire", path))
                questionnaire->ExportQuestionnaire(path);
        });
    }
}
