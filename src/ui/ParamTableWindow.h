#pragma once
// CPGXTableView: the parameter table window of a treatment document (menu 131). The grid view of
// the parameter table (CExpTableView, editor/ParamTableView.h) shown in a grid widget. The
// window takes the row heights and column widths the document kept from the last time a
// parameter table window was closed (each only when its count still matches), and its keys
// (Ctrl+C, Ctrl+V, Ctrl+Shift+C, Ctrl+Shift+V, Ctrl+0, Ctrl+1, Ctrl+2) run the view's commands
// through the command route while the window has the focus. A cell's edit and the Group Type
// and Matching Transformation forms run as Qt dialogs over the window (tests may install their
// own editor and dialogs).
//
// The view is the model side; the widget is owned by the window and shows the view.
// CParamTableFrameWidget is what a frame holds: it owns the view and places its grid widget.
// User-interface thread only.

#include "editor/ParamTableView.h"

#include <QWidget>

#include <memory>

class CGridWidget;
class CParamTableDialogs;
class CQtFormRunner;

class CPGXTableView : public CExpTableView {
public:
    explicit CPGXTableView(CServerDoc& document, QWidget* parent = nullptr);
    ~CPGXTableView() override;

    // The widget to place in a frame.
    CGridWidget* GetWidget() const { return m_widget.get(); }

    // The view's update at the table font size, then the layout kept by the document.
    void OnInitialUpdate(int32_t tableFontSize);
    // Runs the command through the view's route; false when the view has no such command or
    // it is disabled.
    bool RunCommand(int id, const std::string& action);

private:
    void AddShortcut(const char* keys, int id, const char* action);

    std::unique_ptr<CGridWidget> m_widget;
    std::unique_ptr<CQtFormRunner> m_formRunner;
    std::unique_ptr<CParamTableDialogs> m_dialogs;
};

// The parameter table window's contents in a frame: the view at the table font size and its
// grid. When it goes, the view hands its row heights and column widths back to the document.
class CParamTableFrameWidget : public QWidget {
public:
    CParamTableFrameWidget(CServerDoc& document, int32_t tableFontSize, QWidget* parent = nullptr);
    ~CParamTableFrameWidget() override;

    CPGXTableView& GetView() const { return *m_view; }

private:
    std::unique_ptr<CPGXTableView> m_view;
};
