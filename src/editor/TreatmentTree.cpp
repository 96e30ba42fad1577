/*
 * Shows a treatment as an editable tree and stores the tree back into the document's model. Each
 * element of the model becomes a node holding a clone without children; the hierarchy itself lives
 * in the nodes. InsertElementTree takes elements apart this way and StoreChildren puts them
 * together again, both guided by the child lists from ChildGroups. Edits change the node's element
 * and set the modified flag, and the model receives them when UpdateModel runs. Before an element
 * is edited, a walk over the elements ahead of it checks them and collects the variables its
 * dialog may use.
 */
#include "editor/TreatmentTree.h"

#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "core/services/UserFeedback.h"
#include "editor/ElementEditHost.h"
#include "editor/FindInfo.h"
#include "editor/TreeClipboard.h"
#include "platform/Format.h"
#include "session/game/Game.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <optional>
#include <vector>

namespace {
constexpr const char* kBackgroundLabel = "Background";

// True for classes derived from T as well, and false for null, so callers may pass the element of
// a node that has none.
template <class T>
bool Is(const EEXObject* element)
{
    return dynamic_cast<const T*>(element) != nullptr;
}

// ---- The child lists of each element kind, in the order of the tree -------------------------

// One list of an element's children and the kinds it takes.
struct CChildGroup {
    // Points into the element the groups were made for, so a group must not outlive that element.
    EEXStageTreeItemArray* list;
    // Used when the tree is stored, to find the list a child belongs to; showing the tree does not
    // ask it.
    bool (*accepts)(const EEXStageTreeItem&);
};

bool IsTrigger(const EEXStageTreeItem& e) { return Is<EEXOnOffTrigger>(&e); }
bool IsItem(const EEXStageTreeItem& e) { return Is<EEXInfoItem>(&e); }
bool IsButton(const EEXStageTreeItem& e) { return Is<EEXContractButton>(&e); }
bool IsChecker(const EEXStageTreeItem& e) { return Is<EEXChecker>(&e); }
bool IsProgram(const EEXStageTreeItem& e) { return Is<EEXAnyProgram>(&e); }
bool IsBox(const EEXStageTreeItem& e) { return Is<EEXWindow>(&e); }
bool IsPlotItem(const EEXStageTreeItem& e) { return Is<EEXPlotItem>(&e); }
bool IsSlideOrSequence(const EEXStageTreeItem& e)
{
    return Is<EEXSlide>(&e) || Is<EEXSlideSequence>(&e);
}
bool IsConnector(const EEXStageTreeItem& e) { return Is<EEXConnector>(&e); }
bool IsInlet(const EEXStageTreeItem& e) { return Is<EEXConnectorIn>(&e); }
bool IsOutlet(const EEXStageTreeItem& e) { return Is<EEXConnectorOut>(&e); }
bool IsTable(const EEXStageTreeItem& e) { return Is<EEXDatabaseInfo>(&e); }

// The child lists of element in tree order (the screens of a stage and of the background are
// not lists and are handled apart). Empty for the kinds without children.
std::vector<CChildGroup> ChildGroups(EEXObject& element)
{
    // The first test that fits decides, here and among the boxes below, so a derived class has to
    // be tested ahead of its base class.
    EEXObject* e = &element;
    if (auto* box = dynamic_cast<EEXWindow*>(e)) {
        // Each box starts with its triggers; the lists added below follow them in the tree.
        std::vector<CChildGroup> groups{{&box->m_triggers, IsTrigger}};
        if (auto* b = dynamic_cast<EEXInfoItemGroupWindow*>(e))
            groups.push_back({&b->m_items, IsItem});
        else if (auto* b = dynamic_cast<EEXItemButtonWindow*>(e)) {
            groups.push_back({&b->m_items, IsItem});
            groups.push_back({&b->m_buttons, IsButton});
        } else if (auto* b = dynamic_cast<EEXContractWorkWindow*>(e)) {
            groups.push_back({&b->m_items, IsItem});
            groups.push_back({&b->m_buttons, IsButton});
        } else if (auto* b = dynamic_cast<EEXContainerWindow*>(e)) {
            groups.push_back({&b->m_boxes, IsBox});
            groups.push_back({&b->m_checkers, IsChecker});
        } else if (auto* b = dynamic_cast<EEXPlotWindow*>(e))
            groups.push_back({&b->m_plotItems, IsPlotItem});
        else if (auto* b = dynamic_cast<EEXChatterbox*>(e)) {
            groups.push_back({&b->m_checkers, IsChecker});
            groups.push_back({&b->m_programs, IsProgram});
        } else if (auto* b = dynamic_cast<EEXSlideShowWindow*>(e))
            groups.push_back({&b->m_slides, IsSlideOrSequence});
        return groups;
    }
    if (auto* s = dynamic_cast<EEXScreen*>(e))
        return {{&s->m_boxes, IsBox}, {&s->m_checkers, IsChecker}};
    if (auto* s = dynamic_cast<EEXStage*>(e))
        return {{&s->m_programs, IsProgram}, {&s->m_connectors, IsConnector}};
    if (auto* p = dynamic_cast<CGenParam*>(e))
        return {
            {&p->m_tables, IsTable}, {&p->m_programs, IsProgram}, {&p->m_connectors, IsConnector}};
    if (auto* b = dynamic_cast<EEXContractButton*>(e))
        return {{&b->m_checkers, IsChecker}, {&b->m_programs, IsProgram}};
    if (auto* i = dynamic_cast<EEXInfoItem*>(e))
        return {{&i->m_checkers, IsChecker}, {&i->m_programs, IsProgram}};
    if (auto* t = dynamic_cast<EEXOnOffTrigger*>(e))
        return {{&t->m_checkers, IsChecker}, {&t->m_programs, IsProgram}};
    // Kept ahead of the general EEXPlotItem test, which offers no lists for checkers and programs.
    if (auto* p = dynamic_cast<EEXPlotInput*>(e))
        // A plot input of a stored treatment may also hold plot elements: they are shown and
        // kept, after its checkers and programs.
        return {
            {&p->m_checkers, IsChecker}, {&p->m_programs, IsProgram}, {&p->m_children, IsPlotItem}};
    if (auto* p = dynamic_cast<EEXPlotItem*>(e))
        return {{&p->m_children, IsPlotItem}};
    if (auto* s = dynamic_cast<EEXSlideSequence*>(e))
        return {{&s->m_members, IsSlideOrSequence}};
    if (auto* s = dynamic_cast<EEXSlide*>(e))
        return {{&s->m_boxes, IsBox}};
    if (auto* c = dynamic_cast<EEXConnector*>(e))
        return {{&c->m_inlets, IsInlet}, {&c->m_outlets, IsOutlet}};
    if (auto* c = dynamic_cast<EEXConnectorIn*>(e))
        return {{&c->m_items, IsItem}, {&c->m_programs, IsProgram}};
    if (auto* c = dynamic_cast<EEXConnectorOut*>(e))
        return {{&c->m_items, IsItem}};
    return {};
}

// The two screens of a stage or of the background (null for other kinds).
std::pair<EEXScreen*, EEXScreen*> Screens(EEXObject& element)
{
    // Both pointers are set or both are null, so callers test just the first. They point into the
    // element and share its lifetime.
    if (auto* s = dynamic_cast<EEXStage*>(&element))
        return {&s->m_activeScreen, &s->m_waitingScreen};
    if (auto* p = dynamic_cast<CGenParam*>(&element))
        return {&p->m_activeScreen, &p->m_waitingScreen};
    return {nullptr, nullptr};
}

// The first class that fits gives the image, so special kinds stand before general ones.
// activeScreen matters for screens alone; other callers pass false.
ETreeImage ImageOf(const EEXObject& element, bool activeScreen)
{
    const EEXObject* e = &element;
    if (Is<CGenParam>(e))
        return ETreeImage::Background;
    if (Is<EEXStage>(e))
        return ETreeImage::Stage;
    if (Is<EEXDatabaseInfo>(e))
        return ETreeImage::Table;
    if (Is<EEXProgram>(e))
        return ETreeImage::Program;
    if (Is<EEXTableLoader>(e))
        return ETreeImage::TableLoader;
    if (Is<EEXTableDumper>(e))
        return ETreeImage::TableDumper;
    // The programs with an image of their own are tested above; what is left of this family is
    // shown as an external program.
    if (Is<EEXAnyProgram>(e))
        return ETreeImage::ExternalProgram;
    if (Is<EEXScreen>(e))
        return activeScreen ? ETreeImage::ActiveScreen : ETreeImage::WaitingScreen;
    if (Is<EEXHelpWindow>(e))
        return ETreeImage::HelpBox;
    if (Is<EEXMultimediaWindow>(e))
        return ETreeImage::MultimediaBox;
    if (Is<EEXGridWindow>(e))
        return ETreeImage::GridBox;
    if (Is<EEXItemButtonWindow>(e))
        return ETreeImage::StandardBox;
    if (Is<EEXInfoItemGroupWindow>(e))
        return ETreeImage::HistoryBox;
    if (Is<EEXHeaderWindow>(e))
        return ETreeImage::HeaderBox;
    if (Is<EEXContainerWindow>(e))
        return ETreeImage::ContainerBox;
    if (Is<EEXPlotWindow>(e))
        return ETreeImage::PlotBox;
    if (Is<EEXButtonWindow>(e))
        return ETreeImage::ButtonBox;
    if (Is<EEXMakeContractWindow>(e))
        return ETreeImage::MakeContractBox;
    // One class serves two kinds of box here, told apart by the layout stored in the element.
    if (auto* list = dynamic_cast<const EEXShowContractWindow*>(e))
        return list->tablelayout == tableLayoutList ? ETreeImage::ContractListBox
                                                    : ETreeImage::ContractTableBox;
    if (Is<EEXMessageWindow>(e))
        return ETreeImage::MessageBox;
    if (Is<EEXChatterbox>(e))
        return ETreeImage::ChatBox;
    if (Is<EEXSlideShowWindow>(e))
        return ETreeImage::SlideShow;
    if (Is<EEXChecker>(e))
        return ETreeImage::Checker;
    if (Is<EEXInfoItem>(e))
        return ETreeImage::Item;
    if (Is<EEXContractButton>(e))
        return ETreeImage::Button;
    if (Is<EEXPlotLine>(e))
        return ETreeImage::PlotLine;
    if (Is<EEXPlotRect>(e))
        return ETreeImage::PlotRect;
    if (Is<EEXPlotPie>(e))
        return ETreeImage::PlotPie;
    if (Is<EEXPlotAxis>(e))
        return ETreeImage::PlotAxis;
    if (Is<EEXPlotText>(e))
        return ETreeImage::PlotText;
    if (Is<EEXPlotInput>(e))
        return ETreeImage::PlotInput;
    if (Is<EEXPlotGraph>(e))
        return ETreeImage::PlotGraph;
    // Plot points have no test of their own: they reach this one after the other plot elements
    // have been sorted out.
    if (Is<EEXPlotItem>(e))
        return ETreeImage::PlotPoint;
    if (Is<EEXSlideSequence>(e))
        return ETreeImage::SlideSequence;
    if (Is<EEXSlide>(e))
        return ETreeImage::Slide;
    if (Is<EEXOnOffTrigger>(e))
        return ETreeImage::Trigger;
    if (Is<EEXConnectorIn>(e))
        return ETreeImage::Inlet;
    if (Is<EEXConnectorOut>(e))
        return ETreeImage::Outlet;
    if (Is<EEXConnector>(e))
        return ETreeImage::Connector;
    return ETreeImage::Item;
}

// The background is labelled with a fixed text, tree items describe themselves, and anything else
// gets an empty label.
std::string DescriptionOf(const EEXObject& element)
{
    if (Is<CGenParam>(&element))
        return kBackgroundLabel;
    if (auto* item = dynamic_cast<const EEXStageTreeItem*>(&element))
        return item->GetDescription();
    return {};
}

// ---- The New commands -----------------------------------------------------------------------

template <class T>
std::unique_ptr<EEXStageTreeItem> Make()
{
    return std::make_unique<T>();
}
// The contract list and the contract grid are the same class with different layouts, so each needs
// a maker that passes its layout; Make passes no arguments.
std::unique_ptr<EEXStageTreeItem> MakeContractList()
{
    return std::make_unique<EEXShowContractWindow>(tableLayoutList);
}
std::unique_ptr<EEXStageTreeItem> MakeContractGrid()
{
    return std::make_unique<EEXShowContractWindow>(tableLayoutHorizontal);
}
}  // namespace

