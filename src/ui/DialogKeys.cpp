#include "ui/DialogKeys.h"

#include "ui/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

CMultiLineEdit::CMultiLineEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void CMultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        if (!isReadOnly())
            insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

namespace {

// Which widgets a walk over a window's layout collects.
enum class EWalk {
    TabStops,  // those that take the focus by Tab
    All,       // every widget
};

void CollectWidget(QWidget* widget, std::vector<QWidget*>& order, EWalk walk);

// The items of a layout in the order they are read: a grid by rows (and by columns in a row),
// a form by rows with the label's column first, any other layout in its own order.
std::vector<QLayoutItem*> ItemsInReadingOrder(QLayout& layout)
{
    std::vector<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
        std::map<std::pair<int, int>, QLayoutItem*> byPlace;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            byPlace.emplace(std::make_pair(row, column), grid->itemAt(i));
        }
        for (const auto& [place, item] : byPlace)
            items.push_back(item);
        return items;
    }
    if (auto* form = qobject_cast<QFormLayout*>(&layout)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (QFormLayout::ItemRole role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(row, role))
                    items.push_back(item);
        return items;
    }
    for (int i = 0; i < layout.count(); ++i)
        items.push_back(layout.itemAt(i));
    return items;
}

void CollectLayout(QLayout& layout, std::vector<QWidget*>& order, EWalk walk = EWalk::TabStops)
{
    for (QLayoutItem* item : ItemsInReadingOrder(layout)) {
        if (QWidget* widget = item->widget())
            CollectWidget(widget, order, walk);
        else if (QLayout* inner = item->layout())
            CollectLayout(*inner, order, walk);
    }
}

void CollectWidget(QWidget* widget, std::vector<QWidget*>& order, EWalk walk)
{
    if (walk == EWalk::All || (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
        order.push_back(widget);
    // A container that hands its focus to one of its controls (a row of buttons to its default
    // one) would draw Tab to that control from wherever the container stands in the chain; its
    // controls take their places of their own.
    if (widget->focusPolicy() == Qt::NoFocus && widget->focusProxy() &&
        widget->isAncestorOf(widget->focusProxy()))
        widget->setFocusProxy(nullptr);
    // The controls in a scroll area of the window take their places where the area stands; a
    // scroll area's viewport and the parts of a compound control are the control's own.
    if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->widget()) {
        if (walk == EWalk::All || area->focusPolicy() == Qt::NoFocus)
            CollectWidget(area->widget(), order, walk);
        return;
    }
    if (widget->layout() && !qobject_cast<QAbstractScrollArea*>(widget))
        CollectLayout(*widget->layout(), order, walk);
}

// The text that carries a widget's Alt key; false for a widget that has none.
bool KeyedText(QWidget* widget, QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else
        return false;
    return true;
}

void SetKeyedText(QWidget* widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
}

// Drops the Alt keys of a window that no control took.
class CAltKeyGuard : public QObject {
public:
    static constexpr const char* kName = "altKeyGuard";

    explicit CAltKeyGuard(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(QString::fromLatin1(kName));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window's mnemonics had their turn before the key press is sent: a key that comes
        // here belongs to no control.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &m_window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const bool letterOrDigit = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                                   (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9);
        return letterOrDigit && (modifiers & Qt::AltModifier) &&
               !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
    }

private:
    QWidget& m_window;
};

// Whether a control of the window other than the button has the Alt key.
bool KeyOwnedByAnother(QWidget& window, const QAbstractButton* button, QChar letter)
{
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        QString text;
        if (widget == button || !KeyedText(widget, text))
            continue;
        if (const qsizetype key = AltKeyIndex(text); key >= 0 && text[key].toLower() == letter)
            return true;
    }
    return false;
}

