#pragma once
// The Connection Monitor's window (menu 133): the grid of the clients table over the client
// matcher, with the view's six Run commands on the route while it is active, and the
// "Bankruptcy Continuation" dialog that a double click on a bankrupt subject's state (or Enter
// on it) opens. Its columns widen for the texts they show, measured in the grid's font, and the
// window widens with them where the main window has room, until it is given another width.
//
// The window owns the document, the view and the grid; at most one is open
// (CSessionWindowsUi::OpenConnectionMonitor). Closing it makes the matcher forget the document.

#include "editor/ConnectionView.h"
#include "ui/MainFrame.h"
#include "ui/TableWindow.h"

#include <QDialog>

#include <memory>

class CGridWidget;
class CSessionWindowsUi;
class QButtonGroup;
class QLineEdit;

// Dialog 137: the subject's name, the two choices and the amount injected.
class CBancruptContinuationDialog : public QDialog {
public:
    static constexpr const char* kCaption = "Bankruptcy Continuation";

    CBancruptContinuationDialog(const std::string& subjectName, int32_t choice, double amount,
                                QWidget* parent = nullptr);
    // After OK: -1 when nothing is chosen, 0 "Subject can continue", 1 "Other subject
    // continues".
    int32_t GetChoice() const;
    // After OK: the amount as a number (0 for a text that is none).
    double GetAmount() const;

private:
    QButtonGroup* m_choice;
    QLineEdit* m_amount;
};

// The dialog behind the view's seam.
class CQtBancruptContinuationDialog : public IBancruptContinuationDialog {
public:
    explicit CQtBancruptContinuationDialog(QWidget* parent) : m_parent(parent) {}
    bool DoModal(const std::string& subjectName, int32_t& choice, double& amount) override;

private:
    QWidget* m_parent;
};

class CConnectionMonitorWindow : public EEXWEMDIChildWindow {
public:
    static constexpr const char* kTitle = "Connection Monitor";

    CConnectionMonitorWindow(CSessionWindowsUi& windows, CSrvrApp& app, CTableWindows* tables,
                             int number);
    ~CConnectionMonitorWindow() override;

    CConnectionsDoc& GetDocument() const { return *m_document; }
    CConnectionView& GetView() const { return *m_view; }
    CGridWidget& GetGrid() const { return *m_grid; }
    // The window widens to show every column where there is room, until it is given another
    // width.
    void FitToGrid() { m_width.Follow(*this, *m_grid); }

private:
    CSessionWindowsUi& m_windows;
    CCommandTarget m_commands;
    CQtTextMeasure m_measure;
    std::unique_ptr<CConnectionsDoc> m_document;
    std::unique_ptr<CQtBancruptContinuationDialog> m_dialog;
    std::unique_ptr<CConnectionView> m_view;
    CGridWidget* m_grid;  // a child widget
    CGridWindowWidth m_width;
};
