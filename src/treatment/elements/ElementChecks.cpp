// The checks that every element shares: the base's (nothing to check), the element lists' (each
// member's check in order, each one position further), and the cursor checks of the chat box
// and the contract list box. The checks of each class are in ElementChecksStages.cpp and
// ElementChecksBoxes.cpp.

#include "calc/lang/VarTableCursor.h"
#include "core/objects/TreePosition.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/StageTreeItem.h"

bool EEXStageTreeItem::Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition&)
{
    return true;
}

bool EEXStageTreeItem::CheckDeclaredTypes(CMultiVarTable&, CTreePosition&) { return true; }

bool EEXStageTreeItemArray::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                  CTreePosition& position)
{
    const int size = GetSize();
    for (int i = 0; i < size; ++i) {
        position.Next();
        if (!GetItem(i)->Check(path, tables, position))
            return false;
    }
    return true;
}

bool EEXStageTreeItemArray::CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position)
{
    const int size = GetSize();
    for (int i = 0; i < size; ++i) {
        position.Next();
        if (!GetItem(i)->CheckDeclaredTypes(tables, position))
            return false;
    }
    return true;
}

bool EEXChatterbox::CheckCursor(CMultiVarTable& tables)
{
    if (!GetCursor())
        CreateCursor();
    return GetCursor()->Check(tables);
}

bool EEXShowContractWindow::CheckCursor(CMultiVarTable& tables)
{
    if (!GetCursor())
        CreateCursor();
    return GetCursor()->Check(tables);
}
