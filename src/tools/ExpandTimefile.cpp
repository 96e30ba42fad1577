/*
 * Expands the events of one subject in one treatment of a time file into a table with time
 * offsets, trigger counts and the data file's values for the event's period. ExpandTimefile reads
 * the events first, then computes the offsets and counts, adds the data file's columns, and writes
 * the result beside the time file. The table and the events vector run in parallel: row i of one
 * belongs to entry i of the other, and the later steps rely on it. The data file is read forward
 * while the events are walked, so their periods have to come in the order in which that file holds
 * them.
 */
#include "tools/ExpandTimefile.h"

#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "core/containers/TableData.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "tools/ToolDialogUi.h"
#include "tools/ToolFiles.h"
#include "tools/ToolTablesInFile.h"

#include <cmath>
#include <exception>

namespace {

const std::string kTriggerEvent = "triggercount";
const std::string kOffsetColumn = "Offset";
const std::string kTriggerCountColumn = "TC";
const std::string kComputedCountColumn = "CTC";

// Positions of the fields of a time-file line.
constexpr int kFieldTreatment = 0;
constexpr int kFieldSubject = 1;
constexpr int kFieldPeriod = 3;
constexpr int kFieldHour = 7;
constexpr int kFieldMinute = 8;
constexpr int kFieldSecond = 9;
constexpr int kFieldEvent = 10;
constexpr int kFieldParameters = 11;
// Positions 0 to 10 must exist, so that the event field can be read from any line; the parameters
// at position 11 make the twelfth field, which is demanded only of triggers in the start
// treatment.
constexpr int kMinimumFields = 11;
constexpr int kAllFields = 12;

// A trigger step far below the clock's resolution would make one late trigger stand for
// billions of missed ones; the tool gives up after this many instead of filling memory.
constexpr int kMaxMissedTriggers = 100000;

// The event table is held in memory and its columns are found by name, so a damaged file with
// huge lines of names or very many events must not make it grow without bound: more columns
// or cells than these make the file unreadable. Real sessions stay far below them.
constexpr size_t kMaxColumns = 10000;
// 8 * 1048576 = 8388608 cells.
constexpr size_t kMaxCells = size_t(8) << 20;

bool ExceedsLimits(size_t columns, size_t rows)
{
    // Dividing instead of multiplying keeps the test free of overflow, and zero rows check the
    // column limit alone. With 10 columns, 838860 rows still pass (8388608 / 838860 is 10), while
    // one row more gives 9 and fails.
    return columns > kMaxColumns || (rows != 0 && columns > kMaxCells / rows);
}

// The fields of a line as the time file is split: at every tab, a final empty field after a
// trailing tab not counted.
std::vector<std::string> SplitTimeFileLine(std::string line)
{
    std::vector<std::string> fields;
    WalkTableFields(line, [&](int, std::string_view text) { fields.emplace_back(text); });
    return fields;
}

// Stands in for fields that a short line does not have. The result refers into the given vector or
// to a shared empty string, so it must not outlive the vector.
const std::string& FieldAt(const std::vector<std::string>& fields, int position)
{
    static const std::string empty;
    return position < int(fields.size()) ? fields[size_t(position)] : empty;
}

// The real number at the start of the field (white space skipped, whatever follows ignored);
// 0 when the field does not start with a number.
double ReadLeadingRealField(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    const size_t start = i;
    auto isDigit = [&](size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '9'; };
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    size_t digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < field.size() && field[i] == '.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count, so ".5" and "5." are numbers, but a lone sign or
    // point is not.
    if (digits == 0)
        return 0;
    size_t end = i;
    // The exponent belongs to the number only when at least one digit follows it; "3.5e+x" is read
    // as 3.5.
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        size_t k = i + 1;
        if (k < field.size() && (field[k] == '+' || field[k] == '-'))
            ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            end = k;
        }
    }
    double value = 0;
    if (!StringToReal(field.substr(start, end - start), value))
        return 0;
    return value;
}

// An empty text passes, so OnOK tests for emptiness separately where a value is required.
bool IsDigits(const std::string& text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Several dots pass as well. ReadLeadingRealField later takes the leading number, so a step of
// "1.2.3" counts as 1.2.
bool IsDigitsAndDots(const std::string& text)
{
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.')
            return false;
    }
    return true;
}

