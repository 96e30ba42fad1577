#pragma once
// A subject of the example launcher's session (examples/launcher.txt) as the test and the
// benchmark script it: it names itself, answers every active stage of the treatment it was
// selected for once (the stage's first box with a button, that button, and the stage's input
// variable), sends its address on the payment questionnaire's address form and is finished at
// the screen after it. What it enters: the public goods contribution of client k is 5 * (k % 4),
// every proposer offers kOffer of the 10 points, every responder accepts (the first button);
// a subject made with varying inputs adds 3 points per period to its contribution (modulo 21)
// and 1 point per period to its offer (modulo 11). Like a real client it learns the stages,
// boxes and buttons from the treatment's parameters, and it may connect again (to a restored
// server): a treatment's screen that comes again is answered only when it was not answered
// before, or when its answer was never acknowledged (an unlock) and the subject was told that the
// server stopped (ForgetUnacknowledged). A screen whose answer was acknowledged and that comes
// again is counted (AskedAgain): a restore must never ask an acknowledged input again.
//
// The subject only decides what to answer; the caller carries the records (a blocking test
// client, or the benchmark's epoll loop of many clients).
//
// Header-only, for the tests of the application and the benchmarks.

#include "calc/lang/CalcClasses.h"
#include "calc/tables/DBModification.h"
#include "calc/values/Value.h"
#include "core/objects/CoreClasses.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/StageMessages.h"
#include "session/registry/SessionClasses.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/StageTreeItem.h"
#include "treatment/storage/TreatmentClasses.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// The classes of what the session's subjects and its files hold (documents, messages).
inline void RegisterLauncherSessionClasses()
{
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
}

// What a subject sends at one stage.
struct CLauncherStageInput {
    int32_t box = -1;
    int32_t button = -1;
    std::string variable;  // empty: the button alone
};

// The input variable of each stage of the launched treatments, by the name of the treatment's
// first stage (stages not listed, and the welcome, have a button alone).
inline const std::map<std::string, std::vector<std::string>>& LauncherInputVariables()
{
    static const std::map<std::string, std::vector<std::string>> variables = {
        {"Contribution", {"Contribution"}}, {"Offer", {"Offer", ""}}};
    return variables;
}

// The inputs of the stages of a treatment's parameters as a client receives them: each stage's
// first box with a button, and that button.
inline std::vector<CLauncherStageInput> LauncherStageInputs(const CGenParam& parameters)
{
    std::vector<CLauncherStageInput> inputs;
    const EEXStageTreeItemArray& stages = parameters.m_stages;
    const std::vector<std::string>* variables = nullptr;
    for (int s = 0; s < stages.GetSize(); ++s) {
        const auto* stage = dynamic_cast<const EEXStage*>(stages.GetAt(s));
        if (!stage)
            return {};
        if (s == 0) {
            const auto found = LauncherInputVariables().find(stage->m_name);
            variables = found == LauncherInputVariables().end() ? nullptr : &found->second;
        }
        CLauncherStageInput input;
        if (variables && size_t(s) < variables->size())
            input.variable = (*variables)[size_t(s)];
        for (int b = 0; b < stage->m_activeScreen.m_boxes.GetSize(); ++b) {
            const auto* box =
                dynamic_cast<const EEXItemButtonWindow*>(stage->m_activeScreen.m_boxes.GetAt(b));
            const auto* button =
                box && box->m_buttons.GetSize() > 0
                    ? dynamic_cast<const EEXStageTreeItem*>(box->m_buttons.GetAt(0))
                    : nullptr;
            if (!button)
                continue;
            input.box = box->GetId();
            input.button = button->GetId();
            break;
        }
        inputs.push_back(input);
    }
    return inputs;
}

class CLauncherSubject {
public:
    static constexpr double kOffer = 4;
    static double Contribution(int client) { return 5.0 * (client % 4); }

    explicit CLauncherSubject(int client, bool varying = false)
        : m_client(client), m_varying(varying)
    {
    }

    // What it enters in a period (an index from 0).
    double ContributionIn(int32_t period) const
    {
        return m_varying ? double((5 * (m_client % 4) + 3 * period) % 21) : Contribution(m_client);
    }
    double OfferIn(int32_t period) const
    {
        return m_varying ? double((int(kOffer) + period) % 11) : kOffer;
    }

    std::string Name() const { return "pc" + std::to_string(m_client + 1); }

    CGESMClientInfo Hello() const
    {
        CGESMClientInfo hello;
        hello.m_name = Name();
        hello.m_IPAddress = "10.0.0." + std::to_string(m_client % 250 + 1);
        return hello;
    }

