/*
 * Keeps a QTreeView and a CStageTree in step in both directions. CTreeItemModel stores no nodes of
 * its own: each model index carries a raw CTreeNode pointer, and rows, labels and icons are read
 * from the tree on demand. User gestures arrive as Qt signals and events and become calls on the
 * tree; the tree answers through the listener methods, which update the view. The shared flag
 * m_applying breaks the circle: while it is set, changes made to the view are not sent back to the
 * tree. The listener is removed before the tree and its commands are destroyed.
 */
#include "ui/TreeView.h"

#include "app/CommandDispatch.h"
#include "editor/TreeCommands.h"
#include "ui/FindDialog.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <array>

// ---- Icons ----------------------------------------------------------------------------------

namespace {
// One picture per kind: a rounded square in the kind's colour with a letter.
struct CIconStyle {
    ETreeImage image;
    QRgb colour;
    char letter;
};
// GetTreeIcon searches this table by kind, so the order of the rows is free. Letters may repeat
// where the colour tells the kinds apart, as with '?' for HelpBox and Question.
constexpr CIconStyle kIconStyles[] = {
    {ETreeImage::Background, 0x607d8b, 'B'},
    {ETreeImage::Stage, 0x1e88e5, 'S'},
    {ETreeImage::Table, 0x8d6e63, 'T'},
    {ETreeImage::Program, 0x43a047, 'P'},
    {ETreeImage::TextLine, 0xbdbdbd, '-'},
    {ETreeImage::ActiveScreen, 0xfb8c00, 'A'},
    {ETreeImage::WaitingScreen, 0x9e9e9e, 'W'},
    {ETreeImage::HelpBox, 0x00acc1, '?'},
    {ETreeImage::MultimediaBox, 0x00acc1, 'M'},
    {ETreeImage::StandardBox, 0x3949ab, 'D'},
    {ETreeImage::HistoryBox, 0x3949ab, 'H'},
    {ETreeImage::HeaderBox, 0x3949ab, 'K'},
    {ETreeImage::GridBox, 0x3949ab, 'G'},
    {ETreeImage::ContainerBox, 0x3949ab, 'O'},
    {ETreeImage::PlotBox, 0x8e24aa, 'X'},
    {ETreeImage::ButtonBox, 0x3949ab, 'C'},
    {ETreeImage::MakeContractBox, 0x6d4c41, 'V'},
    {ETreeImage::ContractListBox, 0x6d4c41, 'L'},
    {ETreeImage::ContractTableBox, 0x6d4c41, 'Z'},
    {ETreeImage::MessageBox, 0x3949ab, 'm'},
    {ETreeImage::Checker, 0xe53935, '!'},
    {ETreeImage::Item, 0x5e35b1, 'i'},
    {ETreeImage::Button, 0xf4511e, 'b'},
    {ETreeImage::PlotPoint, 0x8e24aa, '.'},
    {ETreeImage::PlotLine, 0x8e24aa, '/'},
    {ETreeImage::PlotRect, 0x8e24aa, 'r'},
    {ETreeImage::PlotPie, 0x8e24aa, 'p'},
    {ETreeImage::PlotAxis, 0x8e24aa, '+'},
    {ETreeImage::PlotText, 0x8e24aa, 't'},
    {ETreeImage::PlotInput, 0x8e24aa, 'I'},
    {ETreeImage::PlotGraph, 0x8e24aa, 'g'},
    {ETreeImage::ChatBox, 0x00897b, 'c'},
    {ETreeImage::SlideShow, 0xc0ca33, 'Y'},
    {ETreeImage::SlideSequence, 0xc0ca33, 'q'},
    {ETreeImage::Slide, 0xc0ca33, 's'},
    {ETreeImage::ExternalProgram, 0x2e7d32, 'E'},
    {ETreeImage::TableLoader, 0x2e7d32, 'l'},
    {ETreeImage::TableDumper, 0x2e7d32, 'd'},
    {ETreeImage::Trigger, 0xfdd835, 'o'},
    {ETreeImage::Connector, 0x546e7a, 'N'},
    {ETreeImage::Inlet, 0x546e7a, '>'},
    {ETreeImage::Outlet, 0x546e7a, '<'},
    {ETreeImage::QuesterRuler, 0x757575, '|'},
    {ETreeImage::QuesterButton, 0xf4511e, 'b'},
    {ETreeImage::Question, 0x5e35b1, '?'},
    {ETreeImage::AdressForm, 0x00897b, '@'},
    {ETreeImage::QuestionForm, 0x1e88e5, 'Q'},
};
// Compares counts only: a new kind without a row stops the build, but each kind must still appear
// exactly once, since a repeated row could stand in for a missing one.
static_assert(std::size(kIconStyles) == static_cast<size_t>(ETreeImage::Count));

QIcon DrawIcon(const CIconStyle& style)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The table's colours carry no alpha byte; QColor made from a QRgb ignores alpha and is
    // opaque.
    painter.setBrush(QColor(style.colour));
    // The half-pixel inset puts the square from 0.5 to 15.5, so its antialiased edge stays within
    // the 16 pixels.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(style.letter)));
    return QIcon(pixmap);
}
}  // namespace

