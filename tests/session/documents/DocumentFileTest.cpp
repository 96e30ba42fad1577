// A stored treatment or questionnaire reaches the disk whole before it takes its name: the
// documents' Save and the backup copy of a started document (which a restore reads) are written
// to a temporary file beside the target, synced, renamed, and the folder synced. A write that
// fails on the way (a full disk) leaves the earlier file as it was and no temporary file.

#include "session/runtime/SessionTestSupport.h"

#include "FileChangeLog.h"
#include "FileSizeLimit.h"
#include "platform/FileSystem.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/params/GameParam.h"
#include "treatment/questionnaire/Quester.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

class DocumentFile : public RunningSessionTest {
public:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        m_questionnaire.OnNewDocument();
        // Screens enough for a file of some kilobytes.
        for (int i = 0; i < 40; ++i) {
            auto form = std::make_unique<EEXQuesterQuestionnaire>();
            form->name = "Q" + std::to_string(i);
            form->title = std::string(200, 'a' + char(i % 26));
            m_questionnaire.GetQuester()->GetScreens().Add(std::move(form));
        }
        m_treatment.OnNewDocument();
    }

    // Each way a document reaches its file, by the name it writes: true when it was written.
    // A Save shows its failure (one message) and keeps the document modified; a backup copy
    // throws it to the caller.
    struct Way {
        const char* name;
        const char* file;
        std::function<bool(DocumentFile&, const std::string& path)> write;
    };
    static std::vector<Way> Ways()
    {
        const auto copied = [](const std::function<void()>& write) {
            try {
                write();
                return true;
            } catch (const CFileException&) {
                return false;
            }
        };
        // A Save, of either document.
        const auto saved = [](auto& document, DocumentFile& t, const std::string& path) {
            document.SetModifiedFlag(true);
            const bool written = document.OnSaveDocument(path);
            EXPECT_EQ(document.IsModified(), !written);
            EXPECT_EQ(t.m_ui.m_shown.size(), written ? 0u : 1u);
            return written;
        };
        return {
            {"questionnaire saved", "q.vxq",
             [saved](DocumentFile& t, const std::string& path) {
                 return saved(t.m_questionnaire, t, path);
             }},
            {"questionnaire's backup copy", "@s_q.vxq",
             [copied](DocumentFile& t, const std::string& path) {
                 return copied([&] { t.m_questionnaire.WriteCopy(path); });
             }},
            {"treatment saved", "t.vxt",
             [saved](DocumentFile& t, const std::string& path) {
                 return saved(t.m_treatment, t, path);
             }},
            {"treatment's backup copy", "@s_t.vxt",
             [copied](DocumentFile& t, const std::string& path) {
                 return copied([&] { t.m_treatment.WriteCopy(path); });
             }},
        };
    }
    // The names in the folder that begin with the document's.
    std::set<std::string> EntriesOf(const std::string& name) const
    {
        std::set<std::string> found;
        for (const std::string& entry : m_dir.Entries())
            if (entry.rfind(name, 0) == 0)
                found.insert(entry);
        return found;
    }

    EEXQuesterDoc m_questionnaire;
    CServerDoc m_treatment;
};

TEST_F(DocumentFile, IsOnTheDiskBeforeItTakesItsName)
{
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const std::string name = way.file;
        const std::string temporary = name + ".saving";
        for (bool earlier : {false, true}) {
            if (earlier)
                m_dir.Write(name, "earlier");
            std::vector<std::string> changes = RecordFileChanges(
                m_dir.Path(), [&] { EXPECT_TRUE(way.write(*this, m_dir.File(name))); });
            EXPECT_EQ(
                ChangesOf(changes, {temporary, name, "."}),
                (std::vector<std::string>{"create\t" + temporary, "write\t" + temporary,
                                          "sync\t" + temporary, "rename\t" + name, "sync\t."}));
            EXPECT_GT(m_dir.Read(name).size(), 1000u);
            EXPECT_EQ(EntriesOf(name), (std::set<std::string>{name}));
        }
        RemoveFile(m_dir.File(name));
    }
}

TEST_F(DocumentFile, AWriteThatFailsLeavesTheEarlierFileAndNoTemporaryFile)
{
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const std::string name = way.file;
        for (bool earlier : {false, true}) {
            if (earlier)
                m_dir.Write(name, "earlier");
            m_ui.m_shown.clear();
            {
                // The disk fills up after the first kilobyte of the document.
                const CFileSizeLimit full(1024);
                EXPECT_FALSE(way.write(*this, m_dir.File(name)));
            }
            EXPECT_EQ(m_dir.Read(name), earlier ? "earlier" : "");
            EXPECT_EQ(EntriesOf(name),
                      earlier ? std::set<std::string>{name} : std::set<std::string>{});
        }
        RemoveFile(m_dir.File(name));
    }
}

}  // namespace
