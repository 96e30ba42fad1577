/*
 * Keeps a treatment, held by a CGame, as a document: it is opened, imported, stored, checked,
 * started and changed by the matching commands. Opening reads through Serialize, then
 * ConvertAfterOpen renames and adds tables and checks the result; storing uses the same Serialize
 * after the views have handed back their state. m_compiled remembers a passed check and
 * SetModifiedFlag(true) clears it, so a change must set the flag for the next Compile to check
 * again. Methods that reach into m_game need a treatment made by new, import or open first.
 */
#include "session/documents/ServerDoc.h"
#include "session/documents/DocumentFile.h"

#include "treatment/rename/TableRename.h"

#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "session/game/Game.h"
#include "session/running/RunningSession.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/rename/TableRename.h"

#include <algorithm>
#include <cctype>

namespace {

// The file name without its directory.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "dir/a" gives "a", a path without a slash is returned whole, and one ending in a slash gives
    // an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CServerDoc::CServerDoc(IDocumentHost* host) : m_host(host)
{
    // A document without a host is allowed: it is never registered, and StartTreatment ends with
    // false.
    if (m_host) {
        m_host->RegisterDocument(*this);
        m_registered = true;
    }
}

CServerDoc::~CServerDoc() { OnCloseDocument(); }

void CServerDoc::OnCloseDocument()
{
    if (m_registered) {
        // Cleared before the host is called, so a second call, such as the destructor's after an
        // explicit close, does not unregister again.
        m_registered = false;
        m_host->UnregisterDocument(*this);
    }
}

CGameParam& CServerDoc::GetTreatment() { return m_game->GetParam(); }

void CServerDoc::DeleteContents() { m_game.reset(); }

void CServerDoc::NewGame() { m_game = std::make_unique<CGame>(this); }

bool CServerDoc::OnNewDocument()
{
    NewGame();
    m_fileVersion = CVersionArchive::kCurrentVersion;
    SetModifiedFlag(false);
    return true;
}

bool CServerDoc::ImportText(EEXImportFile& file) { return m_game->GetParam().ImportText(file); }

bool CServerDoc::ImportTextFile(const std::string& path)
{
    NewGame();
    m_fileVersion = CVersionArchive::kCurrentVersion;
    try {
        EEXImportFile file(path);
        if (!ImportText(file))
            return false;
    } catch (const CFileException& e) {
        ShowMessage(std::string(kFailedToOpenMessage) + " " + e.what());
        return false;
    }
    // The text file is not a stored document, so it gives only the title. The path stays empty and
    // the document counts as modified until it is saved.
    m_path.clear();
    m_title = BaseName(path);
    SetModifiedFlag(true);
    return true;
}

void CServerDoc::SetPathName(const std::string& path)
{
    m_path = path;
    m_title = BaseName(path);
}

void CServerDoc::SetModifiedFlag(bool modified)
{
    m_modified = modified;
    // Only a change drops the check result. Clearing the flag, as after a save, keeps it, because
    // the treatment is still the one that was checked.
    if (modified)
        m_compiled = 0;
}

// ---- Stored form ----

void CServerDoc::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        // Must come before the first write, so that the stored treatment holds the trees as the
        // windows show them. The order of the writes below is also the order in which loading
        // reads.
        HandBackViewState();
        StoreObject(ar, m_game.get());
        ar.WriteWord(static_cast<uint16_t>(m_compiled));
        m_rowHeights.Serialize(ar);
        m_columnWidths.Serialize(ar);
        m_expansionStates.Serialize(ar);
        return;
    }
    m_game.reset();
    std::unique_ptr<CGame> game = LoadObjectAs<CGame>(ar);
    if (!game)
        throw CArchiveException(CArchiveException::badSchema, "document without treatment");
    game->SetDocument(this);
    m_game = std::move(game);
    const int32_t version = ar.GetVersion();
    m_compiled = 0;
    // The word must be read from version 10 on, even when its value is dropped, or the tables
    // after it would be read from the wrong place. Only a file of the current version keeps its
    // result: version 45 reads the word and leaves m_compiled at 0, version 9 has no word to read.
    if (version >= 10) {
        const uint16_t flag = ar.ReadWord();
        if (version == CVersionArchive::kCurrentVersion)
            m_compiled = flag;
    }
    // Emptied before the version test, so that a file of version 2, which ends here, does not keep
    // the sizes and expansion states of the previous document.
    m_rowHeights.RemoveAll();
    m_columnWidths.RemoveAll();
    m_expansionStates.RemoveAll();
    if (version < 3)
        return;
    m_rowHeights.Serialize(ar);
    m_columnWidths.Serialize(ar);
    m_expansionStates.Serialize(ar);
}

