/*
 * Copies a questionnaire's screens into an editable tree and writes them back on request. The
 * constructor builds the nodes and only then attaches to the document; after that, edits touch the
 * nodes alone until UpdateModel runs. The New and Paste commands get a place from the inherited
 * FindInsertPlace, which calls back into CanInsertAt here, and add nodes through
 * InsertElementTree. The way back goes from StoreScreens through the inherited CloneItemElement to
 * OnElementCloned and StoreChildren, which rebuild each form's child list from the child nodes.
 */
#include "editor/QuesterTree.h"

#include "app/SrvrApp.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/services/UserFeedback.h"
#include "editor/ElementEditHost.h"
#include "editor/TreeClipboard.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/runtime/Session.h"
#include "treatment/questionnaire/Quester.h"

#include <vector>

namespace {

template <class T>
bool Is(const EEXObject* element)
{
    return dynamic_cast<const T*>(element) != nullptr;
}

bool IsForm(const EEXObject* element)
{
    return Is<EEXQuesterQuestionnaire>(element) || Is<EEXQuesterAdress>(element);
}

ETreeImage ImageOf(const EEXObject& element)
{
    if (Is<EEXQuesterRuler>(&element))
        return ETreeImage::QuesterRuler;
    if (Is<EEXQuesterButton>(&element))
        return ETreeImage::QuesterButton;
    if (Is<EEXQuesterAdress>(&element))
        return ETreeImage::AdressForm;
    if (Is<EEXQuesterQuestionnaire>(&element))
        return ETreeImage::QuestionForm;
    return ETreeImage::Question;
}

std::string DescriptionOf(const EEXObject& element)
{
    const auto* item = dynamic_cast<const EEXStageTreeItem*>(&element);
    return item ? item->GetDescription() : std::string();
}

// The child list of a form, or null for any other element.
EEXStageTreeItemArray* ChildrenOf(EEXObject& element)
{
    if (auto* form = dynamic_cast<EEXQuesterQuestionnaire*>(&element))
        return &form->children;
    if (auto* form = dynamic_cast<EEXQuesterAdress*>(&element))
        return &form->children;
    return nullptr;
}

// The element made here is only a pattern: InsertElementTree puts a clone into the tree, and the
// pattern dies when OnNewElement returns. An unknown command gives null, which OnNewElement
// ignores without a beep.
std::unique_ptr<EEXStageTreeItem> CreateElement(int command)
{
    switch (command) {
    case cmdNewAdressForm: return std::make_unique<EEXQuesterAdress>();
    case cmdNewQuestionForm: return std::make_unique<EEXQuesterQuestionnaire>();
    case cmdNewRuler: return std::make_unique<EEXQuesterRuler>();
    case cmdNewQuestion: return std::make_unique<EEXQuesterItem>();
    case cmdNewQuesterButton: return std::make_unique<EEXQuesterButton>();
    default: return nullptr;
    }
}

}  // namespace

CQuesterTree::CQuesterTree(EEXQuesterDoc& document) : m_document(document)
{
    CChangeBatch batch(*this);
    if (EEXQuester* quester = m_document.GetQuester()) {
        const EEXStageTreeItemArray& screens = quester->GetScreens();
        for (int i = 0; i < screens.GetSize(); ++i)
            InsertElementTree(*screens.GetItem(i), CTreePlace{nullptr, GetRootCount()});
        // InsertElementTree leaves its nodes expanded. The stored states are matched to nodes by
        // pre-order position, so they can be applied only once all screens are in.
        SetExpansionStates(quester->GetExpansionStates());
    }
    // Attached last: an UpdateModel arriving before the screens are in would overwrite the
    // questionnaire with an incomplete list.
    m_document.AddView(this);
}

CQuesterTree::~CQuesterTree() { m_document.RemoveView(this); }

// ---- The editing protocol ---------------------------------------------------------------------

