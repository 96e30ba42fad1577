#include "ui/QtDialogs.h"

#include "ui/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget* DialogParent()
{
    return QApplication::activeWindow();
}

// The initial directory and name of a dialog from a path like "*.txt" or "dir/export.gst".
QString InitialName(const std::string& path)
{
    return PathToQString(path);
}

// ".txt" -> "txt", as Qt's default suffix.
QString SuffixOf(const std::string& extension)
{
    return PathToQString(extension.size() > 1 && extension[0] == '.' ? extension.substr(1)
                                                                      : extension);
}

// The pattern of a name like "*.txt" as a Qt filter, or "" when the name is not a pattern.
QString PatternFilterOf(const std::string& name)
{
    if (name.find('*') == std::string::npos)
        return {};
    return QStringLiteral("(%1)").arg(PathToQString(name));
}

} // namespace

void CQtMessageUi::ShowMessageBox(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramCaption), ToQString(text),
                    QMessageBox::Ok, DialogParent());
    box.exec();
}

bool CQtMessageUi::AskQuestionBox(const std::string& question, const std::string& firstCaption,
                                  const std::string& secondCaption)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgramCaption),
                    ToQString(question), QMessageBox::NoButton, DialogParent());
    QPushButton* first = box.addButton(ToQString(firstCaption), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(ToQString(secondCaption), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    return box.clickedButton() == first;
}

bool CQtMessageUi::AskStringBox(const std::string& prompt, std::string& answer)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(DialogParent(), QString::fromLatin1(kProgramCaption),
                              ToQString(prompt), QLineEdit::Normal, ToQString(answer), &ok);
    if (ok)
        answer = FromQString(text);
    return ok;
}

std::string ConvertFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            if (start < filter.size())
                parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string result;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        std::string patterns;
        for (char c : parts[i + 1]) {
            if (c == ';' || c == ' ') {
                if (!patterns.empty() && patterns.back() != ' ')
                    patterns += ' ';
            } else {
                patterns += c;
            }
        }
        while (!patterns.empty() && patterns.back() == ' ')
            patterns.pop_back();
        if (!result.empty())
            result += ";;";
        result += parts[i] + " (" + patterns + ")";
    }
    return result;
}

bool CQtFileDialogUi::ChooseFilesToOpen(const std::string& filter,
                                        std::vector<std::string>& paths)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        DialogParent(), QString::fromLatin1(kProgramCaption), QString(),
        ToQString(ConvertFileFilter(filter)));
    if (chosen.isEmpty())
        return false;
    paths.clear();
    for (const QString& path : chosen)
        paths.push_back(PathFromQString(path));
    return true;
}

bool CQtFileDialogUi::ChooseFileToSave(const std::string& defaultExtension, std::string& path)
{
    QFileDialog dialog(DialogParent(), QString::fromLatin1(kProgramCaption));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(SuffixOf(defaultExtension));
    dialog.selectFile(InitialName(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = PathFromQString(dialog.selectedFiles().front());
    return true;
}

bool CQtFileDialogUi::ChooseFileToOpen(const std::string& defaultExtension, std::string& path)
{
    QFileDialog dialog(DialogParent(), QString::fromLatin1(kProgramCaption));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(SuffixOf(defaultExtension));
    const QString pattern = PatternFilterOf(path);
    if (!pattern.isEmpty())
        dialog.setNameFilter(pattern);
    else
        dialog.selectFile(InitialName(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = PathFromQString(dialog.selectedFiles().front());
    return true;
}

void CQtUserFeedbackUi::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUserFeedbackUi::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void CQtUserFeedbackUi::Beep()
{
    QApplication::beep();
}
