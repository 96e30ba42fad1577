/*
 * Puts messages, questions and file choices to the user in modal Qt dialogs, converting texts and
 * paths between std::string and QString on the way in and out. Each dialog runs its own event loop
 * in exec, so a call returns only after the user has answered. The file choosers change their
 * output argument only when the dialog was accepted, and then also store the chosen folder, which
 * later dialogs use as their start. Button captions get distinct Alt keys from a matching in which
 * earlier captions can give way to later ones.
 */
#include "ui/QtDialogs.h"

#include "ui/DialogKeys.h"
#include "ui/QtText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace {

// Null when no window of the program is active; the dialog then has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// The initial name of a dialog: a name with a folder as it is, one without in the folder.
QString InitialName(const std::string& path, const QString& folder)
{
    const QString name = PathToQString(path);
    // With the folder "/data", "a.txt" becomes "/data/a.txt", while "sub/a.txt" stays as it is.
    if (name.contains(QLatin1Char('/')) || folder.isEmpty())
        return name;
    return QDir(folder).filePath(name);
}

// The dialog's title from the look.
QString DialogTitle()
{
    const std::string& title = GetFileDialogLook().title;
    return title.empty() ? QString::fromLatin1(kProgramCaption) : ToQString(title);
}

// The look's file types as Qt's name filters (none when the look has none).
QStringList LookFilters()
{
    const std::string filter = ConvertFileFilter(GetFileDialogLook().filter);
    // Splitting an empty string would give a list with one empty filter, not an empty list, so
    // that case is handled apart.
    return filter.empty() ? QStringList() : ToQString(filter).split(QStringLiteral(";;"));
}

// ".txt" -> "txt", as Qt's default suffix.
QString SuffixOf(const std::string& extension)
{
    return PathToQString(extension.size() > 1 && extension[0] == '.' ? extension.substr(1)
                                                                     : extension);
}

// The pattern of a name like "*.txt" (or "folder/*.txt") as a Qt filter, or "" when the name
// is not a pattern.
QString PatternFilterOf(const std::string& name)
{
    if (name.find('*') == std::string::npos)
        return {};
    return QStringLiteral("(%1)").arg(QFileInfo(PathToQString(name)).fileName());
}

// Cancel with its key, as in every dialog; no Alt key that no control takes types into the
// name.
void GiveFileDialogKeys(QFileDialog& dialog)
{
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("&Cancel"));
    GuardAltKeys(dialog);
}

}  // namespace

// The order of the tests decides: a leading "warning" wins over everything, then an error phrase
// wins over a success phrase. "Warning: file not found" is a Warning, and "The file was written,
// but one line is invalid" is an Error.
EMessageIcon ClassifyMessage(const std::string& text)
{
    std::string lower = text;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // characters above 127 have where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto contains = [&lower](const char* word) {
        return lower.find(word) != std::string::npos;
    };
    if (lower.rfind("warning", 0) == 0)
        return EMessageIcon::Warning;
    // These are substrings looked up in the lowered text, so entries must be lower case. The blank
    // at the end of "must " and "too " keeps them from matching the start of a longer word, such
    // as "tool".
    static const char* const errors[] = {
        "error",          "could not",    "can not",        "cannot",       "failed",
        "not found",      "refused",      "unknown",        "illegal",      "invalid",
        "does not exist", "not allowed",  "must ",          "missing",      "not possible",
        "permission",     "not enough",   "wrong",          "incompatible", "not known",
        "not defined",    "unreadable",   "have to",        "has to",       "may not",
        "at most",        "not a number", "already exists", "too ",         "damaged",
        "not valid",      "no valid",     "problem"};
    if (std::any_of(std::begin(errors), std::end(errors), contains))
        return EMessageIcon::Error;
    // The leading blank requires a word start: " ok" is found in "all ok" but not in "book".
    static const char* const successes[] = {" ok", "has been renamed", " is started",
                                            " were written", " was written"};
    if (std::any_of(std::begin(successes), std::end(successes), contains))
        return EMessageIcon::Information;
    return EMessageIcon::Warning;
}

void CQtMessageUi::ShowMessageBox(const std::string& text)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (ClassifyMessage(text)) {
    case EMessageIcon::Information: icon = QMessageBox::Information; break;
    case EMessageIcon::Warning: icon = QMessageBox::Warning; break;
    case EMessageIcon::Error: icon = QMessageBox::Critical; break;
    }
    QMessageBox box(icon, QString::fromLatin1(kProgramCaption), ToQString(text), QMessageBox::Ok,
                    DialogParent());
    GiveAltKeys(box);
    box.exec();
}

