/*
 * Joins a questionnaire's tree to the element tree widget: the base owns the tree, this class the
 * commands that refer to it.
 */
#include "ui/QuesterTreeView.h"

#include "editor/QuesterTree.h"
#include "editor/QuesterTreeCommands.h"

CQuesterTreeWidget::CQuesterTreeWidget(EEXQuesterDoc& document, QWidget* parent)
    : CElementTreeWidget(std::make_unique<CQuesterTree>(document), parent),
      m_commands(std::make_unique<CQuesterTreeCommands>(GetTree()))
{
}

CQuesterTreeWidget::~CQuesterTreeWidget()
{
    StopListening();
    // The commands go while the base still holds their tree.
    m_commands.reset();
}

CQuesterTree& CQuesterTreeWidget::GetTree() const
{
    // The cast holds because the constructor gives the base a CQuesterTree.
    return static_cast<CQuesterTree&>(GetStageTree());
}