// Only probes the file with the flags used for the real reading; ExpandTimefile opens it again and
// must still handle a failure.
bool CanOpenForReading(const std::string& path)
{
    CStdioFile file;
    return OpenToolFile(file, path, kToolInputFlags);
}

// The text of each entry, joined by ", ".
std::string JoinList(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries) {
        if (!text.empty())
            text += ", ";
        text += entry;
    }
    return text;
}

// Offsets, trigger counts and the fitted trigger count of every event row. Gives false (and
// shows a message) when the trigger step makes too many triggers missed.
struct CTriggerLists {
    std::vector<std::string> skipped;
    std::vector<std::string> missed;
};

// Works in two passes: the first fills the offsets and sorts triggers into accepted, skipped and
// missed ones, the second writes the fitted count once all accepted triggers are summed. The start
// time must already have been set in timeFile by ReadEvents. A step of 0 turns off everything but
// the offsets.
bool ComputeOffsetsAndTriggers(const CExpandTimefileTimefile& timeFile,
                               const std::vector<CExpandTimefileTimefile::CEvent>& events,
                               int triggersBefore, double step, CTableData& table,
                               CTriggerLists& lists)
{
    int triggerCount = triggersBefore;
    double lastTriggerOffset = 0;
    int previousHour = 0;
    // Sums of the least-squares fit over the accepted triggers.
    double n = 0, sumCount = 0, sumOffset = 0, sumOffsetSquared = 0, sumCountTimesOffset = 0;
    std::vector<double> offsets(events.size());

    // Row -1 names the column without filling an event row, so the heading is there even when
    // there are no events.
    table.SetValue(kOffsetColumn, -1, {});
    for (size_t row = 0; row < events.size(); ++row) {
        const CExpandTimefileTimefile::CEvent& event = events[row];
        int hour = ReadLeadingIntegerField(event.hour);
        const int minute = ReadLeadingIntegerField(event.minute);
        const double second = ReadLeadingRealField(event.second);
        // Clock times carry no date, so an hour smaller than the one before means that midnight
        // has passed: 23, 0, 1 become 23, 24, 25. previousHour keeps the raised value, which
        // raises the following rows too.
        if (hour < previousHour)
            hour += 24;
        previousHour = hour;

        // With a start at 10:59:58.5, an event at 11:00:01.25 gives ((11 - 10) * 60 + 0 - 59) * 60
        // + 1.25 - 58.5 = 2.75 seconds. Events before the start get negative offsets.
        const double offset = RoundToMilliseconds(
            (double(hour - timeFile.m_startHour) * 60 + minute - timeFile.m_startMinute) * 60 +
            second - timeFile.m_startSecond);
        offsets[row] = offset;
        table.SetValue(kOffsetColumn, int(row), StrFormat("%.3f", offset));

        // The start trigger itself has offset 0 and is already part of triggersBefore, so it must
        // not be counted again. The negated comparison also turns away a NaN.
        if (!(offset > 0) || event.event != kTriggerEvent || step == 0)
            continue;
        // Each turn compares the trigger with the last expected position. With a step of 2, a last
        // position of 10 and a count of 5, a trigger at 14.1 is 4.1 away, more than 2.4: count 6
        // is noted as missed and the position moves to 12. Now the distance is 2.1, between 1.6
        // and 2.4, and the trigger is accepted as number 7.
        for (;;) {
            const double lowerBound = RoundToMilliseconds(0.8 * step);
            const double distance = offset - lastTriggerOffset;
            // Too close to the last position to be the next trigger. The count stays as it is, and
            // the event is listed by its parameters. This can also follow a missed one: at 13 in
            // the same example, one trigger is missed and 13 is then only 1 away from 12.
            if (lowerBound > distance) {
                lists.skipped.push_back(event.parameters);
                break;
            }
            ++triggerCount;
            const double upperBound = RoundToMilliseconds(1.2 * step);
            if (distance <= upperBound) {
                table.SetValue(kTriggerCountColumn, int(row), StrFormat("%d", triggerCount));
                // The real offset replaces the expected one, so small deviations from the step do
                // not add up over a long run.
                lastTriggerOffset = offset;
                n += 1;
                sumCount += triggerCount;
                sumOffset += offset;
                sumOffsetSquared += offset * offset;
                sumCountTimesOffset += triggerCount * offset;
                break;
            }
            // The list is shared by all rows, so the limit holds for the whole run and not for one
            // gap.
            if (lists.missed.size() >= size_t(kMaxMissedTriggers)) {
                ShowMessage(
                    StrFormat("Error: More than %d triggers missed; the trigger step "
                              "does not fit the timefile.",
                              kMaxMissedTriggers));
                return false;
            }
            // triggerCount was already raised above, so the missed trigger uses up a number and
            // later triggers keep their place in the sequence.
            lists.missed.push_back(StrFormat("%d", triggerCount));
            lastTriggerOffset += step;
        }
    }

    if (step == 0)
        return true;
    // The straight line TC = a + b * offset through the accepted triggers. With fewer than two
    // of them (or all at one offset) the line is not determined and no "CTC" is written.
    const double d = sumOffset * sumOffset - n * sumOffsetSquared;
    if (d == 0)
        return true;
    // Least squares with numerator and denominator both negated. Accepted triggers 2 at offset 2
    // and 3 at offset 4 give n = 2 and sums 5, 6, 20 and 16, so d = 36 - 40 = -4, b = (30 - 32) /
    // -4 = 0.5 and a = (96 - 100) / -4 = 1. An event at offset 3 then gets 2.5000.
    const double b = (sumOffset * sumCount - n * sumCountTimesOffset) / d;
    const double a = (sumOffset * sumCountTimesOffset - sumOffsetSquared * sumCount) / d;
    // Very large offsets can overflow the sums; the column is then left out instead of showing
    // infinities.
    if (!std::isfinite(a) || !std::isfinite(b))
        return true;
    for (size_t row = 0; row < events.size(); ++row) {
        // Rows exactly at the start time get no fitted count; rows before it do, from the line
        // extended backwards.
        if (offsets[row] != 0)
            table.SetValue(kComputedCountColumn, int(row), StrFormat("%.4f", a + b * offsets[row]));
    }
    return true;
}

