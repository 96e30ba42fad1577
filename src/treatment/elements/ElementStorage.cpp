// The stored form of the elements that are not boxes: stages, table declarations, the program
// kinds, checkers, on/off triggers, connectors with their inlets and outlets, and the slide
// sequences. Boxes, buttons and items are in BoxStorage.cpp; the plot elements, and the slide
// whose boxes are plot boxes, in plots/PlotStorage.cpp; the treatment's parameters and its
// background are stored by their own classes.
//
// Each Serialize writes the newest form and reads every earlier version's (the field lists and
// their versions are in the functions below). Reading replaces the element's content in place;
// every parsed form is rebuilt from its text, without messages (CStoredTextParsing), except the
// stage timeout, whose recovery tells the experimenter when it gives up.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/messages/Message.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/TreatmentStorage.h"

#include <iterator>
#include <string>

namespace {
// The five options that the stage kinds of documents before version 17 stand for.
struct COldStageKind {
    int32_t startwaitforall;
    int32_t singleentry;
    int32_t singleentrycontinuation;
    int32_t timeouttype;
};
constexpr COldStageKind kOldStageKinds[] = {
    {1, 0, 0, timeoutIfNoInput}, {0, 0, 0, timeoutIfNoInput}, {1, 1, 0, timeoutIfNoInput},
    {0, 1, 0, timeoutIfNoInput}, {1, 0, 0, timeoutAlways},    {0, 0, 0, timeoutAlways},
};

bool ParsesQuietly(const std::string& text)
{
    CStoredTextParsing quiet;
    return ParseElementExpression(text) != nullptr;
}

// The timeout to use for a stored timeout text that does not parse: the old assignment form
// "name = value;" gives its value (the text between the first "=" and the first ";", from the
// start when there is no "="), when nothing but white space follows the ";" and the value
// parses; empty when nothing can be recovered.
std::string RecoverOldTimeout(const std::string& text)
{
    const size_t equals = text.find('=');
    const size_t semicolon = text.find(';');
    const size_t start = equals == std::string::npos ? 0 : equals + 1;
    std::string middle;
    if (semicolon != std::string::npos && semicolon > start)
        middle = text.substr(start, semicolon - start);
    std::string rest = semicolon == std::string::npos ? text : text.substr(semicolon + 1);
    rest.erase(rest.find_last_not_of(" \t\r\n\f\v") + 1);
    if (rest.empty() && ParsesQuietly(middle))
        return middle;
    return {};
}

// Reads or writes the condition of a runnable element; reading parses a non-empty one.
void SerializeProgramCondition(CVersionArchive& ar, EEXAnyProgram& program)
{
    SerializeParsedText(ar, program.GetCondition(),
                        [&](const std::string& condition) { program.SetCondition(condition); });
}
}  // namespace

// ---- Stages -------------------------------------------------------------------------------------

void EEXStage::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading())
        DeleteParsedExpressions();
    SerializeString(ar, m_name);
    SerializeElementList(ar, m_programs, VX_RUNTIME_CLASS(EEXAnyProgram));
    if (StoredSince(ar, 42))
        SerializeElementList(ar, m_connectors, VX_RUNTIME_CLASS(EEXConnector));
    else
        m_connectors.DeleteAll();
    SerializeString(ar, m_timeout);
    if (StoredSince(ar, 17)) {
        SerializeInt16(ar, startwaitforall);
        SerializeString(ar, m_startConditionStr);
        SerializeInt16(ar, singleentry);
        SerializeInt16(ar, singleentrycontinuation);
        SerializeInt32(ar, timeouttype);
    } else {
        const int32_t kind = ar.ReadInt32();
        ar.ReadWord();
        if (kind >= 0 && kind < int32_t(std::size(kOldStageKinds))) {
            const COldStageKind& options = kOldStageKinds[kind];
            startwaitforall = options.startwaitforall;
            m_startConditionStr.clear();
            singleentry = options.singleentry;
            singleentrycontinuation = options.singleentrycontinuation;
            timeouttype = options.timeouttype;
        }
    }
    m_activeScreen.Serialize(ar);
    m_waitingScreen.Serialize(ar);
    if (ar.IsStoring())
        return;
    m_activeScreen.m_isActiveScreen = 1;
    m_waitingScreen.m_isActiveScreen = 0;
    if (!ParsesQuietly(m_timeout)) {
        std::string recovered = RecoverOldTimeout(m_timeout);
        if (recovered.empty()) {
            ShowMessage("timout not readable; defined as 99");
            recovered = "99";
        }
        m_timeout = recovered;
    }
    CStoredTextParsing quiet;
    m_parsedTimeout = ParseElementExpression(m_timeout);
    m_parsedStartCondition = ParseOptionalExpression(m_startConditionStr);
}

// ---- Table declarations -------------------------------------------------------------------------

void EEXDatabaseInfo::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, m_name);
    SerializeInt16(ar, lifetime);
    SerializeInt16(ar, execute);
    SerializeString(ar, m_uses);
    SerializeInt16(ar, m_isStandard);
    SerializeInt16(ar, m_isRemovable);
    if (ar.IsLoading())
        ParseVariableList();
}

// ---- The runnable elements ----------------------------------------------------------------------

