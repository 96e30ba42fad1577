#pragma once
// The open treatment and questionnaire documents of the experimenter's windows: New (of either
// type, or with the type asked), Open (by extension, ".vxt" and ".vxq" in any case; a file that
// is open already is activated, not opened twice), Save and Save As, Close with the save
// question, the save question of every modified document when the server quits, and the list
// of the 10 most recently used files.
//
// The manager owns the documents; the windows (IDocumentWindows) show them. Invariants:
// - Every document in the list has at least one window while the windows exist, and a document
//   leaves the list only after its windows are gone.
// - A path appears at most once in the list of open documents and in the recent files.

#include "app/CommandDispatch.h"

#include <memory>
#include <string>
#include <vector>

class CServerDoc;
class EEXImportFile;
class EEXQuesterDoc;
class IDocumentHost;
struct CDocumentWindows;

enum EDocumentType { documentTreatment, documentQuestionnaire };

// The document type of a path by its extension, in any case; false for any other extension.
bool FindDocumentType(const std::string& path, EDocumentType& type);

// One open document of either type.
class COpenDocument {
public:
    COpenDocument(EDocumentType type, IDocumentHost* host);
    ~COpenDocument();
    COpenDocument(const COpenDocument&) = delete;
    COpenDocument& operator=(const COpenDocument&) = delete;

    EDocumentType GetType() const { return m_type; }
    // The treatment document, null for a questionnaire; and the other way round.
    CServerDoc* GetTreatment() const { return m_treatment.get(); }
    EEXQuesterDoc* GetQuestionnaire() const { return m_questionnaire.get(); }

    std::string GetTitle() const;
    void SetTitle(const std::string& title);
    std::string GetPathName() const;
    bool IsModified() const;
    bool OnNewDocument();
    // False after the document's own message.
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    // False while the document's treatment or questionnaire runs.
    bool CanClose() const;
    // The document leaves the application's list (a treatment unregisters).
    void OnCloseDocument();
    // The extension of the document's type (".vxt", ".vxq").
    const char* GetExtension() const;

private:
    // The file the document was read from or written to becomes its path and title.
    void TakePath(const std::string& path);

    EDocumentType m_type;
    std::unique_ptr<CServerDoc> m_treatment;
    std::unique_ptr<EEXQuesterDoc> m_questionnaire;
};

enum ESaveAnswer { saveAnswerYes, saveAnswerNo, saveAnswerCancel };

// What the manager asks of the windows.
class IDocumentWindows {
public:
    virtual ~IDocumentWindows() = default;
    // Makes and shows the window of a new or opened document; false when it cannot be made.
    virtual bool CreateDocumentWindow(COpenDocument& document) = 0;
    virtual void ActivateDocumentWindow(COpenDocument& document) = 0;
    // The document goes: its windows close without asking again.
    virtual void DestroyDocumentWindows(COpenDocument& document) = 0;
    // The document's open windows (window numbers) for the window list.
    virtual CDocumentWindows DescribeDocumentWindows(const COpenDocument& document) = 0;
    // kSaveChangesQuestion for the title: save, discard or cancel.
    virtual ESaveAnswer AskSaveChanges(const std::string& title) = 0;
    // File New: the type of the new document; false on cancel.
    virtual bool ChooseDocumentType(EDocumentType& type) = 0;
    // The list of documents or a title changed (the window list follows).
    virtual void DocumentsChanged() = 0;
    // A short report that needs no answer (a check that found no errors), for the status bar;
    // windows without one show none.
    virtual void ShowStatusText(const std::string& text) { (void)text; }
};

// The most recently used files, newest first, at most kMaxRecentFiles.
class CRecentFiles {
public:
    static constexpr size_t kMaxRecentFiles = 10;
    // The path goes to the front (out of its old place).
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& GetFiles() const { return m_files; }
    // Replaces the list (read from the settings); kept to the bound, without repeats.
    void SetFiles(const std::vector<std::string>& files);

private:
    std::vector<std::string> m_files;
};

