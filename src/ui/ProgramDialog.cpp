#include "ui/ProgramDialog.h"

#include "dialogs/ProgramForm.h"
#include "ui/DialogKeys.h"
#include "ui/FormDialog.h"
#include "ui/QtDialogs.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSizeGrip>
#include <QTextBlock>
#include <QTextCursor>

namespace {
QString ControlName(int32_t id) { return QStringLiteral("c%1").arg(id); }

// The size the window opens with when no geometry is stored.
constexpr int kFirstWidth = 560;
constexpr int kFirstHeight = 420;

// The length of the program text as it is stored: a line end is CR LF.
int StoredLength(const QTextDocument& document)
{
    return document.characterCount() - 1 + document.blockCount() - 1;
}
}  // namespace

ProgramDialog::ProgramDialog(CProgramForm& form, QWidget* parent) : QDialog(parent), m_form(form)
{
    OpenFormWindow(*this, form);
    Build();
    ShowValues();
    resize(kFirstWidth, kFirstHeight);
    // Only a value of the length this window stores is tried (a cut value may partly restore),
    // and one that does not restore leaves the first size.
    const QByteArray stored =
        QSettings().value(QLatin1String(kProgramDialogGeometryKey)).toByteArray();
    if (stored.size() == saveGeometry().size() && !restoreGeometry(stored))
        resize(kFirstWidth, kFirstHeight);
}

void ProgramDialog::Build()
{
    auto* grid = new QGridLayout(this);
    // Each label's Alt key moves to its field.
    auto addLabel = [this, grid](int32_t id, QWidget* field, int row) {
        auto* label =
            new QLabel(AsCaption(ToQString(m_form.Descriptor().FindRow(id)->m_label)), this);
        label->setObjectName(QStringLiteral("l%1").arg(id));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
    };

    m_table = new QComboBox(this);
    m_table->setObjectName(ControlName(CProgramForm::idTable));
    for (const std::string& entry : m_form.Descriptor().FindRow(CProgramForm::idTable)->m_entries)
        m_table->addItem(ToQString(entry));
    m_table->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addLabel(CProgramForm::idTable, m_table, 0);
    grid->addWidget(m_table, 0, 1, Qt::AlignLeft);

    m_ownerVariable = new QLineEdit(this);
    m_ownerVariable->setObjectName(ControlName(CProgramForm::idOwnerVariable));
    addLabel(CProgramForm::idOwnerVariable, m_ownerVariable, 1);
    grid->addWidget(m_ownerVariable, 1, 1);

    m_condition = new QLineEdit(this);
    m_condition->setObjectName(ControlName(CProgramForm::idCondition));
    addLabel(CProgramForm::idCondition, m_condition, 2);
    grid->addWidget(m_condition, 2, 1);

    m_program = new CMultiLineEdit(this);
    m_program->setObjectName(ControlName(CProgramForm::idProgram));
    addLabel(CProgramForm::idProgram, m_program, 3);
    m_program->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Code reads as it is indented: a fixed-width font, a tab every 4 columns, lines not
    // wrapped (a long line scrolls sideways).
    m_program->setFont(ProgramFont());
    m_program->setTabStopDistance(
        kProgramTabColumns * QFontMetricsF(m_program->font()).horizontalAdvance(QLatin1Char(' ')));
    m_program->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_program->setMinimumSize(0, 0);
    grid->addWidget(m_program, 4, 0, 1, 2);
    QObject::connect(m_program->document(), &QTextDocument::contentsChange, this,
                     [this](int position, int, int added) {
                         m_insertStart = position;
                         m_insertEnd = position + added;
                     });
    QObject::connect(m_program, &QPlainTextEdit::textChanged, this, [this] { LimitProgramText(); });

    // OK and Cancel as in every dialog, below the program.
    grid->addWidget(MakeOkCancelButtons(*this), 5, 0, 1, 2);

    // Only the column of the edits and the row of the program text take a change of size.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    // Tab goes through the fields from the top, then to OK and Cancel.
    SetTabOrderFromLayout(*this);
    GiveAltKeys(*this);

    m_grip = new QSizeGrip(this);
    m_grip->setObjectName(QStringLiteral("sizeGrip"));
    PlaceSizeGrip();
}