bool CQuesterTree::IsEditable() const
{
    const EEXQuester* quester = m_document.GetQuester();
    // A document without a questionnaire counts as editable. An id of -1 allows editing, an id of
    // 0 blocks it.
    return !quester || quester->GetId() < 0;
}

bool CQuesterTree::CanInsertAt(const CTreePlace& place, const EEXObject& element) const
{
    // The base rule accepts only an EEXStage at the root level, so this case must be answered
    // before the base is asked.
    if (!place.parent)
        return IsForm(&element);
    // Below a form the form's containment rule decides (CanInsertBetween).
    return CStageTree::CanInsertAt(place, element);
}

void CQuesterTree::OnElementCloned(EEXObject& copy, const CTreeNode* node) const
{
    // The node's own element is childless, so a plain clone of a form would be copied or stored
    // empty. Elements other than forms stay as they are, because StoreChildren finds no child list
    // for them.
    StoreChildren(copy, *node);
}

void CQuesterTree::MarkModified() { m_document.SetModifiedFlag(true); }

// ---- Commands ---------------------------------------------------------------------------------

void CQuesterTree::OnNewElement(int command)
{
    std::unique_ptr<EEXStageTreeItem> element = CreateElement(command);
    if (!element || !IsEditable())
        return;
    CTreeNode* selected = GetSelectedItem();
    CTreePlace place;
    if (!FindInsertPlace(selected, *element, true, place)) {
        MessageBeep();
        return;
    }
    // Read before anything is inserted, so that after a Cancel an unmodified document is
    // unmodified again while one with earlier edits stays modified.
    const bool wasModified = m_document.IsModified();
    if (!InsertAndEdit(*element, place, selected))
        m_document.SetModifiedFlag(wasModified);
}

void CQuesterTree::OnEditPaste()
{
    CChangeBatch batch(*this);
    auto* clip = GetClipboard<EEXStageTreeClip>();
    if (!IsEditable() || !clip || !clip->m_element)
        return;
    CTreePlace place;
    // With nothing selected the only candidate is the end of the root level: a form can be pasted
    // into an empty tree, a question cannot.
    if (!FindInsertPlace(GetSelectedItem(), *clip->m_element, true, place))
        return;  // no place to replace either
    CTreeNode* inserted = InsertElementTree(*clip->m_element, place);
    if (!inserted)
        return;
    SelectItem(inserted);
    int index = 0;
    SetSubtreeExpansionStates(inserted, clip->m_expansionStates, index);
    MarkModified();
}

// ---- Editing one element ----------------------------------------------------------------------

bool CQuesterTree::EditItem()
{
    CTreeNode* node = GetSelectedItem();
    if (!IsEditable() || !node)
        return false;
    auto* element = dynamic_cast<EEXStageTreeItem*>(node->GetElement());
    if (!element) {
        MessageBeep();
        return false;
    }
    // The context holds a bare pointer to the tables, so this owner has to live until the dialog
    // has returned.
    std::unique_ptr<CMultiVarTable> tables = BuildVariableTable();
    CElementEditContext context;
    context.variables = tables.get();
    context.isNew = IsEditingNew();
    const bool changed = EditWithHost(node, *element, context);
    SetItemText(node, element->GetDescription());
    if (changed)
        MarkModified();
    return changed;
}

std::unique_ptr<CMultiVarTable> CQuesterTree::BuildVariableTable(const CVarTable* sessionClients)
{
    auto tables = std::make_unique<CMultiVarTable>();
    std::unique_ptr<CVarTable> clients;
    if (sessionClients) {
        // Working on a clone keeps the added record out of the session's table. At least one
        // record is needed because record 0 becomes the context below.
        clients.reset(sessionClients->Clone());
        if (clients->GetRecordCount() == 0)
            clients->AddRecord();
    } else {
        clients = std::make_unique<CVarTable>();
        clients->AddRecord();
        const CValueReal zero(0);
        const CValueString empty{std::string()};
        for (const std::string* name :
             {&g_varFinalProfit, &g_varMoneyAdded, &g_varShowUpFee, &g_varMoneyToPay,
              &g_varMoneyEarned, &g_varClientNumber, &g_varClientName, &g_varTreatmentNumber,
              &g_varSubject, &g_varStateString, &g_varRemainingSeconds}) {
            // The loop variable is the address of a global name, so the two text variables are
            // recognised by address and not by comparing strings.
            const bool text = name == &g_varClientName || name == &g_varStateString;
            clients->AddVariable(
                *name, text ? static_cast<const CValue&>(empty) : static_cast<const CValue&>(zero));
        }
    }
    tables->InsertTable(g_tableClients, clients);
    tables->SetContext1(g_tableClients, 0);
    return tables;
}