// The list is built at the first call and kept until the program ends, which is why
// FindNewElementCommand may hand out pointers into it.
const std::vector<CNewElementCommand>& GetNewElementCommands()
{
    // Each entry holds the command id, the maker of an empty element and the prefersBehind flag
    // handed to FindInsertPlace. A new kind also needs its place in ChildGroups and ImageOf to be
    // shown and stored properly.
    static const std::vector<CNewElementCommand> commands{
        {cmdNewStage, Make<EEXStage>, true},
        {cmdNewTable, Make<EEXDatabaseInfo>, true},
        {cmdNewTableLoader, Make<EEXTableLoader>, false},
        {cmdNewTableDumper, Make<EEXTableDumper>, false},
        {cmdNewProgram, Make<EEXProgram>, false},
        {cmdNewExternalProgram, Make<EEXExternalProgram>, false},
        {cmdNewHeaderBox, Make<EEXHeaderWindow>, true},
        {cmdNewStandardBox, Make<EEXDialogWindow>, true},
        {cmdNewButtonBox, Make<EEXButtonWindow>, true},
        {cmdNewHistoryBox, Make<EEXHistoryWindow>, true},
        {cmdNewHelpBox, Make<EEXHelpWindow>, true},
        {cmdNewContainerBox, Make<EEXContainerWindow>, true},
        {cmdNewGridBox, Make<EEXGridWindow>, true},
        {cmdNewMakeContractBox, Make<EEXMakeContractWindow>, true},
        {cmdNewContractListBox, MakeContractList, true},
        {cmdNewContractGridBox, MakeContractGrid, true},
        {cmdNewMessageBox, Make<EEXMessageWindow>, true},
        {cmdNewMultimediaBox, Make<EEXMultimediaWindow>, true},
        {cmdNewPlotBox, Make<EEXPlotWindow>, true},
        {cmdNewChatBox, Make<EEXChatterbox>, true},
        {cmdNewSlideShow, Make<EEXSlideShowWindow>, true},
        {cmdNewTrigger, Make<EEXOnOffTrigger>, true},
        {cmdNewButton, Make<EEXContractButton>, true},
        {cmdNewChecker, Make<EEXChecker>, true},
        {cmdNewItem, Make<EEXInfoItem>, true},
        {cmdNewConnector, Make<EEXConnector>, false},
        {cmdNewInlet, Make<EEXConnectorIn>, false},
        {cmdNewOutlet, Make<EEXConnectorOut>, false},
        {cmdNewPlotPoint, Make<EEXPlotPoint>, false},
        {cmdNewPlotInput, Make<EEXPlotInput>, false},
        {cmdNewPlotGraph, Make<EEXPlotGraph>, false},
        {cmdNewPlotText, Make<EEXPlotText>, false},
        {cmdNewPlotLine, Make<EEXPlotLine>, false},
        {cmdNewPlotRect, Make<EEXPlotRect>, false},
        {cmdNewPlotPie, Make<EEXPlotPie>, false},
        {cmdNewPlotAxis, Make<EEXPlotAxis>, false},
        {cmdNewSlideSequence, Make<EEXSlideSequence>, false},
        {cmdNewSlide, Make<EEXSlide>, false},
    };
    return commands;
}

