/*
 * Implements the parameters, the program object they share, and the owning lists of periods and
 * roles. Each parameter with a program points to an immutable pair of text and parse, so copying
 * or sharing moves a pointer and changing a program replaces it. When reading, SerializeProgram
 * looks a text up in a table kept per thread, parses it only on a miss and, while a
 * CSharedProgramReads is open, records the result. The lists read their members through the object
 * records and also compare each one with its predecessor, which shares equal neighbours without
 * such a scope.
 */
#include "treatment/params/Params.h"

#include "calc/lang/statements/CalcProgram.h"
#include "core/text/TextUtil.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "treatment/params/ParamTable.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/elements/TreatmentStorage.h"

#include <string_view>
#include <unordered_map>

VX_IMPLEMENT_CLASS(CParam, EEXObject)
VX_IMPLEMENT_CLASS(CPeriodParam, CParam)
VX_IMPLEMENT_CLASS(CRole, CParam)
VX_IMPLEMENT_CLASS(CSubjectParam, CParam)

// ---- CParam -------------------------------------------------------------------------------------

void CParam::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring())
        ar.WriteString(m_name);
    else
        m_name = ar.ReadString();
}

void CParam::Dump(CStdioFile&, const std::string&) const {}

// The runtime class creates the object, so a class without its own Clone still yields its own
// kind. The cast gives null both for no object and for one that is not a CParam.
CParam* CParam::Clone() const
{
    std::unique_ptr<CObject> object(GetRuntimeClass()->CreateObject());
    auto* copy = dynamic_cast<CParam*>(object.get());
    if (!copy)
        throw CInvalidArgException();
    object.release();
    copy->m_name = m_name;
    return copy;
}

// ---- CProgramParam ------------------------------------------------------------------------------

// A program text and its parse (null when the text does not parse); never changed once made.
class CParamProgram {
public:
    CParamProgram(std::string text, std::unique_ptr<CCalcProgram> parsed)
        : m_text(std::move(text)), m_parsed(std::move(parsed))
    {
    }
    // Must keep its characters in place: the keys of t_programsRead are views of them.
    const std::string m_text;
    const std::unique_ptr<const CCalcProgram> m_parsed;

    // The empty text with an empty program, shared by every parameter without a program.
    static const std::shared_ptr<const CParamProgram>& Empty()
    {
        // Made once, on the first call; C++ guarantees this even when several threads arrive
        // together.
        static const std::shared_ptr<const CParamProgram> empty =
            std::make_shared<const CParamProgram>(std::string(), NewEmptyProgram());
        return empty;
    }
    // The program of text parsed by parse, or the shared empty one for the empty text.
    template <class TParse>
    static std::shared_ptr<const CParamProgram> Of(std::string text, TParse parse)
    {
        if (text.empty())
            return Empty();
        // The parse has to run before the next statement moves the text away. A null result is
        // kept too, so the text survives even when it does not parse.
        std::unique_ptr<CCalcProgram> parsed = parse(text);
        return std::make_shared<const CParamProgram>(std::move(text), std::move(parsed));
    }
};

// m_program is never null from here on, which is why the other methods use it without a test.
CProgramParam::CProgramParam() : m_program(CParamProgram::Empty()) {}

CProgramParam::CProgramParam(const CProgramParam& other) = default;

CProgramParam::~CProgramParam() = default;

const std::string& CProgramParam::GetProgram() const { return m_program->m_text; }

const CCalcProgram* CProgramParam::GetParsedProgram() const { return m_program->m_parsed.get(); }

// Parses on every call with a text that is not empty, even an unchanged one, and does not consult
// t_programsRead. References from GetProgram and pointers from GetParsedProgram end with the last
// holder of the old program, so callers should fetch them again.
void CProgramParam::SetProgram(const std::string& program)
{
    m_program =
        CParamProgram::Of(program, [](std::string_view text) { return ParseElementProgram(text); });
}

void CProgramParam::ShareProgramIfSame(const CProgramParam& other)
{
    // Comparing the pointers first spares the text comparison when both already share.
    if (m_program != other.m_program && m_program->m_text == other.m_program->m_text)
        m_program = other.m_program;
}

namespace {
// The programs read on this thread within the outermost CSharedProgramReads, by their text,
// which every later equal text shares. The keys are views of the programs' own texts.
thread_local std::unordered_map<std::string_view, std::shared_ptr<const CParamProgram>>
    t_programsRead;
thread_local int t_sharedReads = 0;  // the scopes open on this thread
}  // namespace

CProgramParam::CSharedProgramReads::CSharedProgramReads() { ++t_sharedReads; }

CProgramParam::CSharedProgramReads::~CSharedProgramReads()
{
    // Scopes may nest: with two open, closing the inner one leaves the count at 1 and the table
    // intact, and closing the outer one clears it. Programs still held by parameters live on, as
    // the table drops only its own references.
    if (--t_sharedReads == 0)
        t_programsRead.clear();
}