std::unique_ptr<CMultiVarTable> CQuesterTree::BuildVariableTable() const
{
    // The session's "clients" table while a session runs; without one, no clients.
    return BuildVariableTable(
        HasSrvrApp() ? GetSrvrApp().GetSession().GetSessionTables().FindTable(g_tableClients)
                     : nullptr);
}

// ---- Model ------------------------------------------------------------------------------------

CTreeNode* CQuesterTree::InsertElementTree(const EEXObject& element, const CTreePlace& place)
{
    if (!Is<EEXQuesterScreen>(&element) && !Is<EEXQuesterItem>(&element) &&
        !Is<EEXQuesterRuler>(&element) && !Is<EEXQuesterButton>(&element))
        return nullptr;
    CChangeBatch batch(*this);
    // The node gets a childless clone, while the children are read from the original element and
    // become nodes of their own. Three children go to places 0, 1 and 2; a refused child leaves no
    // gap, because the index is the number of child nodes so far.
    CTreeNode* node = InsertNode(place, std::unique_ptr<EEXObject>(element.CloneWithoutChildren()),
                                 DescriptionOf(element), ImageOf(element));
    if (const EEXStageTreeItemArray* children = ChildrenOf(const_cast<EEXObject&>(element)))
        for (int i = 0; i < children->GetSize(); ++i)
            InsertElementTree(*children->GetItem(i), CTreePlace{node, node->GetChildCount()});
    ExpandItem(node);
    return node;
}

void CQuesterTree::StoreChildren(EEXObject& form, const CTreeNode& node) const
{
    EEXStageTreeItemArray* children = ChildrenOf(form);
    if (!children)
        return;
    // Clearing first makes the child nodes the sole source of the list. The copies come from
    // CloneElement, not CloneItemElement, so nothing below a form's children is gathered, in
    // keeping with the two-level shape.
    children->DeleteAll();
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const auto* child =
                dynamic_cast<const EEXStageTreeItem*>(node.GetChild(i)->GetElement()))
            children->Add(CloneElement(*child));
}

void CQuesterTree::StoreScreens(EEXStageTreeItemArray& screens) const
{
    screens.DeleteAll();
    for (int i = 0; i < GetRootCount(); ++i) {
        std::unique_ptr<EEXObject> copy = CloneItemElement(GetRoot(i));
        if (auto* screen = dynamic_cast<EEXStageTreeItem*>(copy.get())) {
            // Both pointers refer to the same object, so copy must give it up before the new owner
            // takes it; otherwise it would be deleted twice.
            copy.release();
            screens.Add(std::unique_ptr<EEXStageTreeItem>(screen));
        }
    }
}

void CQuesterTree::UpdateModel()
{
    EEXQuester* quester = m_document.GetQuester();
    if (!quester || !IsEditable())
        return;
    StoreScreens(quester->GetScreens());
    // GetExpansionStates writes from index 0 and does not shorten the array. Without this step a
    // tree that shrank from five nodes to three would keep two stale entries.
    quester->GetExpansionStates().RemoveAll();
    GetExpansionStates(quester->GetExpansionStates());
}

void CQuesterTree::SelectItemAtPath(const CTreePosition& position)
{
    SelectItemAtPositions(position);
}