// Returns the letter after the first single ampersand. In "A && &B" the pair at 2 and 3 is
// skipped, the mark is at 5 and the result is 6. An ampersand at the very end marks nothing, since
// no letter follows it.
qsizetype AltKeyIndex(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return i + 1;
        ++i;  // "&&" is an ampersand
    }
    return -1;
}

QString WithoutAltKey(QString caption)
{
    // The mark is removed before the pairs are collapsed; the other way round, an ampersand left
    // from a pair could be taken for the mark.
    const qsizetype key = AltKeyIndex(caption);
    if (key > 0)
        caption.remove(key - 1, 1);
    return caption.replace(QLatin1String("&&"), QLatin1String("&"));
}

QString AsCaption(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// Works in three steps: reserve the keys already marked, list what each other caption could take,
// then match captions to keys by augmenting paths and insert the marks.
QStringList WithAltKeys(const QStringList& captions, QString taken)
{
    // The keys each caption could take: its letters and digits (lower case) in the order they
    // stand, each with its first place.
    struct CChoice {
        QChar key;
        qsizetype place;
    };
    const size_t count = size_t(captions.size());
    std::vector<std::vector<CChoice>> choices(count);
    // All marked captions are read before any choices are listed, so a mark in a later caption
    // also bars its key from the earlier ones.
    for (const QString& caption : captions)
        if (const qsizetype key = AltKeyIndex(caption); key >= 0)
            taken += caption[key].toLower();
    for (size_t i = 0; i < count; ++i) {
        const QString& text = captions[qsizetype(i)];
        // A caption with a mark keeps an empty list of choices, so the matching passes it by and
        // its text is returned unchanged.
        if (AltKeyIndex(text) >= 0)
            continue;
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (text[at] == QLatin1Char('&')) {
                ++at;  // past an ampersand "&&"
                continue;
            }
            const QChar key = text[at].toLower();
            // Comparing in lower case leaves one choice per key at its first place: "Address"
            // offers a, d, r, e and s, with d at place 1.
            if (!text[at].isLetterOrNumber() || taken.contains(key) ||
                std::any_of(choices[i].begin(), choices[i].end(),
                            [&](const CChoice& c) { return c.key == key; }))
                continue;
            choices[i].push_back({key, at});
        }
    }
    // Each caption in turn takes its first free key; where none is free, a caption before it
    // moves to another of its keys when that frees one. So as many captions as can get a key
    // (the earlier ones first), and most get their first letter.
    std::vector<size_t> chosen(count, SIZE_MAX);  // index into the caption's choices
    std::map<QChar, size_t> owners;
    // The captions already asked to move in the current round. Each is asked once at most, which
    // ends the recursion even when captions hold each other's keys.
    std::vector<bool> visited;
    // Gives caption i a key and tells whether that worked; a failed try changes neither chosen nor
    // owners. For "Ab" and "A", the first takes a; the second finds a owned, makes the first move
    // to b and then takes a, giving "A&b" and "&A".
    const std::function<bool(size_t)> take = [&](size_t i) {
        for (size_t c = 0; c < choices[i].size(); ++c)
            if (!owners.count(choices[i][c].key)) {
                chosen[i] = c;
                owners[choices[i][c].key] = i;
                return true;
            }
        // Every key is owned by now, since the loop above returns at the first free one, so the
        // lookup in owners never adds an entry.
        for (size_t c = 0; c < choices[i].size(); ++c) {
            const size_t owner = owners[choices[i][c].key];
            if (visited[owner])
                continue;
            visited[owner] = true;
            if (take(owner)) {
                chosen[i] = c;
                // Overwrites the entry of the caption that moved away; this is why a moving
                // caption need not give up its old key itself.
                owners[choices[i][c].key] = i;
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < count; ++i) {
        visited.assign(count, false);
        visited[i] = true;
        // The result is not needed: a caption that gets no key stays at SIZE_MAX and is shown
        // without a mark. One that has a key may change it later but never loses it.
        take(i);
    }
    QStringList keyed = captions;
    // Each place counts in the original caption, and it still holds because a caption receives
    // only one mark.
    for (size_t i = 0; i < count; ++i)
        if (chosen[i] != SIZE_MAX)
            keyed[qsizetype(i)].insert(choices[i][chosen[i]].place, QLatin1Char('&'));
    return keyed;
}

bool CQtMessageUi::AskQuestionBox(const std::string& question, const std::string& firstCaption,
                                  const std::string& secondCaption)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgramCaption),
                    ToQString(question), QMessageBox::NoButton, DialogParent());
    // Both captions go through one call so that their keys differ: "Yes" and "No" become "&Yes"
    // and "&No".
    const QStringList captions = WithAltKeys({ToQString(firstCaption), ToQString(secondCaption)});
    QPushButton* first = box.addButton(captions[0], QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(captions[1], QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    GuardAltKeys(box);
    box.exec();
    // The box owns both buttons, so the comparison has to happen while it still exists. Escape
    // counts as the second button and gives false.
    return box.clickedButton() == first;
}

// The answer is also the input: its text is proposed in the field, and it stays untouched when the
// dialog is cancelled.
bool CQtMessageUi::AskStringBox(const std::string& prompt, std::string& answer)
{
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(QString::fromLatin1(kProgramCaption));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextValue(ToQString(answer));
    // OK and Cancel with their keys, as in every dialog; no other Alt key types into the text.
    dialog.setOkButtonText(QStringLiteral("&OK"));
    dialog.setCancelButtonText(QStringLiteral("&Cancel"));
    GuardAltKeys(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = FromQString(dialog.textValue());
    return true;
}

// Splits at the bars, then joins the parts in pairs. "Text|*.txt;*.dat||" splits into "Text",
// "*.txt;*.dat" and an empty part, and gives "Text (*.txt *.dat)".
std::string ConvertFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            // Text after the last bar counts as a part, so a filter without closing bars works
            // too; a bar at the very end adds nothing more.
            if (start < filter.size())
                parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string result;
    // A description without a patterns part is dropped, and an empty description ends the list.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        std::string patterns;
        for (char c : parts[i + 1]) {
            // A run of separators becomes one blank and leading ones vanish: "*.a; *.b" gives "*.a
            // *.b".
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

QString CQtFileDialogUi::StartFolder() const
{
    // Empty when no dialog has been accepted yet and no first folder was set.
    return m_lastFolder.isEmpty() ? PathToQString(m_firstFolder) : m_lastFolder;
}

void CQtFileDialogUi::RememberFolder(const QString& path)
{
    m_lastFolder = QFileInfo(path).absolutePath();
}

bool CQtFileDialogUi::ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths)
{
    QFileDialog dialog(DialogParent(), DialogTitle(), StartFolder());
    GiveFileDialogKeys(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The look's file types take precedence; the caller's filter counts only when the look has
    // none.
    QStringList filters = LookFilters();
    if (filters.isEmpty() && !filter.empty())
        filters = ToQString(ConvertFileFilter(filter)).split(QStringLiteral(";;"));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The check for an empty selection protects the front() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QStringList chosen = dialog.selectedFiles();
    RememberFolder(chosen.front());
    paths.clear();
    for (const QString& path : chosen)
        paths.push_back(PathFromQString(path));
    return true;
}

bool CQtFileDialogUi::ChooseFileToSave(const std::string& defaultExtension, std::string& path)
{
    QFileDialog dialog(DialogParent(), DialogTitle());
    GiveFileDialogKeys(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds the suffix to a name typed without one: "result" with ".txt" is returned as
    // "result.txt".
    dialog.setDefaultSuffix(SuffixOf(defaultExtension));
    const QStringList filters = LookFilters();
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The incoming path is the proposed name; it is replaced only after the dialog was accepted.
    dialog.selectFile(InitialName(path, m_lastFolder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    RememberFolder(dialog.selectedFiles().front());
    path = PathFromQString(dialog.selectedFiles().front());
    return true;
}

// The incoming path is either a name to preselect or a pattern with "*", and the two are treated
// differently: a pattern cannot be selected as a file, so it only sets the start folder and, when
// the look has no file types, the filter.
bool CQtFileDialogUi::ChooseFileToOpen(const std::string& defaultExtension, std::string& path)
{
    QFileDialog dialog(DialogParent(), DialogTitle());
    GiveFileDialogKeys(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(SuffixOf(defaultExtension));
    const QStringList filters = LookFilters();
    const QString pattern = PatternFilterOf(path);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    else if (!pattern.isEmpty())
        dialog.setNameFilter(pattern);
    // For a pattern without a folder this is ".", so the branches below test the path for a slash
    // instead of testing this for emptiness.
    const QString folder = QFileInfo(PathToQString(path)).path();
    if (pattern.isEmpty())
        dialog.selectFile(InitialName(path, m_lastFolder));
    else if (path.find('/') != std::string::npos)
        dialog.setDirectory(folder);
    else if (!StartFolder().isEmpty())
        dialog.setDirectory(StartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    RememberFolder(dialog.selectedFiles().front());
    path = PathFromQString(dialog.selectedFiles().front());
    return true;
}

// Qt keeps override cursors on a stack, so each call needs its own EndWaitCursor; with nested
// pairs the wait cursor stays until the outermost one ends.
void CQtUserFeedbackUi::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CQtUserFeedbackUi::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

void CQtUserFeedbackUi::Beep() { QApplication::beep(); }
