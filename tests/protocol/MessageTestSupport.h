#pragma once
// Shared by the tests of the message classes: a registry with the core, calc, treatment and
// protocol classes, the bytes of the base fields, text dumps and a handler that records which
// operation an event reached.

#include "TempDir.h"
#include "calc/CalcRecordTest.h"
#include "core/containers/NumberArrays.h"
#include "platform/StdioFile.h"
#include "protocol/GEHandler.h"
#include "protocol/GameEvent.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SubjectInfo.h"
#include "treatment/storage/TreatmentClasses.h"

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline Bytes I64(int64_t v)
{
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    return b;
}
inline Bytes I16(int v) { return {uint8_t(v), uint8_t(unsigned(v) >> 8)}; }

// The stored base fields: marker, time, target, treatmentNumber, owner.
inline Bytes BaseFields(int64_t time, int32_t target, int32_t treatment, int32_t owner)
{
    return Concat({{0x0A, 0x00, 0x00, 0x80}, I64(time), I32(target), I32(treatment), I32(owner)});
}

// An index list of the values.
inline CLongArray Numbers(std::initializer_list<int32_t> values)
{
    CLongArray list;
    for (int32_t v : values)
        list.Add(v);
    return list;
}

// An address record with a text in every field but one, and no further experiments.
inline CSubjectInfo ExampleAddress()
{
    CSubjectInfo info;
    info.firstName = "Ann";
    info.lastName = "Lee";
    info.adress = "Main St 1";
    info.zipCode = "8000";
    info.location = "Town";
    info.telNumber = "123";
    info.emailAddress = "a@b.c";
    info.moreExperiments = 0;
    return info;
}

// Sets the stored base fields of the event; returns it.
template <class T>
T* WithBase(T* event, int64_t time, int32_t target, int32_t treatment, int32_t owner = -2)
{
    event->time = time;
    event->target = target;
    event->treatmentNumber = treatment;
    event->owner = owner;
    return event;
}

class MessageTest : public CalcRecordTest {
protected:
    void SetUp() override
    {
        CalcRecordTest::SetUp();
        RegisterTreatmentClasses();
        RegisterProtocolClasses();
    }

    // The event's text dump with the prefix, split into lines (without their line feeds).
    static std::vector<std::string> DumpLines(const CGameEvent& event,
                                              const std::string& prefix = "7\t")
    {
        CTempDir dir;
        const std::string path = dir.File("dump.txt");
        {
            CStdioFile file(
                path, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary);
            event.WriteText(file, prefix);
            file.Close();
        }
        std::istringstream in(dir.Read("dump.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The dump lines after the four base lines (which must be there).
    static std::vector<std::string> OwnDumpLines(const CGameEvent& event,
                                                 const std::string& prefix = "7\t")
    {
        std::vector<std::string> lines = DumpLines(event, prefix);
        EXPECT_GE(lines.size(), 4u);
        if (lines.size() < 4)
            return {};
        return std::vector<std::string>(lines.begin() + 4, lines.end());
    }

    // The event is stored as the record; the record reads back as an event of the same class
    // that is stored as the same record; a clone is stored so too, also once the event is gone;
    // and every proper prefix of the record ends its reading with an archive error.
    static void ExpectStoredForm(std::unique_ptr<CGameEvent> event, const Bytes& record)
    {
        EXPECT_EQ(StoreRecord(*event), record);
        auto loaded = LoadRecord<CGameEvent>(record);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetRuntimeClass(), event->GetRuntimeClass());
        EXPECT_EQ(StoreRecord(*loaded), record);
        std::unique_ptr<EEXObject> clone(event->Clone());
        event.reset();
        EXPECT_EQ(StoreRecord(*clone), record);
        ExpectTruncationsFail(record);
    }

    // Every proper prefix of a record ends its reading with an archive error.
    static void ExpectTruncationsFail(const Bytes& record)
    {
        for (size_t n = 0; n < record.size(); ++n) {
            CMemoryStream stream(Bytes(record.begin(), record.begin() + std::ptrdiff_t(n)));
            CVersionArchive ar(&stream, CArchive::load, 0);
            EXPECT_THROW(ReadGameEvent(ar), CArchiveException) << "length " << n;
        }
    }
};

// Records the name of every handler operation that is called and the sender it got.
class CRecordingHandler : public CGEHandler {
public:
    std::vector<std::string> calls;
    CPlayer* lastSender = nullptr;

#define VX_RECORD(op, cls)                  \
    void op(CPlayer* sender, cls*) override \
    {                                       \
        calls.push_back(#op);               \
        lastSender = sender;                \
    }
    VX_RECORD(OnChangeState, CGEXXChangeState)
    VX_RECORD(OnAutoChangeState, CGEMMAutoChangeState)
    VX_RECORD(OnNextPeriod, CGEMMNextPeriod)
    VX_RECORD(OnUpdateToDo, CGEMMUpdateToDo)
    VX_RECORD(OnTreatTimer, CGEMMTreatTimer)
    VX_RECORD(OnSchedule, CGEMMSchedule)
    VX_RECORD(OnTimeLog, CGESMTimeLog)
    VX_RECORD(OnClientInfo, CGESMClientInfo)
    VX_RECORD(OnStartGameOrQuester, CGEMMStartGameOrQuester)
    VX_RECORD(OnAnswerBancrupt, CGESMAnswerBancrupt)
    VX_RECORD(OnStageDone, CGESM_PGX_StageDone)
    VX_RECORD(OnContract, CGESM_PGX_Contract)
    VX_RECORD(OnPlotInput, CGESM_PGX_PlotInput)
    VX_RECORD(OnChat, CGESM_PGX_Chat)
    VX_RECORD(OnLogging, CGESM_Logging)
    VX_RECORD(OnStateReached, CGEMMStateReached)
    VX_RECORD(OnQuesterDone, CGESMQuesterDone)
    VX_RECORD(OnAdressDone, CGESMAdressDone)
#undef VX_RECORD
};