// Null for an id that is not in the list; the callers then treat the command as disabled.
const CNewElementCommand* FindNewElementCommand(int id)
{
    for (const CNewElementCommand& command : GetNewElementCommands())
        if (command.id == id)
            return &command;
    return nullptr;
}

// ---- Building -------------------------------------------------------------------------------

CTreatmentTree::CTreatmentTree(CServerDoc& document) : m_document(document)
{
    // One batch spans the whole construction, so the many insertions count as one change.
    CChangeBatch batch(*this);
    InsertBackground(m_document.GetTreatment().GetGenParam());
    // The states can be applied once the nodes exist, so this has to follow the insertion.
    SetExpansionStates(m_document.m_expansionStates);
    // Registered last, when the tree is complete enough to answer an update from the document.
    m_document.AddView(*this);
}

// Without this the document would keep a pointer to a destroyed view. The expansion states are not
// saved here; HandBackState does that.
CTreatmentTree::~CTreatmentTree() { m_document.RemoveView(*this); }

// Makes the background root 0 and the stages the roots after it, so that root i shows stage i - 1.
// StoreParam, UpdateStageNames and the stage limit depend on this layout. Under the background the
// child lists come first, then the active and the waiting screen.
CTreeNode* CTreatmentTree::InsertBackground(const CGenParam& background)
{
    CTreeNode* node = InsertNode(CTreePlace{nullptr, GetRootCount()},
                                 std::unique_ptr<EEXObject>(background.CloneWithoutChildren()),
                                 kBackgroundLabel, ETreeImage::Background);
    // ChildGroups hands out pointers to changeable lists and so needs a non-const element; the
    // source is just read here.
    CGenParam& source = const_cast<CGenParam&>(background);
    InsertChildren(source, node);
    InsertScreen(source.m_activeScreen, CTreePlace{node, node->GetChildCount()}, true);
    InsertScreen(source.m_waitingScreen, CTreePlace{node, node->GetChildCount()}, false);
    for (int i = 0; i < source.m_stages.GetSize(); ++i)
        InsertElementTree(*source.m_stages.GetItem(i), CTreePlace{nullptr, GetRootCount()});
    ExpandItem(node);
    return node;
}

