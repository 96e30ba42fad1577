#pragma once
// The element base of a treatment's tree. Everything below a treatment's general parameters
// (stages, screens, boxes, items, buttons, checkers, programs, table declarations, ...) and every
// element of a questionnaire is an EEXStageTreeItem. The base fixes the operations that every
// element answers; each element family lives in a file of its own (Stage.h, Screen.h,
// Programs.h, DatabaseInfo.h, Window.h, Boxes.h, ItemBoxes.h, ContractBoxes.h, Chatterbox.h,
// Multimedia.h, SlideShow.h, PlotWindow.h, PlotItems.h, InfoItem.h, ContractButton.h,
// Checker.h, OnOffTrigger.h, Connectors.h).
//
// Invariants:
// - An element has exactly one owner. Children are owned by EEXStageTreeItemArray lists (or, for
//   a stage's two screens, embedded); a list deletes its members with it. A copy never shares
//   anything with its source: children are cloned, parsed expressions and programs are cloned
//   or parsed again, compiled forms are never copied.
// - The id is -1 until the treatment is numbered; the compiled mark is set while the element's
//   expressions are compiled for a run and cleared when they are released.
// - Each operation that visits children has its own child order, written out in the file of
//   that operation and never derived from another one: the tree rules (TreeRules.cpp, the order
//   of the tree and of the text form), the numbering (ElementNumbering.cpp, the order the
//   clients compute ids in) and the release of compiled forms (ElementRelease.cpp). The orders
//   differ from class to class (a stage numbers its connectors before its programs, the tree
//   shows its programs first).
// - Walks over the tree (the variable passes, the checks) carry an element path
//   (EEXStageTreeItemPath): the elements from the outermost one of the walk down to the parent of
//   the element visited, or no path at all. An element pushes itself before it visits its
//   children with an EEXStageTreeItemPathScope, which pops it again on every way out; nothing
//   else changes a path.

#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMultiVarTable;
class CTreePosition;
class EEXExportFile;
class EEXImportFile;
class EEXStageTreeItemPath;
class EEXStageTreeItemRefArray;

class EEXStageTreeItem : public EEXObject {
    VX_DECLARE_CLASS(EEXStageTreeItem)
public:
    // Id -1, not compiled.
    EEXStageTreeItem() = default;
    ~EEXStageTreeItem() override = default;
    // Elements are copied through their Clone and CopyFrom operations only.
    EEXStageTreeItem(const EEXStageTreeItem&) = delete;
    EEXStageTreeItem& operator=(const EEXStageTreeItem&) = delete;

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    bool IsPrecompiled() const { return m_precompiled != 0; }

    // Prepares a new child for reading its text block. The base does nothing.
    virtual void ResetForImport() {}