// Draws each picture at its first request and keeps it for the rest of the run. Drawing cannot
// happen at static initialisation, because a QPixmap needs the GUI application to exist. A value
// at or beyond Count gives a null icon.
QIcon GetTreeIcon(ETreeImage image)
{
    static std::array<QIcon, static_cast<size_t>(ETreeImage::Count)> icons;
    const auto index = static_cast<size_t>(image);
    if (index >= icons.size())
        return {};
    if (icons[index].isNull())
        for (const CIconStyle& style : kIconStyles)
            if (style.image == image)
                icons[index] = DrawIcon(style);
    return icons[index];
}

// ---- Model ----------------------------------------------------------------------------------

CTreeItemModel::CTreeItemModel(CStageTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree)
{
}

// An invalid index becomes null, which the tree calls below take as the parent of the top-level
// nodes.
CTreeNode* CTreeItemModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CTreeNode*>(index.internalPointer()) : nullptr;
}

// The row comes from the tree at the moment of the call, so an index is good only until the next
// structural change. Null gives the invalid index, Qt's sign for the invisible root.
QModelIndex CTreeItemModel::IndexOf(const CTreeNode* node) const
{
    if (!node)
        return {};
    return createIndex(m_tree.IndexOf(node), 0, const_cast<CTreeNode*>(node));
}

QModelIndex CTreeItemModel::index(int row, int column, const QModelIndex& parent) const
{
    CTreeNode* node = m_tree.GetSibling(NodeOf(parent), row);
    if (!node || column != 0)
        return {};
    return createIndex(row, column, node);
}

// A top-level node has no parent node, so IndexOf(null) yields the invalid index that Qt expects
// here.
QModelIndex CTreeItemModel::parent(const QModelIndex& child) const
{
    const CTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->GetParent()) : QModelIndex();
}

// By Qt's convention only column 0 has children.
int CTreeItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return m_tree.GetSiblingCount(NodeOf(parent));
}

int CTreeItemModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CTreeItemModel::data(const QModelIndex& index, int role) const
{
    const CTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return ToQString(node->GetLabel());
    if (role == Qt::DecorationRole)
        return GetTreeIcon(node->GetImage());
    return {};
}

// Nothing stands between the two calls because the tree has already changed when this runs. The
// reset makes the view drop its indexes with their node pointers, and with them its expanded rows
// and current item, which ApplyTreeState then restores.
void CTreeItemModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void CTreeItemModel::NodeChanged(const CTreeNode* node)
{
    const QModelIndex index = IndexOf(node);
    if (index.isValid())
        emit dataChanged(index, index);
}

// ---- Widget ---------------------------------------------------------------------------------

CElementTreeWidget::CElementTreeWidget(std::unique_ptr<CStageTree> tree, QWidget* parent)
    : QTreeView(parent), m_tree(std::move(tree))
{
    m_model = new CTreeItemModel(*m_tree, this);
    setModel(m_model);
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    m_tree->SetListener(this);
    // Outside m_applying the signal stems from the view's user, so the tree is told. If the tree
    // reports the node back, OnNodeChanged finds both states equal and does not expand again.
    QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_applying)
            RunReportingFailure("Expand", [&] { m_tree->ExpandItem(m_model->NodeOf(index)); });
    });
    QObject::connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!m_applying)
            RunReportingFailure("Collapse",
                                [&] { m_tree->ExpandItem(m_model->NodeOf(index), false); });
    });
    // setModel() creates the selection model, so this connection has to follow it. The command
    // states are requested even while m_applying is set; only the call to the tree is held back.
    QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (!m_applying)
                             m_tree->SelectItem(m_model->NodeOf(current));
                         // The commands' states follow the selection (their keys too).
                         RequestCommandStates(this);
                     });
    ApplyTreeState();
}

CElementTreeWidget::~CElementTreeWidget()
{
    StopListening();
    m_tree.reset();
}

void CElementTreeWidget::StopListening() { m_tree->SetListener(nullptr); }

// The base receives a CTreatmentTree here, which is what makes the static_cast in GetTree() valid.
// The default find function captures this widget as the dialog's parent; the commands that hold it
// belong to the widget.
CStageTreeWidget::CStageTreeWidget(CServerDoc& document, FindDialogFunction find, QWidget* parent)
    : CElementTreeWidget(std::make_unique<CTreatmentTree>(document), parent)
{
    if (!find)
        find = [this](CFindInfo& info) { return RunFindDialog(info, this); };
    m_commands = std::make_unique<CTreeCommands>(GetTree(), std::move(find));
}

CStageTreeWidget::~CStageTreeWidget()
{
    // Comes first so that nothing the tree does while handing back its state can call into a
    // widget that is being taken down.
    StopListening();
    // The tree hands its expanded states back before it leaves the document.
    GetTree().HandBackState(GetTree().GetDocument());
    // The commands were built over the tree, so they go before the base destructor destroys it.
    m_commands.reset();
}

