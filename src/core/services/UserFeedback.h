#pragma once
// The small signs the experimenter gets besides messages: the wait cursor while a long step runs
// on the user-interface thread, and the beep of a refusal without a message. The window layer
// installs the interface; without one (no display) both do nothing.
//
// Wait cursors nest: the cursor is back to normal when the last CWaitCursor of a nest ends.

class IUserFeedbackUi {
public:
    virtual ~IUserFeedbackUi() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual void Beep() = 0;
};

// The installed interface, or null.
IUserFeedbackUi* GetUserFeedbackUi();
void SetUserFeedbackUi(IUserFeedbackUi* ui);

// The wait cursor for the lifetime of the scope.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    IUserFeedbackUi* m_ui;  // the interface that got the begin, so that it gets the end
};

// A refusal without a message.
void MessageBeep();
