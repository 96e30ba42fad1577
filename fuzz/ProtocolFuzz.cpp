// Fuzz target: the server's reader of client records. The bytes are what a client sends over
// its connection: network-form object records of game events, read one after another with the
// server's rules for its clients, as the connection's receive side reads them, until the data
// ends or a record is refused. Every event read is cloned and stored again.

#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/RuntimeClass.h"
#include "platform/Stream.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GameEvent.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/SubjectInfo.h"
#include "protocol/TableMessages.h"
#include "protocol/WireRules.h"

#include <memory>

namespace {
std::string NetworkRecords(std::initializer_list<const CGameEvent*> events)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store, 0);
        for (const CGameEvent* event : events)
            StoreObject(ar, event);
        ar.Close();
    }
    return std::string(stream.Data().begin(), stream.Data().end());
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    vxfuzz::RegisterAllClasses();
    CGESMAnswerBancrupt answer;
    CGEXXChangeState change;
    seeds.push_back(NetworkRecords({&answer}));
    seeds.push_back(NetworkRecords({&change, &answer, &change}));
    // Every registered event class, default made: the rules refuse most of them.
    for (const std::string& name : ClassRegistry().Names()) {
        const CRuntimeClass* cls = ClassRegistry().Lookup(name);
        std::unique_ptr<CObject> object(cls->CreateObject());
        if (auto* event = dynamic_cast<CGameEvent*>(object.get()))
            seeds.push_back(NetworkRecords({event}));
    }
    const std::unique_ptr<CGEMS_PGX_DBModify> modify = vxfuzz::MakeSampleChanges();
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    CGEMS_PGX_DBReplace replace(3, 1, tables);
    seeds.push_back(NetworkRecords({modify.get(), &replace}));

    // The client's messages with their fields filled, texts with control characters among them.
    CGESMClientInfo info;
    info.m_name = "pc\t1";
    info.m_IPAddress = "10.0.0.5";
    CGESMTimeLog log;
    log.m_descriptionStr = "1\t2\r\n";
    CGESM_PGX_StageDone done(3, 1, 13);
    done.m_IDsOfAcceptedCheckers.Add(4);
    done.m_modifications.Add(
        new EEXDBModification("subjects", "Name", 0, std::make_unique<CValueString>("x\r")));
    done.m_modifications.Add(
        new EEXDBModification("globals", "v[1]", 0, std::make_unique<CValueReal>(2)));
    CGESM_PGX_Contract contract;
    contract.m_record = *tables.FindTable("subjects");
    contract.m_recordIDs.Add(1);
    CGESM_PGX_PlotInput plot;
    plot.m_plotObjects.push_back(std::make_unique<EEXPlotObjectInput>());
    plot.m_plotObjects.back()->m_contextTables = {"globals", "subjects"};
    plot.m_plotObjects.back()->m_contextRecords.Add(0);
    plot.m_plotObjects.back()->m_contextRecords.Add(2);
    CGESM_PGX_Chat chat;
    chat.m_entry = *tables.FindTable("globals");
    CGESMQuesterDone quester;
    quester.m_questerName = "Q1";
    quester.m_questions = {"age"};
    quester.m_answers = {"33\n"};
    CGESMAdressDone address;
    address.m_subjectInfo.firstName = "Anna";
    seeds.push_back(
        NetworkRecords({&info, &log, &done, &contract, &plot, &chat, &quester, &address}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    CMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        CVersionArchive ar(&stream, CArchive::load, 0);
        for (;;) {
            const CWireRules& rules = *CWireRules::FromClients();
            std::unique_ptr<CGameEvent> event(ReadGameEvent(ar, rules));
            if (!event)
                continue;
            VX_FUZZ_REQUIRE(rules.AcceptsEvent(event->GetRuntimeClass()->m_lpszClassName),
                            event->GetRuntimeClass()->m_lpszClassName);
            VX_FUZZ_REQUIRE(event->owner == -2 && event->target == -1, "routing fields");
            std::unique_ptr<EEXObject> copy(event->Clone());
            CMemoryStream again;
            CVersionArchive out(&again, CArchive::store, 0);
            StoreObject(out, copy.get());
            out.Close();
        }
    } catch (const std::exception&) {
        // The end of the data or a refused record: the connection would close here.
    }
    return 0;
}
