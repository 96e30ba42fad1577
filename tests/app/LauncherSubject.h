#pragma once
// A subject of the example launcher's session (examples/launcher.txt) as the test and the
// benchmark script it, and as vx_walk_clients plays any treatment: it names itself and answers
// every active stage of the treatment it was selected for once, whatever the stage is called:
// it enters a number in every number field of the stage's screen (LauncherStageInputs) and
// presses the first button of the screen's first box with a button; other inputs (texts,
// radio buttons, sliders, check boxes) it leaves empty. It sends its address on the payment
// questionnaire's address form and is finished at the screen after it. What it enters: in a
// field of the variable Offer kOffer of the 10 points, in any other the contribution of client
// k, 5 * (k % 4); a subject made with varying inputs adds 1 point per period to its offer
// (modulo 11) and 3 points per period to its other numbers (modulo 21). A number keeps to the
// field's step and to the limits that are plain numbers (a limit that is an expression, such as
// "Endowment", is the server's to check). Every responder of the ultimatum game accepts (the
// first button).
//
// Like a real client it learns the stages, boxes, items and buttons from the treatment's
// parameters, and it may connect again (to a restored server): a treatment's screen that comes
// again is answered only when it was not answered before, or when its answer was never
// acknowledged (an unlock) and the subject was told that the server stopped
// (ForgetUnacknowledged). A screen whose answer was acknowledged and that comes again is counted
// (AskedAgain): a restore must never ask an acknowledged input again.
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
#include "treatment/elements/Boxes.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/StageTreeItem.h"
#include "treatment/storage/TreatmentClasses.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// A number field of a stage's screen: its variable, and the step of its format and its limits
// where they are plain numbers.
struct CLauncherNumberField {
    std::string variable;
    double step = 0;  // 0: any number
    std::optional<double> min;
    std::optional<double> max;
};

// What a subject sends at one stage.
struct CLauncherStageInput {
    std::string stage;  // the stage's name
    int32_t box = -1;
    int32_t button = -1;
    std::vector<CLauncherNumberField> fields;  // none: the button alone
};

