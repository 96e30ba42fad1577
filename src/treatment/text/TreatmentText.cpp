// The treatment text of the treatment itself, its general parameters (the background), its
// periods, roles and subject cells, and its bankruptcy rules, both ways.
//
// Reading a treatment is reading outside input: the counts of the background are refused
// outside the limits of the parameter table, periods and subjects outside the table, roles
// beyond its columns and stages beyond the most a treatment may have, each with a report, so
// that the table never grows beyond its limits.

#include "core/ExportFile.h"
#include "core/ImportFile.h"
#include "core/NumberField.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/text/ElementTextSupport.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"
#include "treatment/runtime/StateNames.h"


namespace {
// "do" with the program of a period, role or cell.
bool ImportParamProgram(EEXImportFile& file, CProgramParam& param)
{
    // ImportProgramBlock passes the code to this function, whose result tells it whether setting
    // the program left a parsed one.
    return ImportProgramBlock(file, [&](const std::string& code) {
        param.SetProgram(code);
        return param.GetParsedProgram() != nullptr;
    });
}

// The block of a role or a cell: its options until no word follows; a word it does not take is
// reported.
template <class Param>
void ImportParamBlock(EEXImportFile& file, Param& param)
{
    file.ReadOpenBrace();
    std::string word;
    // An unknown word is reported but does not end the loop, so the options after it are still
    // looked at.
    while (file.ReadWord(word)) {
        if (!param.ImportOption(file, word))
            file.ReportError("Unknown identifier: " + word);
    }
    file.ReadCloseBrace();
}

// Formatted once during static initialization, with the same kMaxStages that
// CGenParam::ImportChild tests against.
const std::string kTooManyStages =
    StrFormat("A treatment can contain at most %d stages.", kMaxStages);
} // namespace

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
    // False means that the word is not an option of a period; ImportPeriod relies on this to go on
    // and try the word as "subject".
    if (identifier != "prompt")
        return false;
    // The result of the read is not passed on: the word was a known one, and false would make the
    // caller treat it as unknown.
    file.ReadString(identifier, m_prompt);
    return true;
}

void CRole::ExportText(EEXExportFile& file) const
{
    // The name goes into the head of the block and not among the options, because ImportRoles
    // reads it before it hands the block to ImportParamBlock.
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
    // Unlike a role, a cell writes its name as an option, since the head of its block holds only
    // the column number.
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
        // The name is set only after a successful read, so a failed one leaves the old name in
        // place.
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
    // Roles are written in list order without a number; ImportRoles assigns them by position, so
    // this order decides which role gets which block.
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
    // These two options are accepted but not kept. Their value must still be read, or it would be
    // taken for the next word; ExportText does not write them.
    if (r.Is("showupfeeawayautoout") || r.Is("moneyawayautoout")) {
        bool dropped = false;
        file.ReadBoolean(identifier, dropped);
        return true;
    }
    // The chain stops at the first reader that takes the word; if none does, the result is false
    // and CGenParam::ImportOption tries its own options.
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
    // Stages come after the closing brace of the background, on the level of the treatment.
    // CGameParam::ImportText therefore meets the word "stage" itself and passes it to
    // CGenParam::ImportChild.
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
    // The bankruptcy rules are written straight into the background without a block of their own,
    // so their options arrive here among those of the background.
    if (m_bancruptRules.ImportOption(file, identifier))
        return true;
    // The counts are refused outside the table's limits; the periods' shape is checked again
    // when the background is complete (a negative practice count may wait for its actual one).
    const auto count = [&](const char* name, int32_t& field, int64_t lowest, int64_t highest) {
        if (identifier != name)
            return false;
        int value = 0;
        // True means only that the word was recognized. A number that cannot be read leaves the
        // field unchanged.
        if (!file.ReadInteger(identifier, value))
            return true;
        // The shape test reads the members, so the new value is put in on trial and taken back if
        // it is refused. A practice count of -3 read while the actual count is still 1 gives a sum
        // of -2 and is let through; the test in CGameParam::ImportText judges the pair once both
        // are read.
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
    // The bounds are inclusive: numsubjects may be -1 and numpracticeperiods may be negative,
    // while numgroups starts at 1 and numactualperiods at 0.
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
        // The declaration is read in full before it is placed, because its name and whether it is
        // standard are known only afterwards.
        auto declaration = std::make_unique<EEXDatabaseInfo>();
        declaration->ImportText(file);
        if (declaration->m_isStandard) {
            // A standard table takes the place of the declaration of its name.
            for (int i = 0; i < m_tables.GetSize(); ++i) {
                // The cast is not checked, so m_tables may hold nothing but EEXDatabaseInfo
                // objects.
                auto* existing = static_cast<EEXDatabaseInfo*>(m_tables.GetItem(i));
                if (existing->m_name == declaration->m_name) {
                    *existing = *declaration;
                    // The contents were copied into the existing entry, which keeps its place in
                    // the list; the temporary declaration is destroyed on return.
                    return existing;
                }
            }
        }
        // A declaration that is not standard is added even if its name is already in the list.
        return m_tables.Add(std::move(declaration));
    }
    // Null here means that no program was imported, and the remaining words are tried.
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
        // The count is tested before a stage is created, so the list never holds more than
        // kMaxStages through this path.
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
    // The background has to come first, since reading it sizes the table that the roles and
    // periods are then read into.
    m_genParam.ExportText(file);
    m_roles.ExportText(file);
    for (int period = 0; period < GetNumRows(); ++period)
        ExportPeriod(file, period);
    file.CloseBlock();
}

