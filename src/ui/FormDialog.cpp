#include "ui/FormDialog.h"

#include "dialogs/ProgramForm.h"
#include "ui/DialogKeys.h"
#include "ui/ProgramDialog.h"
#include "ui/QtDialogs.h"
#include "ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString ControlName(int32_t id) { return QStringLiteral("c%1").arg(id); }
QString LabelName(int32_t id) { return QStringLiteral("l%1").arg(id); }

// A radio group's buttons may all be unchecked (index -1): exclusivity is lifted while they
// are set. Tab enters the group at its chosen button (at its first while none is chosen); the
// arrow keys move inside it.
void SetRadioButtons(const std::vector<QRadioButton*>& buttons, int32_t index)
{
    const size_t entry = index >= 0 && size_t(index) < buttons.size() ? size_t(index) : 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(static_cast<int32_t>(i) == index);
        buttons[i]->setAutoExclusive(true);
        buttons[i]->setFocusPolicy(i == entry ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// The caption of a check box or radio button broken into lines at blanks, so that no line is
// wider than about 48 characters of the font (a button's caption does not wrap by itself).
QString WrapCaption(const QString& caption, const QFontMetrics& metrics)
{
    const int limit = 48 * metrics.horizontalAdvance(QLatin1Char('x'));
    QStringList lines;
    for (const QString& paragraph : caption.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > limit) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        lines.push_back(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The rows of a dialog in a scroll area as tall as they are, up to a height limit: a form of
// many rows scrolls inside the dialog, while OK and Cancel below it stay in view.
class CRowsArea : public QScrollArea {
public:
    CRowsArea(QWidget* rows, QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("rows"));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setWidget(rows);
        // The rows keep the dialog's own background.
        viewport()->setAutoFillBackground(false);
        rows->setAutoFillBackground(false);
    }
    void SetHeightLimit(int limit) { m_limit = limit; }

    QSize sizeHint() const override { return Fit(widget()->sizeHint()); }
    QSize minimumSizeHint() const override { return Fit(widget()->minimumSizeHint()); }

private:
    QSize Fit(QSize rows) const
    {
        if (rows.height() <= m_limit)
            return rows;
        // Taller than the limit: the rows scroll, with room for the scroll bar beside them.
        return QSize(rows.width() + verticalScrollBar()->sizeHint().width(), m_limit);
    }

    int m_limit = QWIDGETSIZE_MAX;
};

// A field of one line is wide enough for the text it opens with (up to about 48 characters of
// its font) and shows that text from its start.
void FitToProposedText(QLineEdit& edit)
{
    const QFontMetrics metrics = edit.fontMetrics();
    const int limit = 48 * metrics.horizontalAdvance(QLatin1Char('x'));
    // The frame and the text margins around the text, as the field's own size hint has them.
    const int around = edit.sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const int wanted =
        std::min(limit, metrics.horizontalAdvance(edit.text()) + std::max(0, around));
    if (wanted > edit.sizeHint().width())
        edit.setMinimumWidth(wanted);
    edit.setCursorPosition(0);
}

// Keeps the control that takes the focus in view inside the scroll area of the rows.
void KeepFocusInView(QScrollArea& area, QWidget* focused)
{
    if (focused && area.widget() && area.widget()->isAncestorOf(focused))
        area.ensureWidgetVisible(focused);
}
}  // namespace

int MaxDialogHeight(const QWidget& dialog)
{
    const QScreen* screen = dialog.screen();
    const int available = screen ? screen->availableGeometry().height() : kMaxDialogFrameHeight;
    return std::min(available, kMaxDialogFrameHeight) - kDialogTitleAllowance;
}

void OpenFormWindow(QDialog& window, CForm& form)
{
    window.setObjectName(QStringLiteral("d%1").arg(form.Descriptor().m_resourceId));
    window.setWindowTitle(ToQString(form.Descriptor().m_caption));
    window.setModal(true);
    form.Open();
}

FormDialog::FormDialog(CForm& form, QWidget* parent) : QDialog(parent), m_form(form)
{
    OpenFormWindow(*this, form);
    Build();
    ShowValues();
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        FitToProposedText(*edit);
}

void FormDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A dialog that grows (a question whose type asks for options) moves up where its lower
    // edge would leave the screen.
    const QScreen* screen = this->screen();
    if (!isVisible() || !screen)
        return;
    const QRect available = screen->availableGeometry();
    const int beyond = frameGeometry().bottom() - available.bottom();
    if (beyond > 0)
        move(x(), std::max(available.top(), y() - beyond));
}

void FormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FocusFirstControl(*this);
}

