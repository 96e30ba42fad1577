// The whole set of messages: every class that travels or is stored reads back from a network
// archive and from a document archive, dispatches to its handler operation, and replays what
// the session log holds.

#include "MessageTestSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "platform/ClassRegistry.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/ReplayHandler.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"

#include <functional>
#include <map>

namespace {
using MessageSet = MessageTest;

// The record is added before the variable, so the new column has to cover a record that is already
// there; SetValue then replaces its default, the empty text, with "hello". The one cell thus
// differs from the default, and a reader that lost it would be noticed.
CVarTable OneRecordTable()
{
    CVarTable table("entry");
    table.AddRecords(1);
    table.AddVariable("text", CValueString());
    table.SetValue(0, 0, CValueString("hello"));
    return table;
}

// A message of each class with fields that differ from the defaults.
std::map<std::string, std::function<CGameEvent*()>> Samples()
{
    // The map holds factories, not events, so each test gets a fresh event it may change or
    // delete. The caller owns the returned pointer and wraps it in a unique_ptr. The key must be
    // the exact runtime class name, because the tests look classes up by it.
    std::map<std::string, std::function<CGameEvent*()>> samples = {
        {"CGameEvent", [] { return new CGameEvent; }},
        {"CGEMSFirstInfoToClient", [] { return new CGEMSFirstInfoToClient("s", 1); }},
        {"CGEMSIDInfo", [] { return new CGEMSIDInfo; }},
        {"CGEMSTime", [] { return new CGEMSTime(30, 1); }},
        {"CGEMSUnBancrupt", [] { return new CGEMSUnBancrupt(2, 1); }},
        {"CGESMAnswerBancrupt",
         [] {
             auto* e = new CGESMAnswerBancrupt;
             e->m_answerYes = 1;
             return e;
         }},
        {"CGEXXChangeState", [] { return new CGEXXChangeState(15); }},
        {"CGEMMAutoChangeState", [] { return new CGEMMAutoChangeState(1, 2, 3); }},
        {"CGEMMNextPeriod", [] { return new CGEMMNextPeriod(1, 2); }},
        {"CGEMMTreatTimer", [] { return new CGEMMTreatTimer; }},
        {"CGEMMStartGameOrQuester", [] { return new CGEMMStartGameOrQuester; }},
        {"CGEMMEndReplay", [] { return new CGEMMEndReplay; }},
        {"CGEMS_PGX_DBModify",
         [] {
             // The list names record 0, the only record that OneRecordTable holds.
             CLongArray records;
             records.Add(0);
             return new CGEMS_PGX_DBModify(1, 2, DBChangeRecord, "entry", records,
                                           OneRecordTable());
         }},
        {"CGEMS_PGX_DBReplace",
         [] {
             CMultiVarTable tables;
             // The table has to exist before the next line, which dereferences what FindTable
             // returns.
             tables.AddTable("entry");
             *tables.FindTable("entry") = OneRecordTable();
             // The local set ends with the lambda, so the message must not refer to it afterwards.
             // The second argument, 2, is the period that the replay test expects back.
             return new CGEMS_PGX_DBReplace(1, 2, tables);
         }},
        {"CGESMClientInfo",
         [] {
             auto* e = new CGESMClientInfo;
             e->m_name = "pc1";
             return e;
         }},
        {"CGESMTimeLog",
         [] {
             auto* e = new CGESMTimeLog;
             e->m_descriptionStr = "d";
             return e;
         }},
        {"CGESM_Logging",
         [] {
             auto* e = new CGESM_Logging;
             e->m_errorParams.Add(3);
             return e;
         }},
        {"CGEMSSelectGame", [] { return new CGEMSSelectGame("g", 1, 1, 3); }},
        {"CGEMSParameters",
         [] {
             CGenParam background;
             // One stage makes the sample cover an object nested in the parameters, not just their
             // plain fields.
             background.m_stages.Add(std::make_unique<EEXStage>());
             return new CGEMSParameters(3, &background);
         }},
        {"CGEMS_PGX_GoStage", [] { return new CGEMS_PGX_GoStage(1, 2, 13); }},
        {"CGEMS_PGX_PeriodParameters", [] { return new CGEMS_PGX_PeriodParameters(1); }},
        {"CGEMS_PGX_CheckerMessage",
         [] {
             CGESM_PGX_Chat chat;
             chat.m_entry = OneRecordTable();
             // The chat is a local too: the message is stored long after it is gone.
             return new CGEMS_PGX_CheckerMessage(1, 2, 13, 5, &chat);
         }},
        {"CGEMS_PGX_StartExtProgram",
         [] { return new CGEMS_PGX_StartExtProgram(1, 2, 13, 4, "a", "b"); }},
        {"CGEMS_PGX_Unlock", [] { return new CGEMS_PGX_Unlock(1); }},
        {"CGESM_PGX_StageDone",
         [] {
             auto* e = new CGESM_PGX_StageDone(1, 2, 13);
             e->m_doUnlockD = 1;
             e->m_modifications.Add(
                 new EEXDBModification("t", "v", 0, std::make_unique<CValueInt>(4)));
             return e;
         }},
        {"CGESM_PGX_Contract",
         [] {
             auto* e = new CGESM_PGX_Contract;
             e->m_record = OneRecordTable();
             e->m_eventTime = 1.5;
             return e;
         }},
        {"CGESM_PGX_PlotInput",
         [] {
             auto* e = new CGESM_PGX_PlotInput;
             e->m_plotObjects.push_back(std::make_unique<EEXPlotObjectInput>());
             // The context tables belong to the plot object, so this covers a list inside an
             // element of a list.
             e->m_plotObjects.back()->m_contextTables = {"globals"};
             return e;
         }},
        {"CGESM_PGX_Chat",
         [] {
             auto* e = new CGESM_PGX_Chat;
             e->m_entry = OneRecordTable();
             return e;
         }},
        {"CGEMSDoQuester", [] { return new CGEMSDoQuester(1, nullptr); }},
        {"CGESMQuesterDone",
         [] {
             auto* e = new CGESMQuesterDone;
             e->m_answers = {"a"};
             return e;
         }},
        {"CGESMAdressDone",
         [] {
             auto* e = new CGESMAdressDone;
             e->m_subjectInfo.lastName = "Meier";
             return e;
         }},
    };
    return samples;
}

// Writes the event together with its class, which lets LoadFrom create the right class without
// being told. The archive is closed before the bytes are taken, so they are the complete record.
Bytes StoreIn(const CGameEvent& event, int32_t version)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, version);
    StoreObject(ar, &event);
    ar.Close();
    return stream.Data();
}