void EEXProgram::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading())
        DeleteParsedExpressions();
    SerializeString(ar, table);
    SerializeString(ar, ownervariable);
    if (StoredSince(ar, 6)) {
        SerializeProgramCondition(ar, *this);
    } else {
        CStoredTextParsing quiet;
        SetCondition("");
    }
    SerializeString(ar, m_programText);
    if (ar.IsStoring())
        return;
    if (ar.GetVersion() <= 4) {
        if (table == "subject")
            table = "subjects";
        m_programText = ConvertOldSubjectReferences(m_programText);
    }
    // The parse of the text as it now stands, so that the program runs what it shows.
    m_parsedProgram = ParseStoredProgram(m_programText);
    if (!m_parsedProgram)
        m_parsedProgram = NewEmptyProgram();
    SetPrecompiled(false);
}

void EEXExternalProgram::Serialize(CVersionArchive& ar)
{
    SerializeProgramCondition(ar, *this);
    SerializeInt32(ar, runonclient);
    SerializeInt32(ar, startnewprogram);
    SerializeString(ar, commandline);
    SerializeString(ar, currentdirectory);
}

void EEXTableDumper::Serialize(CVersionArchive& ar)
{
    SerializeProgramCondition(ar, *this);
    SerializeString(ar, outputfilename);
    SerializeString(ar, tabledescriptions);
}

void EEXTableLoader::Serialize(CVersionArchive& ar)
{
    SerializeProgramCondition(ar, *this);
    SerializeString(ar, inputreplacefilename);
    SerializeString(ar, inputappendfilename);
    SerializeString(ar, inputmodifyfilename);
    SerializeString(ar, inputmodifyfilekeyvars);
}

std::string ConvertOldSubjectReferences(const std::string& text)
{
    static const std::string kSubject = "subject";
    std::string converted = text;
    size_t found = converted.find(kSubject);
    while (found != std::string::npos) {
        const size_t after = found + kSubject.size();
        bool toTable = false;
        if (after < converted.size()) {
            const char next = converted[after];
            if (next == '.')
                toTable = true;
            else if ((next == ' ' || next == '\t' || next == '\r' || next == '\n') &&
                     after + 1 < converted.size() && converted[after + 1] == '.')
                toTable = true;
        }
        if (toTable)
            converted.insert(after, 1, 's');
        found = converted.find(kSubject, after);
    }
    return converted;
}

// ---- Checkers and on/off triggers ---------------------------------------------------------------

void EEXChecker::Serialize(CVersionArchive& ar)
{
    SerializeReservedText(ar, "");
    SerializeParsedText(ar, m_condition, [&](const std::string& condition) {
        DeleteParsedExpressions();
        SetCondition(condition);
    });
    SerializeInt32(ar, m_reservedFlag);
    SerializeString(ar, message);
    if (StoredSince(ar, 16)) {
        SerializeString(ar, yesButtonStr);
        SerializeString(ar, noButtonStr);
    } else {
        yesButtonStr.clear();
        noButtonStr = "OK";
    }
}

void EEXOnOffTrigger::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading())
        ReleasePrecompiled();
    SerializeString(ar, m_name);
    SerializeCondition(ar, m_condition);
    SerializeString(ar, eventtime);
    SerializeInt32(ar, what);
    SerializeCheckersAndPrograms(ar, m_checkers, m_programs);
}

// ---- Connectors ---------------------------------------------------------------------------------

void EEXConnector::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, m_name);
    SerializeCondition(ar, m_condition);
    SerializeString(ar, host);
    if (StoredSince(ar, 44)) {
        SerializeString(ar, port);
        SerializeString(ar, autoreconnectsecs);
    } else {
        // Earlier versions keep the numbers as numbers; version 43 added the reconnection,
        // where 0 stood for none.
        port = std::to_string(ar.ReadInt32());
        autoreconnectsecs.clear();
        if (ar.GetVersion() == 43) {
            const int32_t seconds = ar.ReadInt32();
            if (seconds != 0)
                autoreconnectsecs = std::to_string(seconds);
        }
    }
    if (StoredSince(ar, 43))
        SerializeInt32(ar, passive);
    else
        passive = 0;
    SerializeElementList(ar, m_inlets, VX_RUNTIME_CLASS(EEXConnectorIn));
    SerializeElementList(ar, m_outlets, VX_RUNTIME_CLASS(EEXConnectorOut));
}

void EEXConnectorIn::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, messageid);
    SerializeCondition(ar, m_condition);
    SerializeString(ar, table);
    SerializeString(ar, eventtime);
    SerializeElementList(ar, m_items, VX_RUNTIME_CLASS(EEXInfoItem));
    SerializeElementList(ar, m_programs, VX_RUNTIME_CLASS(EEXAnyProgram));
}

void EEXConnectorOut::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, messageid);
    SerializeCondition(ar, m_condition);
    SerializeString(ar, table);
    SerializeString(ar, recordcondition);
    SerializeElementList(ar, m_items, VX_RUNTIME_CLASS(EEXInfoItem));
}

// ---- Slides -------------------------------------------------------------------------------------

void EEXSlideSequence::Serialize(CVersionArchive& ar)
{
    SerializeStrings(ar, {&m_name, &displaycondition, &table, &condition, &sorting, &repetition});
    SerializeElementList(ar, m_members,
                         {VX_RUNTIME_CLASS(EEXSlideSequence), VX_RUNTIME_CLASS(EEXSlide)});
}
