// The texts that name an element for the experimenter: its label (the short name with the
// element's kind in the check's messages), its description (the text of its item in the
// treatment tree) and its short description (the text while the item is expanded; only the
// program has one of its own). They are built from the element's options as stored, with fixed
// literal pieces; nothing is evaluated, trimmed or translated.

#include "treatment/elements/ElementLabelParts.h"

#include "platform/Format.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

namespace {
// A file name from its last backslash on (the backslash included); the whole text without one.
std::string FileNamePart(const std::string& text)
{
    // Only a backslash counts as a separator: "C:\data\run.txt" gives "\run.txt", while
    // "data/run.txt" comes back whole.
    const size_t slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(slash);
}

// "(" + owner + ", " + condition + ")", with only the one that is set, or nothing.
std::string OwnerCondition(const std::string& owner, const std::string& condition)
{
    // Without this case an element with neither text would show empty brackets. With owner "Group"
    // and condition "x > 1" the result is "(Group, x > 1)".
    if (owner.empty() && condition.empty())
        return {};
    if (owner.empty())
        return "(" + condition + ")";
    if (condition.empty())
        return "(" + owner + ")";
    return "(" + owner + ", " + condition + ")";
}

// messageid + [(" " when not empty) + "( " + condition + " ) "] + ": " + table.
std::string ConnectorEndDescription(const std::string& messageid, const std::string& condition,
                                    const std::string& table)
{
    // "m1" with condition "a > 0" and table "subjects" gives "m1 ( a > 0 ) : subjects"; without
    // the condition it is "m1: subjects". The space before the colon comes from the end of
    // ConditionPart.
    std::string text = messageid;
    if (!condition.empty()) {
        if (!text.empty())
            text += " ";
        text += ConditionPart(condition);
    }
    return text + ": " + table;
}
}  // namespace

