#pragma once
// Test doubles of the treatment tree: a scripted dialog host that records every edit and
// answers from a list, a beep counter, and a fixture holding a treatment document built from a
// treatment text with its tree.

#include "calc/lang/CalcClasses.h"
#include "calc/tables/MultiVarTable.h"
#include "core/objects/CoreClasses.h"
#include "core/messages/Message.h"
#include "core/services/UserFeedback.h"
#include "editor/ElementEditHost.h"
#include "editor/TreatmentTree.h"
#include "protocol/ProtocolClasses.h"
#include "session/registry/SessionClasses.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/StageTreeItem.h"
#include "treatment/storage/TreatmentClasses.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// One call of the host as the dialog saw it.
struct CEditCall {
    std::string label;  // the element's description
    bool isNew = false;
    int pathSize = 0;
    std::string innermostTable;  // the innermost context level of the variables table
    bool hasDeclarations = false;
};

// The label, or the label of a stage with its start and timeout after a blank.
inline bool LabelIs(const std::string& shown, const std::string& label)
{
    return shown == label || shown.rfind(label + " ", 0) == 0;
}

class CScriptedEditHost : public IElementEditHost {
public:
    // Answers in order; when none is left: m_default.
    std::deque<bool> m_answers;
    bool m_default = true;
    std::vector<CEditCall> m_calls;
    int m_backgroundEdits = 0;

    bool EditElement(EEXStageTreeItem& element, const CElementEditContext& context) override
    {
        CEditCall call;
        call.label = element.GetDescription();
        call.isNew = context.isNew;
        call.pathSize = context.path ? context.path->GetSize() : -1;
        call.hasDeclarations = context.tableDeclarations != nullptr;
        std::vector<std::string> names;
        CLongArray records;
        if (context.variables && context.variables->GetContexts(names, records) && !names.empty())
            call.innermostTable = names.back();
        m_calls.push_back(call);
        return Next();
    }
    bool EditGeneralParameters(CGenParam&) override
    {
        ++m_backgroundEdits;
        return Next();
    }

private:
    bool Next()
    {
        if (m_answers.empty())
            return m_default;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
};

class CBeepCounter : public IUserFeedbackUi {
public:
    CBeepCounter() : m_previous(GetUserFeedbackUi()) { SetUserFeedbackUi(this); }
    ~CBeepCounter() override { SetUserFeedbackUi(m_previous); }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void Beep() override { ++m_beeps; }
    int m_beeps = 0;

private:
    IUserFeedbackUi* m_previous;
};

// The doubles every tree test installs: messages recorded, a scripted dialog host, beeps
// counted.
struct CTreeTestDoubles {
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_uiScope{m_ui};
    CScriptedEditHost m_host;
    CElementEditHostScope m_hostScope{&m_host};
    CBeepCounter m_beeps;
};

// The first node of tree in pre-order whose label is label (LabelIs); fails the test when none.
inline CTreeNode* FindNode(const CStageTree& tree, const std::string& label, int occurrence = 0)
{
    for (CTreeNode* node : tree.PreOrder())
        if (LabelIs(node->GetLabel(), label) && occurrence-- == 0)
            return node;
    ADD_FAILURE() << "no node " << label;
    return nullptr;
}

// The names of the document's stages, in order.
inline std::vector<std::string> StageNames(CServerDoc& document)
{
    std::vector<std::string> names;
    const CGenParam& background = document.GetTreatment().GetGenParam();
    for (int i = 0; i < background.m_stages.GetSize(); ++i)
        names.push_back(static_cast<EEXStage*>(background.m_stages.GetItem(i))->m_name);
    return names;
}

// The classes of stored documents, registered once for the test program.
inline void RegisterTreeTestClasses()
{
    static const bool registered = [] {
        RegisterCoreClasses();
        RegisterCalcClasses();
        RegisterTreatmentClasses();
        RegisterProtocolClasses();
        RegisterSessionClasses();
        return true;
    }();
    (void)registered;
}

class TreeTest : public ::testing::Test, protected CTreeTestDoubles {
protected:
    void SetUp() override { RegisterTreeTestClasses(); }

    // A document read from a treatment text, with its tree.
    void Open(const std::string& text)
    {
        m_tree.reset();
        m_document = std::make_unique<CServerDoc>();
        const std::string path = m_dir.Path("treatment.txt");
        CTempDir::WriteBytes(path, text);
        ASSERT_TRUE(m_document->ImportTextFile(path))
            << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
        m_document->SetModifiedFlag(false);
        m_tree = std::make_unique<CTreatmentTree>(*m_document);
    }
    // A new empty treatment with its tree.
    void OpenNew()
    {
        m_tree.reset();
        m_document = std::make_unique<CServerDoc>();
        m_document->OnNewDocument();
        m_tree = std::make_unique<CTreatmentTree>(*m_document);
    }

    CTreeNode* Node(const std::string& label, int occurrence = 0) const
    {
        return FindNode(*m_tree, label, occurrence);
    }
    // The labels of the children of node (null: the root level).
    std::vector<std::string> Children(const CTreeNode* node) const
    {
        std::vector<std::string> labels;
        for (int i = 0; i < m_tree->GetSiblingCount(node); ++i)
            labels.push_back(m_tree->GetSibling(node, i)->GetLabel());
        return labels;
    }
    // The tree as indented lines of labels.
    std::string Outline() const
    {
        std::string text;
        for (CTreeNode* node : m_tree->PreOrder()) {
            int depth = 0;
            for (CTreeNode* p = node->GetParent(); p; p = p->GetParent())
                ++depth;
            text += std::string(static_cast<size_t>(depth) * 2, ' ') + node->GetLabel() + "\n";
        }
        return text;
    }

    CTempDir m_dir;
    std::unique_ptr<CServerDoc> m_document;
    std::unique_ptr<CTreatmentTree> m_tree;
};
