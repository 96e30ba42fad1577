/*
 * Changes a treatment's parameter table and stage names as whole commands and writes the treatment
 * out as text. The matching commands share one path: the group numbers are copied into a matrix, a
 * fill, search or transformation works on that copy, and the result is pasted back, so a command
 * that stops early leaves the table as it was. The import instead edits cell programs one at a
 * time, so whatever it has accepted stays even when a later field fails. Checks of the group count
 * run before anything is copied or divided.
 */
#include "session/documents/DocumentCommands.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"
#include "core/files/ExportFile.h"
#include "core/text/GlobalNames.h"
#include "core/containers/Matrices.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "session/clients/ClientMatcher.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Stage.h"

#include <algorithm>
#include <memory>

namespace {

// The subject columns the commands work on: numTableSubjects, within the table.
int SubjectColumns(const CGameParam& treatment)
{
    // The count is bounded by the table's width: 24 subjects on a table of 20 columns give 20, and
    // a negative count gives 0, which turns the loops over subjects into no-ops.
    return std::clamp(treatment.GetNumTableSubjects(), 0, treatment.GetParamTable().GetColumns());
}

// The cell at (row, column), made when the position is empty.
CSubjectParam& CellAt(CGameParam& treatment, int row, int column)
{
    // The table owns the new cell; the reference returned stays tied to it, so it must not be kept
    // beyond a change of the table's cells.
    CParamTable& table = treatment.GetParamTable();
    if (!table.GetCell(row, column))
        table.SetCell(row, column, std::make_unique<CSubjectParam>());
    return *table.GetCell(row, column);
}

// Shared frame of both perfect stranger commands, which differ in question, check and search. The
// search gets the copied matrix, and only the outcome perfectStrangerWritten brings it back into
// the treatment; after any other outcome the table keeps its groups, even if the matrix was partly
// filled.
EPerfectStrangerOutcome RunPerfectStranger(CGameParam& treatment, const char* question,
                                           const std::function<bool()>& canSearch,
                                           const MatchingSearch& search,
                                           const CMatchingSearchLimits& limits)
{
    CLong2DArray groups = CopyGroups(treatment);
    const EPerfectStrangerOutcome outcome =
        RunPerfectStrangerCommand(groups, {question, kFillQuestion}, canSearch, search, limits);
    if (outcome == perfectStrangerWritten)
        PasteGroups(treatment, groups);
    return outcome;
}

}  // namespace

CLong2DArray CopyGroups(const CGameParam& treatment)
{
    const CParamTable& table = treatment.GetParamTable();
    const int columns = SubjectColumns(treatment);
    CLong2DArray groups(table.GetRows(), columns);
    for (int r = 0; r < table.GetRows(); ++r)
        for (int c = 0; c < columns; ++c) {
            const CSubjectParam* cell = table.GetCell(r, c);
            // An empty position reads as the group a new cell starts with, so copying never has to
            // create cells in the const treatment.
            groups.SetAt(r, c, cell ? cell->GetGroup() : CSubjectParam().GetGroup());
        }
    return groups;
}

void PasteGroups(CGameParam& treatment, const CLong2DArray& groups)
{
    // The smaller size wins in both directions, so a matrix of 3 x 8 pasted on 2 periods and 6
    // subjects writes 2 x 6 groups. Each position written gets a cell if it had none.
    const int rows = std::min(groups.m_rows, treatment.GetParamTable().GetRows());
    const int columns = std::min(groups.GetColumnCount(), SubjectColumns(treatment));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            CellAt(treatment, r, c).SetGroup(groups.GetAt(r, c));
}

bool MatchPartner(CGameParam& treatment)
{
    // The second check runs only when the first passes, and both come before the copy.
    if (!CheckGroupCount(treatment.GetGenParam()) ||
        !CheckSubjectsMultipleOfGroupSize(treatment.GetGenParam()))
        return false;
    CLong2DArray groups = CopyGroups(treatment);
    FillPartner(groups, treatment.GetGenParam().numgroups);
    PasteGroups(treatment, groups);
    return true;
}

bool MatchStranger(CGameParam& treatment)
{
    if (!CheckGroupCount(treatment.GetGenParam()) ||
        !CheckSubjectsMultipleOfGroupSize(treatment.GetGenParam()))
        return false;
    CLong2DArray groups = CopyGroups(treatment);
    FillStranger(groups, treatment.GetGenParam().numgroups);
    PasteGroups(treatment, groups);
    return true;
}

void MatchAsFirstSelectedPeriod(CGameParam& treatment)
{
    CLong2DArray groups = CopyGroups(treatment);
    FillAsFirstPeriod(groups);
    PasteGroups(treatment, groups);
}

EPerfectStrangerOutcome MatchPerfectStrangerCommand(CGameParam& treatment,
                                                    const CMatchingSearchLimits& limits)
{
    const CGenParam& background = treatment.GetGenParam();
    if (!CheckGroupCount(background))
        return perfectStrangerRefused;
    const int groupCount = background.numgroups;
    const int subjects = SubjectColumns(treatment);
    // The check is handed over as a function, so RunPerfectStrangerCommand decides when it runs in
    // relation to the question.
    return RunPerfectStranger(
        treatment, kPerfectStrangerQuestion,
        [&] { return CheckPerfectStrangerGroups(subjects, groupCount); },
        [groupCount](CLong2DArray& groups, const CMatchingSearchLimits& bounds) {
            return MatchPerfectStranger(groups, groups.m_rows, groups.GetColumnCount(), groupCount,
                                        bounds);
        },
        limits);
}

