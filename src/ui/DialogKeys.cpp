#include "ui/DialogKeys.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>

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

void CollectWidget(QWidget* widget, std::vector<QWidget*>& order);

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

void CollectLayout(QLayout& layout, std::vector<QWidget*>& order)
{
    for (QLayoutItem* item : ItemsInReadingOrder(layout)) {
        if (QWidget* widget = item->widget())
            CollectWidget(widget, order);
        else if (QLayout* inner = item->layout())
            CollectLayout(*inner, order);
    }
}

void CollectWidget(QWidget* widget, std::vector<QWidget*>& order)
{
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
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
        if (area->focusPolicy() == Qt::NoFocus)
            CollectWidget(area->widget(), order);
        return;
    }
    if (widget->layout() && !qobject_cast<QAbstractScrollArea*>(widget))
        CollectLayout(*widget->layout(), order);
}

} // namespace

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
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->selectAll();
}