void CElementTreeWidget::OnTreeChanged()
{
    ApplyTreeState();
    RequestCommandStates(this);
}

void CElementTreeWidget::OnNodeChanged(CTreeNode* node)
{
    // The earlier value is put back at the end instead of false, so that a call arriving while the
    // flag is already set does not end the outer protection too early.
    const bool applying = m_applying;
    m_applying = true;
    m_model->NodeChanged(node);
    const QModelIndex index = m_model->IndexOf(node);
    if (isExpanded(index) != node->IsExpanded())
        setExpanded(index, node->IsExpanded());
    m_applying = applying;
}

// Also called by EndDrag after a refused drop, to move the highlight from the hovered item back to
// the tree's selection. Without a selected node the index is invalid and the view's current item
// is cleared.
void CElementTreeWidget::OnSelectionChanged()
{
    if (m_applying)
        return;
    m_applying = true;
    const QModelIndex index = m_model->IndexOf(m_tree->GetSelectedItem());
    setCurrentIndex(index);
    if (index.isValid())
        scrollTo(index);
    m_applying = false;
    RequestCommandStates(this);
}

// Rebuilds the view's state after a reset, which leaves all rows collapsed. The flag matters here
// because setExpanded and setCurrentIndex emit signals that would otherwise return as ExpandItem
// and SelectItem calls in the middle of the walk. The selection is applied last, when the rows
// have their final positions to scroll to.
void CElementTreeWidget::ApplyTreeState()
{
    const bool applying = m_applying;
    m_applying = true;
    m_model->Reset();
    for (CTreeNode* node : m_tree->PreOrder())
        if (node->GetChildCount() > 0)
            setExpanded(m_model->IndexOf(node), node->IsExpanded());
    const QModelIndex selected = m_model->IndexOf(m_tree->GetSelectedItem());
    setCurrentIndex(selected);
    if (selected.isValid())
        scrollTo(selected);
    m_applying = applying;
}

// With 16-pixel icons the text begins 22 pixels right of the row's item: an item at x = 40 has its
// label at x = 62. EndDrag uses this edge to choose the kind of drop.
QRect CElementTreeWidget::LabelRect(const CTreeNode* node) const
{
    QRect rect = visualRect(m_model->IndexOf(node));
    // The text starts behind the icon and its margin.
    rect.setLeft(rect.left() + iconSize().width() + 6);
    return rect;
}

void CElementTreeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->position().toPoint();
        // Null over empty space, which keeps mouseMoveEvent from starting a drag.
        m_pressed = m_model->NodeOf(indexAt(m_pressPoint));
        m_dragging = false;
        m_dropTarget = nullptr;
    }
    QTreeView::mousePressEvent(event);
}

// With the left button held on a pressed item the base class gets no moves, so Qt's own selecting
// by dragging does not run. A drag starts once the horizontal and vertical distances together
// reach Qt's threshold: at a threshold of 10, moving 6 across and 4 down is enough. Moving back
// afterwards does not cancel it.
void CElementTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (!m_dragging &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging) {
        // The item under the mouse is the drop target; over empty space the last one stays.
        if (CTreeNode* hovered = m_model->NodeOf(indexAt(point))) {
            m_dropTarget = hovered;
            // The current item serves only as the highlight of the target; the flag keeps the
            // tree's selection unchanged during the drag.
            m_applying = true;
            setCurrentIndex(m_model->IndexOf(hovered));
            m_applying = false;
        }
    }
}

void CElementTreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        EndDrag(event->position().toPoint());
        return;
    }
    m_pressed = nullptr;
    QTreeView::mouseReleaseEvent(event);
}

void CElementTreeWidget::EndDrag(const QPoint& point)
{
    // The drag state is copied and cleared before the drop, since Drop may rebuild the view or
    // fail with a message, and no drag may still be running then.
    CTreeNode* dragged = m_pressed;
    CTreeNode* target = m_dropTarget;
    m_pressed = nullptr;
    m_dragging = false;
    m_dropTarget = nullptr;
    // Continuing the example of a label at x = 62, a release at 62 gives true and one at 63 gives
    // false. Without a target it is false.
    const bool afterFirst = target && point.x() <= LabelRect(target).left();
    RunReportingFailure("Drag and drop", [&] {
        if (!m_tree->Drop(dragged, target, afterFirst))
            OnSelectionChanged();
    });
}

void CElementTreeWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, so that bit is masked out. With Shift, Ctrl
    // or Alt the key goes to QTreeView.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (CTreeNode* node = m_model->NodeOf(currentIndex())) {
            // EditItem takes no node and works from the tree's selection, so the selection is set
            // first.
            m_tree->SelectItem(node);
            RunReportingFailure("Info", [&] { m_tree->EditItem(); });
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Qt sends this event in place of the second press, so m_pressed stays null from the first release
// and no drag can grow out of a double click.
void CElementTreeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the dialog: the control's own expanding or collapsing does not happen.
    if (CTreeNode* node = m_model->NodeOf(indexAt(event->position().toPoint()))) {
        m_tree->SelectItem(node);
        RunReportingFailure("Info", [&] { m_tree->EditItem(); });
    }
}
