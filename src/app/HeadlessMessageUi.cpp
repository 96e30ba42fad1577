/*
 * Prints messages and questions as prefixed lines and reads the answers line by line. Both
 * question methods test m_interactive first: without a terminal they print the question with the
 * answer taken and read nothing. Prompts are flushed before each read, as they end without a line
 * feed.
 */
#include "app/HeadlessMessageUi.h"

#include <unistd.h>

namespace {
constexpr const char* kPrefix = "varnex: ";
// The longest answer line kept; the rest of a longer line is read and dropped.
constexpr size_t kMaxAnswer = 4096;
}  // namespace

CHeadlessMessageUi::CHeadlessMessageUi(std::FILE* in, std::FILE* out, bool interactive)
    : m_in(in), m_out(out), m_interactive(interactive)
{
}

bool CHeadlessMessageUi::HasTerminal()
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

void CHeadlessMessageUi::Print(const std::string& text)
{
    // "a\nb" becomes two prefixed lines. The text goes out in a single write, so a message told
    // from another thread does not split it.
    std::string out = kPrefix;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += kPrefix;
    }
    out += '\n';
    std::fputs(out.c_str(), m_out);
    std::fflush(m_out);
}

bool CHeadlessMessageUi::ReadLine(std::string& line)
{
    line.clear();
    // An int, because EOF must stay distinct from every byte value.
    int c = 0;
    while ((c = std::fgetc(m_in)) != EOF && c != '\n')
        if (line.size() < kMaxAnswer)
            line += char(c);
    // A last line without a line feed still counts as an answer; only an end with nothing read
    // gives false. An empty line gives true.
    if (c == EOF && line.empty())
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void CHeadlessMessageUi::ShowMessageBox(const std::string& text) { Print(text); }

bool CHeadlessMessageUi::AskQuestionBox(const std::string& question,
                                        const std::string& firstCaption,
                                        const std::string& secondCaption)
{
    if (!m_interactive) {
        Print(question + "\n-> " + firstCaption);
        return true;
    }
    Print(question);
    for (;;) {
        std::fprintf(m_out, "%s1: %s, 2: %s? ", kPrefix, firstCaption.c_str(),
                     secondCaption.c_str());
        std::fflush(m_out);
        std::string line;
        if (!ReadLine(line)) {
            std::fputs("\n", m_out);
            Print("-> " + firstCaption);
            return true;
        }
        // Anything but exactly "1" or "2", an empty line included, asks again, and each round uses
        // up one line of input.
        if (line == "1")
            return true;
        if (line == "2")
            return false;
    }
}

bool CHeadlessMessageUi::AskStringBox(const std::string& prompt, std::string& answer)
{
    if (!m_interactive) {
        Print(prompt + ": " + answer);
        return true;
    }
    std::fprintf(m_out, "%s%s [%s] (Ctrl-D cancels): ", kPrefix, prompt.c_str(), answer.c_str());
    std::fflush(m_out);
    std::string line;
    if (!ReadLine(line)) {
        std::fputs("\n", m_out);
        std::fflush(m_out);
        return false;
    }
    // An empty line accepts the pre-filled text. After a cancel the caller's text is unchanged.
    if (!line.empty())
        answer = line;
    return true;
}