// Writes the table to the file at path, whole or not at all (tools/ToolFiles.h); false when
// the file cannot be created or written.
bool WriteExpandedFile(const std::string& path, const std::string& title, const CTableData& table,
                       bool& created)
{
    // Tells the caller which step failed: still false when the output could not be created, true
    // when writing or closing it failed.
    created = false;
    CWholeFile file;
    // The table writes its own CR LF line ends, so its bytes go to the file unchanged.
    if (!CreateToolOutput(file, path, kToolReadWriteOutputFlags | CStdioFile::typeBinary))
        return false;
    created = true;
    try {
        // The table is built in memory first, so the file receives it in a single write. Close has
        // to be reached for the output to take its name.
        CMemoryStream text;
        table.WriteToFile(title, text, false);
        file.Write(text.Data().data(), text.Data().size());
        file.Close();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

}  // namespace

// Rounds halves away from zero by adding 5 in the fourth decimal, with the sign of the value, and
// cutting that digit off. 1.2346 becomes 12346, then 12351, then 1235 after the cut, which is
// 1.235; -1.2346 gives -1.235. Offsets and trigger bounds both pass through here, so they are
// compared at the same resolution.
double RoundToMilliseconds(double value)
{
    double scaled = value * 10000;
    scaled += scaled < 0 ? -5 : 5;
    return std::trunc(scaled / 10) / 1000;
}

// Appends to the list without clearing it, which lets ReadPeriod join two lines. A line with fewer
// tabs than fieldsToSkip adds nothing.
void AppendTabFields(std::vector<std::string>& list, const std::string& line, int fieldsToSkip)
{
    size_t start = 0;
    for (int i = 0; i < fieldsToSkip; ++i) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos)
            return;
        start = tab + 1;
    }
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            // A trailing tab ends the last field and does not start an empty one: skipping one
            // field of "a", "b", "c" with a tab after each adds b and c. Empty fields between tabs
            // are kept.
            if (start < line.size())
                list.push_back(line.substr(start));
            return;
        }
        list.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Stops at the first failed check and shows its message. Start treatment, start trigger and