// A limit of an item as a number, none when it is an expression or empty.
inline std::optional<double> LauncherPlainNumber(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    double value = 0;
    const char* end = text.data() + last + 1;
    const auto result = std::from_chars(text.data() + first, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// Whether an item's format makes a number field, as the client reads it: a format of another
// layout begins with "!" ("!text: ...", "!radio: ...", "!slider: ...") or is a text with inserts
// ("<>..."); a number field's format is its step (a number, or an expression that gives one).
inline bool IsLauncherNumberFormat(const std::string& format)
{
    const size_t first = format.find_first_not_of(" \t");
    return first != std::string::npos && format[first] != '!' &&
           format.compare(first, 2, "<>") != 0;
}

// The number fields of the boxes (and of the boxes in containers) and the first box with a
// button and that button.
inline void CollectLauncherInputs(const EEXStageTreeItemArray& boxes, CLauncherStageInput& input)
{
    for (int b = 0; b < boxes.GetSize(); ++b) {
        if (const auto* container = dynamic_cast<const EEXContainerWindow*>(boxes.GetAt(b))) {
            CollectLauncherInputs(container->m_boxes, input);
            continue;
        }
        const auto* box = dynamic_cast<const EEXItemButtonWindow*>(boxes.GetAt(b));
        if (!box)
            continue;
        for (int i = 0; i < box->m_items.GetSize(); ++i) {
            const auto* item = dynamic_cast<const EEXInfoItem*>(box->m_items.GetAt(i));
            if (!item || !item->HasInput() || item->variable.empty() ||
                !IsLauncherNumberFormat(item->format))
                continue;
            input.fields.push_back(
                {item->variable, std::max(0.0, LauncherPlainNumber(item->format).value_or(0)),
                 LauncherPlainNumber(item->min), LauncherPlainNumber(item->max)});
        }
        const auto* button = box->m_buttons.GetSize() > 0
                                 ? dynamic_cast<const EEXStageTreeItem*>(box->m_buttons.GetAt(0))
                                 : nullptr;
        if (button && input.button < 0) {
            input.box = box->GetId();
            input.button = button->GetId();
        }
    }
}

// The inputs of the stages of a treatment's parameters as a client receives them: each stage's
// name, the number fields of its screen and the first button of its first box with a button.
inline std::vector<CLauncherStageInput> LauncherStageInputs(const CGenParam& parameters)
{
    std::vector<CLauncherStageInput> inputs;
    const EEXStageTreeItemArray& stages = parameters.m_stages;
    for (int s = 0; s < stages.GetSize(); ++s) {
        const auto* stage = dynamic_cast<const EEXStage*>(stages.GetAt(s));
        if (!stage)
            return {};
        CLauncherStageInput input;
        input.stage = stage->m_name;
        CollectLauncherInputs(stage->m_activeScreen.m_boxes, input);
        inputs.push_back(input);
    }
    return inputs;
}

// The number a subject enters in a field: the wanted number on the field's step, within the
// limits that are plain numbers.
inline double LauncherFieldValue(const CLauncherNumberField& field, double wanted)
{
    double value = wanted;
    if (field.step > 0)
        value = std::round(value / field.step) * field.step;
    if (field.max && value > *field.max)
        value = field.step > 0 ? std::floor(*field.max / field.step) * field.step : *field.max;
    if (field.min && value < *field.min)
        value = field.step > 0 ? std::ceil(*field.min / field.step) * field.step : *field.min;
    return value;
}

class CLauncherSubject {
public:
    static constexpr double kOffer = 4;
    static double Contribution(int client) { return 5.0 * (client % 4); }

    explicit CLauncherSubject(int client, bool varying = false)
        : m_client(client), m_varying(varying)
    {
    }

    // What it wants to enter in a period (an index from 0): in a field of the variable Offer,
    // in any other.
    double NumberFor(const std::string& variable, int32_t period) const
    {
        return variable == "Offer" ? OfferIn(period) : ContributionIn(period);
    }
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
            m_lastAnswer = "the address form";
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
    // Its last answer, as a line of a log: to a stage the stage, the period (from 1) and what it
    // entered, e.g. "stage \"Contribution\", period 2: Contribution = 10"; "the address form".
    const std::string& LastAnswer() const { return m_lastAnswer; }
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
    // A screen that comes again is answered again (counted all the same): after a restore that
    // was told to set its clients back, as a subject in the lab answers what it is shown.
    void AnswerAgain() { m_answerAgain = true; }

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
            if (!m_answerAgain || m_waiting == key)
                return nullptr;
        }
        m_waiting = key;
        const CLauncherStageInput& at = m_stages[size_t(stage)];
        auto input = std::make_unique<CGESM_PGX_StageDone>(m_treatment, go.m_period, go.m_state);
        input->m_windowID = at.box;
        input->m_buttonID = at.button;
        input->m_doUnlockD = 1;
        m_lastAnswer =
            "stage \"" + at.stage + "\", period " + std::to_string(go.m_period + 1) + ":";
        for (const CLauncherNumberField& field : at.fields) {
            const double value = LauncherFieldValue(field, NumberFor(field.variable, go.m_period));
            input->m_modifications.Add(new EEXDBModification("subjects", field.variable, m_subject,
                                                             std::make_unique<CValueReal>(value)));
            m_lastAnswer += (&field == &at.fields.front() ? " " : ", ") + field.variable + " = " +
                            CValueReal(value).GetFileText();
        }
        if (at.fields.empty())
            m_lastAnswer += " the button alone";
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
    bool m_answerAgain = false;
    int m_inputs = 0;
    std::string m_lastAnswer;
    bool m_paid = false;
    bool m_finished = false;
};
