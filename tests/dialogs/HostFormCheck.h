#pragma once
// The dialog host opens an element's form: with a script that cancels, Edit opens exactly the
// form of the given resource and answers false, and the form the host creates has the caption.

#include "DialogTestSupport.h"

#include "dialogs/DialogHost.h"

// The form the host creates for the element (null when there is none).
inline std::unique_ptr<CForm> ExpectHostOpens(EEXStageTreeItem& element,
                                              const CElementEditContext& context, int32_t resource,
                                              const std::string& caption)
{
    SCOPED_TRACE(resource);
    CScriptedRunner runner;
    CDialogHost host(runner);
    EXPECT_FALSE(host.Edit(element, context));
    EXPECT_EQ(runner.m_opened, std::vector<int32_t>{resource});
    std::unique_ptr<CForm> form = CDialogHost::CreateElementForm(element, context);
    EXPECT_NE(form, nullptr);
    if (form) {
        EXPECT_EQ(form->Descriptor().m_caption, caption);
    }
    return form;
}