// Reads one event back with the version it was stored with. The position must end at the last
// byte: a class that reads fewer fields than it writes would leave bytes over, even if the event
// looked right. The caller owns the result and checks it for null.
std::unique_ptr<CGameEvent> LoadFrom(const Bytes& bytes, int32_t version)
{
    CMemoryStream stream(bytes);
    CVersionArchive ar(&stream, CArchive::load, version);
    std::unique_ptr<CGameEvent> event(ReadGameEvent(ar));
    EXPECT_EQ(stream.GetPosition(), bytes.size());
    return event;
}

// Notes which operation ReplayEvent chose and the period the event carried. The period starts at
// -1, which no sample uses, so a 2 can only have come from an event.
class CRecordingReplay : public CReplayHandler {
public:
    void ApplyModifications(const CGEMS_PGX_DBModify& event) override
    {
        calls.push_back("ApplyModifications");
        period = event.m_period;
    }
    void MergeDatabase(const CGEMS_PGX_DBReplace& event) override
    {
        calls.push_back("MergeDatabase");
        period = event.m_period;
    }
    std::vector<std::string> calls;
    int32_t period = -1;
};
}  // namespace

// Compares stored bytes instead of fields: an event is stored, loaded and stored again, and both
// records must be equal. This needs no knowledge of the single classes, but a field lost in
// loading shows only if the sample gave it a value other than its default.
TEST_F(MessageSet, EveryMessageReadsBackFromANetworkAndADocumentArchive)
{
    const auto samples = Samples();
    // Every registered event class has a sample.
    for (const std::string& name : ClassRegistry().Names()) {
        // The registry also holds classes that are not events, such as values and treatment
        // elements. An object of each class is made so that the cast can tell which ones need a
        // sample.
        std::unique_ptr<CObject> object(ClassRegistry().Lookup(name)->CreateObject());
        if (dynamic_cast<CGameEvent*>(object.get())) {
            EXPECT_TRUE(samples.count(name)) << name;
        }
    }
    for (const auto& [name, make] : samples) {
        SCOPED_TRACE(name);
        std::unique_ptr<CGameEvent> event(make());
        // The base fields get four different values, so two of them swapped on one side only would
        // change the bytes.
        event->time = 1234;
        event->target = 2;
        event->treatmentNumber = 3;
        event->owner = 4;
        // Ties the key to the class really made; otherwise a sample under a wrong name would
        // satisfy the check for a missing sample above.
        EXPECT_STREQ(event->GetRuntimeClass()->m_lpszClassName, name.c_str());
        // 0 stands for the network form and kCurrentVersion for the document form.
        for (int32_t version : {0, CVersionArchive::kCurrentVersion}) {
            const Bytes bytes = StoreIn(*event, version);
            std::unique_ptr<CGameEvent> loaded = LoadFrom(bytes, version);
            // An assertion, not an expectation, because the lines below dereference the event.
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->GetRuntimeClass(), event->GetRuntimeClass());
            EXPECT_EQ(loaded->owner, 4);
            EXPECT_EQ(StoreIn(*loaded, version), bytes) << version;
        }
        // Both kinds of clone must store the same record as the event, so for a message leaving
        // out the children may not drop any stored field.
        std::unique_ptr<EEXObject> clone(event->Clone());
        std::unique_ptr<EEXObject> noChildren(event->CloneWithoutChildren());
        const Bytes bytes = StoreIn(*event, 0);
        // The event is deleted before the clones are stored, so a clone must own all it stores and
        // not share it with the event.
        event.reset();
        EXPECT_EQ(StoreIn(static_cast<CGameEvent&>(*clone), 0), bytes);
        EXPECT_EQ(StoreIn(static_cast<CGameEvent&>(*noChildren), 0), bytes);
    }
}