// trigger step may be left empty. The entries stay text because ReadEvents compares them with the
// file's fields character by character, so "01" does not match "1".
bool CToolExpandTimefileDialog::OnOK()
{
    if (!CanOpenForReading(m_timeFile)) {
        ShowMessage("cannot open timefile.");
        return false;
    }
    if (!CanOpenForReading(m_dataFile)) {
        ShowMessage("cannot open datefile.");
        return false;
    }
    if (m_treatment.empty()) {
        ShowMessage("treatment not entered");
        return false;
    }
    if (!IsDigits(m_treatment)) {
        ShowMessage("treatment must be an positiv numeric value");
        return false;
    }
    if (m_subject.empty()) {
        ShowMessage("subject not entered");
        return false;
    }
    if (!IsDigits(m_subject)) {
        ShowMessage("subject must be an positiv numeric value");
        return false;
    }
    if (!IsDigits(m_startTreatment)) {
        ShowMessage("start treatment must be an positiv numeric value");
        return false;
    }
    if (!IsDigits(m_triggerCount)) {
        ShowMessage("start trigger must be an positiv numeric value");
        return false;
    }
    if (!IsDigitsAndDots(m_triggerStep)) {
        ShowMessage("trigger step must be an positiv numeric value");
        return false;
    }
    return true;
}

// Fills table and events together, and counts the triggers from the start trigger up to the
// subject's first event. False means that there was no header line; a line with too few fields
// throws CInvalidArgException, and a table beyond the limits throws CFileException.
bool CExpandTimefileTimefile::ReadEvents(const std::string& dataTreatment,
                                         const std::string& subject,
                                         const std::string& startTreatment,
                                         const std::string& startTriggerCount, CTableData& table,
                                         std::vector<CEvent>& events, int& triggersBefore)
{
    std::string line;
    if (!ReadToolLine(*this, line))
        return false;
    const std::vector<std::string> columns = SplitTimeFileLine(line);
    // No rows exist yet, so only the number of columns is checked, before any of them enters the
    // table.
    if (ExceedsLimits(columns.size(), 0))
        throw CFileException(CFileException::genericException, GetFilePath());
    for (const std::string& column : columns)
        table.SetValue(column, -1, {});

    bool started = false;
    bool subjectSeen = false;
    triggersBefore = 0;
    while (ReadToolLine(*this, line)) {
        const std::vector<std::string> fields = SplitTimeFileLine(line);
        if (int(fields.size()) < kMinimumFields)
            throw CInvalidArgException();
        const std::string& treatment = fields[kFieldTreatment];
        if (fields[kFieldEvent] == kTriggerEvent) {
            if (treatment == startTreatment) {
                // SplitTimeFileLine drops an empty last field, so a start-treatment trigger
                // without parameters has 11 fields and is refused. Other lines may lack the field.
                if (int(fields.size()) < kAllFields)
                    throw CInvalidArgException();
                // A later line that matches as well moves the start time to itself, but
                // triggersBefore keeps counting from the first match.
                if (fields[kFieldParameters] == startTriggerCount) {
                    m_startHour = ReadLeadingIntegerField(fields[kFieldHour]);
                    m_startMinute = ReadLeadingIntegerField(fields[kFieldMinute]);
                    m_startSecond = ReadLeadingRealField(fields[kFieldSecond]);
                    started = true;
                }
            }
            // Counted before the row test below, so a trigger that is the subject's first event is
            // still included. When the start trigger is itself that event, the result is 1.
            if (started && !subjectSeen)
                ++triggersBefore;
        }
        if (treatment == dataTreatment && fields[kFieldSubject] == subject) {
            const int row = table.GetRowCount();
            // The 3 leaves room for the offset column and the two trigger count columns, which
            // ComputeOffsetsAndTriggers adds later; row + 1 counts the row about to be added.
            if (ExceedsLimits(columns.size() + 3, size_t(row) + 1))
                throw CFileException(CFileException::genericException, GetFilePath());
            // Missing fields become empty cells, and fields beyond the header's columns are not
            // stored.
            for (size_t c = 0; c < columns.size(); ++c)
                table.SetValue(columns[c], row, FieldAt(fields, int(c)));
            // A header without columns still gives the event its row.
            if (columns.empty())
                table.SetValue(kOffsetColumn, row, {});
            events.push_back({treatment, fields[kFieldSubject], fields[kFieldPeriod],
                              fields[kFieldHour], fields[kFieldMinute], fields[kFieldSecond],
                              fields[kFieldEvent], FieldAt(fields, kFieldParameters)});
            subjectSeen = true;
        }
    }
    return true;
}

