#pragma once
// The experimenter's messages and questions when the server runs without a display. Messages
// go to standard error, each line introduced by "varnex: ". Questions are asked on the terminal
// when the server has one (standard input and standard error both terminals); otherwise each
// takes the answer that an active message collector gives: the first button of a question,
// the pre-filled text of a text prompt. Nothing asks twice without reading an answer, so no
// question can repeat without end: the end of input answers a question with its first button
// and cancels a text prompt.

#include "core/messages/Message.h"

#include <cstdio>

class CHeadlessMessageUi : public IMessageUi {
public:
    // Asks on in and out when interactive, else only reports to out.
    CHeadlessMessageUi(std::FILE* in, std::FILE* out, bool interactive);
    // Standard input and standard error, interactive when both are terminals.
    static bool HasTerminal();

    void ShowMessageBox(const std::string& text) override;
    // From any thread: the text as a message, where a question may be under way on the
    // user-interface thread (the note of a quit that waits, app/QuitSignals.h).
    void Tell(const std::string& text) { Print(text); }
    bool AskQuestionBox(const std::string& question, const std::string& firstCaption,
                        const std::string& secondCaption) override;
    bool AskStringBox(const std::string& prompt, std::string& answer) override;

private:
    // The text with "varnex: " before each of its lines, ending in a line feed.
    void Print(const std::string& text);
    // One line of input without its line end; false at the end of input.
    bool ReadLine(std::string& line);

    std::FILE* m_in;
    std::FILE* m_out;
    bool m_interactive;
};
