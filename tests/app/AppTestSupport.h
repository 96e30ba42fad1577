#pragma once
// A working directory of its own, a message UI that records, and the application object made
// in that directory, for the tests of start-up. The session starts at 2024-03-07 13:05.

#include "TempDir.h"
#include "app/SrvrApp.h"
#include "core/Message.h"

#include <gtest/gtest.h>

#include <memory>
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