void FormDialog::Build()
{
    auto* outer = new QVBoxLayout(this);
    auto* rows = new QWidget;
    auto* columns = new QHBoxLayout(rows);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* area = new CRowsArea(rows, this);
    outer->addWidget(area);
    QObject::connect(qApp, &QApplication::focusChanged, area,
                     [area](QWidget*, QWidget* now) { KeepFocusInView(*area, now); });
    auto* main = new QFormLayout;
    columns->addLayout(main);
    std::map<std::string, QFormLayout*> groups;
    for (const CFormRow& row : m_form.Descriptor().m_rows) {
        if (row.m_newColumn) {
            main = new QFormLayout;
            columns->addLayout(main);
            groups.clear();
        }
        QFormLayout* layout = main;
        if (!row.m_group.empty()) {
            auto found = groups.find(row.m_group);
            if (found == groups.end()) {
                auto* box = new QGroupBox(ToQString(row.m_group), rows);
                auto* inner = new QFormLayout(box);
                main->addRow(box);
                found = groups.emplace(row.m_group, inner).first;
                m_groups.push_back({box, {}});
            }
            layout = found->second;
            for (CGroupRows& group : m_groups)
                if (group.m_box->layout() == layout)
                    group.m_rows.push_back(row.m_id);
        }
        QWidget* control = MakeControl(row);
        switch (row.m_kind) {
        case EFieldKind::Check:
        case EFieldKind::Radio:
        case EFieldKind::Button:
        case EFieldKind::Note: layout->addRow(control); break;
        default: {
            if (row.m_pickerId != 0) {
                // The picker button stands where the label would.
                auto* picker = new QPushButton(ToQString(row.m_pickerLabel), this);
                picker->setObjectName(ControlName(row.m_pickerId));
                const int32_t pickerId = row.m_pickerId;
                QObject::connect(picker, &QPushButton::clicked, this,
                                 [this, pickerId] { Pressed(pickerId); });
                m_labels[row.m_id] = picker;
                layout->addRow(picker, control);
                break;
            }
            auto* label = new QLabel(AsCaption(ToQString(row.m_label)), this);
            label->setObjectName(LabelName(row.m_id));
            m_labels[row.m_id] = label;
            layout->addRow(label, control);
            break;
        }
        }
    }
    for (const auto& [id, label] : m_labels)
        if (auto* text = qobject_cast<QLabel*>(label))
            text->setBuddy(m_controls[id]);
    QDialogButtonBox* buttons = MakeOkCancelButtons(*this);
    outer->addWidget(buttons);
    // The whole dialog fits the screen: the rows take what OK, Cancel and the margins leave.
    const QMargins margins = outer->contentsMargins();
    area->SetHeightLimit(MaxDialogHeight(*this) - buttons->sizeHint().height() - outer->spacing() -
                         margins.top() - margins.bottom());
    m_rowsArea = area;
    if (!m_form.Descriptor().m_sizable)
        outer->setSizeConstraint(QLayout::SetFixedSize);
    SetTabOrderFromLayout(*this);
    // Alt and a label's key moves to its field, a check box's or radio button's key presses
    // it; the keys of OK and Cancel stay theirs.
    GiveAltKeys(*this);
}

