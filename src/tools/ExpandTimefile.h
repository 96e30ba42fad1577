#pragma once
// Expand Timefile: the events of one subject in one treatment, taken from the session's time
// file, with the offset of each event from a start trigger, the number of each trigger ("TC"),
// the trigger count expected at each event from a straight line fitted through the accepted
// triggers ("CTC"), and the subject's variables of the session data file. The result is written
// beside the time file as "<session>_<treatment>_<subject>_xtime.xls".

#include "platform/StdioFile.h"

#include <functional>
#include <string>
#include <vector>

class CTableData;

// The fields of the Expand Timefile dialog and its OK rule. The window shows the fields and
// calls OnOK when the experimenter presses OK; the dialog closes only when OnOK is true.
class CToolExpandTimefileDialog {
public:
    // Checks the fields in order; the first failing check shows its message and gives false.
    // The time file and the data file must be readable; treatment and subject are digits and
    // not empty; start treatment and trigger count are digits, the trigger step digits and dots.
    bool OnOK();

    std::string m_dataFile;
    std::string m_startTreatment;
    std::string m_triggerCount;
    std::string m_subject;
    std::string m_treatment;
    std::string m_timeFile;
    std::string m_triggerStep;
};

// The time file of Expand Timefile, with the clock time of the start trigger (0:00:00 until
// one is found).
class CExpandTimefileTimefile : public CStdioFile {
public:
    CExpandTimefileTimefile() = default;
    ~CExpandTimefileTimefile() override = default;

    // The fields of one taken event that the offsets and triggers need, by their positions in
    // a time-file line (empty where the line is shorter).
    struct CEvent {
        std::string treatment, subject, period, hour, minute, second, event, parameters;
    };

    // Reads the header line and then every line: "triggercount" lines of the start treatment
    // with the start trigger count set the start time; the lines of the data treatment and the
    // subject become rows of the event table (the header's columns) and entries of events.
    // triggersBefore counts the trigger lines from the start trigger up to the subject's first
    // event. False when the file has no line. Throws CInvalidArgException for a line of fewer
    // than 11 fields (or a start-treatment trigger line of fewer than 12), CFileException on a
    // read error.
    bool ReadEvents(const std::string& dataTreatment, const std::string& subject,
                    const std::string& startTreatment, const std::string& startTriggerCount,
                    CTableData& table, std::vector<CEvent>& events, int& triggersBefore);

    int m_startHour = 0;
    int m_startMinute = 0;
    double m_startSecond = 0;
};

// The session data file of Expand Timefile: read forward only, with the variables of the last
// (treatment, period, subject) looked up.
class CExpandTimefileDatafile : public CStdioFile {
public:
    CExpandTimefileDatafile() = default;
    ~CExpandTimefileDatafile() override = default;

    // Appends the globals and subjects variables of the period to names and values: again the
    // stored ones when the triple is the last one's, else read on from the current position.
    // False (and the triple forgotten) when the file ends before they are found.
    bool GetPeriodValues(const std::string& treatment, const std::string& period,
                         const std::string& subject, std::vector<std::string>& names,
                         std::vector<std::string>& values);
    // Searches forward for the globals header and row and then the subjects header and row of
    // the stored triple; true when as many names as values were found.
    bool ReadPeriod();

    std::string m_treatment;
    std::string m_period;
    std::string m_subject;
    std::vector<std::string> m_variableNames;
    std::vector<std::string> m_values;
};

// Drops the first fieldsToSkip fields of the line, each with its tab (nothing is appended when
// a tab is missing on the way), and appends the remaining fields; the text after the last tab
// only when it is not empty.
void AppendTabFields(std::vector<std::string>& list, const std::string& line, int fieldsToSkip);

// Round to 3 decimals as the time offsets and trigger bounds are rounded: half away from zero
// at the fourth decimal.
double RoundToMilliseconds(double value);

// The work of the tool with the dialog's fields (they are not checked again); shows its
// messages. True when the expanded file was written.
bool ExpandTimefile(const CToolExpandTimefileDialog& fields);

// The menu command: showDialog runs the dialog modally (OK only through OnOK) and is false on
// Cancel; without it nothing happens.
void ExpandTimefile(const std::function<bool(CToolExpandTimefileDialog&)>& showDialog);
// The menu command: the installed Expand Timefile dialog (ToolDialogUi.h); nothing happens
// without one.
void ExpandTimefile();