    // Tree rules. The base element may be removed, contains nothing, and accepts a child
    // between two siblings when it can contain it at all.
    virtual bool IsRemovable() const { return true; }
    virtual bool CanContain(const EEXStageTreeItem& child) const;
    virtual bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                  const EEXStageTreeItem* next) const;
    // True when other is of exactly this element's class.
    virtual bool IsSameClass(const EEXObject& other) const;

    // Numbering: the element takes the id counter, is stored at that index of the
    // element-by-id list, the counter grows by one, then the element's children are numbered
    // in its numbering order. The base numbers only itself.
    virtual void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index);

    // The three variable passes: declare the variables the element creates, collect those its
    // expressions show on the clients, collect those its inputs set. The base does nothing.
    virtual void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path);
    virtual void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                  EEXStageTreeItemPath* path);
    virtual void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                       EEXStageTreeItemPath* path);

    // Run-time predicates of the element and its children. The base has none of them.
    virtual bool HasInput() const { return false; }
    virtual bool HasEndingButton() const { return false; }
    virtual int32_t CountEndingButtons() const { return 0; }
    virtual bool HasNoRecordButton() const { return false; }

    // Compiled forms for a run. Releasing deletes the compiled forms of the element and its
    // children and clears the compiled mark; it may be called at any time. The base has none.
    virtual void ReleasePrecompiled() {}
    virtual void Precompile(CMultiVarTable& tables, int32_t mode);

    // The element's label in the tree and in messages (the base: its description), its
    // description (the base: empty) and its short description (the base label).
    virtual std::string GetLabel() const { return GetDescription(); }
    virtual std::string GetDescription() const { return {}; }
    virtual std::string GetShortDescription() const { return EEXStageTreeItem::GetLabel(); }
    // Shows "Error: <message>\nItem: "<label of element>"".
    virtual void ShowError(const std::string& message, const EEXStageTreeItem& element) const;

    // The text form (ElementTextExport.cpp, ElementTextImport.cpp; the lists that take boxes:
    // plots/BoxTextImport.cpp). ExportText writes the element's block: its keyword, for most kinds
    // its quoted name, its options and its children (the base writes nothing). ImportText reads
    // such a block after its keyword: the header (ImportHeader, up to the opening brace), then each
    // word as an option (ImportOption, false when it is none of the element's) or as a child
    // (ImportChild: the new child, appended to its list, or null when the word names no child),
    // then the closing brace. The base header is the opening brace alone; the base takes no option
    // and no child. Every error goes to the file's one error report; ImportText is true without
    // one.
    virtual void ExportText(EEXExportFile& file) const;
    virtual bool ImportText(EEXImportFile& file);
    virtual bool ImportHeader(EEXImportFile& file);
    virtual bool ImportOption(EEXImportFile& file, const std::string& identifier);
    virtual EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier);

    // The consistency checks of the element and its children in the check's table set, which
    // leave the place of the first error in the position (ElementChecks*.cpp). The base
    // passes; only table declarations check their declared types.
    virtual bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position);
    virtual bool CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position);

protected:
    // The element initialiser: id -1, not compiled.
    void Init()
    {
        m_id = -1;
        m_precompiled = 0;
    }
    // The base part of every copy body: the id (nothing when source is this element).
    void CopyFrom(const EEXStageTreeItem& source);
    void SetPrecompiled(bool precompiled) { m_precompiled = precompiled ? 1 : 0; }

private:
    int32_t m_id = -1;
    int32_t m_precompiled = 0;
};

// A new element of class T (its constructor gives the class defaults) holding the copy of
// element made by T's copy body, with or without the children: the Clone and
// CloneWithoutChildren of the classes whose copy body takes that flag.
template <class T>
T* CloneWithCopyBody(const T& element, bool withoutChildren)
{
    auto copy = std::make_unique<T>();
    copy->CopyFrom(element, withoutChildren);
    return copy.release();
}

// A new copy of element with its static type, owned by the caller.
template <class T>
std::unique_ptr<T> CloneElement(const T& element)
{
    return std::unique_ptr<T>(static_cast<T*>(element.Clone()));
}

// An ordered child list that owns its members: its destructor deletes them, its copy deletes its
// own members and holds clones of the other list's. Stored as the owning object array (int32
// count, then one object record per member). Members are never null and never held twice.
class EEXStageTreeItemArray : public EEXObArray {
    VX_DECLARE_CLASS(EEXStageTreeItemArray)
public:
    EEXStageTreeItemArray() = default;
    EEXStageTreeItemArray(const EEXStageTreeItemArray& source) = default;
    EEXStageTreeItemArray& operator=(const EEXStageTreeItemArray& source) = default;
    ~EEXStageTreeItemArray() override = default;

    EEXStageTreeItemArray* Clone() const override { return new EEXStageTreeItemArray(*this); }
    // Unless other is this list: deletes the members and holds clones of other's members.
    void CopyFrom(const EEXStageTreeItemArray& other) { Copy(other); }
    // The same, or, for the copies without children, only deletes the members.
    void CopyFrom(const EEXStageTreeItemArray& other, bool withoutChildren)
    {
        if (withoutChildren)
            DeleteAll();
        else
            Copy(other);
    }

    // The member at index; CInvalidArgException outside 0 .. size-1.
    EEXStageTreeItem* GetItem(int index) const;
    // Removes the last member from the list and hands it to the caller (the list must not be
    // empty: CInvalidArgException).
    std::unique_ptr<EEXStageTreeItem> RemoveLast();
    // Appends the element and returns it; the list owns it.
    template <class T>
    T* Add(std::unique_ptr<T> element)
    {
        T* added = element.get();
        AddItem(std::unique_ptr<EEXStageTreeItem>(std::move(element)));
        return added;
    }