// Appends the children list by list and calls InsertElementTree for each, which comes back here
// for the next level down. The order of ChildGroups is therefore the order seen in the tree.
void CTreatmentTree::InsertChildren(EEXObject& source, CTreeNode* node)
{
    for (const CChildGroup& group : ChildGroups(source))
        for (int i = 0; i < group.list->GetSize(); ++i)
            InsertElementTree(*group.list->GetItem(i), CTreePlace{node, node->GetChildCount()});
}

// The active argument picks the image. It is passed separately because the caller may know the
// role of the screen from its position.
CTreeNode* CTreatmentTree::InsertScreen(const EEXObject& screen, const CTreePlace& place,
                                        bool active)
{
    CTreeNode* node = InsertNode(place, std::unique_ptr<EEXObject>(screen.CloneWithoutChildren()),
                                 DescriptionOf(screen), ImageOf(screen, active));
    EEXObject& source = const_cast<EEXObject&>(screen);
    InsertChildren(source, node);
    ExpandItem(node);
    return node;
}

// Builds the node for one element and, through InsertChildren, the nodes for everything below it.
// The source stays unchanged, since the nodes receive clones.
CTreeNode* CTreatmentTree::InsertElementTree(const EEXObject& element, const CTreePlace& place)
{
    CChangeBatch batch(*this);
    // A screen inserted on its own is shown by the flag it carries; the screens of a stage get
    // their role from their order below.
    if (auto* screen = dynamic_cast<const EEXScreen*>(&element))
        return InsertScreen(element, place, screen->m_isActiveScreen != 0);
    CTreeNode* node = InsertNode(place, std::unique_ptr<EEXObject>(element.CloneWithoutChildren()),
                                 DescriptionOf(element), ImageOf(element, false));
    EEXObject& source = const_cast<EEXObject&>(element);
    InsertChildren(source, node);
    // The active screen has to go in before the waiting one: StoreChildren tells them apart by
    // this order.
    if (auto [active, waiting] = Screens(source); active) {
        InsertScreen(*active, CTreePlace{node, node->GetChildCount()}, true);
        InsertScreen(*waiting, CTreePlace{node, node->GetChildCount()}, false);
    }
    if (auto* program = dynamic_cast<const EEXProgram*>(&element))
        ShowTextLines(program->GetProgramText(), node);
    // Programs are left unexpanded here, while other elements are opened at once.
    if (!Is<EEXAnyProgram>(&element))
        ExpandItem(node);
    return node;
}

// Replaces the children of a node by one node per line of the text. These nodes have no element,
// by which storing, removing and editing recognise them. The text "a\r\n\nb" gives the three lines
// "a", "" and "b", while "a\n" gives just "a", because a final line break starts no further line.
void CTreatmentTree::ShowTextLines(const std::string& text, CTreeNode* node)
{
    CChangeBatch batch(*this);
    // Removed from the end, so the remaining children keep their indexes and the count falls to
    // zero.
    while (node->GetChildCount() > 0)
        DeleteTreeSubtree(node->GetChild(node->GetChildCount() - 1));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // The last line has no line break after it and takes the rest of the text.
            InsertNode(CTreePlace{node, node->GetChildCount()}, nullptr, text.substr(start),
                       ETreeImage::TextLine);
            break;
        }
        size_t lineEnd = end;
        // The first condition keeps the test inside the current line: for an empty line at
        // position 0, lineEnd - 1 would wrap round to a huge index.
        if (lineEnd > start && text[lineEnd - 1] == '\r')
            --lineEnd;
        InsertNode(CTreePlace{node, node->GetChildCount()}, nullptr,
                   text.substr(start, lineEnd - start), ETreeImage::TextLine);
        start = end + 1;
    }
}

// An open node shows the short description and a closed one the full description. Text lines have
// no element and keep their label.
void CTreatmentTree::OnItemExpanded(CTreeNode* node)
{
    auto* element = dynamic_cast<EEXStageTreeItem*>(node->GetElement());
    if (!element)
        return;
    SetItemText(node,
                node->IsExpanded() ? element->GetShortDescription() : element->GetDescription());
}

// ---- Storing --------------------------------------------------------------------------------

void CTreatmentTree::StoreChildren(EEXObject& copy, const CTreeNode& node) const
{
    // The lists belong to copy, so whatever is added to them below ends up in the copy. The node
    // elements were cloned without children, so the lists begin empty and nothing is stored twice.
    std::vector<CChildGroup> groups = ChildGroups(copy);
    auto [active, waiting] = Screens(copy);
    int screens = 0;
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const CTreeNode* child = node.GetChild(i);
        auto* element = dynamic_cast<EEXStageTreeItem*>(child->GetElement());
        // Text lines are skipped; the program they belong to carries its text itself.
        if (!element)
            continue;
        std::unique_ptr<EEXStageTreeItem> childCopy(
            static_cast<EEXStageTreeItem*>(element->Clone()));
        // The child is completed with its own children first, because it is moved away once a list
        // takes it.
        StoreChildren(*childCopy, *child);
        if (auto* screen = dynamic_cast<EEXScreen*>(childCopy.get())) {
            if (active && screens < 2) {
                // The first screen found becomes the active one and the second the waiting one,
                // whatever flag they carry.
                EEXScreen* target = screens++ == 0 ? active : waiting;
                // The assignment below copies the flag of the tree's screen too, so the flag of
                // the target is saved and put back.
                const int32_t flag = target->m_isActiveScreen;
                *target = *screen;
                target->m_isActiveScreen = flag;
            }
            // Screens are members of their parent and not entries of a list, so they must not
            // reach the search below.
            continue;
        }
        for (const CChildGroup& group : groups)
            if (group.accepts(*childCopy)) {
                group.list->Add(std::move(childCopy));
                // Needed because childCopy is empty after the move; asking the next group would
                // dereference null.
                break;
            }
    }
}

