// The questionnaire's document side: copies, stored form, text form, check, table renaming.

#include "session/questionnaire/QuesterHandler.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/files/ExportFile.h"
#include "core/text/GlobalNames.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "core/objects/VersionArchive.h"
#include "platform/Format.h"
#include "session/running/RunningSession.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/rename/TableRename.h"
#include "treatment/elements/TreatmentStorage.h"

#include <set>

VX_IMPLEMENT_CLASS(EEXQuester, CGOrQHandler)

EEXQuester::EEXQuester() = default;

// m_ended is not taken over, so a copy counts as not ended even when its source has ended.
EEXQuester::EEXQuester(const EEXQuester& other)
    : CGOrQHandler(other), m_screens(other.m_screens), m_answers(other.m_answers)
{
    m_expansionStates.Copy(other.m_expansionStates);
    m_clientsPerScreen.Copy(other.m_clientsPerScreen);
    if (other.m_checkTables)
        m_checkTables.reset(other.m_checkTables->Clone());
}

EEXQuester::~EEXQuester() = default;

EEXQuester* EEXQuester::Clone() const { return new EEXQuester(*this); }

void EEXQuester::Serialize(CVersionArchive& ar)
{
    // The order of the two calls is the stored layout: exchanging them would make existing
    // documents unreadable.
    SerializeElementList(
        ar, m_screens,
        {VX_RUNTIME_CLASS(EEXQuesterQuestionnaire), VX_RUNTIME_CLASS(EEXQuesterAdress)});
    m_expansionStates.Serialize(ar);
}

EEXQuesterScreen* EEXQuester::GetScreen(int index) const
{
    // The range test lets callers pass a position unchecked, such as the -1 FindScreen gives for
    // no match, and get null.
    if (index < 0 || index >= m_screens.GetSize())
        return nullptr;
    return dynamic_cast<EEXQuesterScreen*>(m_screens.GetItem(index));
}

int EEXQuester::FindScreen(const std::string& name) const
{
    for (int i = 0; i < m_screens.GetSize(); ++i)
        if (const EEXQuesterScreen* screen = GetScreen(i); screen && screen->name == name)
            return i;
    return -1;
}

// ---- Check --------------------------------------------------------------------------------------

int EEXQuester::Check(CTreePosition& errors)
{
    // The tables are replaced before anything can fail, so they exist even when the check gives 0.
    // InitTables relies on this: it ignores the result and uses whatever tables were built.
    m_checkTables = std::make_unique<CMultiVarTable>();
    std::unique_ptr<CVarTable> clients = std::make_unique<CVarTable>();
    if (const CVarTable* sessionClients = RunningSessionTables().FindTable(g_tableClients))
        clients->CopyStructure(*sessionClients);
    // Only the structure was copied, so this is the table's single record however many clients the
    // session has. It is added even when the session has no such table.
    clients->AddRecord();
    m_checkTables->InsertTable(g_tableClients, clients);

    if (m_screens.GetSize() == 0) {
        ShowMessage("There must be at least one question form.");
        return 0;
    }
    // The level is opened only after the test for an empty list and closed only on success. A
    // failing return leaves it open, so that the position still points at the faulty screen.
    errors.Push();
    if (!m_screens.Check(nullptr, *m_checkTables, errors))
        return 0;

    const int count = m_screens.GetSize();
    std::set<std::string> formNames;
    for (int i = 0; i < count; ++i) {
        errors.SetTop(i);
        const EEXQuesterScreen* screen = GetScreen(i);
        const std::string name = screen ? screen->name : std::string();
        const int buttons = screen ? screen->CountButtons() : 0;
        // With three forms, i = 0 and i = 1 need exactly one button and i = 2 none; a single form
        // is also the last and may have none. A null screen counts as having no buttons.
        if (i < count - 1 && buttons == 0) {
            ShowMessage(StrFormat("The form %d (%s) has no button.", i + 1, name.c_str()));
            return 0;
        }
        if (i < count - 1 && buttons > 1) {
            ShowMessage(
                StrFormat("The form %d (%s) has more than one button.", i + 1, name.c_str()));
            return 0;
        }
        if (i == count - 1 && buttons > 0) {
            ShowMessage("The last form may not contain a button.");
            return 0;
        }
    }
    // A second pass, so that button faults on any screen are reported before a repeated name.
    // Question forms need unique names because a run stores their answers under the form name. For
    // the names a, b, a the third insert fails and the message names form 3. Address forms are
    // passed over.
    for (int i = 0; i < count; ++i) {
        const auto* form = dynamic_cast<const EEXQuesterQuestionnaire*>(m_screens.GetItem(i));
        if (form && !formNames.insert(form->name).second) {
            errors.SetTop(i);
            ShowMessage(
                StrFormat("The name of form %d (%s) is not unique.", i + 1, form->name.c_str()));
            return 0;
        }
    }
    errors.Pop();
    return 1;
}

