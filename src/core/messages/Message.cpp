/*
 * Routes messages and questions either to the calling thread's innermost collector or to the
 * installed interface. ShowMessage and AskQuestion look for a collector first; the two string
 * prompts go straight to the interface, because their caller needs the text at once. Collectors
 * form a chain through m_enclosing that follows their scopes, and what they hold reaches the user
 * only through Flush and AskCollectedQuestion. The interface is shared by the whole program, the
 * collector chain belongs to one thread.
 */
#include "core/messages/Message.h"

#include "platform/Format.h"
#include "platform/LoopThread.h"

#include <cstdio>
#include <exception>

namespace {
CStdErrMessageUi g_stdErrUi;
// Never null: SetMessageUi puts the standard error interface back when it is given null, so
// callers use it unchecked.
IMessageUi* g_ui = &g_stdErrUi;
// Each thread's own: a collector gathers what its thread reports while its scope lasts, so
// threads that read documents or messages side by side never see each other's.
thread_local CMessageCollector* g_activeCollector = nullptr;

// Leaves out untouched when the queue is empty, so callers preset it with the default answer.
template <class T>
bool Pop(std::deque<T>& queue, T& out)
{
    if (queue.empty())
        return false;
    out = queue.front();
    queue.pop_front();
    return true;
}
}  // namespace

void CStdErrMessageUi::ShowMessageBox(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

bool CStdErrMessageUi::AskQuestionBox(const std::string& question, const std::string& first,
                                      const std::string& second)
{
    bool answer = m_defaultAnswer;
    Pop(m_answers, answer);
    std::fprintf(stderr, "%s [%s/%s] -> %s\n", question.c_str(), first.c_str(), second.c_str(),
                 answer ? first.c_str() : second.c_str());
    std::fflush(stderr);
    return answer;
}

bool CStdErrMessageUi::AskStringBox(const std::string& prompt, std::string&)
{
    std::fprintf(stderr, "%s -> cancelled (no display)\n", prompt.c_str());
    std::fflush(stderr);
    return false;
}

bool CRecordingMessageUi::AskQuestionBox(const std::string& question, const std::string&,
                                         const std::string&)
{
    m_asked.push_back(question);
    bool answer = true;
    Pop(m_answers, answer);
    return answer;
}

bool CRecordingMessageUi::AskStringBox(const std::string& prompt, std::string& answer)
{
    m_asked.push_back(prompt);
    std::pair<bool, std::string> reply{false, {}};
    // With nothing queued the prompt counts as cancelled, just like a queued cancel.
    if (!Pop(m_strings, reply) || !reply.first)
        return false;
    answer = reply.second;
    return true;
}

IMessageUi& GetMessageUi() { return *g_ui; }

// Only the pointer is kept; the caller owns the interface and must keep it alive until another one
// is installed.
void SetMessageUi(IMessageUi* ui)
{
    VX_ASSERT_LOOP_THREAD("SetMessageUi");
    g_ui = ui ? ui : &g_stdErrUi;
}

// For a run of fail, fail, succeed, fail, the message appears at the first and the last failure.
// Only exceptions derived from std::exception are handled; others pass through and leave
// failureShown as it was.
bool RunReported(bool& failureShown, const char* message, const std::string& path,
                 const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        if (!failureShown) {
            failureShown = true;
            ShowMessage(StrFormat(message, path.c_str(), e.what()));
        }
        return false;
    }
    failureShown = false;
    return true;
}

void ShowMessage(const std::string& text)
{
    VX_ASSERT_LOOP_THREAD("ShowMessage");
    if (g_activeCollector) {
        g_activeCollector->AddMessage(text);
        return;
    }
    g_ui->ShowMessageBox(text);
}

bool AskQuestion(const std::string& question, const std::string& firstCaption,
                 const std::string& secondCaption)
{
    VX_ASSERT_LOOP_THREAD("AskQuestion");
    if (g_activeCollector) {
        // The true returned here is provisional; the user's real answer comes later from
        // AskCollectedQuestion.
        g_activeCollector->SetQuestion(question, firstCaption, secondCaption);
        return true;
    }
    return g_ui->AskQuestionBox(question, firstCaption, secondCaption);
}

bool AskString(const std::string& prompt, std::string& answer)
{
    VX_ASSERT_LOOP_THREAD("AskString");
    // The interface works on a copy, so answer keeps its value on Cancel whatever the interface
    // did to its argument.
    std::string field;
    if (!g_ui->AskStringBox(prompt, field))
        return false;
    answer = field;
    return true;
}

bool AskStringWithDefault(const std::string& prompt, std::string& answer)
{
    VX_ASSERT_LOOP_THREAD("AskStringWithDefault");
    // Unlike in AskString, the caller's current text is offered as the default.
    std::string field = answer;
    if (!g_ui->AskStringBox(prompt, field))
        return false;
    answer = field;
    return true;
}

CMessageCollector::CMessageCollector() : m_enclosing(g_activeCollector)
{
    VX_ASSERT_LOOP_THREAD("CMessageCollector");
    g_activeCollector = this;
}

// Collectors must end in the reverse order of their creation, or the chain would point to a dead
// one. Messages that were not flushed are dropped.
CMessageCollector::~CMessageCollector() { g_activeCollector = m_enclosing; }

CMessageCollector* CMessageCollector::Active() { return g_activeCollector; }

// Callers report from the inside out, so "file not found" followed by "cannot load" reads "cannot
// load: file not found".
void CMessageCollector::AddMessage(const std::string& text)
{
    if (m_messages.empty())
        m_messages = text;
    else
        m_messages = text + ": " + m_messages;
}

// Only one question is held; a later one replaces it.
void CMessageCollector::SetQuestion(const std::string& question, const std::string& first,
                                    const std::string& second)
{
    m_question = question;
    m_firstCaption = first;
    m_secondCaption = second;
}

void CMessageCollector::Flush()
{
    if (m_messages.empty())
        return;
    if (m_enclosing)
        m_enclosing->AddMessage(m_messages);
    else
        g_ui->ShowMessageBox(m_messages);
}

bool CMessageCollector::AskCollectedQuestion()
{
    // An empty question text counts as no question.
    if (m_question.empty())
        return !m_messages.empty();
    return g_ui->AskQuestionBox(m_question, m_firstCaption, m_secondCaption);
}

// Scales the box around a 12 point font, where f is 1. With font size 16, scale 1 and a box of 400
// by 200, pointTenths is 160, m is 10, b is 53 and the window becomes 532 by 266; the text column
// t takes 399 of it and the buttons are 93 wide. Each int() cuts off the fraction.
CMessageBoxLayout ComputeMessageBoxLayout(int tableFontSize, double dpiScale, int width, int height)
{
    // Also keeps the division below away from zero.
    if (dpiScale < 1.0)
        dpiScale = 1.0;
    CMessageBoxLayout l{};
    l.pointTenths = int(tableFontSize * 10 / dpiScale);
    double f = l.pointTenths / 120.0;
    int m = int(8 * f);
    int b = int(40 * f);
    int dx = int((f - 1) * width / 2);
    int dy = int((f - 1) * height / 2);
    l.width = width + 2 * dx;
    l.height = height + 2 * dy;
    int t = int(0.75 * l.width);
    l.textX = m;
    l.textY = m;
    l.textWidth = t - 2 * m;
    l.textHeight = l.height - 2 * m;
    l.okX = m + t;
    l.okY = m;
    l.cancelX = m + t;
    l.cancelY = b + 3 * m;
    l.buttonWidth = l.width - 4 * m - t;
    l.buttonHeight = b;
    return l;
}
