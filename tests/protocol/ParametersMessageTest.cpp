#include "MessageTestSupport.h"
#include "treatment/params/ParamTestSupport.h"

#include "protocol/GameSelectionMessages.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"

namespace {
using ParametersMessage = MessageTest;

// The example background with the stage "Stage 1".
CGenParam OneStageBackground()
{
    CGenParam background = Background();
    background.m_stages.Add(std::make_unique<EEXStage>())->m_name = "Stage 1";
    return background;
}

// A screen without boxes and checkers: usesbg 1, no alert screens, two empty lists.
Bytes EmptyScreenBody() { return Concat({I16(1), I16(0), I16(0), I32(0), I32(0)}); }

// OneStageBackground's body in the newest form, written from the layout. The stage is the
// stage's own record as its class writes it: the background holds it as one element of its stage
// list.
Bytes OneStageBackgroundBody(const Bytes& stageRecord)
{
    const Bytes rules =
        Concat({Str(kOwnRules[0]), Str(kOwnRules[1]), Str(kOwnRules[2]), I16(0), Str(kOwnRules[3]),
                Str(kOwnRules[4]), Str(kOwnRules[5]), I16(0), Str(kOwnRules[6])});
    return Concat({Str("Background"), I32(4), I32(2), I32(1), I32(3), F64(1.1), F64(2.5), F64(0.3),
                   Str("StartTime"), I32(1), I32(0), rules, I32(0), I32(0),
                   I32(0),  // declarations, programs, connectors
                   EmptyScreenBody(), EmptyScreenBody(), I32(1), stageRecord});
}
}  // namespace

TEST_F(ParametersMessage, CarriesTheGeneralParametersAsANestedRecord)
{
    const CGenParam background = OneStageBackground();
    const Bytes stageRecord = StoreRecord(*background.m_stages.GetItem(0));
    auto* message = new CGEMSParameters(6, &background);
    const Bytes parameters = Record("CGenParam", OneStageBackgroundBody(stageRecord));
    const Bytes record =
        Record("CGEMSParameters", Concat({BaseFields(1000, 2, 6, -2), parameters}));
    ExpectStoredForm(std::unique_ptr<CGameEvent>(WithBase(message, 1000, 2, 6)), record);

    auto loaded = LoadRecord<CGEMSParameters>(record);
    auto* received = dynamic_cast<CGenParam*>(loaded->m_genParam.get());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->numsubjects, 4);
    EXPECT_EQ(received->startofperiodtime, "StartTime");
    EXPECT_EQ(received->m_bancruptRules.bancruptwaittext, "Wait");
    ASSERT_EQ(received->m_stages.GetSize(), 1);
    EXPECT_NE(dynamic_cast<EEXStage*>(received->m_stages.GetItem(0)), nullptr);

    // Without parameters: the null record.
    const Bytes empty = Record("CGEMSParameters", Concat({BaseFields(1000, -1, 6, -2), {1}}));
    ExpectStoredForm(
        std::unique_ptr<CGameEvent>(WithBase(new CGEMSParameters(6, nullptr), 1000, -1, 6)), empty);
    EXPECT_EQ(LoadRecord<CGEMSParameters>(empty)->m_genParam, nullptr);
}

TEST_F(ParametersMessage, HoldsACopyOfItsOwn)
{
    CGenParam background = OneStageBackground();
    CGEMSParameters message(6, &background);
    EXPECT_EQ(message.treatmentNumber, 6);
    EXPECT_NE(message.m_genParam.get(), &background);
    background.numsubjects = 9;
    EXPECT_EQ(static_cast<CGenParam&>(*message.m_genParam).numsubjects, 4);

    std::unique_ptr<CGEMSParameters> clone(message.Clone());
    EXPECT_NE(clone->m_genParam.get(), message.m_genParam.get());
    EXPECT_EQ(StoreRecord(*clone), StoreRecord(message));

    // Loading replaces the parameters held before; a record that is no parameters object is
    // refused.
    LoadFields(message, Concat({BaseFields(0, -1, 6, -2), {1}}));
    EXPECT_EQ(message.m_genParam, nullptr);
    EXPECT_EQ(CauseOfLoading(message, Concat({BaseFields(0, -1, 6, -2),
                                              Record("CValueInt", Concat({I32(2), I32(0)}))})),
              CArchiveException::badClass);
}

TEST_F(ParametersMessage, DumpIsTheParametersOwnDumpWithTheLinePrefix)
{
    // Without parameters the base lines only.
    EXPECT_TRUE(OwnDumpLines(CGEMSParameters(6, nullptr)).empty());
    CSubjectParam cell;
    cell.SetGroup(3);
    EXPECT_EQ(OwnDumpLines(CGEMSParameters(6, &cell)),
              (std::vector<std::string>{"7\tCGEMSParameters\tm_group\t3",
                                        "7\tCGEMSParameters\tm_program"}));
}
