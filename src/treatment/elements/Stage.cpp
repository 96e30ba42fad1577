// A stage's construction, copy, timeout and start condition (its check run: StageCheckRun.cpp).

#include "treatment/elements/Stage.h"

#include "calc/lang/CalcExpression.h"
#include "treatment/elements/ParsedTexts.h"

VX_IMPLEMENT_CLASS(EEXStage, EEXStageTreeItem)

const char* TimeoutTypeName(int32_t timeoutType)
{
    // A number outside the three has no word here, although EndsOnTimeout treats such a type like
    // timeoutAlways.
    switch (timeoutType) {
    case timeoutIfNoInput: return "ifnoinput";
    case timeoutAlways: return "always";
    case timeoutNever: return "never";
    default: return "";
    }
}

EEXStage::EEXStage()
{
    m_activeScreen.m_isActiveScreen = 1;
    // A screen is constructed with this flag at 1, so the stage has to clear it for the waiting
    // screen.
    m_waitingScreen.m_isActiveScreen = 0;
    SetTimeout("30");
}

EEXStage::EEXStage(const EEXStage& other) : EEXStageTreeItem(), m_name()
{
    m_activeScreen.m_isActiveScreen = 1;
    m_waitingScreen.m_isActiveScreen = 0;
    CopyFrom(other);
}

EEXStage::~EEXStage() = default;

EEXStage* EEXStage::CloneWithoutChildren() const
{
    // The full copy is made first and then stripped; RemoveAllBoxes takes the checkers along with
    // the boxes.
    auto copy = std::make_unique<EEXStage>(*this);
    copy->m_programs.DeleteAll();
    copy->m_connectors.DeleteAll();
    copy->m_activeScreen.RemoveAllBoxes();
    copy->m_waitingScreen.RemoveAllBoxes();
    return copy.release();
}

void EEXStage::CopyFrom(const EEXStage& other)
{
    if (&other == this)
        return;
    DeleteParsedExpressions();
    EEXStageTreeItem::CopyFrom(other);
    m_name = other.m_name;
    // Parses the text again because each stage owns its parsed expression through a unique_ptr and
    // cannot share it.
    SetTimeout(other.m_timeout);
    startwaitforall = other.startwaitforall;
    SetStartCondition(other.m_startConditionStr);
    singleentry = other.singleentry;
    singleentrycontinuation = other.singleentrycontinuation;
    timeouttype = other.timeouttype;
    m_programs.CopyFrom(other.m_programs);
    m_connectors.CopyFrom(other.m_connectors);
    m_activeScreen = other.m_activeScreen;
    m_waitingScreen = other.m_waitingScreen;
}

void EEXStage::SetTimeout(const std::string& timeout)
{
    m_timeout = timeout;
    m_parsedTimeout = ParseElementExpression(timeout);
}

void EEXStage::SetStartCondition(const std::string& condition)
{
    m_startConditionStr = condition;
    // A null result means either an empty condition or one that does not parse;
    // m_startConditionStr tells the two apart.
    m_parsedStartCondition = ParseOptionalExpression(condition);
}

void EEXStage::DeleteParsedExpressions()
{
    // Both texts stay, so the getters of the parsed forms return null until the setters run again.
    m_parsedTimeout.reset();
    m_parsedStartCondition.reset();
}
