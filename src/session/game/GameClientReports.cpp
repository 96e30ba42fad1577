// What a running treatment does with the reports of its clients.

#include "session/game/Game.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/containers/NumberArrays.h"
#include "platform/Format.h"
#include "protocol/ClientInfoMessages.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "treatment/elements/StageTreeItem.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// The errors a client reports about its slide shows (3xxx) and connectors (4xxx).
enum class EClientErrorCode : int32_t {
    slideResourceMissing = 3001,
    slideVsyncMissing = 3002,
    slideDelayed = 3011,
    slideSkipped = 3012,
    slideNotPresented = 3013,
    connectorSocketError = 4001,
    connectorRetry = 4002,
    connectorProtocolError = 4012,
};

// What the client's socket error numbers (its system's) mean; "Unknown error n" for others.
std::string SocketErrorText(int32_t error)
{
    struct SErrorText {
        int32_t error;
        const char* text;
    };
    // The numbers are Windows Sockets error codes written as literals, so the lookup needs no
    // system header and gives the same texts on whatever platform this runs.
    static constexpr SErrorText kTexts[] = {
        {10004, "A blocking operation was interrupted"},
        {10013, "Access to the socket was denied"},
        {10024, "Too many open sockets"},
        {10035, "The operation would block"},
        {10048, "The address is already in use"},
        {10049, "The requested address is not valid in its context"},
        {10050, "The network is down"},
        {10051, "The network cannot be reached"},
        {10052, "The connection was reset by the network"},
        {10053, "The connection was aborted by the software of the computer"},
        {10054, "The connection was reset by the remote computer"},
        {10055, "No buffer space is available"},
        {10057, "The socket is not connected"},
        {10058, "The socket has been shut down"},
        {10060, "The connection attempt timed out"},
        {10061, "The connection was refused by the remote computer"},
        {10064, "The remote computer is down"},
        {10065, "The remote computer cannot be reached"},
        {11001, "The host is not known"},
        {11002, "The host is not known for now; try again"},
    };
    // A linear scan: 10061 yields "The connection was refused by the remote computer", while a
    // number not in the table, 0 included, falls through to the numbered text below.
    for (const SErrorText& entry : kTexts)
        if (entry.error == error)
            return entry.text;
    return StrFormat("Unknown error %d", error);
}

}  // namespace

namespace {

// The description of the element of an id; empty for none.
using FElementName = std::function<std::string(int32_t id)>;

// The message of a slide show's report; false for a code of another kind. A report with fewer
// parameters than its code uses gets an empty message.
bool SlideErrorMessage(int32_t code, const CLongArray& params, const FElementName& element,
                       std::string& message)
{
    const int count = params.GetSize();
    // Makes no range check of its own. Each case compares count first, and the conditional
    // operator evaluates only the branch it picks, so a short report never gets as far as reading
    // a missing parameter.
    auto p = [&](int i) { return params.GetAt(i); };
    auto name = [&](int i) { return element(p(i)); };
    // A negative id in the slide position marks the end of the show, so no element is looked up
    // for it.
    auto slideName = [&](int i) { return p(i) < 0 ? std::string("end of slide show") : name(i); };
    // The enum's underlying type is int32_t, so any code a client sends can be cast; unlisted
    // values land in the default branch.
    switch (EClientErrorCode(code)) {
    case EClientErrorCode::slideResourceMissing:
        message = count < 1 ? std::string()
                            : StrFormat("Graphics resource not available; Slide show: %s.",
                                        name(0).c_str());
        // True even when the message is empty: the code was recognised, and the caller must not
        // try the connector codes.
        return true;
    case EClientErrorCode::slideVsyncMissing:
        message = count < 1 ? std::string()
                            : StrFormat("Vsync not supported; Slide show: %s.", name(0).c_str());
        return true;
    case EClientErrorCode::slideDelayed:
        // Parameters are show id, slide id, zero-based position and delay. With {7, 12, 0, 35} the
        // text names elements 7 and 12, then gives "(1)" and "Delay: 35".
        message = count < 4 ? std::string()
                            : StrFormat("Delayed slide; Slide show: %s; Slide: %s (%d); Delay: %d.",
                                        name(0).c_str(), slideName(1).c_str(), p(2) + 1, p(3));
        return true;
    case EClientErrorCode::slideSkipped:
    case EClientErrorCode::slideNotPresented:
        // Both codes share one layout, without a delay. Code 3012 with {7, -1, 4} reads "Slide
        // skipped", names element 7 as the show and ends in "Slide: end of slide show (5)."
        message = count < 3
                      ? std::string()
                      : StrFormat("Slide %s; Slide show: %s; Slide: %s (%d).",
                                  code == int32_t(EClientErrorCode::slideSkipped) ? "skipped"
                                                                                  : "not presented",
                                  name(0).c_str(), slideName(1).c_str(), p(2) + 1);
        return true;
    default: return false;
    }
}

// The message of a connector's report; false for a code of another kind. A report with fewer
// parameters than its code uses gets an empty message.
bool ConnectorErrorMessage(int32_t code, const CLongArray& params, const FElementName& element,
                           std::string& message)
{
    const int count = params.GetSize();
    auto p = [&](int i) { return params.GetAt(i); };
    auto name = [&](int i) { return element(p(i)); };
    switch (EClientErrorCode(code)) {
    case EClientErrorCode::connectorSocketError:
        // The connector's id comes first in the parameters and the socket error second, the
        // reverse of their order in the text.
        message = count < 2 ? std::string()
                            : StrFormat("Socket error %d; Connector: %s; Error description: %s.",
                                        p(1), name(0).c_str(), SocketErrorText(p(1)).c_str());
        return true;
    case EClientErrorCode::connectorRetry:
        // The second parameter selects the text: 0 means the socket thread was still active, any
        // other value is reported as a socket error number.
        if (count < 2)
            message.clear();
        else if (p(1) == 0)
            message = StrFormat(
                "Socket connectin retry failed; Connector: %s; Error description: "
                "Socket thread was still active.",
                name(0).c_str());
        else
            message = StrFormat(
                "Socket connection retry disabled %d; Connector: %s; Error description: %s.", p(1),
                name(0).c_str(), SocketErrorText(p(1)).c_str());
        return true;
    case EClientErrorCode::connectorProtocolError:
        message = count < 1
                      ? std::string()
                      : StrFormat("Connector protocol error; Connector: %s.", name(0).c_str());
        return true;
    default: return false;
    }
}

}  // namespace