// Appends the names and values of one period and subject, pairwise by index. The last result is
// kept, so consecutive events of the same period cost no reading. A new key continues from the
// current file position without rewinding, so periods must be requested in file order.
bool CExpandTimefileDatafile::GetPeriodValues(const std::string& treatment,
                                              const std::string& period, const std::string& subject,
                                              std::vector<std::string>& names,
                                              std::vector<std::string>& values)
{
    // Before the first read the stored keys are empty and would match empty arguments; requiring
    // some content forces the read in that case.
    const bool known = !m_variableNames.empty() || !m_values.empty() || !m_treatment.empty() ||
                       !m_period.empty() || !m_subject.empty();
    if (!known || treatment != m_treatment || period != m_period || subject != m_subject) {
        m_treatment = treatment;
        m_period = period;
        m_subject = subject;
        if (!ReadPeriod()) {
            // A failed read may leave half of the lists filled. Clearing everything keeps a later
            // call with the same key from taking them for a valid result.
            m_treatment.clear();
            m_period.clear();
            m_subject.clear();
            m_variableNames.clear();
            m_values.clear();
            return false;
        }
    }
    names.insert(names.end(), m_variableNames.begin(), m_variableNames.end());
    values.insert(values.end(), m_values.begin(), m_values.end());
    return true;
}

bool CExpandTimefileDatafile::ReadPeriod()
{
    // The tabs on both sides make whole fields match: treatment 1 does not match 11, nor period 1
    // the row of period 10.
    const std::string prefix = "\t" + m_treatment + "\t";
    const std::string globalsHeader = prefix + "globals\tPeriod\t";
    const std::string globalsRow = prefix + "globals\t" + m_period + "\t";
    const std::string subjectsHeader = prefix + "subjects\tPeriod\tSubject\t";
    const std::string subjectsRow = prefix + "subjects\t" + m_period + "\t" + m_subject + "\t";
    // The session field comes first, so a marker counts only after a line's first character.
    auto holds = [](const std::string& line, const std::string& marker) {
        return line.find(marker, 1) != std::string::npos;
    };

    m_variableNames.clear();
    m_values.clear();
    std::string header, row;
    // The globals row must directly follow its header. When it belongs to another period, the
    // search goes on to the next globals header of the treatment.
    for (;;) {
        do {
            if (!ReadToolLine(*this, header))
                return false;
        } while (!holds(header, globalsHeader));
        if (!ReadToolLine(*this, row))
            return false;
        if (holds(row, globalsRow))
            break;
    }
    // Skips the session, the treatment, the table name and the period, which the events already
    // carry.
    AppendTabFields(m_variableNames, header, 4);
    AppendTabFields(m_values, row, 4);

    do {
        if (!ReadToolLine(*this, header))
            return false;
    } while (!holds(header, subjectsHeader));
    // The rows of other subjects come in between, so this scan passes over lines until the right
    // one is found or the file ends.
    do {
        if (!ReadToolLine(*this, row))
            return false;
    } while (!holds(row, subjectsRow));
    // One field more than for the globals, because the subject column is skipped too.
    AppendTabFields(m_variableNames, header, 5);
    AppendTabFields(m_values, row, 5);
    // Callers index the values by the position of the name, so a header and row of different
    // lengths count as a failed read.
    return m_variableNames.size() == m_values.size();
}

