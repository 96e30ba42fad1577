/*
 * Carries out editing commands on a treatment: matching subjects into groups, importing values
 * into cell programs, renaming repeated stages and exporting text. The matching commands share one
 * path: CopyGroups takes the group numbers into a matrix, the command changes that matrix, and
 * PasteGroups writes it back. A command that is declined, refused or cancelled therefore leaves
 * the treatment's groups as they were. Rows of the parameter table stand for periods and columns
 * for subjects.
 */
#include "session/DocumentCommands.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"
#include "core/ExportFile.h"
#include "core/GlobalNames.h"
#include "core/Matrices.h"
#include "core/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "session/ClientMatcher.h"
#include "treatment/GameParam.h"
#include "treatment/Stage.h"

#include <algorithm>
#include <memory>

namespace {

// The subject columns the commands work on: numTableSubjects, within the table.
int SubjectColumns(const CGameParam& treatment)
{
    // The clamp keeps column loops inside the table when the two counts disagree: 24 subjects in a
    // table of 20 columns gives 20.
    return std::clamp(treatment.GetNumTableSubjects(), 0, treatment.GetParamTable().GetColumns());
}

// The cell at (row, column), made when the position is empty.
CSubjectParam& CellAt(CGameParam& treatment, int row, int column)
{
    CParamTable& table = treatment.GetParamTable();
    if (!table.GetCell(row, column))
        table.SetCell(row, column, std::make_unique<CSubjectParam>());
    return *table.GetCell(row, column);
}

// numsubjects / numgroups; 0 when there are no groups.
int GroupSize(const CGenParam& background)
{
    // Integer division drops a remainder, so MatchPartner checks that the subjects divide evenly
    // before it uses this.
    return background.numgroups > 0 ? background.numsubjects / background.numgroups : 0;
}

// The common course of both perfect stranger commands. The search works on a copy, and just two
// ways lead to the paste: a matching was found, or the user agreed to fill in after a search that
// did not finish.
EPerfectStrangerOutcome RunPerfectStranger(
    CGameParam& treatment, const char* question,
    const std::function<EMatchingSearchResult(CLong2DArray&, int, int)>& search)
{
    CLong2DArray groups = CopyGroups(treatment);
    if (!AskQuestion(question, kCalculate, kCancelCalculation))
        return perfectStrangerDeclined;
    switch (search(groups, groups.m_rows, groups.GetColumnCount())) {
    case matchingFound:
        break;
    case matchingRefused:
        return perfectStrangerRefused;
    case matchingCancelled:
        return perfectStrangerCancelled;
    case matchingIncomplete:
    case matchingStopped:
        // What gets written on agreement is the matrix as the search left it, so the search must
        // leave usable contents there for these two results.
        if (!AskQuestion(kFillQuestion, kFill, kKeepOldMatching))
            return perfectStrangerDeclined;
        break;
    }
    PasteGroups(treatment, groups);
    return perfectStrangerWritten;
}

} // namespace

CLong2DArray CopyGroups(const CGameParam& treatment)
{
    const CParamTable& table = treatment.GetParamTable();
    const int columns = SubjectColumns(treatment);
    CLong2DArray groups(table.GetRows(), columns);
    for (int r = 0; r < table.GetRows(); ++r)
        for (int c = 0; c < columns; ++c) {
            const CSubjectParam* cell = table.GetCell(r, c);
            // An empty position reads as the group of a default-made cell, without putting a cell
            // into the table.
            groups.SetAt(r, c, cell ? cell->GetGroup() : CSubjectParam().GetGroup());
        }
    return groups;
}

void PasteGroups(CGameParam& treatment, const CLong2DArray& groups)
{
    // The smaller extent wins in both directions, so a matrix of another size is cut off and table
    // cells outside it keep their groups. Positions inside it that were empty get a cell.
    const int rows = std::min(groups.m_rows, treatment.GetParamTable().GetRows());
    const int columns = std::min(groups.GetColumnCount(), SubjectColumns(treatment));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            CellAt(treatment, r, c).SetGroup(groups.GetAt(r, c));
}

bool MatchPartner(CGameParam& treatment)
{
    if (!CheckSubjectsMultipleOfGroupSize(treatment.GetGenParam()))
        return false;
    const int groupSize = GroupSize(treatment.GetGenParam());
    if (groupSize <= 0)
        return true;  // no subjects: nothing to number
    CLong2DArray groups = CopyGroups(treatment);
    // Neighbouring columns form a group, the same in each period. With a group size of 4, columns
    // 0 to 3 get 1 and columns 4 to 7 get 2.
    for (int r = 0; r < groups.m_rows; ++r)
        for (int c = 0; c < groups.GetColumnCount(); ++c)
            groups.SetAt(r, c, c / groupSize + 1);
    PasteGroups(treatment, groups);
    return true;
}