    // The answer to an event of the server; null when it asks for none.
    std::unique_ptr<CGameEvent> OnEvent(const CGameEvent& event)
    {
        if (dynamic_cast<const CGEMS_PGX_Unlock*>(&event)) {
            if (m_waiting)
                m_acknowledged.insert(*m_waiting);
            m_waiting.reset();
        } else if (const auto* select = dynamic_cast<const CGEMSSelectGame*>(&event)) {
            m_treatment = select->treatmentNumber;
            m_subject = select->m_roleID;
            m_stages.clear();
        } else if (const auto* parameters = dynamic_cast<const CGEMSParameters*>(&event)) {
            const auto* general = dynamic_cast<const CGenParam*>(parameters->m_genParam.get());
            if (parameters->treatmentNumber == m_treatment && general) {
                m_stages = LauncherStageInputs(*general);
                // A server that was restored sends the treatment again.
                if (m_treatment != m_playedTreatment)
                    m_played.push_back(m_stages.empty() ? std::string() : FirstStageName(*general));
                m_playedTreatment = m_treatment;
            }
        } else if (const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(&event)) {
            return AnswerStage(*go);
        } else if (const auto* shown = dynamic_cast<const CGEMSDoQuester*>(&event)) {
            if (!dynamic_cast<const EEXQuesterAdress*>(shown->m_screen.get())) {
                m_finished = m_paid;
                return nullptr;
            }
            auto address = std::make_unique<CGESMAdressDone>();
            address->m_index = shown->m_index;
            address->m_subjectInfo.firstName = "First" + std::to_string(m_client + 1);
            address->m_subjectInfo.lastName = "Last" + std::to_string(m_client + 1);
            address->m_subjectInfo.moreExperiments = 1;
            m_paid = true;
            return address;
        }
        return nullptr;
    }

    // The treatments it played, each by the name of its first stage, in order.
    const std::vector<std::string>& Played() const { return m_played; }
    // The stage inputs it sent.
    int Inputs() const { return m_inputs; }
    // The name of the treatment it plays now (empty before the first).
    std::string Current() const { return m_played.empty() ? std::string() : m_played.back(); }
    bool IsFinished() const { return m_finished; }
    // It sent its address.
    bool IsPaid() const { return m_paid; }
    // The server stopped: an input it did not acknowledge may be asked again.
    void ForgetUnacknowledged()
    {
        if (m_waiting)
            m_answered.erase(*m_waiting);
        m_waiting.reset();
    }
    // How often a screen came again whose input the server had acknowledged.
    int AskedAgain() const { return m_askedAgain; }

private:
    std::unique_ptr<CGameEvent> AnswerStage(const CGEMS_PGX_GoStage& go)
    {
        // Active in stage k is state 13 + 2k.
        const int32_t stage = (go.m_state - 13) / 2;
        const std::tuple<int32_t, int32_t, int32_t> key{m_treatment, go.m_period, go.m_state};
        if (go.treatmentNumber != m_treatment || go.m_state < 13 || go.m_state % 2 == 0 ||
            stage >= int32_t(m_stages.size()))
            return nullptr;
        if (!m_answered.insert(key).second) {
            if (m_acknowledged.count(key) != 0)
                ++m_askedAgain;
            return nullptr;
        }
        m_waiting = key;
        const CLauncherStageInput& at = m_stages[size_t(stage)];
        auto input = std::make_unique<CGESM_PGX_StageDone>(m_treatment, go.m_period, go.m_state);
        input->m_windowID = at.box;
        input->m_buttonID = at.button;
        input->m_doUnlockD = 1;
        if (!at.variable.empty())
            input->m_modifications.Add(new EEXDBModification(
                "subjects", at.variable, m_subject,
                std::make_unique<CValueReal>(
                    at.variable == "Offer" ? OfferIn(go.m_period) : ContributionIn(go.m_period))));
        ++m_inputs;
        return input;
    }

    static std::string FirstStageName(const CGenParam& parameters)
    {
        const auto* stage = dynamic_cast<const EEXStage*>(parameters.m_stages.GetAt(0));
        return stage ? stage->m_name : std::string();
    }

    int m_client;
    bool m_varying;
    std::vector<CLauncherStageInput> m_stages;
    int32_t m_treatment = -1;
    int32_t m_playedTreatment = -1;
    int32_t m_subject = -1;
    std::vector<std::string> m_played;
    std::set<std::tuple<int32_t, int32_t, int32_t>> m_answered;
    std::set<std::tuple<int32_t, int32_t, int32_t>> m_acknowledged;
    std::optional<std::tuple<int32_t, int32_t, int32_t>> m_waiting;  // answered, not unlocked
    int m_askedAgain = 0;
    int m_inputs = 0;
    bool m_paid = false;
    bool m_finished = false;
};
