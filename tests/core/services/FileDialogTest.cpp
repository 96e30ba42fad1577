/*
 * Checks what SelectFilesToOpen does to the caller's list after a cancel and after an OK. A
 * scripted dialog, installed through CScopedFileDialogUi, returns preset paths and records the
 * filters it receives.
 */
#include "core/services/FileDialog.h"

#include <gtest/gtest.h>

namespace {
class CScriptedFileDialog : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        // Recorded before the cancel check, so a cancelled call can be verified too.
        m_filters.push_back(filter);
        if (!m_ok)
            return false;
        paths = m_paths;
        return true;
    }

    bool m_ok = true;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_filters;
};
}  // namespace

TEST(FileDialog, CancelLeavesTheListAlone)
{
    std::vector<std::string> paths = {"keep"};
    EXPECT_FALSE(SelectFilesToOpen("", paths));  // no dialog installed: no display
    EXPECT_EQ(paths, (std::vector<std::string>{"keep"}));

    CScriptedFileDialog dialog;
    dialog.m_ok = false;
    // Declared after the dialog and so destroyed before it; the installed dialog outlives the
    // scope.
    CScopedFileDialogUi scope(dialog);
    EXPECT_FALSE(SelectFilesToOpen("(*.vxt;*.vxq)|*.vxt; *.vxq||", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(dialog.m_filters, (std::vector<std::string>{"(*.vxt;*.vxq)|*.vxt; *.vxq||"}));
}

TEST(FileDialog, OkReplacesTheListWithSortedPaths)
{
    CScriptedFileDialog dialog;
    CScopedFileDialogUi scope(dialog);
    struct Case {
        std::vector<std::string> chosen;
        std::vector<std::string> expected;
    } cases[] = {
        {{"/exp/b.txt"}, {"/exp/b.txt"}},
        {{"/exp/b.txt", "/exp/a.txt"}, {"/exp/a.txt", "/exp/b.txt"}},
        {{"/exp/c", "/exp/B", "/exp/a"}, {"/exp/B", "/exp/a", "/exp/c"}},
    };
    for (const Case& c : cases) {
        dialog.m_paths = c.chosen;
        // The old entry must be gone afterwards, not merged with the chosen paths.
        std::vector<std::string> paths = {"old"};
        EXPECT_TRUE(SelectFilesToOpen("", paths));
        // Sorting goes by character code, so "/exp/B" comes before "/exp/a".
        EXPECT_EQ(paths, c.expected);
    }
}