bool CServerDoc::OnOpenDocument(const std::string& path, EEmptyFile emptyFile)
{
    if (path.empty())
        return false;
    CFileStream file;
    if (!file.TryOpen(path, CFileStream::modeRead)) {
        ShowMessage(kFailedToOpenMessage);
        return false;
    }
    if (emptyFile == EEmptyFile::refused && file.GetLength() == 0) {
        ShowMessage(kEmptyFileMessage);
        return false;
    }
    // The refusals above leave the document as it was. From here on the old treatment is gone, and
    // a failed read leaves the document without one.
    DeleteContents();
    // Also clears m_compiled, which matters for an empty file: Serialize does not run there, and
    // the old treatment's check result would otherwise count for the new one.
    SetModifiedFlag(true);
    try {
        if (file.GetLength() == 0) {
            // Nothing to read: a new empty treatment, as File > New makes it.
            NewGame();
            m_fileVersion = CVersionArchive::kCurrentVersion;
        } else {
            CVersionArchive ar(&file, CArchive::load, CVersionArchive::kCurrentVersion, 4096);
            m_fileVersion = ar.GetVersion();
            Serialize(ar);
            ar.Close();
        }
        file.Close();
    } catch (const std::exception&) {
        // A damaged file, an unknown class name, a newer version.
        DeleteContents();
        // Serialize may have filled some of these before it failed.
        m_rowHeights.RemoveAll();
        m_columnWidths.RemoveAll();
        m_expansionStates.RemoveAll();
        ShowMessage(kFailedToOpenMessage);
        return false;
    }
    // Keeps the check result just loaded, and must precede ConvertAfterOpen, which may mark the
    // document modified again.
    SetModifiedFlag(false);
    SetPathName(path);
    ConvertAfterOpen();
    return true;
}

void CServerDoc::ConvertAfterOpen()
{
    CGameParam& treatment = m_game->GetParam();
    // Renaming comes before the search for declarations, so that the search compares the names as
    // they are after it.
    if (m_fileVersion < CVersionArchive::kCurrentVersion) {
        RenameTable(treatment, g_tableSession, g_tableClients);
        SetModifiedFlag(true);
        ShowMessage(kSessionRenamedMessage);
    }
    CGenParam& background = treatment.GetGenParam();
    bool appended = false;
    // The loop runs over pointers to the global names, so that "clients" can be told by its
    // address below. If "clients" and the participations table are both missing, both are added,
    // and the second one makes the document modified.
    for (const std::string* name :
         {&g_tableClients, &g_tableTreatments, &g_tableSessionGlobals, &g_tableParticipations}) {
        const bool present =
            std::any_of(background.m_tables.begin(), background.m_tables.end(), [&](EEXObject* e) {
                // Entries that are not table declarations give null here and never match.
                const auto* declaration = dynamic_cast<const EEXDatabaseInfo*>(e);
                return declaration && declaration->m_name == *name;
            });
        if (present)
            continue;
        background.m_tables.Add(std::make_unique<EEXDatabaseInfo>(*name));
        appended = true;
        // "clients" alone does not make the document modified.
        if (name != &g_tableClients)
            SetModifiedFlag(true);
    }
    if (appended)
        background.AssignIds();
    CTreePosition position;
    // Returns at once when the file brought a passed check that no change above has cleared. A
    // failed check does not fail the opening: the treatment stays open, marked modified.
    if (!Compile(position)) {
        SetModifiedFlag(true);
        ShowMessage(kIncompatibleMessage);
    }
}

void CServerDoc::WriteCopy(const std::string& path)
{
    WriteDocumentFile(path, [this](CVersionArchive& ar) { Serialize(ar); });
}

std::vector<uint8_t> CServerDoc::StoreCopy()
{
    return StoreDocumentBytes([this](CVersionArchive& ar) { Serialize(ar); });
}

bool CServerDoc::OnSaveDocument(const std::string& path)
{
    try {
        WriteCopy(path);
    } catch (const std::exception&) {
        ShowMessage(kFailedToSaveMessage);
        return false;
    }
    SetModifiedFlag(false);
    SetPathName(path);
    return true;
}

// ---- Check and start ----

void CServerDoc::UpdateModel()
{
    for (IServerDocView* view : m_views)
        if (view->IsStageTree())
            view->UpdateModel();
}

// Goes further than UpdateModel: the stage trees write into the treatment, and every view also
// hands its own state to the document.
void CServerDoc::HandBackViewState()
{
    for (IServerDocView* view : m_views) {
        if (view->IsStageTree())
            view->UpdateModel();
        view->HandBackState(*this);
    }
}

int CServerDoc::Compile(CTreePosition& position)
{
    // Only a pass is remembered; a failure leaves 0, so the next call checks again and passes
    // position to the check. On a remembered pass neither the trees nor position are touched.
    if (!m_compiled) {
        UpdateModel();
        m_compiled = m_game->Check(position);
    }
    return m_compiled;
}

