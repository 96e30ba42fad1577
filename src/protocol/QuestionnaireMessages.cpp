/*
 * Stores, loads, copies and dumps the messages that carry a questionnaire's screens out and its
 * answers back. Each Serialize handles the base fields first and then its own in a fixed order,
 * which is the record's layout for both directions. The two answer messages also clean their
 * client texts and pass themselves, with m_sender, to the handler.
 */
#include "protocol/QuestionnaireMessages.h"

#include "core/objects/VersionArchive.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/ClientTexts.h"
#include "protocol/EventFields.h"
#include "protocol/GEHandler.h"
#include "treatment/elements/StageTreeItem.h"

VX_IMPLEMENT_CLASS(CGEMSDoQuester, CGameEvent)
VX_IMPLEMENT_CLASS(CGESMQuesterDone, CGameEvent)
VX_IMPLEMENT_CLASS(CGESMAdressDone, CGameEvent)

// CGEMSDoQuester

CGEMSDoQuester::CGEMSDoQuester() = default;

CGEMSDoQuester::CGEMSDoQuester(int32_t index, const EEXStageTreeItem* screen)
    : m_index(index), m_screen(CloneAs(screen))
{
}

CGEMSDoQuester::~CGEMSDoQuester() = default;

void CGEMSDoQuester::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_index);
    if (ar.IsStoring()) {
        StoreObject(ar, m_screen.get());
        return;
    }
    // Freed before loading, so a load that throws leaves no screen and not the old one beside the
    // new index.
    m_screen.reset();
    m_screen = LoadObjectAs<EEXStageTreeItem>(ar);
}

CGEMSDoQuester* CGEMSDoQuester::Clone() const
{
    // The class cannot be copied, so the constructor clones the screen. The unique_ptr frees the
    // copy if CopyFrom throws; after release the caller owns it.
    auto copy = std::make_unique<CGEMSDoQuester>(m_index, m_screen.get());
    copy->CopyFrom(*this);
    return copy.release();
}

void CGEMSDoQuester::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    file.WriteString(MakeLinePrefix(prefix) + StrFormat("m_index\t%d\n", m_index));
}

// CGESMQuesterDone

void CGESMQuesterDone::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_index);
    SerializeField(ar, m_questerName);
    SerializeField(ar, m_questions);
    SerializeField(ar, m_answers);
}

void CGESMQuesterDone::Dispatch(CGEHandler& handler) { handler.OnQuesterDone(m_sender, this); }

void CGESMQuesterDone::MakeSafeFromClient()
{
    CGameEvent::MakeSafeFromClient();
    CleanClientText(m_questerName, EClientText::name);
    // Cleaned in place, entry by entry: the lists keep their length and order, so questions and
    // answers still pair by index.
    for (std::string& question : m_questions)
        CleanClientText(question, EClientText::name);
    for (std::string& answer : m_answers)
        CleanClientText(answer, EClientText::answer);
}

void CGESMQuesterDone::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    std::string text = l + StrFormat("m_index\t%d\n", m_index);
    text += l + "m_questerName\t" + m_questerName + "\n";
    text += l + "m_questions";
    // For a and b this gives the label, a tab, a and a line end, then a tab, b and a line end. The
    // line end after the loop makes the empty line, or ends the label's line when there are no
    // questions.
    for (const std::string& question : m_questions)
        text += "\t" + question + "\n";
    text += "\n";
    text += l + "m_answers";
    for (const std::string& answer : m_answers)
        text += "\t" + answer + "\n";
    // Without answers the line still ends, so that the next dump starts on a line of its own.
    if (m_answers.empty())
        text += "\n";
    file.WriteString(text);
}

// CGESMAdressDone

void CGESMAdressDone::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_index);
    m_subjectInfo.Serialize(ar);
}

void CGESMAdressDone::Dispatch(CGEHandler& handler) { handler.OnAdressDone(m_sender, this); }

void CGESMAdressDone::MakeSafeFromClient()
{
    CGameEvent::MakeSafeFromClient();
    m_subjectInfo.CleanClientTexts();
}

void CGESMAdressDone::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + StrFormat("\t%d\n", m_index));
    m_subjectInfo.WriteText(file, l);
}
