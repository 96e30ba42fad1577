#pragma once
// The treatment document (".vxt"): one treatment definition, held as a CGame that never runs
// itself (the master copy), with the layout of its editor windows and the cached result of the
// treatment check. Starting the treatment makes a running copy through the application; the
// document stays editable, and editing, saving or closing it never touches a running copy.
//
// File (little-endian): int32 version (written as 46; a newer file is refused), the object
// record of class "CGame" (its body the treatment's), the check flag as uint16 (from version
// 10), then three int32 arrays (count, values): row heights and column widths of the parameter
// table and the expanded flags of the stage tree (from version 3).
//
// Invariants:
// - After a successful open or OnNewDocument the document has a game; the game knows the
//   document (its title shows the running copies' numbers).
// - m_compiled is nonzero only while the treatment passed its check and was not marked
//   modified since: every SetModifiedFlag(true) empties it, saving keeps it. A failed check is
//   not cached.
// - A file is written whole to a temporary file next to it, synced, and only then takes its
//   name (DocumentFile.h), so a crash of the program or of the computer while saving leaves the
//   old document as it was.
//
// The windows (stage tree, parameter table) attach as views (IServerDocView) and hand back their
// state before the document stores, checks or starts. Everything runs on the user-interface
// thread.

#include "core/containers/NumberArrays.h"
#include "session/documents/DocumentCommands.h"
#include "session/clients/GOrQHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGame;
class CGameParam;
class CServerDoc;
class CTreePosition;
class CVersionArchive;
class EEXImportFile;

// A window of the document.
class IServerDocView {
public:
    virtual ~IServerDocView() = default;
    // True for a stage tree (the views that hold the element tree while they are open).
    virtual bool IsStageTree() const { return false; }
    // A stage tree rebuilds the document's element tree from its items.
    virtual void UpdateModel() {}
    // The view's layout back into the document (expanded flags; row heights, column widths).
    virtual void HandBackState(CServerDoc&) {}
    // A stage tree selects and opens the item at the position of a check's error.
    virtual void SelectItemAtPath(const CTreePosition&) {}
    // A stage tree rebuilds its items from the model, keeping the expanded branches.
    virtual void RebuildTree() {}
    // A stage tree copies the stage names from the model into its items.
    virtual void UpdateStageNames() {}
    // The document changed; sender is the view that caused it (null: none).
    virtual void OnUpdate(IServerDocView* /*sender*/) {}
};

// What a document asks of the application: the list of open documents, the selection of
// clients and the start of a running copy.
class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    virtual void RegisterDocument(CServerDoc& document) = 0;
    virtual void UnregisterDocument(CServerDoc& document) = 0;
    // The client selection of Start Treatment (required: the treatment's number of subjects,
    // -1 any); nonzero when clients were selected into the list. Asks and reports by itself.
    virtual int SelectClientsForTreatment(int required, CLongArray& clients) = 0;
    // Makes the running copy of the document's game with the clients, registers it and posts
    // its start. False when the start was refused (shown): its backup copy could not be
    // written.
    virtual bool StartDocument(CServerDoc& document, const CLongArray& clients) = 0;
};

class CServerDoc : public IHandlerDocument {
public:
    static constexpr const char* kExtension = ".vxt";
    static constexpr const char* kSessionRenamedMessage =
        "Session table has been renamed into clients.";
    static constexpr const char* kIncompatibleMessage =
        "Error in treatment. Could be incompatibility with earlier version (uses iterator or new "
        "keyword).";
    static constexpr const char* kFailedToOpenMessage = "Failed to open document.";
    static constexpr const char* kFailedToSaveMessage = "Failed to save document.";
    // The message that refuses an empty file where a whole stored treatment must be (a backup
    // copy whose bytes never reached the disk).
    static constexpr const char* kEmptyFileMessage =
        "the file is empty: it holds no stored treatment";

    // What an empty file is to OnOpenDocument.
    enum class EEmptyFile {
        newTreatment,  // a new empty treatment (the editor's File > Open)
        refused,       // no treatment (a backup copy, which is never empty when whole)
    };

    // Registers the document with the host (none: a document of its own, as in tests).
    explicit CServerDoc(IDocumentHost* host = nullptr);
    ~CServerDoc() override;
    CServerDoc(const CServerDoc&) = delete;
    CServerDoc& operator=(const CServerDoc&) = delete;