bool MatchStranger(CGameParam& treatment)
{
    if (!CheckSubjectsMultipleOfGroupSize(treatment.GetGenParam()))
        return false;
    const int groupCount = treatment.GetGenParam().numgroups;
    CLong2DArray groups = CopyGroups(treatment);
    const int columns = groups.GetColumnCount();
    if (groupCount <= 0 || columns == 0)
        return true;
    for (int r = 0; r < groups.m_rows; ++r) {
        // The copy still holds the old groups, so the row is first marked as unassigned; the draw
        // below recognises free columns by -1.
        for (int c = 0; c < columns; ++c)
            groups.SetAt(r, c, -1);
        int group = 1;
        // Group numbers are dealt in turn to randomly drawn columns, and a draw that hits a taken
        // column is repeated without advancing the count. With 6 columns and 3 groups the numbers
        // dealt are 1, 2, 3, 1, 2, 3, so each group gets two members.
        for (int given = 0; given < columns;) {
            const int c = RandomInteger(columns - 1);
            if (groups.GetAt(r, c) != -1)
                continue;
            groups.SetAt(r, c, group);
            ++given;
            group = group == groupCount ? 1 : group + 1;
        }
    }
    PasteGroups(treatment, groups);
    return true;
}

void MatchAsFirstSelectedPeriod(CGameParam& treatment)
{
    CLong2DArray groups = CopyGroups(treatment);
    // Row 0 is the source, so copying starts at row 1; a table with fewer than two rows keeps its
    // groups.
    for (int r = 1; r < groups.m_rows; ++r)
        for (int c = 0; c < groups.GetColumnCount(); ++c)
            groups.SetAt(r, c, groups.GetAt(0, c));
    PasteGroups(treatment, groups);
}

EPerfectStrangerOutcome MatchPerfectStrangerCommand(CGameParam& treatment,
                                                    const CMatchingSearchLimits& limits)
{
    const int groupCount = treatment.GetGenParam().numgroups;
    return RunPerfectStranger(treatment, kPerfectStrangerQuestion,
                              [&](CLong2DArray& groups, int rows, int columns) {
                                  return MatchPerfectStranger(groups, rows, columns, groupCount,
                                                              limits);
                              });
}

EPerfectStrangerOutcome MatchTypedPerfectStrangerCommand(CGameParam& treatment,
                                                         const std::vector<int32_t>& typeSizes,
                                                         const CMatchingSearchLimits& limits)
{
    const CGenParam& background = treatment.GetGenParam();
    const int groupSize = background.numgroups > 0 ? SubjectColumns(treatment) / background.numgroups : 0;
    // Summed in 64 bits so that large sizes cannot wrap around and match by accident. With 12
    // columns and 3 groups the sum must be 4: {1, 3} passes, {2, 3} is refused before any question
    // is asked.
    int64_t sum = 0;
    for (int32_t size : typeSizes)
        sum += size;
    if (sum != groupSize) {
        ShowMessage(kTypeSumMessage);
        return perfectStrangerRefused;
    }
    return RunPerfectStranger(treatment, kTypedPerfectStrangerQuestion,
                              [&](CLong2DArray& groups, int rows, int columns) {
                                  return MatchTypedPerfectStranger(groups, rows, columns,
                                                                   typeSizes, limits);
                              });
}

void TransformMatchingCommand(CGameParam& treatment, int kind, int32_t value)
{
    CLong2DArray groups = CopyGroups(treatment);
    TransformMatching(groups, kind, value);
    PasteGroups(treatment, groups);
}

// Each line holds one period and each tab-separated field one subject. False means the file could
// not be opened; a field that fails its check is reported and skipped, while the cells already
// changed stay changed.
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
        // An empty line ends the import instead of skipping a period. The test runs before the
        // line end is stripped, hence the separate case for a lone carriage return.
        if (line.empty() || line == "\r")
            break;
        if (line.back() == '\r' || line.back() == '\n')
            line.pop_back();
        std::string rest = line;
        // "5\t\t7" gives 5 to subject 0, nothing to subject 1 and 7 to subject 2. Fields beyond
        // the last subject are ignored.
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
            if (field.empty())
                continue;
            // The table set is built anew for each field, with the background programs run on it,
            // so one cell's check cannot leave anything behind for the next.
            CMultiVarTable tables(1);
            treatment.GetGenParam().RunBackgroundPrograms(tables);
            tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
            CSubjectParam& cell = CellAt(treatment, p, s);
            std::string text = cell.GetProgram();
            if (!text.empty())
                text += "\r\n";
            // The assignment is added after the existing program, not put in its place: "a = 1;"
            // with variable x and field 5 becomes "a = 1;\r\nx = 5;". Importing again adds another
            // line.
            text += variableName + " = " + field + ";";
            std::unique_ptr<CCalcProgram> program = ParseProgram(text);
            // The combined text is stored only if it parses and checks; otherwise the cell keeps
            // its earlier program.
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
    // Elements of other types are left out, so their names are neither changed nor compared.
    std::vector<EEXStage*> stages;
    for (EEXObject* element : background.m_stages)
        if (auto* stage = dynamic_cast<EEXStage*>(element))
            stages.push_back(stage);
    const auto carriedByOther = [&](const std::string& name, size_t except) {
        for (size_t j = 0; j < stages.size(); ++j)
            if (j != except && stages[j]->m_name == name)
                return true;
        return false;
    };
    bool renamed = false;
    for (size_t i = 0; i < stages.size(); ++i) {
        bool earlier = false;
        // Only earlier stages count here, so the first holder of a name keeps it.
        for (size_t j = 0; j < i && !earlier; ++j)
            earlier = stages[j]->m_name == stages[i]->m_name;
        if (!earlier)
            continue;
        // A candidate must differ from later stages too. For "A", "A", "A 1" the second stage
        // finds "A 1" taken and becomes "A 2", and the third keeps its name.
        const std::string base = stages[i]->m_name;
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
    file.Close();
}
