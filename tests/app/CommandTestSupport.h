#pragma once
// What the tests of the menus' commands share, with and without windows: a file dialog that
// answers from a script and a stored empty treatment document.

#include "core/FileDialog.h"
#include "session/ServerDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each form answers with its scripted choice; an empty choice is Cancel. The questions are
// recorded ("open <filter>", "one <extension> <name>", "save <extension> <name>").
class CScriptedCommandDialog : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        m_asked.push_back("open " + filter);
        paths = m_open;
        return !paths.empty();
    }
    bool ChooseFileToOpen(const std::string& extension, std::string& path) override
    {
        m_asked.push_back("one " + extension + " " + path);
        path = m_one;
        return !path.empty();
    }
    bool ChooseFileToSave(const std::string& extension, std::string& path) override
    {
        m_asked.push_back("save " + extension + " " + path);
        path = m_save;
        return !path.empty();
    }
    std::vector<std::string> m_open;
    std::string m_one, m_save;
    std::vector<std::string> m_asked;
};

// A new empty treatment stored at the path.
inline void WriteEmptyTreatment(const std::string& path)
{
    CServerDoc document;
    document.OnNewDocument();
    ASSERT_TRUE(document.OnSaveDocument(path));
}