EPerfectStrangerOutcome MatchTypedPerfectStrangerCommand(CGameParam& treatment,
                                                         const std::vector<int32_t>& typeSizes,
                                                         const CMatchingSearchLimits& limits)
{
    const CGenParam& background = treatment.GetGenParam();
    if (!CheckGroupCount(background))
        return perfectStrangerRefused;
    // Needs the check above, since numgroups is the divisor. With 12 subject columns and 3 groups
    // the size is 4, so type sizes 1 and 3 are accepted while 2 and 3 are refused with a message.
    const int groupSize = SubjectColumns(treatment) / background.numgroups;
    // Summed in 64 bits so that large 32-bit sizes cannot overflow into a sum that happens to
    // match.
    int64_t sum = 0;
    for (int32_t size : typeSizes)
        sum += size;
    if (sum != groupSize) {
        ShowMessage(kTypeSizesSumMessage);
        return perfectStrangerRefused;
    }
    return RunPerfectStranger(
        treatment, kTypedPerfectStrangerQuestion,
        [&] { return CheckTypedPerfectStrangerGroups(typeSizes); },
        [typeSizes](CLong2DArray& groups, const CMatchingSearchLimits& bounds) {
            return MatchTypedPerfectStranger(groups, groups.m_rows, groups.GetColumnCount(),
                                             typeSizes, bounds);
        },
        limits);
}

void TransformMatchingCommand(CGameParam& treatment, int kind, int32_t value)
{
    CLong2DArray groups = CopyGroups(treatment);
    TransformMatching(groups, kind, value);
    PasteGroups(treatment, groups);
}

bool ImportVariableTable(CGameParam& treatment, const std::string& variableName,
                         const std::string& path)
{
    constexpr size_t kMaxLine = 99999;
    CStdioFile file;
    try {
        file.Open(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
    } catch (const CFileException&) {
        ShowMessage(kCannotOpenImportMessage);
        return false;
    }
    const int rows = treatment.GetParamTable().GetRows();
    const int subjects = SubjectColumns(treatment);
    // Lines beyond the table's periods are not read, and periods beyond the last line keep their
    // programs.
    for (int p = 0; p < rows; ++p) {
        std::string line;
        try {
            if (!file.ReadString(line))
                break;
        } catch (const CFileException&) {
            break;  // a line longer than any table's is no table of values
        }
        if (line.size() > kMaxLine)
            line.resize(kMaxLine);
        // A blank line may still carry its carriage return, so a lone one ends the import too.
        if (line.empty() || line == "\r")
            break;
        // Left in place, the line-end character would become part of the last subject's value.
        if (line.back() == '\r' || line.back() == '\n')
            line.pop_back();
        std::string rest = line;
        for (int s = 0; !rest.empty() && s < subjects; ++s) {
            std::string field;
            const size_t tab = rest.find('\t');
            if (tab == std::string::npos) {
                field = rest;
                rest.clear();
            } else {
                field = rest.substr(0, tab);
                rest = rest.substr(tab + 1);
            }
            // An empty field still uses up its subject: "5", tab, tab, "7" sets subjects 0 and 2
            // and leaves subject 1 alone.
            if (field.empty())
                continue;
            // The tables are built anew for every field, so nothing that checking one cell leaves
            // in them can influence the next. The background programs run first because the cell's
            // program may use what they define.
            CMultiVarTable tables(1);
            treatment.GetGenParam().RunBackgroundPrograms(tables);
            tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
            CSubjectParam& cell = CellAt(treatment, p, s);
            // The whole new text is checked, not just the added line: a cell holding "a = 1;" is
            // tested as that line followed by "x = 5;". Importing the same variable again
            // therefore adds a second assignment after the first.
            std::string text = cell.GetProgram();
            if (!text.empty())
                text += "\r\n";
            text += variableName + " = " + field + ";";
            std::unique_ptr<CCalcProgram> program = ParseProgram(text);
            if (program && program->Check(tables))
                cell.SetProgram(text);
            else
                ShowMessage(StrFormat(kImportCellErrorMessage, p, s));
        }
    }
    file.Close();
    return true;
}

bool MakeStageNamesUnique(CGenParam& background)
{
    std::vector<EEXStage*> stages;
    for (EEXObject* element : background.m_stages)
        if (auto* stage = dynamic_cast<EEXStage*>(element))
            stages.push_back(stage);
    // Looks at later stages as well as earlier ones, so a new name cannot collide with a stage not
    // yet visited.
    const auto carriedByOther = [&](const std::string& name, size_t except) {
        for (size_t j = 0; j < stages.size(); ++j)
            if (j != except && stages[j]->m_name == name)
                return true;
        return false;
    };
    bool renamed = false;
    for (size_t i = 0; i < stages.size(); ++i) {
        bool earlier = false;
        // Compares with names as they stand now, including those already changed in this pass; the
        // first bearer of a name keeps it.
        for (size_t j = 0; j < i && !earlier; ++j)
            earlier = stages[j]->m_name == stages[i]->m_name;
        if (!earlier)
            continue;
        const std::string base = stages[i]->m_name;
        // Ends because only finitely many names are taken. For stages "A", "A", "A 1" the second
        // finds "A 1" in use and becomes "A 2", and the third stays as it is.
        for (int k = 1;; ++k) {
            std::string candidate = StrFormat("%s %d", base.c_str(), k);
            if (!carriedByOther(candidate, i)) {
                stages[i]->m_name = std::move(candidate);
                break;
            }
        }
        renamed = true;
    }
    return renamed;
}

void ExportTreatment(const CGameParam& treatment, const std::string& documentTitle,
                     const std::string& path)
{
    EEXExportFile file(documentTitle, path);
    treatment.ExportText(file);
    // Reached only when ExportText returns normally; if it throws, the file object's destructor is
    // left to clean up.
    file.Close();
}