// Tries the slide show codes, then the connector codes; the two sets are disjoint, so the order
// does not affect the result. An unknown code and a known one with too few parameters both give an
// empty string.
std::string CGame::ClientErrorMessage(int32_t code, const CLongArray& params) const
{
    const FElementName element = [this](int32_t id) {
        // An id without an element gives an empty name, and the message is still built around it.
        const EEXStageTreeItem* found = GetGenParam().GetElementIndex().FindElement(id);
        return found ? found->GetDescription() : std::string();
    };
    std::string message;
    if (SlideErrorMessage(code, params, element, message) ||
        ConnectorErrorMessage(code, params, element, message))
        return message;
    return {};
}

void CGame::OnLogging(CPlayer* player, CGESM_Logging* event)
{
    if (!player || !event)
        return;
    CMultiVarTable& tables = *m_database;
    // Has to come before SetContext1, so that what it saves is the context from before the new log
    // record.
    CVarTableContextSaver saver(tables);
    const int record = tables.AddRecord(g_tableLogfile);
    // The SetVariable calls below name neither table nor record; they depend on this context to
    // land in the new row.
    tables.SetContext1(g_tableLogfile, record);
    tables.SetVariable(g_varTreatmentNumber, CValueReal(GetId()), 0);
    // Shifts the period so that the first one after practice is 1: with 2 practice periods,
    // m_period 0, 1 and 2 are logged as -1, 0 and 1.
    tables.SetVariable(
        g_varPeriod, CValueReal(double(event->m_period) - GetGenParam().numpracticeperiods + 1), 0);
    tables.SetVariable(g_varSubject, CValueReal(player->GetSubjectIndex() + 1), 0);
    tables.SetVariable(g_varErrorCode, CValueReal(event->m_errorCode), 0);
    // The message may be empty, in which case the error code column and the parameters still
    // identify the report.
    tables.SetVariable(g_varErrorMessage,
                       CValueString(ClientErrorMessage(event->m_errorCode, event->m_errorParams)),
                       0);
    // Every parameter becomes a column of the table: a client cannot make it grow without
    // bound.
    const int stored = std::min(event->m_errorParams.GetSize(), kMaxLoggedErrorParams);
    // Columns are numbered from 0 in the order of the parameters; an empty list adds none, and
    // parameters past the limit are dropped without notice.
    for (int i = 0; i < stored; ++i)
        tables.SetVariable(StrFormat(g_varErrorParamFormat.c_str(), i),
                           CValueReal(event->m_errorParams.GetAt(i)), 0);
    // Comes last, when the record has all its columns.
    Session().UpdateTableWindowsOfHandler(this);
}