void ProgramDialog::ShowValues()
{
    m_showing = true;
    const CFormValues& values = m_form.Values();
    m_table->setCurrentIndex(m_table->findText(ToQString(values.Get(CProgramForm::idTable)),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_ownerVariable->setText(ToQString(values.Get(CProgramForm::idOwnerVariable)));
    m_condition->setText(ToQString(values.Get(CProgramForm::idCondition)));
    const QString program = LinesToQString(values.Get(CProgramForm::idProgram));
    if (m_program->toPlainText() != program)
        m_program->setPlainText(program);
    m_showing = false;
}

void ProgramDialog::ReadControls()
{
    CFormValues& values = m_form.Values();
    values.Set(CProgramForm::idTable,
               m_table->currentIndex() < 0 ? std::string() : FromQString(m_table->currentText()));
    values.Set(CProgramForm::idOwnerVariable, FromQString(m_ownerVariable->text()));
    values.Set(CProgramForm::idCondition, FromQString(m_condition->text()));
    values.Set(CProgramForm::idProgram, LinesFromQString(m_program->toPlainText()));
}

void ProgramDialog::LimitProgramText()
{
    if (m_showing)
        return;
    QTextDocument& document = *m_program->document();
    const int excess = StoredLength(document) - kProgramTextLimit;
    if (excess <= 0)
        return;
    // The end of what was inserted goes (each character is at least one stored character);
    // nothing that was there before.
    const int end = std::min(m_insertEnd, document.characterCount() - 1);
    QTextCursor cursor(&document);
    cursor.setPosition(std::max(m_insertStart, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_showing = true;
    cursor.removeSelectedText();
    m_showing = false;
}

void ProgramDialog::PutCaretOnLine(int line)
{
    QTextBlock block = m_program->document()->findBlockByNumber(line);
    if (!block.isValid())
        block = m_program->document()->lastBlock();
    m_program->setTextCursor(QTextCursor(block));
    m_program->ensureCursorVisible();
    m_program->setFocus();
}

void ProgramDialog::accept()
{
    ReadControls();
    m_form.SetCaretLine(m_program->textCursor().blockNumber());
    if (m_form.OnOK()) {
        QDialog::accept();
        return;
    }
    ShowValues();
    if (const auto& line = m_form.GetErrorCaretLine())
        PutCaretOnLine(*line);
}

void ProgramDialog::done(int result)
{
    QSettings().setValue(QLatin1String(kProgramDialogGeometryKey), saveGeometry());
    QDialog::done(result);
}

void ProgramDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_grip->setVisible(!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
}

void ProgramDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceSizeGrip();
}

void ProgramDialog::PlaceSizeGrip()
{
    const QSize size = m_grip->sizeHint();
    m_grip->setGeometry(width() - size.width(), height() - size.height(), size.width(),
                        size.height());
    m_grip->raise();
}

QFont ChooseFixedPitchFont(const QFont& systemFixed, const QStringList& families,
                           const std::function<bool(const QFont&)>& isFixedPitch)
{
    if (isFixedPitch(systemFixed))
        return systemFixed;
    for (const QString& family : families) {
        QFont font = systemFixed;
        font.setFamilies({family});
        if (isFixedPitch(font))
            return font;
    }
    return systemFixed;
}

QFont ProgramFont()
{
    // The database's own flag is only a hint (a family may hold faces of both kinds): the font
    // that a family really resolves to decides. Flagged families are tried first.
    QStringList families;
    QStringList others;
    for (const QString& family : QFontDatabase::families())
        (QFontDatabase::isFixedPitch(family) ? families : others).push_back(family);
    families += others;
    return ChooseFixedPitchFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), families,
                                [](const QFont& font) { return QFontInfo(font).fixedPitch(); });
}

bool RunProgramDialog(CProgramForm& form, QWidget* parent)
{
    ProgramDialog dialog(form, parent);
    return dialog.exec() == QDialog::Accepted;
}
