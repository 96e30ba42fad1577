// The treatment text of the treatment itself, its general parameters (the background), its
// periods, roles and subject cells, and its bankruptcy rules, both ways.
//
// Reading a treatment is reading outside input: the counts of the background are refused
// outside the limits of the parameter table, periods and subjects outside the table, roles
// beyond its columns and stages beyond the most a treatment may have, each with a report, so
// that the table never grows beyond its limits.

#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "core/text/NumberField.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ElementTextSupport.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/StateNames.h"

namespace {
// "do" with the program of a period, role or cell.
bool ImportParamProgram(EEXImportFile& file, CProgramParam& param)
{
    return ImportProgramBlock(file, [&](const std::string& code) {
        param.SetProgram(code);
        return param.GetParsedProgram() != nullptr;
    });
}

// The block of a role or a cell: its options until no word follows; a word it does not take is
// reported. True when it held a program ("do").
template <class Param>
bool ImportParamBlock(EEXImportFile& file, Param& param)
{
    file.ReadOpenBrace();
    std::string word;
    bool program = false;
    while (file.ReadWord(word)) {
        if (!param.ImportOption(file, word))
            file.ReportError("Unknown identifier: " + word);
        program = program || word == "do";
    }
    file.ReadCloseBrace();
    return program;
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const std::string kTooManyStages =
    StrFormat("A treatment can contain at most %d stages.", kMaxStages);
}  // namespace

// ---- Cell blocks that repeat
// ---------------------------------------------------------------------

// The last cell block that was read character by character, kept for the blocks after it. The
// export writes a table of equal cells as blocks that differ only in the subject's number. A
// block whose text is the last one's with the next subject's number has the last one's effect
// on its cell, whatever the cell held: reading an option depends on nothing but its text, so
// the block sets the options that the last one set, to the same values. It is taken whole
// (EEXImportFile::SkipIfNext) and those values are set; its program shares the last one's
// parse. What the file's reading is left with (its line, the line an error names) is the same.
class CRepeatedCellBlock {
public:
    // Before the next word of a period: when the input repeats the kept block for the next
    // subject (the one after the last, or the first after the last column), takes it and
    // gives its cell the block's options. The subject's number, or 0 when nothing was taken.
    int TakeRepeat(EEXImportFile& file, CParamTable& table, int row, int columns)
    {
        if (!m_kept || file.HasError())
            return 0;
        const int subject = m_subject < columns ? m_subject + 1 : 1;
        if (subject > columns)
            return 0;
        const std::string number = std::to_string(subject);
        const int line = file.GetLine();
        if (!file.SkipIfNext({m_head, number, m_block}))
            return 0;
        file.SetErrorLine(line + m_errorLineOffset);
        if (!table.GetCell(row, subject - 1))
            table.SetCell(row, subject - 1, std::make_unique<CSubjectParam>());
        CSubjectParam& cell = *table.GetCell(row, subject - 1);
        if (m_nameSet)
            cell.SetName(m_source->GetName());
        if (m_groupSet)
            cell.SetGroup(m_source->GetGroup());
        if (m_programSet)
            cell.ShareProgramOf(*m_source);
        m_subject = subject;
        return subject;
    }

