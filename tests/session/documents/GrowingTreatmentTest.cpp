// Stored treatments whose small parameter table their general parameters would grow beyond the
// memory bound: a document and a prototype of the scheduler journal, as an open and a restore
// read them, are refused before the table grows; within the bound both are read.

#include "session/runtime/SessionTestSupport.h"
#include "treatment/params/GrowingTreatment.h"

#include "platform/Exceptions.h"
#include "session/game/Game.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/documents/ServerDoc.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

namespace {

class GrowingTreatment : public RunningSessionTest {
protected:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        RegisterTreatmentClasses();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        m_dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // A journal whose first record sets the prototype of row 0 to the game of the body, and
    // whose second record sets the welcome launch.
    std::vector<uint8_t> Journal(const std::vector<uint8_t>& body) const
    {
        std::vector<uint8_t> journal = {46, 0, 0, 0, journalSetPrototype, 0, 0, 0, 0, 0, 0, 0};
        const std::vector<uint8_t> document = DocumentOfBody(body);
        // The game's record without the document's version in front and its fields behind.
        journal.insert(journal.end(), document.begin() + 4, document.end() - 14);
        const uint8_t welcome[] = {journalWelcomeLaunch, 0, 0, 0, 0, 0, 0, 0};
        journal.insert(journal.end(), std::begin(welcome), std::end(welcome));
        return journal;
    }
};

TEST_F(GrowingTreatment, DocumentsAndJournalPrototypesBeyondTheBoundAreRefused)
{
    const CGameParam stored = TwoPeriodsOfOneSubject();
    const struct {
        const char* name;
        std::vector<uint8_t> body;
        int rows;  // 0: refused
    } cases[] = {
        {"16 subjects x 65,536 periods", BodyAskingFor(stored, 16, 0, 65536), 0},
        {"16 subjects x 64 periods", BodyAskingFor(stored, 16, 0, 64), 64},
    };
    for (const auto& c : cases) {
        m_ui.m_shown.clear();
        Write("t.vxt", DocumentOfBody(c.body));
        CServerDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(m_dir.File("t.vxt")), c.rows > 0) << c.name;
        if (c.rows > 0) {
            ASSERT_NE(doc.GetGame(), nullptr) << c.name;
            EXPECT_EQ(doc.GetTreatment().GetParamTable().GetRows(), c.rows) << c.name;
            EXPECT_TRUE(m_ui.m_shown.empty()) << c.name;
        } else {
            EXPECT_EQ(doc.GetGame(), nullptr) << c.name;
            EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Failed to open document."}) << c.name;
        }

        // The restore replays the journal of the earlier session into a new one.
        Write("old_scheduler.gsfs", Journal(c.body));
        CMultiVarTable tables(1);
        CSchedulerState state(tables);
        state.SetFiles(m_dir.Path(), m_dir.Path(), "new");
        if (c.rows == 0) {
            try {
                state.ReplayJournal("old");
                ADD_FAILURE() << c.name << ": the journal is replayed";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << c.name;
                EXPECT_EQ(e.m_strFileName, "parameter table too large") << c.name;
            }
            EXPECT_EQ(state.GetPrototype(0), nullptr) << c.name;
            EXPECT_EQ(state.GetWelcomeLaunch(), -1) << c.name;
            continue;
        }
        const CJournalReplayResult result = state.ReplayJournal("old");
        EXPECT_TRUE(result.m_success) << c.name;
        EXPECT_EQ(result.m_records, 2) << c.name;
        const auto* game = dynamic_cast<const CGame*>(state.GetPrototype(0));
        ASSERT_NE(game, nullptr) << c.name;
        EXPECT_EQ(game->GetParam().GetParamTable().GetRows(), c.rows) << c.name;
        EXPECT_EQ(game->GetParam().GetParamTable().GetColumns(), 16) << c.name;
        EXPECT_EQ(state.GetWelcomeLaunch(), 0) << c.name;
    }
}

}  // namespace
