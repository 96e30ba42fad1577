#include "protocol/GameEvent.h"

#include "core/objects/VersionArchive.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/TableMessages.h"
#include "protocol/WireRules.h"

#include <memory>

VX_IMPLEMENT_CLASS(CGameEvent, EEXObject)

CGameEvent::CGameEvent() : time(GetCurrentTimeSeconds()) {}

CGameEvent::CGameEvent(const CGameEvent& other)
    : EEXObject(other),
      time(other.time),
      target(other.target),
      m_transient(other.m_transient),
      m_sender(other.m_sender),
      treatmentNumber(other.treatmentNumber),
      owner(other.owner)
{
}

void CGameEvent::CopyFrom(const CGameEvent& other)
{
    if (&other == this)
        return;
    time = other.time;
    target = other.target;
    m_transient = other.m_transient;
    m_sender = other.m_sender;
    treatmentNumber = other.treatmentNumber;
    owner = other.owner;
}

void CGameEvent::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(kMarker);
        ar.WriteInt64(time);
        ar.WriteInt32(target);
        ar.WriteInt32(treatmentNumber);
        ar.WriteInt32(owner);
    } else {
        uint32_t first = ar.ReadUInt32();
        // Records of the old form start with the time as a 32-bit count of seconds.
        if (first == kMarker)
            time = ar.ReadInt64();
        else
            time = static_cast<int32_t>(first);
        target = ar.ReadInt32();
        treatmentNumber = ar.ReadInt32();
        owner = ar.ReadInt32();
    }
}

EEXObject* CGameEvent::Clone() const { return new CGameEvent(*this); }

int CGameEvent::GetPriority() const { return 0; }

void CGameEvent::Dispatch(CGEHandler&) {}

void CGameEvent::Replay(CReplayHandler&) {}

void CGameEvent::MakeSafeFromClient()
{
    owner = -2;
    target = -1;
    m_transient = 0;
    m_sender = nullptr;
}

std::string CGameEvent::MakeLinePrefix(const std::string& prefix) const
{
    return prefix + GetRuntimeClass()->m_lpszClassName + "\t";
}

void CGameEvent::WriteText(CStdioFile& file, const std::string& prefix) const
{
    std::string line = MakeLinePrefix(prefix);
    if (m_transient)
        return;
    CLocalTime local;
    if (!ToLocalTime(time, local))
        throw CInvalidArgException();
    std::string text =
        line + StrFormat("time\t%02d:%02d:%02d\n", local.hour, local.minute, local.second);
    text += line + StrFormat("target\t%d\n", target);
    text += line + StrFormat("treatmentNumber\t%d\n", treatmentNumber);
    text += line + StrFormat("owner\t%d\n", owner);
    file.WriteString(text);
}

namespace {
// A record that is not a game event, or that the reader must not accept, is damage to the
// reader: it ends in an archive error like any other damaged record.
[[noreturn]] void RefuseRecord(const char* what)
{
    throw CArchiveException(CArchiveException::badClass, what);
}
}  // namespace

std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar)
{
    try {
        return LoadObjectAs<CGameEvent>(ar);
    } catch (const CInvalidArgException&) {
        // An unknown class name, here or in a record nested in the fields.
        RefuseRecord("unknown class");
    }
}

std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar, const CRecordTableLoader& loadTable)
{
    if (!loadTable)
        return ReadGameEvent(ar);
    try {
        // LoadObjectAs, with the fields of a table set's record read through loadTable.
        std::unique_ptr<EEXObject> object = LoadObjectStart(ar);
        if (!object)
            return nullptr;
        if (auto* replace = dynamic_cast<CGEMS_PGX_DBReplace*>(object.get()))
            LoadObjectFieldsWith(ar, *replace, [&] {
                replace->Load(ar, [&](CVersionArchive& tables, std::unique_ptr<EEXObject>& table) {
                    return loadTable(*replace, tables, table);
                });
            });
        else
            LoadObjectFields(ar, *object);
        auto* event = dynamic_cast<CGameEvent*>(object.get());
        if (!event)
            throw CArchiveException(CArchiveException::badClass, "unexpected class");
        object.release();
        return std::unique_ptr<CGameEvent>(event);
    } catch (const CInvalidArgException&) {
        RefuseRecord("unknown class");
    }
}

namespace {
// Installs a class filter on an archive for a scope.
class CScopedClassFilter {
public:
    CScopedClassFilter(CVersionArchive& ar, const CRecordClassFilter* filter)
        : m_ar(ar), m_saved(ar.GetClassFilter())
    {
        ar.SetClassFilter(filter);
    }
    ~CScopedClassFilter() { m_ar.SetClassFilter(m_saved); }
    CScopedClassFilter(const CScopedClassFilter&) = delete;
    CScopedClassFilter& operator=(const CScopedClassFilter&) = delete;

private:
    CVersionArchive& m_ar;
    const CRecordClassFilter* m_saved;
};
}  // namespace

std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar, const CWireRules& rules)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::writeOnly);
    // The header is read here so that a class the reader must not accept is refused before an
    // object of it is made and fed with the sender's data.
    uint8_t tag = ar.ReadByte();
    if (tag == 1)
        return nullptr;
    if (tag != 0)
        throw CArchiveException(CArchiveException::badSchema, "illegal tag");
    std::string name = ar.ReadString();
    if (!rules.AcceptsEvent(name))
        RefuseRecord("event not accepted from this side");
    std::unique_ptr<CGameEvent> event;
    try {
        std::unique_ptr<EEXObject> obj = CreateOrRegisterClass(name, nullptr);
        event.reset(dynamic_cast<CGameEvent*>(obj.get()));
        if (!event)
            RefuseRecord("unexpected class");
        obj.release();
        // Records nested in the fields are held to the rules' classes as well; unknown classes
        // among them are damage.
        CScopedClassFilter filter(ar, &rules);
        event->Serialize(ar);
    } catch (const CInvalidArgException&) {
        RefuseRecord("unknown class");
    }
    if (rules.IsFromClient())
        event->MakeSafeFromClient();
    return event;
}