    // Reading the next word character by character: its text is recorded.
    void BeginWord(EEXImportFile& file)
    {
        m_startLine = file.GetLine();
        file.BeginRecording();
    }
    // The word was no subject's: nothing is kept of it (the block kept before stays).
    void DropWord(EEXImportFile& file)
    {
        std::string dropped;
        file.EndRecording(dropped);
    }
    // The word and the subject's number have been read: what they were is the head of the
    // block to keep, when the number was written plainly after blanks.
    void BeginBlock(EEXImportFile& file, int subject)
    {
        m_kept = false;
        m_headWhole = file.EndRecording(m_head);
        const std::string number = std::to_string(subject);
        m_headWhole = m_headWhole && m_head.size() > number.size() &&
                      m_head.compare(m_head.size() - number.size(), number.size(), number) == 0 &&
                      IsBlankChar(m_head[m_head.size() - number.size() - 1]);
        if (m_headWhole)
            m_head.resize(m_head.size() - number.size());
        file.BeginRecording();
    }
    // Reads the cell's block as ever, and keeps it for the blocks after it when it was read
    // whole without an error.
    void ReadBlock(EEXImportFile& file, CSubjectParam& cell, int subject)
    {
        // What the block does not set stays as it was; the marks tell what it set: no name
        // read from a text holds a NUL, and no group read is negative.
        const std::string name = cell.GetName();
        const int32_t group = cell.GetGroup();
        cell.SetName(std::string(1, '\0'));
        cell.SetGroup(-1);
        bool program = false;
        try {
            program = ImportParamBlock(file, cell);
        } catch (...) {
            Restore(cell, name, group);
            throw;
        }
        const bool groupSet = cell.GetGroup() >= 0;
        const bool nameSet = Restore(cell, name, group);
        std::string block;
        const bool whole = file.EndRecording(block);
        if (!whole || !m_headWhole || file.HasError() || block.empty() || block[0] != '{')
            return;
        m_block = std::move(block);
        m_nameSet = nameSet;
        m_groupSet = groupSet;
        m_programSet = program;
        m_source = std::make_unique<CSubjectParam>(cell);
        m_errorLineOffset = file.GetErrorLine() - m_startLine;
        m_subject = subject;
        m_kept = true;
    }

private:
    // Puts back what the block did not set; true when it set the name.
    static bool Restore(CSubjectParam& cell, const std::string& name, int32_t group)
    {
        const bool nameSet = cell.GetName().find('\0') == std::string::npos;
        if (!nameSet)
            cell.SetName(name);
        if (cell.GetGroup() < 0)
            cell.SetGroup(group);
        return nameSet;
    }

    bool m_kept = false;
    std::string m_head;  // blanks, "subject", blanks: what came before the number
    bool m_headWhole = false;
    std::string m_block;  // the block, from its opening brace to its closing one
    int m_subject = 0;
    int m_startLine = 0;
    int m_errorLineOffset = 0;
    bool m_nameSet = false;
    bool m_groupSet = false;
    bool m_programSet = false;
    std::unique_ptr<CSubjectParam> m_source;  // holds what the block set
};

// The text of the last cell block written, with the cell it was written for: a cell whose
// name, group and program are the same gets the same text (at the same indentation), which is
// then not formatted again.
class CCellBlockText {
public:
    bool IsTextOf(const CSubjectParam& cell) const
    {
        return m_cell && cell.GetGroup() == m_cell->GetGroup() &&
               cell.GetName() == m_cell->GetName() &&
               (cell.SharesProgramWith(*m_cell) || cell.GetProgram() == m_cell->GetProgram());
    }
    void SetCell(const CSubjectParam& cell) { m_cell = std::make_unique<CSubjectParam>(cell); }
    EEXExportFile::CKept m_text;

private:
    std::unique_ptr<CSubjectParam> m_cell;
};

// ---- Periods, roles, cells, bankruptcy rules ----------------------------------------------------

void CPeriodParam::ExportOptions(EEXExportFile& file) const
{
    file.WriteString("prompt", m_prompt);
    file.WriteProgram(GetProgram());
}

bool CPeriodParam::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "do")
        return ImportParamProgram(file, *this);
    if (identifier != "prompt")
        return false;
    file.ReadString(identifier, m_prompt);
    return true;
}

void CRole::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "role", GetName());
    ExportOptions(file);
    file.CloseBlock();
}

void CRole::ExportOptions(EEXExportFile& file) const { file.WriteProgram(GetProgram()); }

bool CRole::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    return identifier == "do" && ImportParamProgram(file, *this);
}

void CSubjectParam::ExportOptions(EEXExportFile& file) const
{
    file.WriteString("name", GetName());
    file.WriteInteger("group", GetGroup());
    file.WriteProgram(GetProgram());
}