QWidget* FormDialog::MakeControl(const CFormRow& row)
{
    const int32_t id = row.m_id;
    QWidget* control = nullptr;
    switch (row.m_kind) {
    case EFieldKind::MultiLineText: {
        auto* edit = new CMultiLineEdit(this);
        QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, id] {
            if (!m_showing)
                Changed(id);
        });
        control = edit;
        break;
    }
    case EFieldKind::Check: {
        auto* box = new QCheckBox(this);
        box->setText(AsCaption(WrapCaption(ToQString(row.m_label), box->fontMetrics())));
        QObject::connect(box, &QCheckBox::clicked, this, [this, id] { Changed(id); });
        control = box;
        break;
    }
    case EFieldKind::Radio: {
        auto* group = new QGroupBox(ToQString(row.m_label), this);
        group->setObjectName(QStringLiteral("g%1").arg(id));
        auto* layout = new QGridLayout(group);
        const int columns = std::max(1, row.m_columns);
        for (const CRadioButton& button : row.m_buttons) {
            auto* radio = new QRadioButton(group);
            radio->setText(AsCaption(WrapCaption(ToQString(button.m_label), radio->fontMetrics())));
            radio->setObjectName(ControlName(button.m_id));
            const int index = layout->count();
            layout->addWidget(radio, index / columns, index % columns);
            m_controls[button.m_id] = radio;
            const int32_t buttonId = button.m_id;
            QObject::connect(radio, &QRadioButton::clicked, this,
                             [this, buttonId] { Changed(buttonId); });
        }
        m_labels[id] = group;
        return group;
    }
    case EFieldKind::DropDown: {
        auto* list = new QComboBox(this);
        for (const std::string& entry : row.m_entries)
            list->addItem(ToQString(entry));
        QObject::connect(list, &QComboBox::activated, this, [this, id] { Changed(id); });
        control = list;
        break;
    }
    case EFieldKind::Shown:
    case EFieldKind::Note: {
        auto* label = new QLabel(ToQString(row.m_label), this);
        label->setWordWrap(true);
        if (row.m_kind == EFieldKind::Note)
            return label;
        label->setText(QString());
        control = label;
        break;
    }
    case EFieldKind::Button: {
        auto* button = new QPushButton(ToQString(row.m_label), this);
        QObject::connect(button, &QPushButton::clicked, this, [this, id] { Pressed(id); });
        control = button;
        break;
    }
    default: {
        auto* edit = new QLineEdit(this);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, id] { Changed(id); });
        control = edit;
        break;
    }
    }
    control->setObjectName(ControlName(id));
    m_controls[id] = control;
    if (row.m_unit.empty())
        return control;
    auto* holder = new QWidget(this);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    control->setParent(holder);
    layout->addWidget(control);
    layout->addWidget(new QLabel(ToQString(row.m_unit), holder));
    m_holders[id] = holder;
    return holder;
}

void FormDialog::ReadControls()
{
    CFormValues& values = m_form.Values();
    for (const CFormRow& row : m_form.Descriptor().m_rows) {
        const int32_t id = row.m_id;
        switch (row.m_kind) {
        case EFieldKind::MultiLineText: {
            // Lines end with CR LF inside the program; a text the user left as it was keeps its
            // bytes, whatever line ends it came with.
            const QString text = static_cast<QPlainTextEdit*>(m_controls[id])->toPlainText();
            if (text != LinesToQString(values.Get(id)))
                values.Set(id, LinesFromQString(text));
            break;
        }
        case EFieldKind::Check:
            values.SetChecked(id, static_cast<QCheckBox*>(m_controls[id])->isChecked());
            break;
        case EFieldKind::Radio: {
            int32_t index = -1;
            for (size_t i = 0; i < row.m_buttons.size(); ++i)
                if (static_cast<QRadioButton*>(m_controls[row.m_buttons[i].m_id])->isChecked())
                    index = static_cast<int32_t>(i);
            values.SetRadio(id, index);
            break;
        }
        case EFieldKind::DropDown: {
            auto* list = static_cast<QComboBox*>(m_controls[id]);
            values.Set(id,
                       list->currentIndex() < 0 ? std::string() : FromQString(list->currentText()));
            break;
        }
        case EFieldKind::Shown:
        case EFieldKind::Note:
        case EFieldKind::Button: break;
        default:
            values.Set(id, FromQString(static_cast<QLineEdit*>(m_controls[id])->text()));
            break;
        }
    }
}

