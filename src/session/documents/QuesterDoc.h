#pragma once
// A questionnaire document (".vxq"): one questionnaire (EEXQuester) with its title, its path
// and its modified flag, stored as a version-46 archive, written and read as text, checked and
// started. The document's questionnaire never runs: a start hands the document to the
// application, which runs a copy of it.
//
// File layout: int32 version (46 when written), the screens (int32 count, then each screen as
// an object record of class "EEXQuesterQuestionnaire" or "EEXQuesterAdress"), the expanded flags
// of the editor tree (int32 count, then the flags, 32 expanded, 0 collapsed). An empty file
// opened in the editor is a questionnaire without screens; a file read for a run that must hold
// a stored questionnaire (a backup copy) is refused when it is empty or cut off. A file of an
// earlier version names the session table "session": on open it becomes "clients" throughout the
// questionnaire, the document is marked modified and the experimenter is told.
//
// Invariants:
// - After a successful open or new the document holds a questionnaire; a failed open or save
//   leaves the document as it was (a save writes a temporary file next to the target, and only
//   a whole one, synced, takes the target's name: DocumentFile.h).
// - The tree views of the document (the windows) write their tree into the questionnaire before
//   it is stored, checked, exported or started, and select the element of a failed check.

#include "session/clients/GOrQHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CLongArray;
class CTreePosition;
class CVersionArchive;
class EEXImportFile;
class EEXQuester;
class EEXQuesterDoc;

// A window that shows the document's questionnaire as a tree.
class IQuesterTreeView {
public:
    virtual ~IQuesterTreeView() = default;
    // Writes the tree (order, elements, expanded flags) into the questionnaire.
    virtual void UpdateModel() = 0;
    // Selects the element at the position of a failed check.
    virtual void SelectItemAtPath(const CTreePosition& position) = 0;
};

// Where a checked document's start goes: the application makes the running copy, registers it
// and posts its start.
class IQuesterDocStarter {
public:
    virtual ~IQuesterDocStarter() = default;
    // False when the start was refused (shown): its backup copy could not be written.
    virtual bool StartDocument(EEXQuesterDoc& document, const CLongArray& clients) = 0;
};

class EEXQuesterDoc : public IHandlerDocument {
public:
    static constexpr const char* kExtension = ".vxq";
    // The message shown when an old file's "session" table became "clients".
    static constexpr const char* kSessionRenamedMessage =
        "Session table has been renamed into clients.";
    static constexpr const char* kOpenFailedMessage = "Failed to open document \"%s\": %s";
    // The texts of the CArchiveException (cause endOfFile) that refuses a file holding no whole
    // stored questionnaire: an empty one, and one that ends before its questionnaire does.
    static constexpr const char* kEmptyFileError =
        "the file is empty: it holds no stored questionnaire";
    static constexpr const char* kCutFileError =
        "the file ends before the questionnaire it holds is complete: it was cut off";

    // What an empty file is to OnOpenDocument.
    enum class EEmptyFile {
        newQuestionnaire,  // a questionnaire without screens (the editor's File > Open)
        refused,           // no questionnaire (a backup copy, which is never empty when whole)
    };
    static constexpr const char* kSaveFailedMessage = "Failed to save document \"%s\": %s";

    // Without a questionnaire until OnNewDocument or OnOpenDocument.
    EEXQuesterDoc();
    ~EEXQuesterDoc() override;
    EEXQuesterDoc(const EEXQuesterDoc&) = delete;
    EEXQuesterDoc& operator=(const EEXQuesterDoc&) = delete;

    std::string GetTitle() const override { return m_title; }
    void SetTitle(const std::string& title) override { m_title = title; }
    const std::string& GetPathName() const { return m_pathName; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // A new empty questionnaire of this document.
    bool OnNewDocument();
    // Reads the file (see above). A file that cannot be opened or read, and with
    // EEmptyFile::refused an empty one, shows one message (kOpenFailedMessage with the reader's
    // error: see ReadStoredQuestionnaire) and leaves the document as it was; false then.
    bool OnOpenDocument(const std::string& path,
                        EEmptyFile emptyFile = EEmptyFile::newQuestionnaire);
    // Reads the stored questionnaire of the file (version check included), which must hold one
    // whole: an empty file and one cut off before the questionnaire's end raise a
    // CArchiveException of cause endOfFile with the text kEmptyFileError or kCutFileError
    // (what(): "archive error 3: " and the text); other damage raises the archive's and the
    // file's errors. version receives the file's version.
    static std::unique_ptr<EEXQuester> ReadStoredQuestionnaire(const std::string& path,
                                                               int32_t& version);
    // Stores the document into the file through a temporary file and a rename; the modified
    // flag is cleared. A failure shows one message (kSaveFailedMessage), leaves the file as it
    // was and gives false.
    bool OnSaveDocument(const std::string& path);
    // Writes the document to path as saving does, leaving its path and modified flag: through
    // a temporary file that takes the name only when it is whole. Throws when it could not be
    // written.
    void WriteCopy(const std::string& path);
    // The bytes WriteCopy writes (the backup copy of a started document, written later).
    std::vector<uint8_t> StoreCopy();
    // Closing is refused while the document's questionnaire counts as running.
    bool CanCloseFrame() const;

    // Stores (the views first write their trees) or loads the questionnaire; an empty one is
    // made when there is none.
    void Serialize(CVersionArchive& ar);

    EEXQuester* GetQuester() const { return m_quester.get(); }
    void AddView(IQuesterTreeView* view);
    void RemoveView(IQuesterTreeView* view);
    void UpdateFromViews();
    // UpdateFromViews, then the questionnaire's check; its result.
    int CheckQuestionnaire(CTreePosition& position);
    void ShowErrorItem(const CTreePosition& position);
    // After the word "questionnaires": the screens of the text (an empty questionnaire is made
    // when there is none). False when the text had an error (shown with its line); the screens
    // read before it stay.
    bool ImportQuestionnaire(EEXImportFile& file);
    // File > Export > Questionnaire: the views' trees, then the text under the document's title.
    // False, with a message, when the file cannot be written.
    bool ExportQuestionnaire(const std::string& path);

    // Questionnaire > Check: on failure the views select the element at fault.
    bool OnCheck();
    // Run > Start Treatment: check (on failure the element at fault is selected), choose the
    // clients (nothing happens when none are chosen; the matcher has shown why), then the
    // starter takes the document and the clients. True when the starter started it.
    bool OnStartTreatment(CClientMatcher& matcher, IQuesterDocStarter& starter);

private:
    std::unique_ptr<EEXQuester> m_quester;
    std::vector<IQuesterTreeView*> m_views;  // not owned
    std::string m_title;
    std::string m_pathName;
    bool m_modified = false;
};
