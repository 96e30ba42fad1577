#pragma once
// The Qt forms of the model's seams to the experimenter: message boxes and questions
// (IMessageUi), the file dialogs (IFileDialogUi) and the wait cursor and beep
// (IUserFeedbackUi). Texts arrive in Windows-1252 and are converted here; paths stay the file
// system's bytes. Every box is modal to the active window; the caption is the program's name.
// A message carries the icon that fits what it says (ClassifyMessage).
//
// A file dialog has the title and the file types of the present look (core/services/FileDialog.h;
// without a title the program's name). It starts in the folder of the name it proposes, or,
// for a name without a folder, in the folder the last file dialog of this run ended in (a new
// run starts afresh), before the first one in the first folder it is given (the treatments'
// folder). A proposed pattern ("folder/*_sessioninfo.txt") starts in its folder
// and shows the files it matches when the look gives no file types.

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "core/services/UserFeedback.h"

#include <QString>
#include <QStringList>

#include <string>
#include <utility>

class CQtMessageUi : public IMessageUi {
public:
    void ShowMessageBox(const std::string& text) override;
    // Two buttons with the captions, each with an Alt key (WithAltKeys); Escape and closing the
    // box answer with the second.
    bool AskQuestionBox(const std::string& question, const std::string& firstCaption,
                        const std::string& secondCaption) override;
    bool AskStringBox(const std::string& prompt, std::string& answer) override;
};

// The file dialogs of one run of the program: each starts in the folder the last one ended in,
// before the first in the first folder (the treatments'). The folder is the run's own: a new
// run, perhaps of another session, starts among its own treatments again.
class CQtFileDialogUi : public IFileDialogUi {
public:
    // Where a dialog starts while no file dialog has ended in a folder yet.
    void SetFirstFolder(std::string folder) { m_firstFolder = std::move(folder); }

    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override;
    bool ChooseFileToSave(const std::string& defaultExtension, std::string& path) override;
    bool ChooseFileToOpen(const std::string& defaultExtension, std::string& path) override;

private:
    QString StartFolder() const;
    // The folder of the chosen file is where the next dialog starts.
    void RememberFolder(const QString& path);

    std::string m_firstFolder;
    QString m_lastFolder;  // empty before the first dialog ended in a folder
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

// The icon of a message box, by what the message says: an error (a failure, a refusal,
// something wrong, missing or not possible), a warning (a text that begins with "WARNING", or
// any message that reports no error and no success), information (a success or a change the
// program made).
enum class EMessageIcon { Information, Warning, Error };
EMessageIcon ClassifyMessage(const std::string& text);

// Captions with Alt keys ("&" before the key; "&&" stands for an ampersand): no two captions
// and no key in `taken` (lower case) share one; a caption that has a key already keeps it. As
// many captions as can get a key of their letters and digits get one, the earlier ones first;
// each takes its first letter not taken before it, unless a later caption needs that letter
// and this one has another free.
QStringList WithAltKeys(const QStringList& captions, QString taken = {});
// The place of the caption's Alt key (the letter after a single "&"), or -1.
qsizetype AltKeyIndex(const QString& caption);
// The caption as it reads, without its Alt key's mark.
QString WithoutAltKey(QString caption);
// A text as a caption without an Alt key that reads as the text: each ampersand doubled.
QString AsCaption(QString text);

// The program's name, the caption of every box.
inline constexpr const char* kProgramCaption = "Varnex";