// Assembles the whole treatment in a separate copy and assigns it at the end. If the first root is
// missing or is not the background, the target stays as it was.
void CTreatmentTree::StoreParam(CGenParam& target) const
{
    const CTreeNode* background = GetRootItem();
    if (!background || !Is<CGenParam>(background->GetElement()))
        return;
    std::unique_ptr<CGenParam> copy(static_cast<CGenParam*>(background->GetElement()->Clone()));
    StoreChildren(*copy, *background);
    // Root 0 is the background, so the stages start at 1. Their order in the tree becomes their
    // order in the treatment.
    for (int i = 1; i < GetRootCount(); ++i) {
        const CTreeNode* node = GetRoot(i);
        auto* stage = dynamic_cast<EEXStage*>(node->GetElement());
        if (!stage)
            continue;
        std::unique_ptr<EEXStage> stageCopy(stage->Clone());
        StoreChildren(*stageCopy, *node);
        copy->m_stages.Add(std::move(stageCopy));
    }
    target = *copy;
}

// Returns the element complete with the children from its subtree, as a copy owned by the caller.
// Gives null for no node and for a text line.
std::unique_ptr<EEXObject> CTreatmentTree::CloneItemElement(const CTreeNode* node) const
{
    if (!node || !node->GetElement())
        return nullptr;
    std::unique_ptr<EEXObject> copy(node->GetElement()->Clone());
    if (auto* item = dynamic_cast<EEXStageTreeItem*>(copy.get()))
        StoreChildren(*item, *node);
    return copy;
}

// Writes the tree into the model, but does nothing if the document is unmodified or a game is
// running. A caller that has just changed an element must therefore call MarkModified first.
void CTreatmentTree::UpdateModel()
{
    if (!m_document.IsModified() || !IsEditable())
        return;
    CGameParam& treatment = m_document.GetTreatment();
    StoreParam(treatment.GetGenParam());
    // The ids and the parameter table are brought into line with the stored elements before the
    // other views are told to read them.
    treatment.GetGenParam().AssignIds();
    treatment.AdjustParamTable();
    // Passing this tree as the sender lets its own OnUpdate ignore the call.
    m_document.UpdateAllViews(this);
}

void CTreatmentTree::HandBackState(CServerDoc& document)
{
    GetExpansionStates(document.m_expansionStates);
}

// Reads the tree again from the model, so edits that UpdateModel has not stored yet are lost. The
// expansion states are saved first, because deleting the nodes would take them along.
void CTreatmentTree::RebuildTree()
{
    CChangeBatch batch(*this);
    GetExpansionStates(m_document.m_expansionStates);
    BuildTreeAfresh();
    SetExpansionStates(m_document.m_expansionStates);
}

void CTreatmentTree::BuildTreeAfresh()
{
    CChangeBatch batch(*this);
    DeleteAllItems();
    InsertBackground(m_document.GetTreatment().GetGenParam());
}

// Carries stage names from the model into the tree, the opposite direction to UpdateModel. Root i
// is matched with stage i - 1, and the loop ends with the shorter of the two; with 3 stages in the
// model and 5 in the tree, the last 2 keep their names.
void CTreatmentTree::UpdateStageNames()
{
    CChangeBatch batch(*this);
    const CGenParam& background = m_document.GetTreatment().GetGenParam();
    for (int i = 1; i < GetRootCount() && i - 1 < background.m_stages.GetSize(); ++i) {
        auto* stage = dynamic_cast<EEXStage*>(GetRoot(i)->GetElement());
        const auto* source = static_cast<const EEXStage*>(background.m_stages.GetItem(i - 1));
        if (!stage)
            continue;
        stage->m_name = source->m_name;
        SetItemText(GetRoot(i), source->GetDescription());
    }
}

void CTreatmentTree::SelectItemAtPath(const CTreePosition& position)
{
    SelectItemAtPositions(position);
}

// Reacts to changes made by another view and ignores calls without a sender or from this tree
// itself.
void CTreatmentTree::OnUpdate(IServerDocView* sender)
{
    if (!sender || sender == this || !GetRootItem())
        return;
    auto* background = dynamic_cast<CGenParam*>(GetRootItem()->GetElement());
    if (!background)
        return;
    const CGenParam& model = m_document.GetTreatment().GetGenParam();
    // The background node holds its own copy of these numbers. Left as they were, the next
    // StoreParam would write the old values over the new ones in the model.
    background->numsubjects = model.numsubjects;
    background->numpracticeperiods = model.numpracticeperiods;
    background->numactualperiods = model.numactualperiods;
}

void CTreatmentTree::MarkModified() { m_document.SetModifiedFlag(true); }

// ---- Placement ------------------------------------------------------------------------------

bool CTreatmentTree::IsEditable() const
{
    // A document without a game, or with one that is not running, may be edited.
    const CGame* game = m_document.GetGame();
    return !(game && game->IsRunning());
}

// The background has to stay as root 0, and text lines change through their program alone. Other
// nodes are judged by the base class.
bool CTreatmentTree::CanRemoveItem(const CTreeNode* node) const
{
    if (!IsEditable() || !node || !node->GetElement() || node == GetRootItem())
        return false;
    return CStageTree::CanRemoveItem(node);
}

