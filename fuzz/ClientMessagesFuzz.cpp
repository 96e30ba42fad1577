// Fuzz target: the eleven client messages as a running session handles them. A session of the
// server (FuzzSession.h) with three clients runs its treatment or, when the first byte is odd,
// its questionnaire (kSessionTreatment, kSessionQuestionnaire). The rest of the bytes is what
// the clients send, in the network form: one control byte, then one record, again and again. A
// control byte below 128 names the client (modulo three) whose connection received the record
// that follows, read with the server's rules for its clients; from 128 on it lets (byte - 128)
// seconds pass instead. A record the rules refuse ends the input, as it closes that connection.

#include "FuzzSession.h"
#include "FuzzTarget.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/Stream.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/WireRules.h"
#include "session/game/Game.h"
#include "treatment/params/StateNames.h"

#include <memory>

namespace {
constexpr int kClients = 3;

// Starts the treatment or the questionnaire in the session; a failure is a broken promise of
// the harness, not a finding of the input.
CGOrQHandler& Start(vxfuzz::CFuzzSession& session, bool questionnaire)
{
    VX_FUZZ_REQUIRE(session.IsRunning(), "the session's start-up failed:\n" + session.Shown());
    CGOrQHandler* running = questionnaire
                                ? session.StartQuestionnaire(vxfuzz::kSessionQuestionnaire)
                                : session.StartTreatment(vxfuzz::kSessionTreatment);
    VX_FUZZ_REQUIRE(running != nullptr,
                    std::string(questionnaire ? "the questionnaire" : "the treatment") +
                        " does not start:\n" + session.Shown());
    return *running;
}

std::unique_ptr<EEXDBModification> Entered(const std::string& table, const std::string& variable,
                                           int record, std::unique_ptr<CValue> value)
{
    return std::make_unique<EEXDBModification>(table, variable, record, std::move(value));
}

// What a treatment's clients send through two periods: the hellos again, a time-file line and
// an error report, offers (one too high, one confirmed after the checker's question, one so
// negative that its subject goes bankrupt, with the answer), a contract made and taken, a chat
// line, a plot input, state changes, the stage clock running out, and what belongs to a
// questionnaire.
std::string TreatmentSeed(vxfuzz::CFuzzSession& session, int variant)
{
    auto* game = dynamic_cast<CGame*>(&Start(session, false));
    VX_FUZZ_REQUIRE(game != nullptr, "no game");
    const int32_t period = game->GetPeriod();
    const auto id = [&](const std::string& name) {
        const int32_t found = vxfuzz::ElementId(*game, name);
        VX_FUZZ_REQUIRE(found >= 0, "no element " + name);
        return found;
    };
    std::vector<std::unique_ptr<CGameEvent>> owned;
    std::vector<std::pair<int, const CGameEvent*>> events;
    const auto send = [&](int client, std::unique_ptr<CGameEvent> event) {
        events.emplace_back(client, event.get());
        owned.push_back(std::move(event));
    };
    const auto offer = [&](int client, double value, bool confirmed) {
        auto input = std::make_unique<CGESM_PGX_StageDone>(-1, period, stateFirstStage);
        input->m_windowID = id("Offer");
        input->m_buttonID = id("OK");
        input->m_doUnlockD = 1;
        input->m_modifications.Add(
            Entered("subjects", "Offer", client, std::make_unique<CValueReal>(value)).release());
        if (confirmed)
            input->m_IDsOfAcceptedCheckers.Add(id("Offer <= 40"));
        send(client, std::move(input));
    };

    auto hello = std::make_unique<CGESMClientInfo>();
    hello->m_name = "pc1";
    hello->m_IPAddress = "10.0.0.1";
    send(0, std::move(hello));
    auto timeLine = std::make_unique<CGESMTimeLog>();
    timeLine->m_descriptionStr = "screen shown\t12\r\n";
    send(1, std::move(timeLine));
    auto report = std::make_unique<CGESM_Logging>();
    report->m_period = period;
    report->m_errorCode = 3001;
    report->m_errorParams.Add(id("Offer"));
    send(2, std::move(report));

    offer(0, 45, false);
    offer(0, 45, true);
    offer(1, variant == 0 ? -100 : 30, false);
    offer(2, 20, false);

    const auto contractInput = [&](int32_t action, const char* box, const char* button) {
        auto input = std::make_unique<CGESM_PGX_Contract>();
        input->m_period = period;
        input->m_state = stateFirstStage;
        input->m_action = action;
        input->m_windowID = id(box);
        input->m_buttonID = id(button);
        return input;
    };
    auto contract = contractInput(ContractMake, "Market", "Sell");
    contract->m_record.AddVariable("Price", CValueReal(0));
    contract->m_record.AddRecord();
    contract->m_record.SetValueByName("Price", 0, CValueReal(30));
    send(1, std::move(contract));
    auto take = contractInput(ContractSelecte, "List", "Buy");
    take->m_recordIDs.Add(0);
    send(2, std::move(take));

    auto chat = std::make_unique<CGESM_PGX_Chat>();
    chat->m_period = period;
    chat->m_state = stateFirstStage;
    chat->m_windowID = id("Talk");
    chat->m_entry.AddVariable("Line", CValueString(""));
    chat->m_entry.AddRecord();
    chat->m_entry.SetValueByName("Line", 0, CValueString("hello\tall"));
    send(0, std::move(chat));

    auto plot = std::make_unique<CGESM_PGX_PlotInput>();
    plot->m_period = period;
    plot->m_state = stateFirstStage;
    plot->m_doUnlock = 1;
    plot->m_modifications.Add(
        Entered("contracts", "px", 0, std::make_unique<CValueReal>(12)).release());
    plot->m_modifications.Add(
        Entered("contracts", "py", 0, std::make_unique<CValueReal>(34)).release());
    auto object = std::make_unique<EEXPlotObjectInput>();
    object->m_elementID = id("Click");
    object->m_contextTables = {"globals", "subjects"};
    object->m_contextRecords.Add(0);
    object->m_contextRecords.Add(2);
    plot->m_plotObjects.push_back(std::move(object));
    send(2, std::move(plot));

    send(0, std::make_unique<CGEXXChangeState>(stateFirstStage));
    auto answer = std::make_unique<CGESMAnswerBancrupt>();
    answer->m_answerYes = 1;
    send(1, std::move(answer));
    auto answers = std::make_unique<CGESMQuesterDone>();
    answers->m_questerName = "About";
    answers->m_questions = {"age"};
    answers->m_answers = {"33"};
    send(2, std::move(answers));
    auto address = std::make_unique<CGESMAdressDone>();
    address->m_subjectInfo.firstName = "Anna";
    send(0, std::move(address));

    std::string bytes = vxfuzz::ClientRecords(events);
    if (variant == 1) {
        // The stage clock runs out twice: the second stage, then the next period.
        bytes += char(0x80 + 61);
        bytes += char(0x80 + 31);
    }
    return std::string(1, '\0') + bytes;
}

// What a questionnaire's clients send: their answers to the question form, their addresses,
// answers to a screen they are not on, and a treatment's input that a questionnaire ignores.
std::string QuestionnaireSeed(vxfuzz::CFuzzSession& session)
{
    Start(session, true);
    std::vector<std::unique_ptr<CGameEvent>> owned;
    std::vector<std::pair<int, const CGameEvent*>> events;
    const auto send = [&](int client, std::unique_ptr<CGameEvent> event) {
        events.emplace_back(client, event.get());
        owned.push_back(std::move(event));
    };
    for (int client = 0; client < kClients; ++client) {
        auto answers = std::make_unique<CGESMQuesterDone>();
        answers->m_index = 0;
        answers->m_questerName = "About";
        answers->m_questions = {"age", "remarks", "again"};
        answers->m_answers = {std::to_string(20 + client), "fine\r\nreally\t\"so\"", "yes"};
        send(client, std::move(answers));
    }
    for (int client = 0; client < 2; ++client) {
        auto address = std::make_unique<CGESMAdressDone>();
        address->m_index = 1;
        address->m_subjectInfo.firstName = "Anna " + std::to_string(client);
        address->m_subjectInfo.lastName = "Smith\tJones";
        address->m_subjectInfo.moreExperiments = client;
        send(client, std::move(address));
    }
    auto late = std::make_unique<CGESMQuesterDone>();
    late->m_index = 0;
    late->m_questions = {"age"};
    late->m_answers = {"99"};
    send(0, std::move(late));
    send(2, std::make_unique<CGESM_PGX_StageDone>(-1, 0, stateFirstStage));
    send(1, std::make_unique<CGEXXChangeState>(stateReady));
    return std::string(1, '\1') + vxfuzz::ClientRecords(events);
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    {
        const vxfuzz::CQuietRun run;
        for (int variant = 0; variant < 2; ++variant) {
            vxfuzz::CFuzzSession session(kClients);
            seeds.push_back(TreatmentSeed(session, variant));
        }
        vxfuzz::CFuzzSession session(kClients);
        seeds.push_back(QuestionnaireSeed(session));
    }
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    {
        const vxfuzz::CQuietRun run;
        vxfuzz::CFuzzSession session(kClients);
        Start(session, (data[0] & 1) != 0);
        CMemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
        try {
            CVersionArchive ar(&stream, CArchive::load, 0);
            const CWireRules& rules = *CWireRules::FromClients();
            for (;;) {
                const uint8_t control = ar.ReadByte();
                if (control >= 0x80) {
                    session.AdvanceClock(int64_t(control - 0x80) * 1000);
                    continue;
                }
                if (std::unique_ptr<CGameEvent> event = ReadGameEvent(ar, rules))
                    session.Receive(control % kClients, std::move(event));
            }
        } catch (const std::exception&) {
            // The end of the data, or a record the connection would have refused.
        }
    }
    vxfuzz::ClearScratchDirectory();
    return 0;
}
