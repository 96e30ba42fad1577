/*
 * Runs a whole server session inside the process for the fuzz targets, on an event loop that moves
 * when it is told to. Building a session starts the application, hands it connections without a
 * network peer and makes players of them; a treatment or questionnaire is then imported from text,
 * saved and started. Events go in through the connections and time passes by moving the loop's
 * clock, and both then run the pending work, so a caller sees the result on return. Two free
 * functions help build seeds: one finds an element's id, the other writes events in the form the
 * message target reads.
 */
#include "FuzzSession.h"

#include "FuzzTarget.h"

#include "app/SrvrApp.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/files/ImportFile.h"
#include "core/containers/NumberArrays.h"
#include "core/services/SystemHelpers.h"
#include "core/objects/VersionArchive.h"
#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "platform/Stream.h"
#include "protocol/ClientInfoMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/GOrQHandler.h"
#include "session/game/Game.h"
#include "session/clients/Player.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "session/clients/ServerSocket.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/StageTreeItem.h"
#include "treatment/params/StateNames.h"

#include <filesystem>

namespace vxfuzz {

// The seeds look up elements of this text by name and lean on its numbers, so change them
// together. An offer of 45 passes "Offer <= 50" but not "Offer <= 40", the checker with yes and no
// buttons, so it needs a second, confirmed sending. The OK program copies Offer into Profit, so
// -100 makes a loss. The timeouts of 60 and 30 seconds are each outrun by one second in the seed
// that advances 61 and then 31.
const char* const kSessionTreatment =
    "treatment \"F\"{\n\tbackground{\n\t\tnumsubjects = 3;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 2;\n\t\texchangerate = 1;\n"
    "\t\ttable chat{\n\t\t}\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n\t\t\t\tPressed = 0;\n\t\t\t}\n\t\t}\n"
    "\t\tprogram{\n\t\t\ttable = contracts;\n\t\t\tdo{\n\t\t\t\tpx = 0;\n\t\t\t\tpy = 0;\n"
    "\t\t\t}\n\t\t}\n"
    "\t}\n"
    "\tstage \"Trade\"{\n\t\ttimeout = 60;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"Offer\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = -1000;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"OK\"{\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Offer <= 50;\n"
    "\t\t\t\t\t\tmessage = \"Too high\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Offer <= 40;\n"
    "\t\t\t\t\t\tmessage = \"Sure?\";\n\t\t\t\t\t\tyesButtonStr = \"Yes\";\n"
    "\t\t\t\t\t\tnoButtonStr = \"No\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = subjects;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tPressed = Offer;\n\t\t\t\t\t\t\tProfit = Offer;\n"
    "\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n"
    "\t\t\t\tbutton \"Stay\"{\n\t\t\t\t\tdonotterminatestage = TRUE;\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tmakecontractbox \"Market\"{\n\t\t\t\ttable = contracts;\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Price\";\n\t\t\t\t\tvariable = Price;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 1000;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"Sell\"{\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Price > 0;\n"
    "\t\t\t\t\t\tmessage = \"Positive\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = contracts;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tSeller = :Subject;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t\tdonotterminatestage = TRUE;\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tselectcontractbox \"List\"{\n\t\t\t\ttable = contracts;\n"
    "\t\t\t\tcondition = Price < 100;\n"
    "\t\t\t\tbutton \"Buy\"{\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = contracts;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tBuyer = :Subject;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t\tdonotterminatestage = TRUE;\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tchatterbox \"Talk\"{\n\t\t\t\ttable = chat;\n\t\t\t\tinputvariable = Line;\n"
    "\t\t\t\tchecker{\n\t\t\t\t\tcondition = Line != \"bad\";\n"
    "\t\t\t\t\tmessage = \"Not that\";\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tplotbox \"Plot\"{\n"
    "\t\t\t\txleft = 0;\n\t\t\t\txright = 100;\n\t\t\t\tybottom = 0;\n\t\t\t\tytop = 100;\n"
    "\t\t\t\tplotinput \"Click\"{\n\t\t\t\t\tevent = LEFTCLICK;\n\t\t\t\t\taction = NEW;\n"
    "\t\t\t\t\ttable = contracts;\n\t\t\t\t\txvariable = px;\n\t\t\t\t\tyvariable = py;\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t}\n\t}\n"
    "\tstage \"Go\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = 30;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"Done\"{\n\t\t\t\tbutton \"Done\"{\n\t\t\t\t}\n\t\t\t}\n"
    "\t\t}\n\t}\n}\n";

// StartQuestionnaire insists on the leading word "questionnaires". The order of the forms matters
// to the seeds: they answer "About" as index 0 and "Address" as index 1, and use the variables
// age, remarks and again.
const char* const kSessionQuestionnaire =
    "questionnaires \"Q\"{\n"
    "\tquestionnaire \"About\"{\n\t\ttitle = \"About you\";\n"
    "\t\titem{\n\t\t\tlabel = \"Age\";\n\t\t\tvariable = age;\n\t\t\ttype = number;\n"
    "\t\t\tinput = TRUE;\n\t\t\tmin = 0;\n\t\t\tmax = 120;\n\t\t\tinc = 1;\n\t\t}\n"
    "\t\titem{\n\t\t\tlabel = \"Remarks\";\n\t\t\tvariable = remarks;\n\t\t\ttype = text;\n"
    "\t\t\tinput = TRUE;\n\t\t\temptyallowed = TRUE;\n\t\t\tnumtextlines = 3;\n\t\t}\n"
    "\t\titem{\n\t\t\tlabel = \"Again?\";\n\t\t\tvariable = again;\n\t\t\ttype = radio;\n"
    "\t\t\tinput = TRUE;\n\t\t\ttexts{\n\t\t\t\t\"yes\";\n\t\t\t\t\"no\";\n\t\t\t}\n\t\t}\n"
    "\t\tbutton{\n\t\t\tname = \"Continue\";\n\t\t}\n"
    "\t}\n"
    "\tadress \"Address\"{\n\t\ttitle = \"For your payment\";\n"
    "\t\tfirstnametext = \"First name\";\n\t\tlastnametext = \"Last name\";\n"
    "\t\tbuttontext = \"Continue\";\n"
    "\t\titem{\n\t\t\tlabel = \"Your earnings\";\n\t\t\tvariable = MoneyEarned;\n"
    "\t\t\ttype = number;\n\t\t\tinput = FALSE;\n\t\t\tinc = 0.01;\n\t\t}\n"
    "\t}\n"
    "\tquestionnaire \"Thanks\"{\n\t\ttitle = \"Thank you.\";\n\t}\n"
    "}\n";

namespace {
std::string NewFolder()
{
    // The count lives as long as the process, so two sessions of one run get different folders
    // ("/session1", "/session2") even when the scratch directory is cleared between them.
    static int count = 0;
    const std::string folder = ScratchDirectory() + "/session" + std::to_string(++count);
    std::filesystem::create_directories(folder);
    return folder;
}
}  // namespace

CFuzzSession::CFuzzSession(int clients, const std::string& sessionName, const std::string& folder)
    : m_loop(std::make_unique<CManualEventLoop>()), m_folder(folder.empty() ? NewFolder() : folder)
{
    RegisterAllClasses();
    m_app = std::make_unique<CSrvrApp>(m_folder, m_loop.get());
    m_app->ListenOnAnyLoopbackPort();
    // Any other outcome of the start-up leaves the session not running and without clients; both
    // Start methods then return null.
    m_running = m_app->InitInstance({}, sessionName, sessionName.substr(0, 6)) == startUpRunning;
    if (!m_running)
        return;
    CClientMatcher& matcher = m_app->GetSession().GetClientMatcher();
    for (int i = 0; i < clients; ++i) {
        // The socket is a default one with no peer: what this client "sends" is handed in through
        // Receive.
        auto connection = std::make_unique<CGEServerSocket>(
            *m_loop, CSocket(), &m_app->GetSession().GetEventHandler(), &matcher);
        // The id is noted before the matcher takes ownership. Receive looks the connection up by
        // it each time, since a kept pointer could outlive the connection. It must also be in the
        // list before the hello below is received.
        m_connections.push_back(connection->GetConnectionId());
        matcher.AddConnection(std::move(connection));
        auto hello = std::make_unique<CGESMClientInfo>();
        hello->m_name = "pc" + std::to_string(i + 1);
        hello->m_IPAddress = "10.0.0." + std::to_string(i + 1);
        GetProgramVersion(hello->m_version);
        Receive(i, std::move(hello));
    }
    CLongArray list;
    // With no clients wanted, the session counts as running but has no players, and the matcher
    // isn't asked. If clients were wanted and can't be made players, the session counts as failed.
    if (clients == 0 || !matcher.MakePlayersOfSelection(clients, list)) {
        m_running = clients == 0;
        return;
    }
    CMultiVarTable& session = m_app->GetSession().GetSessionTables();
    for (int i = 0; i < matcher.GetPlayerCount(); ++i) {
        matcher.GetPlayers().GetAt(i)->SetState(stateReady);
        // Tops the table up to one record per player: if it starts empty, three players add
        // records at i = 0, 1 and 2; records already there are kept and counted.
        if (session.FindTable(g_tableClients)->GetRecordCount() <= i)
            session.AddRecord(g_tableClients);
    }
    Settle();
}

CFuzzSession::~CFuzzSession()
{
    // The application holds a plain pointer to the loop, so it goes first, while the loop still
    // exists. The loop then runs whatever work the teardown left pending.
    m_app.reset();
    m_loop->RunPending();
}

CGOrQHandler* CFuzzSession::StartTreatment(const std::string& text)
{
    if (!m_running)
        return nullptr;
    const std::string path = m_folder + "/fuzz.txt";
    WriteWholeFile(path, text);
    CServerDoc document(&m_app->GetDocuments());
    // The steps run in this order and the first failure ends them: a text that doesn't import is
    // neither saved nor started.
    if (!document.ImportTextFile(path) || !document.OnSaveDocument(m_folder + "/fuzz.vxt") ||
        !document.StartTreatment())
        return nullptr;
    Settle();
    return Running();
}

CGOrQHandler* CFuzzSession::StartQuestionnaire(const std::string& text)
{
    if (!m_running)
        return nullptr;
    const std::string path = m_folder + "/fuzz.txt";
    WriteWholeFile(path, text);
    EEXQuesterDoc document;
    {
        // The first word is consumed here because ImportQuestionnaire goes on from the reader's
        // current position. The block ends the reader's life before the document is saved and
        // started.
        EEXImportFile file(path);
        std::string word;
        if (!document.OnNewDocument() || !file.ReadWord(word) || word != "questionnaires" ||
            !document.ImportQuestionnaire(file))
            return nullptr;
    }
    if (!document.OnSaveDocument(m_folder + "/fuzz.vxq") ||
        !document.OnStartTreatment(m_app->GetSession().GetClientMatcher(), m_app->GetDocuments()))
        return nullptr;
    Settle();
    return Running();
}

CGOrQHandler* CFuzzSession::Running() const
{
    CSrvrGEHandler& handler = m_app->GetSession().GetEventHandler();
    // Null when no handler is left after the pending work has run, so a start that succeeded can
    // still return null.
    return handler.GetHandlerCount() > 0 ? handler.GetHandlerAt(0) : nullptr;
}

void CFuzzSession::Receive(int client, std::unique_ptr<CGameEvent> event)
{
    if (client < 0 || client >= GetClientCount())
        return;
    // A connection that has closed (refused, or taken over by a later hello of its name) is
    // gone, and so is what it would have received.
    auto* connection =
        dynamic_cast<CGEServerSocket*>(m_loop->FindTarget(m_connections[size_t(client)]));
    if (!connection)
        return;
    // The connection may keep the event for itself and return null; then nothing is posted, but
    // the pending work still runs.
    if (std::unique_ptr<CGameEvent> taken = connection->TakeReceivedEvent(std::move(event)))
        m_app->GetSession().GetEventHandler().PostEvent(std::move(taken));
    Settle();
}

void CFuzzSession::AdvanceClock(int64_t milliseconds)
{
    m_loop->AdvanceClock(milliseconds);
    Settle();
}

void CFuzzSession::Settle() { m_loop->RunPending(); }

std::string CFuzzSession::Shown() const
{
    std::string text;
    for (const std::string& message : m_ui.m_shown)
        text += message + "\n";
    return text;
}

// Matches the beginning of the description, and the lowest id wins: "Offer" also fits an element
// described as "Offer <= 40", so pass enough text to tell elements apart. Ids without an element
// are skipped; -1 means no match.
int32_t ElementId(const CGame& treatment, const std::string& description)
{
    const EEXStageTreeItemRefArray& index = treatment.GetGenParam().GetElementIndex();
    for (int32_t id = 0; id < index.GetSize(); ++id)
        if (const EEXStageTreeItem* element = index.FindElement(id);
            element && element->GetDescription().rfind(description, 0) == 0)
            return id;
    return -1;
}

std::string ClientRecords(const std::vector<std::pair<int, const CGameEvent*>>& events)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store, 0);
        for (const auto& [client, event] : events) {
            // Client numbers must stay below 128, since the target reads a control byte from 0x80
            // on as seconds to wait.
            ar.WriteByte(uint8_t(client));
            StoreObject(ar, event);
        }
        // Closed before the stream's bytes are copied, so that nothing is still held back in the
        // archive.
        ar.Close();
    }
    return std::string(stream.Data().begin(), stream.Data().end());
}

}  // namespace vxfuzz
