// What the last test of a waiting launch read, and whether it may have changed since.

#include "session/scheduler/LaunchRetest.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/tables/VarTableList.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The words of an option's program text, in lower case, into words; unnamedCall set when a word
// is called without a table before it ("count(...)" runs over the context's table).
void AddWords(const std::string& text, std::vector<std::string>& words, bool& unnamedCall)
{
    const std::string lower = Lower(text);
    for (size_t i = 0; i < lower.size();) {
        if (!IsWordChar(lower[i])) {
            ++i;
            continue;
        }
        const size_t begin = i;
        while (i < lower.size() && IsWordChar(lower[i]))
            ++i;
        words.push_back(lower.substr(begin, i - begin));
        size_t next = i;
        while (next < lower.size() && std::isspace(static_cast<unsigned char>(lower[next])))
            ++next;
        size_t before = begin;
        while (before > 0 && std::isspace(static_cast<unsigned char>(lower[before - 1])))
            --before;
        if (next < lower.size() && lower[next] == '(' && (before == 0 || lower[before - 1] != '.'))
            unnamedCall = true;
    }
}

// A word of a function whose value is not a function of the tables.
bool ReadsOutsideTables(const std::string& word)
{
    return word.find("random") != std::string::npos || word.find("gettime") != std::string::npos;
}

}  // namespace

void CLaunchRetest::Forget()
{
    m_launch = nullptr;
    m_answeredBy = -1;
    m_collected = false;
    m_kept = false;
    m_words.clear();
    m_stamp.clear();
    m_status.clear();
    m_tables.clear();
    m_treatmentsWhole = false;
    m_unnamedCall = false;
}

bool CLaunchRetest::Collect(const CStatementTreatmentLaunch& launch, int answeredBy)
{
    m_words.clear();
    m_treatmentsWhole = false;
    m_unnamedCall = false;
    if (answeredBy < 0 || answeredBy >= launch.GetConditionCount())
        return false;
    for (int i = 0; i <= answeredBy; ++i) {
        const CLaunchSpecification& option = *launch.GetCondition(i);
        switch (option.GetKind()) {
        case CLaunchSpecification::kIf:
        case CLaunchSpecification::kWhen:
        case CLaunchSpecification::kWhenever:
            if (const CCalcExpression* argument = option.GetArgument())
                AddWords(argument->GetText(), m_words, m_unnamedCall);
            break;
        case CLaunchSpecification::kAfterStart:
        case CLaunchSpecification::kAfterEnd: m_treatmentsWhole = true; break;
        case CLaunchSpecification::kAtTime:
        case CLaunchSpecification::kPreselectionProgram:
            // The time, or a program that runs at every test.
            return false;
        default:
            // dropout(), welcome(), select and the program lists: no reads.
            break;
        }
    }
    for (const std::string& word : m_words)
        if (ReadsOutsideTables(word))
            return false;
    std::sort(m_words.begin(), m_words.end());
    m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
    return true;
}

bool CLaunchRetest::IsWord(const std::string& name) const
{
    std::string lower = Lower(name);
    // An array's element column ("name[3]") is read by its base name.
    if (const size_t bracket = lower.find('['); bracket != std::string::npos)
        lower.resize(bracket);
    return std::binary_search(m_words.begin(), m_words.end(), lower);
}

const CLaunchRetest::CTableReads& CLaunchRetest::ReadsOf(const CVarTableList& session, int index)
{
    if (m_tables.size() <= size_t(index))
        m_tables.resize(size_t(index) + 1);
    CTableReads& reads = m_tables[size_t(index)];
    const CVarTable* table = session.GetTable(index);
    if (reads.table == table && reads.generation == table->GetStructureGeneration() &&
        reads.columns == table->GetColumnCount())
        return reads;
    reads.table = table;
    reads.generation = table->GetStructureGeneration();
    reads.columns = table->GetColumnCount();
    reads.whole = m_treatmentsWhole && session.GetTableName(index) == g_tableTreatments;
    reads.named = reads.whole || m_unnamedCall || IsWord(session.GetTableName(index));
    reads.read.clear();
    for (int column = 0; column < reads.columns; ++column)
        if (reads.whole || IsWord(table->GetVariableName(column)))
            reads.read.push_back(column);
    return reads;
}

void CLaunchRetest::Stamp(const CVarTableList& session, std::vector<uint64_t>& out)
{
    out.clear();
    out.push_back(session.GetStructureGeneration());
    out.push_back(uint64_t(session.GetTableCount()));
    for (int index = 0; index < session.GetTableCount(); ++index) {
        const CTableReads& reads = ReadsOf(session, index);
        const CVarTable& table = *reads.table;
        out.push_back(reinterpret_cast<uintptr_t>(&table));
        out.push_back(reads.generation);
        out.push_back(uint64_t(reads.columns));
        // Adding or removing records touches every column; the count is kept for the tables
        // read by their records alone (a count of a table's records).
        out.push_back(reads.named || !reads.read.empty() ? uint64_t(table.GetRecordCount()) : 0);
        for (const int column : reads.read)
            out.push_back(table.GetColumnVersion(column));
    }
}

void CLaunchRetest::KeepWait(const CStatementTreatmentLaunch& launch, int answeredBy,
                             const CVarTableList& session, const std::string& status)
{
    if (m_launch != &launch || m_answeredBy != answeredBy) {
        m_tables.clear();
        m_launch = &launch;
        m_answeredBy = answeredBy;
        m_collected = Collect(launch, answeredBy);
    }
    m_kept = m_collected;
    if (!m_kept)
        return;
    Stamp(session, m_stamp);
    m_status = status;
}

bool CLaunchRetest::StillWaits(const CStatementTreatmentLaunch& launch,
                               const CVarTableList& session, const std::string& message)
{
    if (!m_kept || m_launch != &launch || message != m_status)
        return false;
    Stamp(session, m_scratch);
    return m_scratch == m_stamp;
}