// A label is at least as wide as its text's glyphs reach: a label sized by the advance of its
// text alone cuts the part of a last letter that reaches beyond it (the "t" of "Treatment").
void KeepTextWhole(QLabel& label)
{
    const QFontMetrics metrics = label.fontMetrics();
    int reach = 0;
    for (const QString& line : WithoutAltKey(label.text()).split(QLatin1Char('\n'))) {
        const QRect glyphs = metrics.boundingRect(line);
        reach = std::max(reach, glyphs.x() + glyphs.width());
    }
    const QMargins margins = label.contentsMargins();
    const int wanted = reach + margins.left() + margins.right() + 2 * label.margin();
    if (wanted > label.minimumSizeHint().width())
        label.setMinimumWidth(wanted);
}

// OK and Cancel of the window's button boxes take O and C where they have no key and no other
// control has it.
void GiveOkCancelKeys(QWidget& window)
{
    for (QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>())
        for (const auto& [which, caption] : {std::pair{QDialogButtonBox::Ok, "&OK"},
                                             std::pair{QDialogButtonBox::Cancel, "&Cancel"}}) {
            QPushButton* button = box->button(which);
            if (!button || AltKeyIndex(button->text()) >= 0)
                continue;
            const QString keyed = QString::fromLatin1(caption);
            if (!KeyOwnedByAnother(window, button, keyed[AltKeyIndex(keyed)].toLower()))
                button->setText(keyed);
        }
}

}  // namespace

QDialogButtonBox* MakeOkCancelButtons(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ok->setText(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("c1"));
    ok->setDefault(true);
    cancel->setText(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("c2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

void GuardAltKeys(QWidget& window)
{
    if (!window.findChild<QObject*>(QString::fromLatin1(CAltKeyGuard::kName),
                                    Qt::FindDirectChildrenOnly))
        new CAltKeyGuard(window);
}

void SetTabOrderFromLayout(QWidget& window)
{
    if (!window.layout())
        return;
    std::vector<QWidget*> order;
    CollectLayout(*window.layout(), order);
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void FocusFirstControl(QWidget& window)
{
    QWidget* first = window.focusWidget();
    if (!first || !first->isVisibleTo(&window) || !first->isEnabled()) {
        first = nullptr;
        std::vector<QWidget*> order;
        if (window.layout())
            CollectLayout(*window.layout(), order);
        for (QWidget* control : order)
            if (control->isVisibleTo(&window) && control->isEnabled()) {
                first = control;
                break;
            }
        if (first)
            first->setFocus(Qt::TabFocusReason);
    }
    // All of it selected, the caret at its start: the field shows the text's beginning.
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
}

void GiveAltKeys(QWidget& window)
{
    GiveOkCancelKeys(window);
    QString taken = QStringLiteral("oc");
    // The window's widgets in the order they are read (each once: a row that spans a form
    // stands in more than one of its places), then any outside its layout.
    std::vector<QWidget*> walked;
    if (window.layout())
        CollectLayout(*window.layout(), walked, EWalk::All);
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    walked.insert(walked.end(), children.begin(), children.end());
    std::vector<QWidget*> widgets;
    for (QWidget* widget : walked)
        if (std::find(widgets.begin(), widgets.end(), widget) == widgets.end())
            widgets.push_back(widget);
    // The keys that buttons and labels have already stay theirs; the others are given in that
    // order, so that the first controls get their first letters.
    std::vector<QWidget*> keyless;
    QStringList captions;
    for (QWidget* widget : widgets) {
        QString text;
        if (!KeyedText(widget, text))
            continue;
        if (const qsizetype key = AltKeyIndex(text); key >= 0)
            taken += text[key].toLower();
        else if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget) ||
                 qobject_cast<QRadioButton*>(widget)) {
            keyless.push_back(widget);
            captions.push_back(text);
        }
    }
    const QStringList keyed = WithAltKeys(captions, taken);
    for (size_t i = 0; i < keyless.size(); ++i)
        SetKeyedText(keyless[i], keyed[qsizetype(i)]);
    for (QWidget* widget : widgets)
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            KeepTextWhole(*label);
    GuardAltKeys(window);
}