void CProgramParam::SerializeProgram(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteString(GetProgram());
        return;
    }
    std::string text = ar.ReadString();
    // Outside a scope the table is empty, so this finds nothing and the text is parsed. A text
    // that did not parse is found here as well and is not tried again.
    if (const auto known = t_programsRead.find(text); known != t_programsRead.end()) {
        m_program = known->second;
        return;
    }
    m_program = CParamProgram::Of(
        std::move(text), [](std::string_view program) { return ParseStoredProgram(program); });
    // The key must view the text inside the program, not the local string, which has been moved
    // from. The shared pointer in the same entry keeps that text alive. The empty text is left out
    // because Of already shares one object for it.
    if (t_sharedReads > 0 && !m_program->m_text.empty())
        t_programsRead.emplace(m_program->m_text, m_program);
}

// ---- The parameter kinds ------------------------------------------------------------------------

void CPeriodParam::Serialize(CVersionArchive& ar)
{
    CParam::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteString(m_prompt);
    else
        m_prompt = ar.ReadString();
    SerializeProgram(ar);
}

void CPeriodParam::Dump(CStdioFile& file, const std::string&) const
{
    file.WriteString("\t" + m_prompt + "\t" + FlattenToOneLine(GetProgram()));
}

void CRole::Serialize(CVersionArchive& ar)
{
    CParam::Serialize(ar);
    if (ar.IsLoading()) {
        // Fields of earlier versions, never written any more.
        if (ar.GetVersion() <= 40) {
            ar.ReadInt32();
            ar.ReadString();
        }
        // Version 15 passes both tests and drops an int32 and two texts, versions 16 to 40 an
        // int32 and one text, version 41 nothing. Without these reads the program would be taken
        // from the wrong place in the stream.
        if (ar.GetVersion() <= 15)
            ar.ReadString();
    }
    SerializeProgram(ar);
}

void CSubjectParam::Serialize(CVersionArchive& ar)
{
    CParam::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteInt32(m_group);
    else
        m_group = ar.ReadInt32();
    SerializeProgram(ar);
}

void CSubjectParam::Dump(CStdioFile& file, const std::string& prefix) const
{
    file.WriteString(prefix + StrFormat("m_group\t%d\n", m_group));
    file.WriteString(prefix + "m_program" + FlattenToOneLine(GetProgram()));
}

// ---- Lists --------------------------------------------------------------------------------------

template <class T>
CParamList<T>& CParamList<T>::operator=(const CParamList& other)
{
    if (&other == this)
        return *this;
    // Cloned aside, so a failing Clone leaves the list unchanged. Members are not tested for null
    // because InsertAt refuses null.
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(other.m_members.size());
    for (const auto& member : other.m_members)
        copies.emplace_back(member->Clone());
    m_members = std::move(copies);
    return *this;
}

template <class T>
T* CParamList<T>::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    return m_members[size_t(index)].get();
}

template <class T>
T* CParamList<T>::InsertAt(int index, std::unique_ptr<T> member)
{
    if (!member || index < 0 || index > GetSize())
        throw CInvalidArgException();
    // Taken before the move empties member. The address stays valid later, since the vector moves
    // only the owning pointers.
    T* inserted = member.get();
    m_members.insert(m_members.begin() + index, std::move(member));
    return inserted;
}

template <class T>
void CParamList<T>::RemoveAt(int index, int count)
{
    // The sum is formed in 64 bits, so a large count cannot overflow and slip past the test.
    if (index < 0 || count < 0 || int64_t(index) + count > GetSize())
        throw CInvalidArgException();
    m_members.erase(m_members.begin() + index, m_members.begin() + index + count);
}

// The template bodies are in this source file and the header declares these instances extern, so a
// list of another type needs its own line here.
template class CParamList<CPeriodParam>;
template class CParamList<CRole>;

namespace {
// Stores the members as an int32 count and one object record each.
template <class T>
void StoreMembers(CVersionArchive& ar, const CParamList<T>& list)
{
    ar.WriteInt32(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
        StoreObject(ar, list.GetAt(i));
}

// Reads an int32 count and that many object records of class T into list; a null record gives
// makeNull(). The list grows with the records actually read.
template <class T, class TMakeNull>
void LoadMembers(CVersionArchive& ar, CParamList<T>& list, TMakeNull makeNull)
{
    // Emptied before the count is read, so that a failure there leaves an empty list too.
    list.RemoveAll();
    const int32_t count = ar.ReadElementCount();
    if (count > kMaxParamTableDimension)
        throw CArchiveException(CArchiveException::badSchema, "damaged parameter list");
    try {
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<T> member = LoadTreatmentObjectAs<T>(ar);
            // makeNull must return a member or throw, as the result is dereferenced and added
            // below.
            if (!member)
                member = makeNull();
            if (i > 0)
                member->ShareProgramIfSame(*list.GetAt(i - 1));
            list.Add(std::move(member));
        }
    } catch (...) {
        // A failed read leaves no members rather than the first few.
        list.RemoveAll();
        throw;
    }
}
}  // namespace

void CPeriodParamArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring())
        StoreMembers(ar, *this);
    else
        LoadMembers(ar, *this, [] { return std::make_unique<CPeriodParam>(); });
}

void CRoleArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring())
        StoreMembers(ar, *this);
    else
        LoadMembers(ar, *this, []() -> std::unique_ptr<CRole> {
            // The lambda needs its stated return type: with only a throw in its body, void would
            // be deduced, which cannot be assigned to member.
            throw CArchiveException(CArchiveException::badSchema, "damaged parameter list");
        });
}
