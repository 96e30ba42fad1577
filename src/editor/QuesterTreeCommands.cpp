#include "editor/QuesterTreeCommands.h"

#include "editor/QuesterTree.h"
#include "editor/TreeCommands.h"

CQuesterTreeCommands::CQuesterTreeCommands(CQuesterTree& tree) : m_tree(tree)
{
    // Always enabled: a New command without a place beeps.
    for (const int id :
         {cmdNewAdressForm, cmdNewQuestionForm, cmdNewRuler, cmdNewQuestion, cmdNewQuesterButton})
        OnCommand(id, [this, id] { m_tree.OnNewElement(id); });
    RegisterTreeEditCommands(*this, m_tree);
}