// Appends to the caller's text instead of replacing it, so a text that is already filled is
// continued after "; ". Members with an empty label are skipped before the separator is added,
// which keeps doubled separators out.
void EEXStageTreeItemArray::GetDescription(std::string& text) const
{
    for (int i = 0; i < GetSize(); ++i) {
        const std::string label = GetItem(i)->GetLabel();
        if (label.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += label;
    }
}

// ---- Stages, screens, table declarations --------------------------------------------------------

std::string EEXStage::GetLabel() const { return Quoted("stage", m_name); }

// Builds name, start sign, entry sign and timeout in that order. A stage "Bid" that waits for all,
// without single entry, with timeout "30" and timeoutIfNoInput reads "Bid =|= (30)"; with start
// condition "x > 1", single entry with continuation and timeoutNever it reads "Bid (x > 1)|-...-
// (30)N".
std::string EEXStage::GetDescription() const
{
    std::string text = m_name;
    // Waiting for all takes precedence: a start condition that is also stored does not appear
    // then.
    if (startwaitforall)
        text += " =|";
    else if (!m_startConditionStr.empty())
        text += " (" + m_startConditionStr + ")|";
    else
        text += " -";
    // The continuation option shows only together with single entry; on its own it changes nothing
    // here.
    if (singleentry)
        text += singleentrycontinuation ? "-...-" : "-";
    else
        text += "=";
    // Null and "" differ: "" still prints the timeout, just with no letter after it, while null,
    // left by a value outside the three kinds, drops the timeout altogether.
    const char* suffix = nullptr;
    switch (timeouttype) {
    case timeoutIfNoInput: suffix = ""; break;
    case timeoutAlways: suffix = "A"; break;
    case timeoutNever: suffix = "N"; break;
    default: break;
    }
    if (suffix)
        text += " (" + m_timeout + ")" + suffix;
    return text;
}

// The text depends on a flag that EEXStage::Serialize sets again on both of its screens after
// loading, 1 for the active and 0 for the waiting one.
std::string EEXScreen::GetLabel() const
{
    return m_isActiveScreen ? "aktive screen" : "waiting screen";
}

std::string EEXScreen::GetDescription() const
{
    return m_isActiveScreen ? "Active screen" : "Waitingscreen";
}

std::string EEXDatabaseInfo::GetLabel() const { return Quoted("table", m_name); }

std::string EEXDatabaseInfo::GetDescription() const { return m_name; }

// ---- Boxes --------------------------------------------------------------------------------------

std::string EEXWindow::GetLabel() const { return Quoted("box", m_name); }

std::string EEXWindow::GetDescription() const { return m_name; }

std::string EEXHelpWindow::GetDescription() const { return m_name + ": " + label + ". " + help; }

// The table and condition belong to the output part and are hidden when outputtext is empty. Name
// "Chat", input "msg", table "log", condition "g == 1" and output "line" give "Chat: IN( msg ),
// log( g == 1, line )".
std::string EEXChatterbox::GetDescription() const
{
    std::string text = m_name + ": ";
    if (!inputvariable.empty())
        text += "IN( " + inputvariable + " )";
    if (!inputvariable.empty() && !outputtext.empty())
        text += ", ";
    if (!outputtext.empty())
        text += table + "( " + condition + ", " + outputtext + " )";
    return text;
}

std::string EEXContractWorkWindow::GetDescription() const { return m_name + ": " + table; }

// The brackets stay even when the condition is empty; only the sorting part is optional.
std::string EEXShowContractWindow::GetDescription() const
{
    std::string text = m_name + ": " + table + "( " + condition + " )";
    if (!sortfields.empty())
        text += ", sorted by: " + sortfields;
    return text;
}

// ---- Items, buttons, checkers, triggers ---------------------------------------------------------

std::string EEXInfoItem::GetLabel() const { return Quoted("item", GetDescription()); }

// GetLabel quotes this text, so a change here also changes the label: label "Price" with input
// variable "p" gives "Price: IN( p )", and the label becomes item "Price: IN( p )".
std::string EEXInfoItem::GetDescription() const
{
    if (variable.empty())
        return label;
    return label + ": " + (input ? "IN( " : "OUT( ") + variable + " )";
}

std::string EEXContractButton::GetDescription() const { return m_name; }

std::string EEXChecker::GetLabel() const { return Quoted("checker", GetDescription()); }

std::string EEXChecker::GetDescription() const { return m_condition; }

// Name and condition bring their own separators and vanish when empty, so the shortest text is
// just "ON" or "OFF". Any value of what other than triggerOn reads as "OFF".
std::string EEXOnOffTrigger::GetDescription() const
{
    return NamePrefix(m_name) + ConditionPart(GetCondition()) + (what == triggerOn ? "ON" : "OFF");
}

// ---- Connectors ---------------------------------------------------------------------------------

std::string EEXConnector::GetDescription() const
{
    // An empty host is shown as "localhost"; the stored field itself stays empty.
    return NamePrefix(m_name) + ConditionPart(GetCondition()) +
           (host.empty() ? std::string("localhost") : host) + ":" + port;
}

std::string EEXConnectorIn::GetDescription() const
{
    return ConnectorEndDescription(messageid, GetCondition(), table);
}

std::string EEXConnectorOut::GetDescription() const
{
    return ConnectorEndDescription(messageid, GetCondition(), table);
}

// ---- Runnable elements --------------------------------------------------------------------------

std::string EEXAnyProgram::GetLabel() const { return "anyprogramm"; }

std::string EEXProgram::GetLabel() const { return "programm"; }

std::string EEXProgram::GetDescription() const
{
    // The first line, without the carriage return of a CR LF line end; more text follows when
    // the line feed stands after the first character and before the last one.
    const std::string& text = m_programText;
    // Without a line feed this is npos, and substr then takes the whole text as the first line.
    const size_t lineFeed = text.find('\n');
    std::string firstLine = text.substr(0, lineFeed);
    // A carriage return is dropped only when a line feed was found, so one that ends a single-line
    // text is kept.
    if (!firstLine.empty() && firstLine.back() == '\r' && lineFeed != std::string::npos)
        firstLine.pop_back();
    // "a\r\nb" has its line feed at 2 and size 4, so " ..." follows; "a\n" has it at 1 and size 2,
    // so nothing does. A text that begins with a line feed shows an empty first line and no dots.
    const bool more = lineFeed != std::string::npos && lineFeed > 0 && lineFeed + 1 < text.size();
    return table + OwnerCondition(ownervariable, GetCondition()) + ".do { " + firstLine +
           (more ? " ..." : "") + " }";
}

// The dots stand here whatever the program text holds, even when it is empty or a single line.
std::string EEXProgram::GetShortDescription() const
{
    return table + OwnerCondition(ownervariable, GetCondition()) + ".do { " + " ..." + " }";
}

std::string EEXExternalProgram::GetLabel() const { return "external programm"; }

// The start-new option shows only inside the RUN part, so it needs a command line. With
// runonclient, startnewprogram and "C:\tools\view.exe -s" the text is "external CLIENT RUN
// NEW(\view.exe -s)".
std::string EEXExternalProgram::GetDescription() const
{
    std::string text = "external";
    if (!GetCondition().empty())
        text += " (" + GetCondition() + ")";
    if (runonclient)
        text += " CLIENT";
    if (!commandline.empty())
        text += std::string(" RUN") + (startnewprogram ? " NEW" : "") + "(" +
                FileNamePart(commandline) + ")";
    return text;
}

std::string EEXTableDumper::GetLabel() const { return "table dumper"; }

// Condition "p == 1" and file "C:\out\t.txt" give "dumper (p == 1) \t.txt".
std::string EEXTableDumper::GetDescription() const
{
    std::string text = "dumper";
    if (!GetCondition().empty())
        text += " (" + GetCondition() + ")";
    if (!outputfilename.empty()) {
        text += ' ';
        text += FileNamePart(outputfilename);
    }
    return text;
}

std::string EEXTableLoader::GetLabel() const { return "table loader"; }

// The three file parts are independent and can appear together, always in the order replace,
// append, modify; with no files and no condition the text is just "loader".
std::string EEXTableLoader::GetDescription() const
{
    std::string text = "loader";
    if (!GetCondition().empty())
        text += " (" + GetCondition() + ")";
    if (!inputreplacefilename.empty())
        text += " REPLACE( " + FileNamePart(inputreplacefilename) + " )";
    if (!inputappendfilename.empty())
        text += " APPEND( " + FileNamePart(inputappendfilename) + " )";
    if (!inputmodifyfilename.empty())
        text += " MODIFY( " + FileNamePart(inputmodifyfilename) + " )";
    return text;
}

// ---- Slides -------------------------------------------------------------------------------------

std::string EEXSlide::GetDescription() const { return m_name; }

std::string EEXSlideSequence::GetDescription() const { return m_name; }
