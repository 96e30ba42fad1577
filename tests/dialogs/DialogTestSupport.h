#pragma once
// What the form tests share: a scripted runner in place of the window, the editing tables of a
// default treatment with a few variables, and steps that type values and press OK or Cancel.

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "dialogs/FormModel.h"
#include "treatment/params/GenParam.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Runs forms by a script: each RunModal opens the form and takes the next step, which plays
// the user's part and tells whether the form closed with OK.
class CScriptedRunner : public IFormRunner {
public:
    using Step = std::function<bool(CForm&)>;

    bool RunModal(CForm& form) override
    {
        form.SetRunner(this);
        form.Open();
        m_opened.push_back(form.Descriptor().m_resourceId);
        if (m_steps.empty())
            return false;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        return step(form);
    }
    void Then(Step step) { m_steps.push_back(std::move(step)); }

    std::deque<Step> m_steps;
    std::vector<int32_t> m_opened;
};

// Control values to type, by control id.
using CTyped = std::map<int32_t, std::string>;

inline void Type(CForm& form, const CTyped& typed)
{
    for (const auto& [id, text] : typed)
        form.Values().Set(id, text);
}

// Types the values and presses OK once; the result of the OK rule.
inline bool TypeAndOk(CForm& form, const CTyped& typed)
{
    Type(form, typed);
    return form.OnOK();
}

// A step: type, press OK; when OK is refused, Cancel.
inline CScriptedRunner::Step OkWith(CTyped typed)
{
    return [typed](CForm& form) { return TypeAndOk(form, typed); };
}
inline CScriptedRunner::Step Cancel()
{
    return [](CForm&) { return false; };
}

// The variables table of an editing context: the default treatment's declared tables, with
// the subject variables x (real) and name (string) and the global variable g (real).
class CEditTables {
public:
    CEditTables()
    {
        CCheckModeScope checkMode(m_tables);
        m_genParam.RunBackgroundPrograms(m_tables);
        m_tables.SetContext2("subjects", 0, "subjects", 0);
        ParseProgram("x = 1; name = \"a\";")->Check(m_tables);
        m_tables.SetContext1("globals", 0);
        ParseProgram("g = 2;")->Check(m_tables);
        m_tables.SetContext2("globals", 0, "subjects", 0);
    }

    CGenParam m_genParam;
    CMultiVarTable m_tables{1};
};

// Collects what is shown while it lives.
class CShownMessages {
public:
    CShownMessages() : m_scope(m_ui) {}
    std::vector<std::string>& Shown() { return m_ui.m_shown; }
    CRecordingMessageUi m_ui;

private:
    CScopedMessageUi m_scope;
};