void FormDialog::ShowValues()
{
    m_showing = true;
    const CFormValues& values = m_form.Values();
    for (const CFormRow& row : m_form.Descriptor().m_rows) {
        const int32_t id = row.m_id;
        if (row.m_kind == EFieldKind::Note)
            continue;
        const QString text = ToQString(values.Get(id));
        QWidget* control = m_controls[id];
        switch (row.m_kind) {
        case EFieldKind::MultiLineText: {
            auto* edit = static_cast<QPlainTextEdit*>(control);
            const QString lines = LinesToQString(values.Get(id));
            if (edit->toPlainText() != lines)
                edit->setPlainText(lines);
            edit->setReadOnly(values.IsReadOnly(id));
            break;
        }
        case EFieldKind::Check:
            static_cast<QCheckBox*>(control)->setChecked(values.IsChecked(id));
            break;
        case EFieldKind::Radio: {
            std::vector<QRadioButton*> buttons;
            for (const CRadioButton& button : row.m_buttons)
                buttons.push_back(static_cast<QRadioButton*>(m_controls[button.m_id]));
            SetRadioButtons(buttons, values.GetRadio(id));
            break;
        }
        case EFieldKind::DropDown: {
            auto* list = static_cast<QComboBox*>(control);
            list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
            break;
        }
        case EFieldKind::Shown: static_cast<QLabel*>(control)->setText(text); break;
        case EFieldKind::Button: break;
        default: {
            auto* edit = static_cast<QLineEdit*>(control);
            if (edit->text() != text)
                edit->setText(text);
            edit->setReadOnly(values.IsReadOnly(id));
            break;
        }
        }
        const bool shown = values.IsShown(id);
        if (row.m_kind == EFieldKind::Radio) {
            m_labels[id]->setHidden(!shown);
            for (const CRadioButton& button : row.m_buttons)
                m_controls[button.m_id]->setEnabled(values.IsEnabled(button.m_id));
            continue;
        }
        const auto held = m_holders.find(id);
        QWidget* holder = held != m_holders.end() ? held->second : control;
        holder->setHidden(!shown);
        control->setEnabled(values.IsEnabled(id));
        if (auto label = m_labels.find(id); label != m_labels.end()) {
            label->second->setHidden(!shown);
            if (row.m_pickerId != 0)
                label->second->setEnabled(values.IsEnabled(id));
        }
    }
    // A group shows while one of its rows does.
    for (const CGroupRows& group : m_groups)
        group.m_box->setHidden(std::none_of(group.m_rows.begin(), group.m_rows.end(),
                                            [&](int32_t id) { return values.IsShown(id); }));
    // Rows shown or hidden change the height the scroll area asks for.
    if (m_rowsArea)
        m_rowsArea->updateGeometry();
    m_showing = false;
}

void FormDialog::Changed(int32_t id)
{
    if (m_showing)
        return;
    ReadControls();
    // A radio button reports its own id.
    m_form.OnControlChanged(id);
    ShowValues();
}

void FormDialog::Pressed(int32_t id)
{
    ReadControls();
    m_form.OnButton(id);
    ShowValues();
}

void FormDialog::accept()
{
    ReadControls();
    if (m_form.OnOK()) {
        QDialog::accept();
        return;
    }
    ShowValues();
}

bool CQtFormRunner::RunModal(CForm& form)
{
    form.SetRunner(this);
    // The program editor has a window of its own.
    if (auto* program = dynamic_cast<CProgramForm*>(&form))
        return RunProgramDialog(*program, m_parent);
    FormDialog dialog(form, m_parent);
    return dialog.exec() == QDialog::Accepted;
}
