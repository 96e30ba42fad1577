#pragma once
// The Qt forms of the model's seams to the experimenter: message boxes and questions
// (IMessageUi), the file dialogs (IFileDialogUi) and the wait cursor and beep
// (IUserFeedbackUi). Texts arrive in Windows-1252 and are converted here; paths stay the file
// system's bytes. Every box is modal to the active window; the caption is the program's name.

#include "core/FileDialog.h"
#include "core/Message.h"
#include "core/UserFeedback.h"

#include <string>

class CQtMessageUi : public IMessageUi {
public:
    void ShowMessageBox(const std::string& text) override;
    // Two buttons with the captions; Escape and closing the box answer with the second.
    bool AskQuestionBox(const std::string& question, const std::string& firstCaption,
                        const std::string& secondCaption) override;
    bool AskStringBox(const std::string& prompt, std::string& answer) override;
};

class CQtFileDialogUi : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override;
    bool ChooseFileToSave(const std::string& defaultExtension, std::string& path) override;
    bool ChooseFileToOpen(const std::string& defaultExtension, std::string& path) override;
};

class CQtUserFeedbackUi : public IUserFeedbackUi {
public:
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void Beep() override;
};

// The filter of the model ("description|patterns|...||", patterns separated by ";" and blanks)
// as Qt's name filters ("description (pattern pattern)" separated by ";;").
std::string ConvertFileFilter(const std::string& filter);

// The program's name, the caption of every box.
inline constexpr const char* kProgramCaption = "Varnex";