// Reports each failure itself and returns false; true means that the output was written, even if
// triggers were skipped or missed.
bool ExpandTimefile(const CToolExpandTimefileDialog& fields)
{
    // An empty step gives 0, which leaves out the trigger counts and the fit.
    const double step = ReadLeadingRealField(fields.m_triggerStep);

    CExpandTimefileTimefile timeFile;
    if (!OpenToolFile(timeFile, fields.m_timeFile, kToolInputFlags)) {
        ShowMessage("Error: Could not open timefile.");
        return false;
    }
    CExpandTimefileDatafile dataFile;
    if (!OpenToolFile(dataFile, fields.m_dataFile, kToolInputFlags)) {
        ShowMessage("Error: Could not open datafile.");
        return false;
    }

    CTableData table;
    std::vector<CExpandTimefileTimefile::CEvent> events;
    int triggersBefore = 0;
    try {
        if (!timeFile.ReadEvents(fields.m_treatment, fields.m_subject, fields.m_startTreatment,
                                 fields.m_triggerCount, table, events, triggersBefore)) {
            ShowMessage("Error: Could not read timefile.");
            return false;
        }
    } catch (const CInvalidArgException&) {
        ShowMessage("An invalid argument was encountered.");
        return false;
    } catch (const CFileException&) {
        ShowMessage("Error: Could not read timefile.");
        return false;
    }
    // All events are in memory by now, so an error on closing changes nothing. The object stays in
    // use, since it holds the start time.
    try {
        timeFile.Close();
    } catch (const CFileException&) {
    }

    CTriggerLists lists;
    std::string title;
    try {
        if (!ComputeOffsetsAndTriggers(timeFile, events, triggersBefore, step, table, lists))
            return false;

        std::vector<std::string> names, values;
        for (size_t row = 0; row < events.size(); ++row) {
            names.clear();
            values.clear();
            const CExpandTimefileTimefile::CEvent& event = events[row];
            if (!dataFile.GetPeriodValues(event.treatment, event.period, event.subject, names,
                                          values)) {
                ShowMessage("Error: Could not read datafile.");
                return false;
            }
            // Checked before the names enter the table, so one oversized header cannot fill it
            // first.
            if (ExceedsLimits(names.size(), 1)) {
                ShowMessage("Error: Could not read datafile.");
                return false;
            }
            for (size_t i = 0; i < names.size(); ++i)
                table.SetValue(names[i], int(row), values[i]);
            // The table's own column count is tested, since names that come back in later periods
            // share their columns and the number of names alone would not show the size.
            if (ExceedsLimits(size_t(table.GetColumnCount()), events.size())) {
                ShowMessage("Error: Could not read datafile.");
                return false;
            }
        }

        // The period search has moved through the file, while the title is the first field of the
        // first line. A line without a tab is taken whole.
        dataFile.Seek(0);
        std::string firstLine;
        if (!ReadToolLine(dataFile, firstLine)) {
            ShowMessage("Error: Could not read datafile.");
            return false;
        }
        const size_t tab = firstLine.find('\t');
        title = tab == std::string::npos ? firstLine : firstLine.substr(0, tab);
        dataFile.Close();
    } catch (const CFileException&) {
        ShowMessage("Error: Could not read datafile.");
        return false;
    } catch (const CInvalidArgException&) {
        // A table of more rows than it can hold.
        ShowMessage("Error: Could not read timefile.");
        return false;
    }

    // The title comes from inside the data file, so it is made safe as one file name.
    const std::string path = ToolDirectoryPart(fields.m_timeFile) + MakeSafeFileName(title) + "_" +
                             fields.m_treatment + "_" + fields.m_subject + "_xtime.xls";
    // The inputs are never replaced by the output (a name in the data file could make the
    // output's name that of one of them).
    bool created = false;
    // The comparisons run before the writing, and || stops at the first one that holds, so an
    // input is not opened for output. created then stays false, which selects the second message.
    if (IsSameExistingFile(path, fields.m_timeFile) ||
        IsSameExistingFile(path, fields.m_dataFile) ||
        !WriteExpandedFile(path, title, table, created)) {
        ShowMessage(created ? NothingWrittenTo("Error: Could not write expanded timefile", path)
                            : "Error: Could not create expanded timefile.");
        return false;
    }

    // Reported only after the file is written, as a note on a successful run. Skipped triggers are
    // named by their parameters because they have no count, missed ones by their count because
    // they have no event.
    if (!lists.skipped.empty() || !lists.missed.empty()) {
        std::string report;
        if (!lists.skipped.empty())
            report += "Triggers skipped (Parameters): " + JoinList(lists.skipped) + ".\n";
        if (!lists.missed.empty())
            report += "Triggers missed (TC): " + JoinList(lists.missed) + ".\n";
        ShowMessage(report);
    }
    return true;
}

// The callback fills the dialog model and returns false on cancel, which ends the tool without a
// message. An empty function does the same.
void ExpandTimefile(const std::function<bool(CToolExpandTimefileDialog&)>& showDialog)
{
    if (!showDialog)
        return;
    CToolExpandTimefileDialog dialog;
    if (!showDialog(dialog))
        return;
    ExpandTimefile(dialog);
}

void ExpandTimefile()
{
    IToolDialogUi* ui = GetToolDialogUi();
    if (!ui)
        return;
    ExpandTimefile(
        [ui](CToolExpandTimefileDialog& dialog) { return ui->RunExpandTimefileDialog(dialog); });
}
