#pragma once
// The window of an element tree: a QTreeView over an item model that reads the headless tree
// (a CStageTree: the treatment's or the questionnaire's), which stays the one master of nodes,
// labels, expanded states and the selection. The widget only shows it and forwards gestures:
// expanding and collapsing, the selection, a double click (the element's dialog, without
// expanding), and drag and drop, whose drop the tree decides (behind the target when released
// at or left of the label's text, else inside it as its first child). Every structural change of
// the tree (one per operation: the tree gathers them) resets the model at once, and the widget
// applies the tree's expanded states and selection again; a change of one node's label or
// expanded state updates that row only. A change of the selection or of the tree asks the main
// window to bring its commands' states up to date (RequestCommandStates).
//
// CElementTreeWidget is that widget for any tree; CStageTreeWidget is the treatment's window
// (its tree and menu-129 commands), the questionnaire's window builds on it likewise
// (QuesterTreeView.h).
//
// The icons are the program's own 16x16 pictures, one per element kind.

#include "editor/StageTree.h"
#include "editor/TreatmentTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QTreeView>

#include <memory>

class CTreeCommands;

class CTreeItemModel : public QAbstractItemModel {
public:
    explicit CTreeItemModel(CStageTree& tree, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    CTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const CTreeNode* node) const;
    // The model shows the tree anew.
    void Reset();
    // The node's label changed.
    void NodeChanged(const CTreeNode* node);

private:
    CStageTree& m_tree;
};

// The picture of an element kind (16x16, drawn here).
QIcon GetTreeIcon(ETreeImage image);

// The widget of any element tree. It owns the tree; the window's commands are its subclass's.
class CElementTreeWidget : public QTreeView, private ITreeListener {
public:
    ~CElementTreeWidget() override;

    CStageTree& GetStageTree() const { return *m_tree; }
    CTreeItemModel& GetModel() const { return *m_model; }
    // The widget's index of a node, and the rectangle of its label's text.
    QModelIndex IndexOf(const CTreeNode* node) const { return m_model->IndexOf(node); }
    QRect LabelRect(const CTreeNode* node) const;

protected:
    CElementTreeWidget(std::unique_ptr<CStageTree> tree, QWidget* parent);
    // The widget stops following the tree (first thing of a subclass's destructor).
    void StopListening();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Return or Enter opens the selected item's dialog, as a double click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTreeChanged() override;
    void OnNodeChanged(CTreeNode* node) override;
    void OnSelectionChanged() override;
    void ApplyTreeState();
    void EndDrag(const QPoint& point);

    std::unique_ptr<CStageTree> m_tree;
    CTreeItemModel* m_model;
    bool m_applying = false;  // the widget follows the tree: its signals are ignored
    // Drag state: the item pressed, whether a drag runs, the item hovered last.
    CTreeNode* m_pressed = nullptr;
    QPoint m_pressPoint;
    bool m_dragging = false;
    CTreeNode* m_dropTarget = nullptr;
};

// The window of a treatment: its tree and the tree's command target.
class CStageTreeWidget : public CElementTreeWidget {
public:
    // The widget, its own tree over the document and the tree's command target. find runs the
    // find dialog (the Qt dialog when empty).
    explicit CStageTreeWidget(CServerDoc& document, FindDialogFunction find = {},
                              QWidget* parent = nullptr);
    ~CStageTreeWidget() override;

    CTreatmentTree& GetTree() const { return static_cast<CTreatmentTree&>(GetStageTree()); }
    CTreeCommands& GetCommands() const { return *m_commands; }

private:
    std::unique_ptr<CTreeCommands> m_commands;
};