TEST_F(MessageSet, DispatchReachesTheOperationOfTheClass)
{
    // Samples that are missing from this table, such as CGEMSTime, are expected to call no
    // operation at all. A new class with an operation needs an entry here and a sample.
    const std::map<std::string, std::string> operations = {
        {"CGESMClientInfo", "OnClientInfo"},
        {"CGESMTimeLog", "OnTimeLog"},
        {"CGESM_Logging", "OnLogging"},
        {"CGESM_PGX_StageDone", "OnStageDone"},
        {"CGESM_PGX_Contract", "OnContract"},
        {"CGESM_PGX_PlotInput", "OnPlotInput"},
        {"CGESM_PGX_Chat", "OnChat"},
        {"CGESMQuesterDone", "OnQuesterDone"},
        {"CGESMAdressDone", "OnAdressDone"},
        {"CGESMAnswerBancrupt", "OnAnswerBancrupt"},
        {"CGEXXChangeState", "OnChangeState"},
        {"CGEMMAutoChangeState", "OnAutoChangeState"},
        {"CGEMMNextPeriod", "OnNextPeriod"},
        {"CGEMMTreatTimer", "OnTreatTimer"},
        {"CGEMMStartGameOrQuester", "OnStartGameOrQuester"},
    };
    // Only an address to recognise: the recording handler stores it and the test compares it,
    // neither uses it as a player. Being non-null, it differs from the handler's initial
    // lastSender.
    CPlayer* const sender = reinterpret_cast<CPlayer*>(this);
    for (const auto& [name, make] : Samples()) {
        SCOPED_TRACE(name);
        std::unique_ptr<CGameEvent> event(make());
        event->m_sender = sender;
        // A new handler for each event keeps the calls of one sample out of the next.
        CRecordingHandler handler;
        event->Dispatch(handler);
        auto it = operations.find(name);
        if (it == operations.end()) {
            EXPECT_TRUE(handler.calls.empty());
            continue;
        }
        // Comparing the whole list also catches an operation called twice or a second one called
        // besides the right one.
        EXPECT_EQ(handler.calls, (std::vector<std::string>{it->second}));
        EXPECT_EQ(handler.lastSender, sender);
    }
    // The base of the inputs never travels alone and has no operation.
    CRecordingHandler handler;
    CGESM_PGX_ButtonPressed().Dispatch(handler);
    EXPECT_TRUE(handler.calls.empty());
}

// Every sample goes through ReplayEvent, but only the two table events may reach an operation; the
// others must be passed over silently.
TEST_F(MessageSet, ReplayHandsTheSessionLogsRecordsToTheirOperations)
{
    for (const auto& [name, make] : Samples()) {
        SCOPED_TRACE(name);
        std::unique_ptr<CGameEvent> event(make());
        CRecordingReplay replay;
        replay.ReplayEvent(event.get());
        if (name == "CGEMS_PGX_DBModify" || name == "CGEMS_PGX_DBReplace") {
            EXPECT_EQ(replay.calls,
                      (std::vector<std::string>{name == "CGEMS_PGX_DBModify" ? "ApplyModifications"
                                                                             : "MergeDatabase"}));
            // Both samples were made with 2 as their second argument, so this shows that the event
            // itself arrived, not just the call.
            EXPECT_EQ(replay.period, 2);
        } else {
            EXPECT_TRUE(replay.calls.empty());
        }
    }
    CRecordingReplay replay;
    // A null event is accepted and calls nothing.
    replay.ReplayEvent(nullptr);
    EXPECT_TRUE(replay.calls.empty());
}