// Decides whether element may stand at place, where index is the position it would take. The top
// level and the children of the background are judged here, other parents mostly by CStageTree.
bool CTreatmentTree::CanInsertAt(const CTreePlace& place, const EEXObject& element) const
{
    // Index 0 at the top level belongs to the background, so stages start at 1.
    if (!place.parent)
        return Is<EEXStage>(&element) && place.index > 0;
    const EEXObject* parent = place.parent->GetElement();
    if (!parent)
        return false;
    // The neighbours the element would get: the node now at index moves behind it. Either is null
    // at the end of the list.
    const CTreeNode* prevNode = GetSibling(place.parent, place.index - 1);
    const CTreeNode* nextNode = GetSibling(place.parent, place.index);
    const EEXObject* prev = prevNode ? prevNode->GetElement() : nullptr;
    const EEXObject* next = nextNode ? nextNode->GetElement() : nullptr;
    if (Is<CGenParam>(parent)) {
        // Tables stay together at the front, at index 0 or after another table.
        // GetTableDeclarations depends on this when it stops at the first child of another kind.
        if (Is<EEXDatabaseInfo>(&element))
            return !prev || Is<EEXDatabaseInfo>(prev);
        // Programs come after the tables and before the connectors and screens. With the children
        // table, table, screen, index 2 is allowed, and index 1 is refused because it would split
        // the tables. The screens come last, so a missing next neighbour means a place behind
        // them.
        if (Is<EEXAnyProgram>(&element))
            return prev && next &&
                   (Is<EEXAnyProgram>(prev) || Is<EEXAnyProgram>(next) ||
                    (Is<EEXDatabaseInfo>(prev) && (Is<EEXConnector>(next) || Is<EEXScreen>(next))));
        // Connectors form the group between the programs, or the tables if there are no programs,
        // and the screens.
        if (Is<EEXConnector>(&element) && !Is<EEXConnectorIn>(&element) &&
            !Is<EEXConnectorOut>(&element))
            return prev && next &&
                   (Is<EEXConnector>(prev) || Is<EEXConnector>(next) ||
                    (Is<EEXScreen>(next) &&
                     (Is<EEXAnyProgram>(prev) || Is<EEXDatabaseInfo>(prev))));
        return false;
    }
    // An item normally takes checkers and programs, but one inside an inlet or outlet takes no
    // children.
    if (Is<EEXInfoItem>(parent) && place.parent->GetParent()) {
        const EEXObject* grandParent = place.parent->GetParent()->GetElement();
        if (Is<EEXConnectorIn>(grandParent) || Is<EEXConnectorOut>(grandParent))
            return false;
    }
    return CStageTree::CanInsertAt(place, element);
}

bool CTreatmentTree::CheckStageLimit() const
{
    // The background is one of the roots and is not counted. The test runs before the insertion,
    // so it already refuses when kMaxStages stages exist.
    if (GetRootCount() - 1 >= kMaxStages) {
        ShowMessage(StrFormat(kStageLimitMessage, kMaxStages));
        return false;
    }
    return true;
}

// Other kinds of element, and a null node, are not limited.
bool CTreatmentTree::CheckInsertLimit(const CTreeNode* node) const
{
    if (node && Is<EEXStage>(node->GetElement()))
        return CheckStageLimit();
    return true;
}

// Allows a screen to be pasted over the selected screen, for the case that FindInsertPlace finds
// no room for another one.
bool CTreatmentTree::FindReplacePlace(const CTreeNode* selected, const EEXObject& element,
                                      CTreePlace& place) const
{
    if (!IsEditable() || !selected || !Is<EEXScreen>(&element) ||
        !Is<EEXScreen>(selected->GetElement()))
        return false;
    // The selected screen's own place: once it is deleted the new one takes its index.
    place = CTreePlace{selected->GetParent(), IndexOf(selected)};
    return true;
}

// ---- Commands -------------------------------------------------------------------------------

bool CTreatmentTree::IsNewElementEnabled(int command) const
{
    const CNewElementCommand* entry = FindNewElementCommand(command);
    if (!entry || !IsEditable())
        return false;
    // The search for a place depends on the kind of element, so one is made for the test and
    // discarded. The stage limit is not asked here; OnNewElement reports it.
    std::unique_ptr<EEXStageTreeItem> element = entry->create();
    CTreePlace place;
    return FindInsertPlace(GetSelectedItem(), *element, entry->prefersBehind, place);
}

void CTreatmentTree::OnNewElement(int command)
{
    const CNewElementCommand* entry = FindNewElementCommand(command);
    if (!entry || !IsEditable())
        return;
    CTreeNode* selected = GetSelectedItem();
    std::unique_ptr<EEXStageTreeItem> element = entry->create();
    CTreePlace place;
    if (!FindInsertPlace(selected, *element, entry->prefersBehind, place)) {
        MessageBeep();
        return;
    }
    if (Is<EEXStage>(element.get()) && !CheckStageLimit()) {
        MessageBeep();
        return;
    }
    // Remembered because inserting and editing can set the flag. If the user gives up the new
    // element, a document that was unmodified before becomes unmodified again.
    const bool wasModified = m_document.IsModified();
    const bool changed = InsertAndEdit(*element, place, selected);
    if (!changed && !wasModified)
        m_document.SetModifiedFlag(false);
}

// Inserts the copied element at a fitting place or, for a screen, in place of the selected one.
// The tests that can refuse come before the deletion, so a refused paste leaves the tree
// unchanged.
void CTreatmentTree::OnEditPaste()
{
    CChangeBatch batch(*this);
    CTreeNode* selected = GetSelectedItem();
    if (!selected)
        return;
    auto* clip = GetClipboard<EEXStageTreeClip>();
    if (!clip || !clip->m_element)
        return;
    const EEXObject& element = *clip->m_element;
    // Tables are not pasted, wherever the selection is.
    if (Is<EEXDatabaseInfo>(&element))
        return;
    CTreePlace place;
    bool activeScreen = false;
    bool replacing = false;
    if (!FindInsertPlace(selected, element, true, place)) {
        if (!FindReplacePlace(selected, element, place))
            return;
        replacing = true;
        // Has to be read before the selected screen is deleted. The waiting screen is the last
        // child, so a screen with a sibling after it is the active one.
        activeScreen = GetNextSibling(selected) != nullptr;
    }
    if (Is<EEXStage>(&element) && !CheckStageLimit())
        return;
    // From here on selected is no longer valid. The place still is, as it consists of the parent
    // and an index.
    if (replacing)
        DeleteTreeSubtree(selected);
    CTreeNode* inserted = nullptr;
    if (Is<EEXScreen>(&element)) {
        // The pasted screen takes the place's active or waiting flag, which decides its label
        // and whether it may hold buttons.
        std::unique_ptr<EEXScreen> screen(static_cast<EEXScreen*>(element.Clone()));
        // Without this, a copied waiting screen pasted over an active one would be shown as a
        // waiting screen.
        if (replacing)
            screen->m_isActiveScreen = activeScreen ? 1 : 0;
        inserted = InsertScreen(*screen, place, screen->m_isActiveScreen != 0);
    } else
        inserted = InsertElementTree(element, place);
    SelectItem(inserted);
    int index = 0;
    // Opens and closes the new nodes as they were when copied. index starts at the first stored
    // state and is carried along through the subtree.
    SetSubtreeExpansionStates(inserted, clip->m_expansionStates, index);
    MarkModified();
}

