#pragma once
// A working directory of its own, a message UI that records, and the application object made
// in that directory, for the tests of start-up. The session starts at 2024-03-07 13:05.

#include "TempDir.h"
#include "app/SrvrApp.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Records the pre-filled text of each text prompt too.
class CPromptRecordingUi : public CRecordingMessageUi {
public:
    bool AskStringBox(const std::string& prompt, std::string& answer) override
    {
        m_prefilled.push_back(answer);
        return CRecordingMessageUi::AskStringBox(prompt, answer);
    }
    std::vector<std::string> m_prefilled;
};

// A save-file dialog that answers from a script: a name, or "" for Cancel.
class CScriptedSaveDialog : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string&, std::vector<std::string>&) override { return false; }
    bool ChooseFileToSave(const std::string& defaultExtension, std::string& path) override
    {
        m_asked.push_back(defaultExtension + " " + path);
        if (m_answers.empty())
            throw std::logic_error("the dialog was asked once more than scripted");
        const std::string answer = m_answers.front();
        m_answers.pop_front();
        if (answer.empty())
            return false;
        path = answer;
        return true;
    }
    std::deque<std::string> m_answers;
    std::vector<std::string> m_asked;
};

// The text with every occurrence of one string replaced by another.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class CAppTest : public testing::Test {
protected:
    static constexpr const char* kSession = "240307_1305";
    static constexpr const char* kDate = "240307";

    std::unique_ptr<CSrvrApp> MakeApp() { return std::make_unique<CSrvrApp>(m_dir.Path()); }
    std::string Wd(const std::string& name) const { return m_dir.File(name); }
    void MakeDir(const std::string& name) const { std::filesystem::create_directories(Wd(name)); }

    CTempDir m_dir;
    CPromptRecordingUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
};
