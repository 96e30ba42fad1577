/*
 * Passes wait cursors and beeps on to the installed interface, if there is one.
 */
#include "core/services/UserFeedback.h"

namespace {
IUserFeedbackUi* g_userFeedbackUi = nullptr;
}  // namespace

IUserFeedbackUi* GetUserFeedbackUi() { return g_userFeedbackUi; }

void SetUserFeedbackUi(IUserFeedbackUi* ui) { g_userFeedbackUi = ui; }

// A cursor begun without an interface sends no end, even if one is installed meanwhile.
CWaitCursor::CWaitCursor() : m_ui(g_userFeedbackUi)
{
    if (m_ui)
        m_ui->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    if (m_ui)
        m_ui->EndWaitCursor();
}

void MessageBeep()
{
    if (g_userFeedbackUi)
        g_userFeedbackUi->Beep();
}
