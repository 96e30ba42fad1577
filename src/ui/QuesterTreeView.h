#pragma once
// The window of a questionnaire document: the element tree widget over the questionnaire's
// tree (CQuesterTree, the master copy of the screens while the window is open) with the
// commands of menu 130. Double click and Info open the element's dialog through the installed
// element edit host; Check, Start Treatment and Export > Questionnaire... are the document's
// and write the tree back first (the tree is one of the document's views).

#include "ui/TreeView.h"

#include <memory>

class CQuesterTree;
class CQuesterTreeCommands;
class EEXQuesterDoc;

class CQuesterTreeWidget : public CElementTreeWidget {
public:
    explicit CQuesterTreeWidget(EEXQuesterDoc& document, QWidget* parent = nullptr);
    ~CQuesterTreeWidget() override;

    CQuesterTree& GetTree() const;
    CQuesterTreeCommands& GetCommands() const { return *m_commands; }

private:
    std::unique_ptr<CQuesterTreeCommands> m_commands;
};