// The search starts if the dialog returns true; without a dialog nothing happens.
void CTreatmentTree::OnEditFind(const FindDialogFunction& dialog)
{
    if (dialog && dialog(GetFindInfo()))
        OnEditFindNext();
}

void CTreatmentTree::OnEditFindNext()
{
    if (!FindFrom(true))
        MessageBeep();
}

// Searches the labels of the nodes in pre-order, beginning next to the selected one, and selects
// the first match. It does not wrap round: with the last node selected, a search downwards ends at
// once and returns false.
bool CTreatmentTree::FindFrom(bool)
{
    CChangeBatch batch(*this);
    const CFindInfo& find = GetFindInfo();
    if (find.m_text.empty())
        return false;
    const std::vector<CTreeNode*> nodes = PreOrder();
    if (nodes.empty())
        return false;
    const int count = static_cast<int>(nodes.size());
    int start = -1;
    for (int i = 0; i < count; ++i)
        if (nodes[static_cast<size_t>(i)] == GetSelectedItem())
            start = i;
    const int step = find.m_down ? 1 : -1;
    // With nothing selected, the search covers the whole tree, from the first node downwards or
    // from the last one upwards. Otherwise the selected node is skipped, so repeating the command
    // moves on to the next match.
    int i = start < 0 ? (find.m_down ? 0 : count - 1) : start + step;
    for (; i >= 0 && i < count; i += step) {
        CTreeNode* node = nodes[static_cast<size_t>(i)];
        if (!find.Matches(node->GetLabel()))
            continue;
        // The match may lie inside closed nodes, so its ancestors are opened before it is
        // selected.
        for (CTreeNode* parent = node->GetParent(); parent; parent = parent->GetParent())
            ExpandItem(parent);
        SelectItem(node);
        return true;
    }
    return false;
}

// ---- Editing one element --------------------------------------------------------------------

std::unique_ptr<EEXStageTreeItemArray> CTreatmentTree::GetTableDeclarations() const
{
    // Holds clones owned by the caller, so what is done with them leaves the tree's own tables
    // alone. Empty if there is no background.
    auto declarations = std::make_unique<EEXStageTreeItemArray>();
    const CTreeNode* background = GetRootItem();
    if (!background)
        return declarations;
    for (int i = 0; i < background->GetChildCount(); ++i) {
        auto* table = dynamic_cast<EEXDatabaseInfo*>(background->GetChild(i)->GetElement());
        // The tables are the first children of the background, so the first other kind ends them.
        if (!table)
            break;
        declarations->Add(std::unique_ptr<EEXDatabaseInfo>(table->Clone()));
    }
    return declarations;
}

// Fills tables with the variables that exist at the point where target stands, by walking the tree
// in order up to it. Returns false if an element on the way fails its check. Without a background
// there is nothing to build, and the result is true.
bool CTreatmentTree::BuildVariableContext(CTreeNode* target,
                                          const EEXStageTreeItemArray& tableDeclarations,
                                          CMultiVarTable& tables)
{
    const CTreeNode* root = GetRootItem();
    const auto* background = root ? dynamic_cast<const CGenParam*>(root->GetElement()) : nullptr;
    if (!background)
        return true;
    tables.SetAutoscope(background->noAutoscope ? 0 : 1);
    for (int i = 0; i < tableDeclarations.GetSize(); ++i)
        static_cast<EEXDatabaseInfo*>(tableDeclarations.GetItem(i))
            ->CreateTable(tables, *background);
    // The walk begins with the globals and subjects tables as its context. That is why
    // EnterElementContext adds no level for plot inputs, inlets and outlets on the subjects table.
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    EEXStageTreeItemPath path;
    bool found = false;
    // Ends at the root that contains target; the stages after it are neither checked nor declared.
    for (int i = 0; i < GetRootCount() && !found; ++i)
        if (!CheckItemsBefore(GetRoot(i), tables, target, path, found))
            return false;
    return true;
}

namespace {
// The context levels an element opens for the elements below it.
void EnterElementContext(EEXStageTreeItem& element, CMultiVarTable& tables,
                         EEXStageTreeItemPath& path)
{
    EEXStageTreeItem* e = &element;
    if (auto* input = dynamic_cast<EEXPlotInput*>(e)) {
        if (input->action == plotInputNew) {
            // The path does not contain the element itself yet, so its parent is the enclosing
            // element. An input with another action directly inside a plot graph leaves the level
            // the graph has opened.
            if (input->table != g_tableSubjects)
                tables.PushContext(input->table, 0);
        } else if (Is<EEXPlotGraph>(path.GetParent()) && tables.GetContextCount() > 0)
            tables.PopContext();
    } else if (auto* graph = dynamic_cast<EEXPlotGraph*>(e))
        tables.PushContext(graph->table, 0);
    else if (auto* box = dynamic_cast<EEXContractWorkWindow*>(e))
        tables.PushContext(box->table, 0);
    else if (auto* chat = dynamic_cast<EEXChatterbox*>(e)) {
        // A chat box without an input variable opens no level.
        if (!chat->inputvariable.empty())
            tables.PushContext(chat->table, 0);
    } else if (auto* sequence = dynamic_cast<EEXSlideSequence*>(e))
        tables.PushContext(sequence->table, 0);
    else if (auto* inlet = dynamic_cast<EEXConnectorIn*>(e)) {
        if (inlet->table != g_tableSubjects)
            tables.PushContext(inlet->table, 0);
    } else if (auto* outlet = dynamic_cast<EEXConnectorOut*>(e)) {
        if (outlet->table != g_tableSubjects)
            tables.PushContext(outlet->table, 0);
    }
}

// The elements whose own check runs before a later element is edited.
bool IsCheckedBeforeEditing(const EEXStageTreeItem& element)
{
    // A failed check of one of these stops the walk, and EditItem then asks for earlier errors to
    // be fixed first.
    return Is<EEXInfoItem>(&element) || Is<EEXProgram>(&element) || Is<EEXPlotInput>(&element) ||
           Is<EEXChatterbox>(&element);
}

// The elements whose own variables (inputs, event times, assigned variables) exist for the
// elements after them.
bool DeclaresForLaterElements(const EEXStageTreeItem& element)
{
    // Wider than the list of checked kinds: buttons, triggers and inlets declare variables without
    // being checked here.
    return Is<EEXInfoItem>(&element) || Is<EEXProgram>(&element) || Is<EEXPlotInput>(&element) ||
           Is<EEXContractButton>(&element) || Is<EEXChatterbox>(&element) ||
           Is<EEXOnOffTrigger>(&element) || Is<EEXConnectorIn>(&element);
}
}  // namespace