void CGameParam::ExportPeriod(EEXExportFile& file, int period) const
{
    const CPeriodParam& periodParam = *m_periods.GetAt(period);
    OpenNamedBlock(file, "period", periodParam.GetName());
    periodParam.ExportOptions(file);
    // Every column, also the one column of an open number of subjects.
    for (int column = 0; column < GetNumColumns(); ++column) {
        file.WriteKeyword("subject");
        // Columns count from 0 in the table but from 1 in the text; ImportPeriod subtracts the 1
        // again.
        file.WriteIntegerWord(column + 1);
        file.OpenBlock();
        // A column without a cell is written with the options of a fresh CSubjectParam, so every
        // column has its block in the text. Reading that text back creates a cell for each of
        // them.
        if (const CSubjectParam* cell = m_paramTable.GetCell(period, column))
            cell->ExportOptions(file);
        else
            CSubjectParam().ExportOptions(file);
        file.CloseBlock();
    }
    file.CloseBlock();
}

bool CGameParam::ImportText(EEXImportFile& file)
{
    std::string word;
    if (file.SkipPastOpenBrace()) {
        while (file.ReadWord(word)) {
            if (word == "background") {
                m_genParam.ImportText(file);
                // Only now are all counts known, so this is where a negative practice count
                // without enough actual periods is refused. Leaving the loop still runs AssignIds,
                // and the reported error makes the result false.
                if (!IsValidParamTableShape(m_genParam.numsubjects,
                                            m_genParam.numpracticeperiods,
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
                // The returned pointer is not needed, as the new stage already belongs to the
                // stage list.
                m_genParam.ImportChild(file, word);
            } else if (word == "roles") {
                ImportRoles(file);
            } else if (word == "period") {
                // The result can be ignored because ImportPeriod reports each failure to the file,
                // and HasError is asked at the end.
                ImportPeriod(file);
            } else {
                file.ReportError("Unknown type: " + word);
            }
        }
    }
    // Runs after the loop, when all stages are in, and also when reading broke off early.
    m_genParam.AssignIds();
    return !file.HasError();
}

bool CGameParam::ImportPeriod(EEXImportFile& file)
{
    std::string name;
    if (!file.ReadQuotedString(name)) {
        file.ReportError("Missing periodname");
        return false;
    }
    // A name is "P2" or "Trial 2" for the second practice period and "2" for the second actual
    // one; the prefix is cut off before the number is read.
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
    // These are the counts of the table, not those of the background, so a period can be read only
    // after the table has been sized.
    if (n > (practice ? m_numPracticePeriods : m_numActualPeriods)) {
        file.ReportError("periodnumber must not be greater than the number of periods.");
        return false;
    }
    // Practice periods take the first rows. With 2 of them, "P2" is row 1 and "3" is row 2 + 3 - 1
    // = 4. With -2 practice periods, "2" gives -1 and is refused, and "3" is the first one
    // allowed, in row 0.
    const int64_t row = practice ? int64_t(n) - 1 : int64_t(m_numPracticePeriods) + n - 1;
    if (row < 0) {
        // A negative number of practice periods skips the first actual periods.
        file.ReportError(StrFormat("periodnumber must be at least %d.", 1 - m_numPracticePeriods));
        return false;
    }

    // The entry is used without a null test, which is why the number and the row are checked
    // before this point.
    CPeriodParam& period = *m_periods.GetAt(int(row));
    file.ReadOpenBrace();
    std::string word;
    while (file.ReadWord(word)) {
        if (period.ImportOption(file, word))
            continue;
        // If an error has already been reported, reading stops here without adding a second report
        // about the same word.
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
        // Tested before the cell is touched, so a number in the text cannot make the table wider.
        if (subject > GetNumColumns()) {
            file.ReportError("subject number must not be greater than the number of subjects.");
            return false;
        }
        // A cell is created only when its subject is named. One that exists is kept, and options
        // missing from the text leave its values as they are.
        if (!m_paramTable.GetCell(int(row), subject - 1))
            m_paramTable.SetCell(int(row), subject - 1, std::make_unique<CSubjectParam>());
        ImportParamBlock(file, *m_paramTable.GetCell(int(row), subject - 1));
    }
    file.ReadCloseBrace();
    return !file.HasError();
}

bool CGameParam::ImportRoles(EEXImportFile& file)
{
    file.ReadOpenBrace();
    std::string word;
    // The index counts the blocks read, so the first "role" goes to the first role of the list,
    // whatever its name.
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
        // Roles are not created here; the list must already have an entry for this position, and a
        // surplus block ends the import.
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