class CDocumentManager {
public:
    // "%s" the title.
    static constexpr const char* kSaveChangesQuestion = "Save changes to %s?";
    // "%s" the title: the report of a check that found no errors (ShowStatusText).
    static constexpr const char* kCheckPassedText = "%s: the check found no errors.";
    // "%s" the title: a modified document without a file name, where no dialog can ask for one
    // (no display); it is not saved and does not hold up quitting.
    static constexpr const char* kNotSavedMessage =
        "\"%s\" is not saved: without a file dialog no name can be chosen for it.";

    CDocumentManager(IDocumentHost* host, IDocumentWindows& windows);
    // The documents go without a question (after the quit path asked).
    ~CDocumentManager();
    CDocumentManager(const CDocumentManager&) = delete;
    CDocumentManager& operator=(const CDocumentManager&) = delete;

    // A new empty document with its window; titles "Treatment1", "Questionnaire1", ... Null
    // when its window cannot be made.
    COpenDocument* NewDocument(EDocumentType type);
    // File New: the type is asked; null on cancel.
    COpenDocument* OnFileNew();
    // The document of the file: an open one is activated; otherwise it is opened by its
    // extension and gets its window, and the path becomes the newest recent file. Null when the
    // extension is not a document's or the file cannot be read (the document's message shown).
    COpenDocument* OpenDocumentFile(const std::string& path);
    // File > Import after the first word: a new document of the type (with its default title)
    // reads the rest of the text and gets its window; null when the text has an error (shown
    // by the reader).
    COpenDocument* ImportDocument(EDocumentType type, EEXImportFile& file);

    // Save: to the document's path; without one, Save As. False when not saved.
    bool SaveDocument(COpenDocument& document);
    // Save As: a name is asked (IFileDialogUi); false on cancel or failure.
    bool SaveDocumentAs(COpenDocument& document);
    // A modified document asks whether to save it; false when the experimenter cancels or
    // saving fails. One without a file name, with no file dialog installed, is only reported
    // (kNotSavedMessage).
    bool SaveModified(COpenDocument& document);
    // Close: the save question, then the document and its windows go. False when it stays
    // (cancelled, not saved, or running: a beep).
    bool CloseDocument(COpenDocument& document);
    // The save question for every modified document, in order; false as soon as one cancels.
    bool SaveAllModified();
    // Check: the document's check, whose errors it shows itself; a check that found none is
    // reported to the windows (kCheckPassedText).
    void CheckDocument(COpenDocument& document);

    COpenDocument* FindDocument(const std::string& path) const;
    bool Contains(const COpenDocument* document) const;
    const std::vector<std::unique_ptr<COpenDocument>>& GetDocuments() const { return m_documents; }
    // The window list's view of the open documents, in order.
    std::vector<CDocumentWindows> DescribeWindows() const;
    CRecentFiles& GetRecentFiles() { return m_recentFiles; }
    // The application that starts the documents' runs.
    IDocumentHost* GetHost() const { return m_host; }

private:
    COpenDocument* Adopt(std::unique_ptr<COpenDocument> document);
    // A new empty document with the next default title of its type.
    std::unique_ptr<COpenDocument> MakeNewDocument(EDocumentType type);
    // Takes the document out of the list; its windows are gone.
    void Discard(COpenDocument& document);

    IDocumentHost* m_host;
    IDocumentWindows& m_windows;
    std::vector<std::unique_ptr<COpenDocument>> m_documents;
    CRecentFiles m_recentFiles;
    int m_untitled[2] = {0, 0};  // numbers of the default titles by type
};

// The commands of an open document (the document's place on the route): Save, Save As, Close,
// Check, Start Treatment (a treatment; a questionnaire's start comes with its window) and the
// text export of its type (its dialog proposes "export.txt"). The target may be destroyed by its
// own Close; nothing of it is used after the document closed.
class CDocumentCommands : public CCommandTarget {
public:
    CDocumentCommands(CDocumentManager& manager, COpenDocument& document);
};
