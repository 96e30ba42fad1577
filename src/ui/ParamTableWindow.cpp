/*
 * Joins the parameter table's grid view to a Qt widget and to the layout kept by the document.
 * Shortcuts on the widget call RunCommand, which sends them through a command route to the view.
 * The frame widget owns the view: its constructor places the grid and runs the initial update,
 * which applies the kept sizes, and its destructor hands the state back before destroying the
 * view.
 */
#include "ui/ParamTableWindow.h"

#include "app/Commands.h"
#include "core/containers/NumberArrays.h"
#include "dialogs/MatchingForms.h"
#include "ui/FormDialog.h"
#include "ui/GridWidget.h"

#include <QAction>
#include <QKeySequence>
#include <QVBoxLayout>

namespace {

// The document's kept sizes as the grid's array, or none when the count does not match.
bool ToSizes(const CLongArray& kept, int count, CArray<int32_t>& sizes)
{
    // Sizes are taken whole or not at all: 5 kept heights for a grid of 6 rows return false and
    // leave sizes untouched.
    if (kept.GetSize() != count)
        return false;
    for (int i = 0; i < kept.GetSize(); ++i)
        sizes.Add(kept[i]);
    return true;
}

}  // namespace

// The order of the members matters: the form runner needs the widget, and the dialogs need the
// runner.
CPGXTableView::CPGXTableView(CServerDoc& document, QWidget* parent)
    : CExpTableView(document),
      m_widget(std::make_unique<CGridWidget>(this, parent)),
      m_formRunner(std::make_unique<CQtFormRunner>(m_widget.get())),
      m_dialogs(std::make_unique<CParamTableDialogs>(*m_formRunner))
{
    SetCellEditor(m_dialogs.get());
    SetMatchingDialogs(m_dialogs.get());
    AddShortcut("Ctrl+C", cmdEditCopy, "Copy");
    AddShortcut("Ctrl+V", cmdEditPaste, "Paste");
    AddShortcut("Ctrl+Shift+C", cmdCopyGroups, "Copy Groups");
    AddShortcut("Ctrl+Shift+V", cmdPasteGroups, "Paste Groups");
    AddShortcut("Ctrl+0", cmdPartner, "Partner");
    AddShortcut("Ctrl+1", cmdAsFirstSelectedPeriod, "As First (Selected) Period");
    AddShortcut("Ctrl+2", cmdStranger, "Stranger");
}

// The widget outlives this body, since members are destroyed after it, so it must first let go of
// the view.
CPGXTableView::~CPGXTableView() { m_widget->SetView(nullptr); }

void CPGXTableView::AddShortcut(const char* keys, int id, const char* action)
{
    auto* shortcut = new QAction(m_widget.get());
    shortcut->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    // The keys work only while the grid or one of its children has the focus.
    shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const std::string name = action;
    QObject::connect(shortcut, &QAction::triggered, [this, id, name] { RunCommand(id, name); });
    m_widget->addAction(shortcut);
}

void CPGXTableView::OnInitialUpdate(int32_t tableFontSize)
{
    CExpTableView::OnInitialUpdate(tableFontSize);
    CServerDoc& document = GetDocument();
    CArray<int32_t> heights;
    if (ToSizes(document.m_rowHeights, GetRowCount(), heights))
        SetRowHeights(heights);
    CArray<int32_t> widths;
    if (ToSizes(document.m_columnWidths, GetColumnCount(), widths))
        SetColumnWidths(widths);
}

bool CPGXTableView::RunCommand(int id, const std::string& action)
{
    return CCommandRoute({this}).Execute(id, action);
}

// ---- The frame's contents ---------------------------------------------------------------------

CParamTableFrameWidget::CParamTableFrameWidget(CServerDoc& document, int32_t tableFontSize,
                                               QWidget* parent)
    : QWidget(parent), m_view(std::make_unique<CPGXTableView>(document, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view->GetWidget());
    // Focus given to this widget passes to the grid, where the shortcuts are attached.
    setFocusProxy(m_view->GetWidget());
    m_view->OnInitialUpdate(tableFontSize);
}

CParamTableFrameWidget::~CParamTableFrameWidget()
{
    // This reads the live view and its document, so it must precede the reset, and the document
    // must outlive this widget.
    m_view->HandBackState(m_view->GetDocument());
    // The grid widget goes with the view, before the children of this widget.
    m_view.reset();
}
