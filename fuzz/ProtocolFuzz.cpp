// Fuzz target: the server's reader of client records. The bytes are what a client sends over
// its connection: network-form object records of game events, read one after another with the
// direction check of the server, as the connection's receive side reads them, until the data
// ends or a record is refused. Every event read is cloned, stored again and dumped as text.

#include "FuzzTarget.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/NumberArrays.h"
#include "core/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/RuntimeClass.h"
#include "platform/Stream.h"
#include "protocol/GameEvent.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/SubjectInfo.h"
#include "protocol/TableMessages.h"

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
} // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    vxfuzz::RegisterAllClasses();
    CGESMAnswerBancrupt answer;
    CGEXXChangeState change;
    seeds.push_back(NetworkRecords({&answer}));
    seeds.push_back(NetworkRecords({&change, &answer, &change}));
    // Every registered event class, default made: the direction check refuses most of them.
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    CMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        CVersionArchive ar(&stream, CArchive::load, 0);
        for (;;) {
            std::unique_ptr<CGameEvent> event(ReadGameEvent(ar, kEventsFromClient));
            if (!event)
                continue;
            VX_FUZZ_REQUIRE(GetEventDirection(event->GetRuntimeClass()->m_lpszClassName) &
                                kEventsFromClient,
                            event->GetRuntimeClass()->m_lpszClassName);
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