// Visits node and its subtree in tree order. found tells whether target was reached, while the
// result is false just for a failed check, so callers must look at both.
bool CTreatmentTree::CheckItemsBefore(CTreeNode* node, CMultiVarTable& tables, CTreeNode* target,
                                      EEXStageTreeItemPath& path, bool& found)
{
    // The target is left before its own check and declarations, so an element with errors can
    // still be opened for editing.
    found = node == target;
    if (found)
        return true;
    EEXObject* object = node->GetElement();
    if (!object)
        return true;
    // Takes back the levels opened below when the node is left, so that its siblings start from
    // the same context. Keep turns this off.
    CVarTableContextSaver saver(tables);
    auto* element = dynamic_cast<EEXStageTreeItem*>(object);
    if (element) {
        // The check comes before the declaration, so the element is checked against what the
        // elements before it have declared.
        if (IsCheckedBeforeEditing(*element)) {
            CTreePosition position;
            if (!element->Check(&path, tables, position))
                return false;
        }
        if (auto* table = dynamic_cast<EEXDatabaseInfo*>(element)) {
            table->CreateTable(tables, m_document.GetTreatment().GetGenParam());
        } else if (DeclaresForLaterElements(*element))
            element->DeclareVariables(tables, &path);
        // Comes after the element's own check and declaration, which still belong to the
        // surrounding context; the new level is meant for its children.
        EnterElementContext(*element, tables, path);
    }
    if (node->GetChildCount() > 0) {
        // The path holds the tree's own copies; nothing on it is owned by the walk.
        std::optional<EEXStageTreeItemPathScope> scope;
        // Puts the element on the path while its children are visited. An object that is no
        // EEXStageTreeItem adds nothing.
        if (element)
            scope.emplace(&path, *element);
        for (int i = 0; i < node->GetChildCount(); ++i) {
            if (!CheckItemsBefore(node->GetChild(i), tables, target, path, found))
                return false;
            if (found) {
                // The target's enclosing levels stay for its dialog.
                saver.Keep();
                return true;
            }
        }
    }
    return true;
}

// Opens the dialog for the selected element and returns whether it was changed. Other elements
// stay in the tree until the next UpdateModel, but changes to the background, or to a program
// directly below it, are stored at once.
bool CTreatmentTree::EditItem()
{
    if (!IsEditable())
        return false;
    CTreeNode* node = GetSelectedItem();
    // A selected text line stands for its program, so the parent is edited.
    if (node && !node->GetElement())
        node = node->GetParent();
    if (!node || !node->GetElement())
        return false;
    IElementEditHost* host = GetElementEditHost();

    if (auto* background = dynamic_cast<CGenParam*>(node->GetElement())) {
        if (!host || !host->EditGeneralParameters(*background))
            return false;
        // UpdateModel does nothing for an unmodified document, so the flag must be set first. The
        // second call leaves it set whatever the update did to it.
        MarkModified();
        UpdateModel();
        MarkModified();
        return true;
    }
    auto* element = dynamic_cast<EEXStageTreeItem*>(node->GetElement());
    if (!element) {
        MessageBeep();
        return false;
    }
    // The context below gets a plain pointer to these clones and to tables, so both must live
    // until EditWithHost has returned.
    std::unique_ptr<EEXStageTreeItemArray> declarations = GetTableDeclarations();
    CMultiVarTable tables(1);
    CCheckModeScope checkMode(tables);
    if (!BuildVariableContext(node, *declarations, tables)) {
        ShowMessage(kFixErrorsFirstMessage);
        return false;
    }
    CElementEditContext context;
    context.variables = &tables;
    context.isNew = IsEditingNew();
    const bool connector = Is<EEXConnector>(element) || Is<EEXOnOffTrigger>(element);
    // Connectors and triggers are edited without the table declarations, so their host must expect
    // null.
    context.tableDeclarations = connector ? nullptr : declarations.get();
    const bool changed = EditWithHost(node, *element, context);

    // The label and the text lines are built again even if nothing was changed. The lines are
    // derived from the program text and would otherwise show the old one.
    if (auto* program = dynamic_cast<EEXProgram*>(element)) {
        SetItemText(
            node, node->IsExpanded() ? program->GetShortDescription() : program->GetDescription());
        ShowTextLines(program->GetProgramText(), node);
        if (changed) {
            MarkModified();
            // Programs of the background go into the model straight away, so the other views are
            // told as well; programs elsewhere wait for the next UpdateModel.
            if (node->GetParent() == GetRootItem())
                UpdateModel();
        }
        return changed;
    }
    SetItemText(node, element->GetDescription());
    if (changed)
        MarkModified();
    return changed;
}
