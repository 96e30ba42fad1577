#pragma once
// The questionnaire: the root object of a questionnaire document and, as a running handler,
// the object that leads a group of clients through its screens one at a time. A screen is a
// question form or an address form (treatment/questionnaire/Quester.h).
//
// The document side (this file's first half): the screens in order, the expanded flags of the
// editor tree, the stored form (the screens as an element list, then the flags; no record of
// its own), the text form ("questionnaires", the title, the screens' blocks) and the check,
// which also builds the structure of the tables the questionnaire uses (the check tables).
//
// Invariants:
// - The screens are address forms and question forms only; screen i is the i-th element.
// - A document's questionnaire never runs (its id stays -1); starting makes a copy, so the
//   document can be edited while its copy runs.
// - The check tables are null until the first check; each check replaces them.

#include "core/containers/NumberArrays.h"
#include "core/containers/TableData.h"
#include "session/clients/GOrQHandler.h"
#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>
#include <vector>

class CGEMS_PGX_DBModify;
class CGESMAdressDone;
class CGESMQuesterDone;
class CMultiVarTable;
class CPlayer;
class CVarTable;
class EEXExportFile;
class EEXImportFile;
class CRunningSession;
class EEXQuesterScreen;

class EEXQuester : public CGOrQHandler {
    VX_DECLARE_CLASS(EEXQuester)
public:
    EEXQuester();
    // The screens deeply, both arrays, the answers and a copy of the check tables; the table
    // set of the copy starts empty.
    EEXQuester(const EEXQuester& other);
    EEXQuester& operator=(const EEXQuester&) = delete;
    ~EEXQuester() override;
    EEXQuester* Clone() const override;

    // The running session the questionnaire was registered in (CGOrQHandler::JoinSession): the
    // handler base holds it through the clients' face, ISessionCalls, whose one implementation
    // it is; std::logic_error when no session registered it.
    CRunningSession& Session() const;

    // The screens as an element list (address and question forms only), then the expanded
    // flags (int32 count, then the flags).
    void Serialize(CVersionArchive& ar) override;

    EEXStageTreeItemArray& GetScreens() { return m_screens; }
    const EEXStageTreeItemArray& GetScreens() const { return m_screens; }
    int GetScreenCount() const { return m_screens.GetSize(); }
    // Screen i, null outside the list.
    EEXQuesterScreen* GetScreen(int index) const;
    // A restored session whose clients gave their addresses before the crash writes its own
    // address and payment files with the columns of this questionnaire's address form; false
    // when it has no address form with fields.
    bool MarkPaymentFilesOfRestore();
    // The index of the first screen with exactly this name, -1 if none.
    int FindScreen(const std::string& name) const;
    CLongArray& GetExpansionStates() { return m_expansionStates; }
    const CLongArray& GetExpansionStates() const { return m_expansionStates; }

    // The consistency check: at least one screen, every screen's own check against the check
    // tables (which it builds anew: "clients" with the variables of the session's "clients"
    // and one record), one button on every screen but the last and none there, unique names
    // of the question forms. The first fault shows one message, points the position at its
    // screen and gives 0; 1 when everything is fine.
    int Check(CTreePosition& errors) override;
    // The structure the last check built, null before the first check.
    CMultiVarTable* GetCheckTables() const { return m_checkTables.get(); }

    // "questionnaires", the file's document title quoted, "{", each screen's block, "}".
    void ExportText(EEXExportFile& file) const;
    // After the word "questionnaires": replaces the screens by those of the text (the title is
    // not used; the expanded flags stay). An unknown screen keyword ends the import with
    // "Unknown screen type: " and the word. False when an error was reported; the screens read
    // before it stay.
    bool ImportText(EEXImportFile& file);

    // Renames a table in every question form's program and in the "<>" inserts of its
    // questions' labels (and in the expressions of its output questions); true when a text
    // changed.
    bool RenameTable(const std::string& oldName, const std::string& newName);

    // ---- The running questionnaire (QuesterRun.cpp) ----
    // The run works on the session-level tables: the form programs run on them, the check's
    // "clients" variables are added to the session's "clients" table, and the clients receive
    // the tables of the check's structure.
    CMultiVarTable& GetDatabase() override;
    // The clients whose current handler this questionnaire is.
    int GetNumberOfSubjects() const override;
    bool AcceptsNumberOfSubjects(int n) const override { return n > 0; }
    // The check (for its tables), then every table and variable of the check tables that the
    // session tables lack is added, without values.
    void InitTables() override;
    // A question form answered: only from a client in the questionnaire state, for the screen
    // it is on, which is a question form. The answers are stored under the server's own form
    // name; a question that is not the variable of one of the form's input questions makes
    // the whole message change nothing. The client moves on to the next screen that applies.
    void OnQuesterDone(CPlayer* player, CGESMQuesterDone* event) override;
    // The address form filled in: only from a client in the questionnaire state whose current
    // screen it is and an address form. The address is taken over, the address and payment
    // files are written, the client moves on.
    void OnAdressDone(CPlayer* player, CGESMAdressDone* event) override;
    void ResumeAfterRestore() override;
    // The base state names; any other text is the questionnaire state.
    int32_t TextToState(const std::string& text) const override;
    void Start() override;
    // The step's changes: logged, then sent to the run's clients (as far as their tables of the
    // check's structure hold them), then cleared.
    void UpdateViews() override;

    // Starts the run with the clients assigned to it: their "clients" and "participations"
    // rows, the tables, the questionnaire state, the first screen that applies. Ends at once
    // without screens or clients.
    void StartQuestionnaire();
    // Moves the client to the first screen from start on that applies and shows it; the
    // screens passed get their answer lines. After the last screen the client is released;
    // the run ends with its last client.
    void ShowScreen(CPlayer& player, int start);
    // The client's "clients" row and its current screen, straight to its connection.
    void ResendScreen(CPlayer& player);
    // The experimenter takes the client out: it sees the last screen and is released.
    void ShowLastScreen(CPlayer& player);
    void EndIfNoClients();
    // Tells the scheduler, writes the run's session tables and its end line to the session
    // data file and leaves the running handlers (once).
    void End();
    bool HasEnded() const { return m_ended; }
    // The two "Q." lines of a passed screen (see QuesterRun.cpp).
    void WriteAnswers(int form, int clientIndex, int subject);
    // The client's row of "clients" as a change of one record.
    void SendClientRow(CPlayer& player);
    // The session log gets the run's whole table set, then every client of the run gets the
    // tables of the check's structure with their values.
    void SendTablesToClients();
    const CTableDataList& GetAnswers() const { return m_answers; }
    const CLongArray& GetClientsPerScreen() const { return m_clientsPerScreen; }

private:
    // The clients of the run in client order.
    std::vector<CPlayer*> GetClients() const;
    bool IsValidAnswer(const CPlayer* player, int32_t index, const char* kind,
                       const EEXQuesterScreen*& screen) const;
    // The client's row of "clients" as a change of one record for this run.
    std::unique_ptr<CGEMS_PGX_DBModify> MakeClientRowMessage(const CVarTable& clients,
                                                             int row) const;

    EEXStageTreeItemArray m_screens;
    CLongArray m_expansionStates;
    CLongArray m_clientsPerScreen;
    CTableDataList m_answers;
    std::unique_ptr<CMultiVarTable> m_checkTables;
    bool m_ended = false;
};