bool CSubjectParam::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "do")
        return ImportParamProgram(file, *this);
    if (identifier == "name") {
        std::string name;
        if (file.ReadString(identifier, name))
            SetName(name);
        return true;
    }
    if (identifier == "group") {
        // Group 0 is a group (the groups may be numbered from 0); a negative one is ignored.
        int group = 0;
        if (file.ReadInteger(identifier, group) && group >= 0)
            SetGroup(group);
        return true;
    }
    return false;
}

void CRoleArray::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("roles");
    file.OpenBlock();
    for (int i = 0; i < GetSize(); ++i)
        GetAt(i)->ExportText(file);
    file.CloseBlock();
}

void EEXBancruptRules::ExportText(EEXExportFile& file) const
{
    file.WriteText("showupfeeawaytext", showupfeeawaytext);
    file.WriteText("showupfeeawayyestext", showupfeeawayyestext);
    file.WriteText("showupfeeawaynotext", showupfeeawaynotext);
    file.WriteText("moneyawaytext", moneyawaytext);
    file.WriteText("moneyawayyestext", moneyawayyestext);
    file.WriteText("moneyawaynotext", moneyawaynotext);
    file.WriteText("bancruptwaittext", bancruptwaittext);
}

bool EEXBancruptRules::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    if (r.Is("showupfeeawayautoout") || r.Is("moneyawayautoout")) {
        bool dropped = false;
        file.ReadBoolean(identifier, dropped);
        return true;
    }
    return r.String("showupfeeawaytext", showupfeeawaytext) ||
           r.String("showupfeeawayyestext", showupfeeawayyestext) ||
           r.String("showupfeeawaynotext", showupfeeawaynotext) ||
           r.String("moneyawaytext", moneyawaytext) ||
           r.String("moneyawayyestext", moneyawayyestext) ||
           r.String("moneyawaynotext", moneyawaynotext) ||
           r.String("bancruptwaittext", bancruptwaittext);
}

// ---- The background -----------------------------------------------------------------------------

void CGenParam::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("background");
    file.OpenBlock();
    m_tables.ExportText(file);
    file.WriteInteger("numsubjects", numsubjects);
    file.WriteInteger("numgroups", numgroups);
    file.WriteInteger("numpracticeperiods", numpracticeperiods);
    file.WriteInteger("numactualperiods", numactualperiods);
    file.WriteReal("exchangerate", exchangerate);
    file.WriteReal("startendowment", startendowment);
    file.WriteReal("showupfee", showupfee);
    file.WriteExpression("startofperiodtime", startofperiodtime);
    WriteFlag(file, "noAutoscope", noAutoscope);
    WriteFlag(file, "firstBoxesOnTop", firstBoxesOnTop);
    m_bancruptRules.ExportText(file);
    m_programs.ExportText(file);
    m_connectors.ExportText(file);
    ExportScreens(file, m_activeScreen, m_waitingScreen);
    file.CloseBlock();
    m_stages.ExportText(file);
}

bool CGenParam::ImportText(EEXImportFile& file) { return ImportElementBlock(file, *this); }

bool CGenParam::ImportHeader(EEXImportFile& file)
{
    // The export writes "background" right before its brace; a quoted text there is dropped.
    std::string dropped;
    return ImportNamedHeader(file, dropped);
}

bool CGenParam::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    if (m_bancruptRules.ImportOption(file, identifier))
        return true;
    // The counts are refused outside the table's limits; the periods' shape is checked again
    // when the background is complete (a negative practice count may wait for its actual one).
    const auto count = [&](const char* name, int32_t& field, int64_t lowest, int64_t highest) {
        if (identifier != name)
            return false;
        int value = 0;
        if (!file.ReadInteger(identifier, value))
            return true;
        const int32_t old = field;
        field = value;
        const bool shapeOk =
            IsValidParamTableShape(numsubjects, numpracticeperiods, numactualperiods) ||
            int64_t(numpracticeperiods) + numactualperiods < 0;
        if (value < lowest || value > highest || !shapeOk) {
            field = old;
            file.ReportError("value cannot be read: " + identifier);
        }
        return true;
    };
    COptionReader r(file, identifier);
    return count("numsubjects", numsubjects, -1, kMaxParamTableDimension) ||
           count("numgroups", numgroups, 1, kMaxParamTableDimension) ||
           count("numpracticeperiods", numpracticeperiods, -kMaxParamTableDimension,
                 kMaxParamTableDimension) ||
           count("numactualperiods", numactualperiods, 0, kMaxParamTableDimension) ||
           r.Real("exchangerate", exchangerate) || r.Real("startendowment", startendowment) ||
           r.Real("showupfee", showupfee) || r.Expression("startofperiodtime", startofperiodtime) ||
           r.Flag("noAutoscope", noAutoscope) || r.Flag("firstBoxesOnTop", firstBoxesOnTop);
}

