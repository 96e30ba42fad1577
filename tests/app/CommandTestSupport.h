#pragma once
// What the tests of the menus' commands share, with and without windows: a file dialog that
// answers from a script and a stored empty treatment document.

#include "core/services/FileDialog.h"
#include "session/documents/ServerDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each form answers with its scripted choice; an empty choice is Cancel. The questions are
// recorded ("open <filter>", "one <extension> <name>", "save <extension> <name>"), and the look
// of each ("<title>|<file types>").
class CScriptedCommandDialog : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        m_asked.push_back("open " + filter);
        RecordLook();
        paths = m_open;
        return !paths.empty();
    }
    bool ChooseFileToOpen(const std::string& extension, std::string& path) override
    {
        m_asked.push_back("one " + extension + " " + path);
        RecordLook();
        path = m_one;
        return !path.empty();
    }
    bool ChooseFileToSave(const std::string& extension, std::string& path) override
    {
        m_asked.push_back("save " + extension + " " + path);
        RecordLook();
        path = m_save;
        return !path.empty();
    }
    void RecordLook()
    {
        m_looks.push_back(GetFileDialogLook().title + "|" + GetFileDialogLook().filter);
    }
    std::vector<std::string> m_open;
    std::string m_one, m_save;
    std::vector<std::string> m_asked;
    std::vector<std::string> m_looks;
};

// A new empty treatment stored at the path.
inline void WriteEmptyTreatment(const std::string& path)
{
    CServerDoc document;
    document.OnNewDocument();
    ASSERT_TRUE(document.OnSaveDocument(path));
}