// ---- Text form ----------------------------------------------------------------------------------

void EEXQuester::ExportText(EEXExportFile& file) const
{
    // ImportText starts after this keyword, so the caller there must already have read it. The
    // expanded flags are not written.
    file.WriteWord("questionnaires");
    file.WriteDocumentTitle();
    file.OpenBlock();
    m_screens.ExportText(file);
    file.CloseBlock();
}

bool EEXQuester::ImportText(EEXImportFile& file)
{
    // The old screens go before anything is read, so a failed import does not bring them back.
    m_screens.DeleteAll();
    // Without an opening brace the result depends on the reader alone: if it recorded no error,
    // the import succeeds with an empty list.
    if (!file.SkipPastOpenBrace())
        return !file.HasError();
    std::string word;
    while (file.ReadWord(word)) {
        std::unique_ptr<EEXQuesterScreen> screen;
        if (word == "adress")
            screen = std::make_unique<EEXQuesterAdress>();
        else if (word == "questionnaire")
            screen = std::make_unique<EEXQuesterQuestionnaire>();
        else {
            file.ReportError("Unknown screen type: " + word);
            break;
        }
        screen->ResetForImport();
        // The list takes the screen over before its text is read, hence the returned pointer. A
        // screen whose own import fails therefore stays in the list, filled as far as it was read.
        EEXQuesterScreen* added = m_screens.Add(std::move(screen));
        if (!added->ImportText(file))
            break;
    }
    return !file.HasError();
}

// ---- Table renaming -----------------------------------------------------------------------------

bool EEXQuester::RenameTable(const std::string& oldName, const std::string& newName)
{
    bool changed = false;
    // Applies the renaming rule for one kind of text and writes back only a real difference. The
    // flag is never reset, so one changed text anywhere makes the whole call return true.
    auto rename = [&](std::string& text, std::string (*how)(const std::string&, const std::string&,
                                                            const std::string&)) {
        std::string renamed = how(text, oldName, newName);
        if (renamed != text) {
            text = std::move(renamed);
            changed = true;
        }
    };
    for (int i = 0; i < m_screens.GetSize(); ++i) {
        auto* form = dynamic_cast<EEXQuesterQuestionnaire*>(m_screens.GetItem(i));
        if (!form)
            continue;
        // This is a working copy: the renamed text reaches the form only through SetProgramText,
        // and a program that does not change is not set again.
        std::string program = form->GetProgramText();
        rename(program, RenameTableInProgramText);
        if (program != form->GetProgramText())
            form->SetProgramText(program);
        for (int k = 0; k < form->children.GetSize(); ++k) {
            auto* item = dynamic_cast<EEXQuesterItem*>(form->children.GetItem(k));
            if (!item)
                continue;
            // Label and variable are passed by reference and change in place. The variable of an
            // input question is left alone, since it names the answer and not an expression.
            rename(item->label, RenameTableInInsertText);
            // An output question shows the value of its expression, which may name the table.
            if (item->input == 0)
                rename(item->variable, RenameTableInExpressionText);
        }
    }
    return changed;
}