EEXStageTreeItem* CGenParam::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "table") {
        auto declaration = std::make_unique<EEXDatabaseInfo>();
        declaration->ImportText(file);
        if (declaration->m_isStandard) {
            // A standard table takes the place of the declaration of its name.
            for (int i = 0; i < m_tables.GetSize(); ++i) {
                auto* existing = static_cast<EEXDatabaseInfo*>(m_tables.GetItem(i));
                if (existing->m_name == declaration->m_name) {
                    *existing = *declaration;
                    return existing;
                }
            }
        }
        return m_tables.Add(std::move(declaration));
    }
    if (EEXStageTreeItem* program = ImportAnyProgram(file, identifier, m_programs))
        return program;
    if (identifier == "connector")
        return ImportNewChild<EEXConnector>(file, m_connectors);
    if (identifier == "screen") {
        // Any other screen name leaves "screen" unknown.
        std::string name;
        return ImportScreen(file, m_activeScreen, m_waitingScreen, name);
    }
    if (identifier == "stage") {
        if (m_stages.GetSize() >= kMaxStages) {
            file.ReportError(kTooManyStages);
            return nullptr;
        }
        return ImportNewChild<EEXStage>(file, m_stages);
    }
    return nullptr;
}

// ---- The treatment ------------------------------------------------------------------------------

void CGameParam::ExportText(EEXExportFile& file) const
{
    file.WriteWord("treatment");
    file.WriteDocumentTitle();
    file.OpenBlock();
    m_genParam.ExportText(file);
    m_roles.ExportText(file);
    CCellBlockText last;
    for (int period = 0; period < GetNumRows(); ++period)
        ExportPeriod(file, period, &last);
    file.CloseBlock();
}

void CGameParam::ExportPeriod(EEXExportFile& file, int period, CCellBlockText* last) const
{
    const CPeriodParam& periodParam = *m_periods.GetAt(period);
    OpenNamedBlock(file, "period", periodParam.GetName());
    periodParam.ExportOptions(file);
    CCellBlockText ownLast;
    if (!last)
        last = &ownLast;
    const CSubjectParam none;
    // Every column, also the one column of an open number of subjects.
    for (int column = 0; column < GetNumColumns(); ++column) {
        file.WriteKeyword("subject");
        file.WriteIntegerWord(column + 1);
        const CSubjectParam* stored = m_paramTable.GetCell(period, column);
        const CSubjectParam& cell = stored ? *stored : none;
        if (last->IsTextOf(cell)) {
            file.WriteAgain(last->m_text);
            continue;
        }
        file.WriteKept(last->m_text, [&] {
            file.OpenBlock();
            cell.ExportOptions(file);
            file.CloseBlock();
        });
        last->SetCell(cell);
    }
    file.CloseBlock();
}

bool CGameParam::ImportText(EEXImportFile& file)
{
    std::string word;
    CRepeatedCellBlock repeated;
    if (file.SkipPastOpenBrace()) {
        while (file.ReadWord(word)) {
            if (word == "background") {
                m_genParam.ImportText(file);
                if (!IsValidParamTableShape(m_genParam.numsubjects, m_genParam.numpracticeperiods,
                                            m_genParam.numactualperiods)) {
                    file.ReportError("value cannot be read: numpracticeperiods");
                    break;
                }
                // The same bound as for a stored treatment: a table that would grow by more is
                // refused before it grows.
                if (EstimateAdjustmentBytes() > kMaxParamTableGrowthBytes) {
                    file.ReportError("parameter table too large");
                    break;
                }
                try {
                    AdjustParamTable();
                } catch (const CInvalidArgException&) {
                    // A table of an earlier background block that cannot change to the new
                    // numbers without passing its limits.
                    file.ReportError("value cannot be read: numsubjects");
                }
            } else if (word == "stage") {
                m_genParam.ImportChild(file, word);
            } else if (word == "roles") {
                ImportRoles(file);
            } else if (word == "period") {
                ImportPeriod(file, &repeated);
            } else {
                file.ReportError("Unknown type: " + word);
            }
        }
    }
    m_genParam.AssignIds();
    return !file.HasError();
}

