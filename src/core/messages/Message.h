#pragma once
// Reporting errors and asking the experimenter. Every subsystem goes through these functions;
// where the texts end up (a message box, standard error, a test's record) is decided by the
// installed message interface, and while a CMessageCollector is alive they are collected instead.
// All of this runs on the user-interface thread only (checked in debug builds while an event loop
// runs, platform/LoopThread.h).

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Where shown messages and questions go when nothing collects them.
class IMessageUi {
public:
    virtual ~IMessageUi() = default;
    virtual void ShowMessageBox(const std::string& text) = 0;
    // True when the first button ends the question.
    virtual bool AskQuestionBox(const std::string& question, const std::string& firstCaption,
                                const std::string& secondCaption) = 0;
    // True on OK, with answer set; false on Cancel, answer untouched. answer holds the default.
    virtual bool AskStringBox(const std::string& prompt, std::string& answer) = 0;
};

// Without a display: messages go to standard error; questions take their scripted answers
// first, then the default answer (the first button, or Cancel for text prompts).
class CStdErrMessageUi : public IMessageUi {
public:
    void ShowMessageBox(const std::string& text) override;
    bool AskQuestionBox(const std::string& question, const std::string& firstCaption,
                        const std::string& secondCaption) override;
    bool AskStringBox(const std::string& prompt, std::string& answer) override;

    void SetDefaultAnswer(bool answer) { m_defaultAnswer = answer; }
    void QueueAnswer(bool answer) { m_answers.push_back(answer); }

private:
    bool m_defaultAnswer = true;
    std::deque<bool> m_answers;
};

// For tests: records everything shown or asked and answers from a script.
class CRecordingMessageUi : public IMessageUi {
public:
    void ShowMessageBox(const std::string& text) override { m_shown.push_back(text); }
    bool AskQuestionBox(const std::string& question, const std::string& firstCaption,
                        const std::string& secondCaption) override;
    bool AskStringBox(const std::string& prompt, std::string& answer) override;

    void QueueAnswer(bool answer) { m_answers.push_back(answer); }
    // A string answer; an answer of nullopt-like "cancel" is queued with QueueCancel.
    void QueueString(const std::string& text) { m_strings.push_back({true, text}); }
    void QueueCancel() { m_strings.push_back({false, {}}); }

    std::vector<std::string> m_shown;
    std::vector<std::string> m_asked;  // questions and prompts, in order

private:
    std::deque<bool> m_answers;
    std::deque<std::pair<bool, std::string>> m_strings;
};

// The installed interface (a CStdErrMessageUi until one is installed; null restores it).
IMessageUi& GetMessageUi();
void SetMessageUi(IMessageUi* ui);

// Installs an interface for the lifetime of the scope (tests).
class CScopedMessageUi {
public:
    explicit CScopedMessageUi(IMessageUi& ui) : m_previous(&GetMessageUi()) { SetMessageUi(&ui); }
    ~CScopedMessageUi() { SetMessageUi(m_previous); }
    CScopedMessageUi(const CScopedMessageUi&) = delete;
    CScopedMessageUi& operator=(const CScopedMessageUi&) = delete;

private:
    IMessageUi* m_previous;
};

void ShowMessage(const std::string& text);
bool AskQuestion(const std::string& question, const std::string& firstCaption,
                 const std::string& secondCaption);
bool AskString(const std::string& prompt, std::string& answer);
bool AskStringWithDefault(const std::string& prompt, std::string& answer);

// Runs a step that writes a file and reports its failure: message ("%s" the path, "%s" the
// reason) is shown once until a step of the same kind (failureShown) succeeds again. The result
// says whether the step ran through.
bool RunReported(bool& failureShown, const char* message, const std::string& path,
                 const std::function<void()>& step);

// Collects messages and the question while it is alive; collectors nest with their scopes, on
// the thread that made them (each thread has its own).
class CMessageCollector {
public:
    CMessageCollector();
    ~CMessageCollector();
    CMessageCollector(const CMessageCollector&) = delete;
    CMessageCollector& operator=(const CMessageCollector&) = delete;

    // The text goes in front of the earlier messages, joined by ": ".
    void AddMessage(const std::string& text);
    const std::string& GetMessages() const { return m_messages; }
    // Hands the messages to the enclosing collector as one message, or shows them.
    void Flush();
    // Asks the collected question; without one, whether any message was collected.
    bool AskCollectedQuestion();

    // Called by AskQuestion while this collector is active.
    void SetQuestion(const std::string& question, const std::string& firstCaption,
                     const std::string& secondCaption);
    const std::string& GetQuestion() const { return m_question; }

    static CMessageCollector* Active();

private:
    std::string m_messages;
    std::string m_question;
    std::string m_firstCaption;
    std::string m_secondCaption;
    CMessageCollector* m_enclosing;
};

// The geometry of the message box at a table font size (pixels).
struct CMessageBoxLayout {
    int pointTenths;    // font size in tenths of a point
    int width, height;  // window size
    int textX, textY, textWidth, textHeight;
    int okX, okY, cancelX, cancelY, buttonWidth, buttonHeight;
};
// width and height are the box's size at its resource layout.
CMessageBoxLayout ComputeMessageBoxLayout(int tableFontSize, double dpiScale, int width,
                                          int height);