int CServerDoc::Check()
{
    CTreePosition position;
    const int passed = Compile(position);
    if (!passed)
        for (IServerDocView* view : m_views)
            if (view->IsStageTree())
                view->SelectItemAtPath(position);
    return passed;
}

bool CServerDoc::StartTreatment()
{
    CTreePosition position;
    // Unlike Check, a failure here selects no element in the views.
    if (!Compile(position))
        return false;
    CMultiVarTable& sessionTables = RunningSessionTables();
    // The treatment is first checked by itself, then against the tables of the running session;
    // both tests must pass before clients are asked for.
    if (!m_game->CheckForStart(sessionTables, position))
        return false;
    if (!m_game->CheckSessionTables(sessionTables))
        return false;
    for (IServerDocView* view : m_views)
        if (view->IsStageTree())
            view->RebuildTree();
    if (!m_host)
        return false;
    CLongArray clients;
    // The treatment's own number of subjects is passed to the selection. When it gives false,
    // nothing is started, though the trees have already been rebuilt.
    if (!m_host->SelectClientsForTreatment(m_game->GetParam().GetNumTableSubjects(), clients))
        return false;
    return m_host->StartDocument(*this, clients);
}

bool CServerDoc::CanCloseFrame()
{
    // Done before the answer, while the closing view can still hand back its state.
    HandBackViewState();
    // With a second view open, closing one leaves the document on screen, so even a running
    // treatment allows it. The last view is refused while the treatment runs.
    if (m_views.size() > 1)
        return true;
    return !(m_game && m_game->IsRunning());
}

// ---- Views ----

void CServerDoc::AddView(IServerDocView& view) { m_views.push_back(&view); }

void CServerDoc::RemoveView(IServerDocView& view)
{
    // Takes out every entry of this view, as AddView does not test for duplicates.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), &view), m_views.end());
}

void CServerDoc::UpdateAllViews(IServerDocView* sender)
{
    for (IServerDocView* view : m_views)
        if (view != sender)
            view->OnUpdate(sender);
}

// ---- Commands ----

bool CServerDoc::OnPartner()
{
    const bool done = MatchPartner(GetTreatment());
    if (done)
        UpdateAllViews();
    return done;
}

bool CServerDoc::OnStranger()
{
    const bool done = MatchStranger(GetTreatment());
    if (done)
        UpdateAllViews();
    return done;
}

void CServerDoc::OnAsFirstSelectedPeriod()
{
    MatchAsFirstSelectedPeriod(GetTreatment());
    // The command reports no result, so the views are updated each time.
    UpdateAllViews();
}

EPerfectStrangerOutcome CServerDoc::OnPerfectStranger(const CMatchingSearchLimits& limits)
{
    const EPerfectStrangerOutcome outcome = MatchPerfectStrangerCommand(GetTreatment(), limits);
    // Only this outcome refreshes the views; the others just go back to the caller.
    if (outcome == perfectStrangerWritten)
        UpdateAllViews();
    return outcome;
}

EPerfectStrangerOutcome CServerDoc::OnTypedPerfectStranger(const std::vector<int32_t>& typeSizes,
                                                           const CMatchingSearchLimits& limits)
{
    const EPerfectStrangerOutcome outcome =
        MatchTypedPerfectStrangerCommand(GetTreatment(), typeSizes, limits);
    if (outcome == perfectStrangerWritten)
        UpdateAllViews();
    return outcome;
}

void CServerDoc::OnTransformMatching(int kind, int32_t value)
{
    TransformMatchingCommand(GetTreatment(), kind, value);
    UpdateAllViews();
}

bool CServerDoc::OnImportVariableTable(const std::string& variableName, const std::string& path)
{
    const bool done = ImportVariableTable(GetTreatment(), variableName, path);
    if (done)
        UpdateAllViews();
    return done;
}

bool CServerDoc::MakeStageNamesUnique()
{
    // Brings the trees' edits into the treatment first, so that the names compared are the ones on
    // screen.
    UpdateModel();
    // The leading :: selects the free function; without it the name would mean this method, which
    // takes no argument. False means that no name changed, and the flag stays as it was.
    if (!::MakeStageNamesUnique(GetTreatment().GetGenParam()))
        return false;
    SetModifiedFlag(true);
    for (IServerDocView* view : m_views)
        if (view->IsStageTree()) {
            // The tree takes the new names itself and is then passed as the sender, so this round
            // updates only the other views.
            view->UpdateStageNames();
            UpdateAllViews(view);
        }
    return true;
}

void CServerDoc::OnExportTreatment(const std::string& path)
{
    // Without this the exported text would lack edits that so far exist only in a stage tree.
    UpdateModel();
    ExportTreatment(GetTreatment(), m_title, path);
}