bool CGameParam::ImportPeriod(EEXImportFile& file, CRepeatedCellBlock* repeated)
{
    CRepeatedCellBlock ownRepeated;
    if (!repeated)
        repeated = &ownRepeated;
    std::string name;
    if (!file.ReadQuotedString(name)) {
        file.ReportError("Missing periodname");
        return false;
    }
    bool practice = true;
    std::string number;
    if (name.compare(0, 1, "P") == 0)
        number = name.substr(1);
    else if (name.compare(0, 6, "Trial ") == 0)
        number = name.substr(6);
    else {
        practice = false;
        number = name;
    }
    int n = 0;
    if (!ReadIntegerField(number, n, "")) {
        file.ReportError(
            "Illegal periodname (must be number or \"P\" or \"Trial \" followed by number)");
        return false;
    }
    if (n < 1) {
        file.ReportError("periodnumber must be positive.");
        return false;
    }
    if (n > (practice ? m_numPracticePeriods : m_numActualPeriods)) {
        file.ReportError("periodnumber must not be greater than the number of periods.");
        return false;
    }
    const int64_t row = practice ? int64_t(n) - 1 : int64_t(m_numPracticePeriods) + n - 1;
    if (row < 0) {
        // A negative number of practice periods skips the first actual periods.
        file.ReportError(StrFormat("periodnumber must be at least %d.", 1 - m_numPracticePeriods));
        return false;
    }

    CPeriodParam& period = *m_periods.GetAt(int(row));
    file.ReadOpenBrace();
    std::string word;
    for (;;) {
        if (repeated->TakeRepeat(file, m_paramTable, int(row), GetNumColumns()) > 0)
            continue;
        repeated->BeginWord(file);
        if (!file.ReadWord(word)) {
            repeated->DropWord(file);
            break;
        }
        if (word != "subject")
            repeated->DropWord(file);
        if (period.ImportOption(file, word))
            continue;
        if (file.HasError())
            return false;
        if (word != "subject") {
            file.ReportError("Illegal parameter in  period.");
            return false;
        }
        int subject = 0;
        if (!file.ReadIntegerWord(subject) || subject < 1) {
            file.ReportError("subject number must be positive.");
            return false;
        }
        if (subject > GetNumColumns()) {
            file.ReportError("subject number must not be greater than the number of subjects.");
            return false;
        }
        repeated->BeginBlock(file, subject);
        if (!m_paramTable.GetCell(int(row), subject - 1))
            m_paramTable.SetCell(int(row), subject - 1, std::make_unique<CSubjectParam>());
        repeated->ReadBlock(file, *m_paramTable.GetCell(int(row), subject - 1), subject);
    }
    file.ReadCloseBrace();
    return !file.HasError();
}

bool CGameParam::ImportRoles(EEXImportFile& file)
{
    file.ReadOpenBrace();
    std::string word;
    for (int index = 0; file.ReadWord(word); ++index) {
        if (word != "role") {
            file.ReportError("The \"roles\"-part can only contain \"role\"s.");
            return false;
        }
        std::string name;
        if (!file.ReadQuotedString(name)) {
            file.ReportError("Missing rolename");
            return false;
        }
        if (index >= m_roles.GetSize()) {
            file.ReportError("Rolenumber must not be greater than the number of subjects.");
            return false;
        }
        CRole& role = *m_roles.GetAt(index);
        role.SetName(name);
        ImportParamBlock(file, role);
    }
    file.ReadCloseBrace();
    return !file.HasError();
}
