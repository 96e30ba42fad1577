#pragma once
// The commands of a questionnaire window (menu 130) as a command target: the five New
// commands, Copy, Cut, Paste, Info and Expand All. The window puts the target first on the
// route while it is active; Check, Start Treatment and the text export are the document's and
// follow it on the route.

#include "app/CommandDispatch.h"

class CQuesterTree;

class CQuesterTreeCommands : public CCommandTarget {
public:
    explicit CQuesterTreeCommands(CQuesterTree& tree);

    CQuesterTree& GetTree() const { return m_tree; }

private:
    CQuesterTree& m_tree;
};