    // The operations forwarded to every member in order (the size is read once).
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index);
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path);
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path);
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path);
    void ReleasePrecompiled();
    void Precompile(CMultiVarTable& tables, int32_t mode);
    // True when a member is true; the count is the members' sum.
    bool HasInput() const;
    bool HasEndingButton() const;
    int32_t CountEndingButtons() const;
    bool HasNoRecordButton() const;
    // Each member's text block, in order.
    void ExportText(EEXExportFile& file) const;
    // Appends the members' non-empty labels in order, each after "; " when the text is not
    // empty by then.
    void GetDescription(std::string& text) const;
    // For each member in order: the position's Next, then the member's check; false at the
    // first member that fails (the rest are not checked).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position);
    bool CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position);

private:
    void AddItem(std::unique_ptr<EEXStageTreeItem> element);
};

// An ordered list of elements that it does not own; destroying it deletes nothing. As the
// element-by-id list of a numbered treatment it holds at index i the element whose id is i
// (entries may be null). Whoever numbers a tree empties the list first, so that it never names
// an element of an earlier numbering; ids that come from outside are looked up with
// FindElement, which checks the index, the entry and the element's kind.
class EEXStageTreeItemRefArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // The member at index; CInvalidArgException outside 0 .. size-1.
    EEXStageTreeItem* GetItem(int index) const;
    void Add(EEXStageTreeItem* element) { m_items.push_back(element); }
    // Stores element at index (CInvalidArgException for a negative index); a shorter list
    // first grows to index + 1 with null entries. An element stored there before is replaced,
    // not deleted.
    void SetAtGrow(int index, EEXStageTreeItem* element);
    void RemoveAll() { m_items.clear(); }
    const std::vector<EEXStageTreeItem*>& Items() const { return m_items; }

    // The element of kind T (the class or one derived from it) stored at id; null when id is
    // outside the list, the entry is empty or the element is of another kind.
    template <class T = EEXStageTreeItem>
    T* FindElement(int32_t id) const
    {
        if (id < 0 || id >= GetSize())
            return nullptr;
        return dynamic_cast<T*>(m_items[static_cast<size_t>(id)]);
    }

private:
    std::vector<EEXStageTreeItem*> m_items;
};

// The element path of a walk: the elements from the outermost one of the walk down to the
// parent of the element visited. Only EEXStageTreeItemPathScope pushes and pops, so a path is
// as it was after every walk, also when an exception ends it.
class EEXStageTreeItemPath {
public:
    EEXStageTreeItemPath() = default;
    EEXStageTreeItemPath(const EEXStageTreeItemPath&) = delete;
    EEXStageTreeItemPath& operator=(const EEXStageTreeItemPath&) = delete;

    int GetSize() const { return static_cast<int>(m_elements.size()); }
    bool IsEmpty() const { return m_elements.empty(); }
    // The element at depth index (0 the outermost); CInvalidArgException outside the path.
    EEXStageTreeItem* GetItem(int index) const;
    // The innermost element (the parent of the element visited), or null.
    EEXStageTreeItem* GetParent() const { return m_elements.empty() ? nullptr : m_elements.back(); }

private:
    friend class EEXStageTreeItemPathScope;
    std::vector<EEXStageTreeItem*> m_elements;
};

// Pushes an element onto an element path for the lifetime of the scope and pops it again on
// every way out (an exception included); with no path it does nothing.
class EEXStageTreeItemPathScope {
public:
    EEXStageTreeItemPathScope(EEXStageTreeItemPath* path, EEXStageTreeItem& element) : m_path(path)
    {
        if (m_path)
            m_path->m_elements.push_back(&element);
    }
    ~EEXStageTreeItemPathScope()
    {
        if (m_path)
            m_path->m_elements.pop_back();
    }
    EEXStageTreeItemPathScope(const EEXStageTreeItemPathScope&) = delete;
    EEXStageTreeItemPathScope& operator=(const EEXStageTreeItemPathScope&) = delete;

private:
    EEXStageTreeItemPath* m_path;
};