    // ---- Contents ----
    // The treatment definition; null only before the first OnNewDocument or open.
    CGame* GetGame() { return m_game.get(); }
    const CGame* GetGame() const { return m_game.get(); }
    // The game's treatment (the game must exist).
    CGameParam& GetTreatment();
    // A new empty treatment; true.
    bool OnNewDocument();
    // Deletes the game and makes a new empty one (File > Import, before ImportText).
    void NewGame();
    // Reads a treatment text into the game (a new one); true when it read without error.
    bool ImportText(EEXImportFile& file);
    // NewGame and ImportText of the text file at path, which becomes the title (not the path:
    // the document is saved under a name of its own). False after the message when the file
    // cannot be read.
    bool ImportTextFile(const std::string& path);
    void DeleteContents();

    // ---- Files ----
    // Opens a ".vxt" file with the conversions of older versions and the check. False after
    // kFailedToOpenMessage when the file cannot be opened or read (the document is then
    // empty). A file of length 0 gives a new empty treatment, or with EEmptyFile::refused
    // false after kEmptyFileMessage (the document is then as it was).
    bool OnOpenDocument(const std::string& path, EEmptyFile emptyFile = EEmptyFile::newTreatment);
    // Stores the document at path through a temporary file; clears the modified flag. False
    // after kFailedToSaveMessage (the file at path is then as it was).
    bool OnSaveDocument(const std::string& path);
    // Writes the document to path as saving does, leaving its path and modified flag: through
    // a temporary file that is renamed, so path is either the old file or the whole new one.
    // Throws when it could not be written.
    void WriteCopy(const std::string& path);
    // The bytes WriteCopy writes (the backup copy of a started document, written later).
    std::vector<uint8_t> StoreCopy();
    // Stores or loads fields 2 to 6 (the archive carries the version).
    void Serialize(CVersionArchive& ar);
    // The version of the file read last (46 for a new document).
    int32_t GetFileVersion() const { return m_fileVersion; }
    const std::string& GetPathName() const { return m_path; }
    void SetPathName(const std::string& path);
    std::string GetTitle() const override { return m_title; }
    void SetTitle(const std::string& title) override { m_title = title; }

    bool IsModified() const { return m_modified; }
    // A nonzero flag also empties the check cache.
    void SetModifiedFlag(bool modified = true);

    // ---- Check and start ----
    // The cached check: when nothing is cached, the views update the model and the game's
    // check runs; the result (nonzero: passed) is the cached value. position gets the place of
    // the first error.
    int Compile(CTreePosition& position);
    int IsCompiled() const { return m_compiled; }
    // Treatment > Check: Compile; on failure every stage tree selects the error's item.
    int Check();
    // Run > Start Treatment: the check, the checks against the session's tables, the views
    // rebuilt, the clients selected and the running copy started by the host. True when the
    // host started it.
    bool StartTreatment();
    // The views update the model (the stage trees rebuild the element tree).
    void UpdateModel();
    // False while the document's last window may not close (its game reports that it runs).
    bool CanCloseFrame();
    // The document closes: it leaves the host's list.
    void OnCloseDocument();

    // ---- Views ----
    void AddView(IServerDocView& view);
    void RemoveView(IServerDocView& view);
    // Every view but the sender gets OnUpdate.
    void UpdateAllViews(IServerDocView* sender = nullptr);

    // ---- The document commands (DocumentCommands.h) with their view updates ----
    bool OnPartner();
    bool OnStranger();
    void OnAsFirstSelectedPeriod();
    EPerfectStrangerOutcome OnPerfectStranger(const CMatchingSearchLimits& limits = {});
    EPerfectStrangerOutcome OnTypedPerfectStranger(const std::vector<int32_t>& typeSizes,
                                                   const CMatchingSearchLimits& limits = {});
    void OnTransformMatching(int kind, int32_t value);
    bool OnImportVariableTable(const std::string& variableName, const std::string& path);
    // Renames stages that repeat an earlier name; marks the document modified when one was.
    bool MakeStageNamesUnique();
    // File > Export > Treatment: the views update the model, then the text is written.
    void OnExportTreatment(const std::string& path);

    // The editor's layout, handed back by the views and stored with the document.
    CLongArray m_rowHeights;
    CLongArray m_columnWidths;
    CLongArray m_expansionStates;

private:
    // Every view hands back its state (a stage tree updates the model first).
    void HandBackViewState();
    // The conversions of an opened file (steps after reading).
    void ConvertAfterOpen();

    IDocumentHost* m_host;
    bool m_registered = false;
    std::unique_ptr<CGame> m_game;
    int32_t m_compiled = 0;
    bool m_modified = false;
    int32_t m_fileVersion = 46;
    std::string m_path;
    std::string m_title;
    std::vector<IServerDocView*> m_views;  // not owned
};
