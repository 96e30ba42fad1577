/*
 * Provides the common base of named parameters, the parameter that carries a program, and the
 * owning list used for periods and roles. Copying a list relies on Clone, which creates an object
 * of the member's runtime class, so a list of base pointers keeps the concrete types. Program
 * texts and their parsed forms are set and copied together.
 */
#include "treatment/Params.h"

#include "calc/lang/statements/CalcProgram.h"
#include "platform/Exceptions.h"
#include "treatment/ParsedTexts.h"

VX_IMPLEMENT_CLASS(CParam, EEXObject)
VX_IMPLEMENT_CLASS(CPeriodParam, CParam)
VX_IMPLEMENT_CLASS(CRole, CParam)
VX_IMPLEMENT_CLASS(CSubjectParam, CParam)

// ---- CParam -------------------------------------------------------------------------------------

CParam* CParam::Clone() const
{
    // Only the name is carried over here; what a derived class adds keeps its default values
    // unless that class overrides Clone. The unique_ptr holds the new object until the cast has
    // succeeded, so the throw leaks nothing.
    std::unique_ptr<CObject> object(GetRuntimeClass()->CreateObject());
    auto* copy = dynamic_cast<CParam*>(object.get());
    if (!copy)
        throw CInvalidArgException();
    object.release();
    copy->m_name = m_name;
    return copy;
}

// ---- CProgramParam ------------------------------------------------------------------------------

CProgramParam::CProgramParam() : m_parsedProgram(NewEmptyProgram()) {}

CProgramParam::CProgramParam(const CProgramParam& other)
    : CParam(other), m_program(other.m_program),
      m_parsedProgram(CloneProgram(other.m_parsedProgram.get()))
{
}

CProgramParam::~CProgramParam() = default;

void CProgramParam::SetProgram(const std::string& program)
{
    // The text is kept even when it does not parse; the parsed program is then null, and users of
    // it must expect that.
    m_program = program;
    m_parsedProgram = ParseElementProgram(program);
}

// ---- Lists --------------------------------------------------------------------------------------

template <class T>
CParamList<T>& CParamList<T>::operator=(const CParamList& other)
{
    if (&other == this)
        return *this;
    // The copies are complete before m_members changes, so a Clone that throws leaves the list as
    // it was.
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
    // An index equal to the size is allowed and appends. The pointer is taken before the move,
    // which empties member; the list owns the object afterwards.
    if (!member || index < 0 || index > GetSize())
        throw CInvalidArgException();
    T* inserted = member.get();
    m_members.insert(m_members.begin() + index, std::move(member));
    return inserted;
}

template <class T>
void CParamList<T>::RemoveAt(int index, int count)
{
    // The sum is formed in 64 bits so that a huge count cannot overflow past the test. With 5
    // members, index 3 and count 2 pass, while count 3 throws.
    if (index < 0 || count < 0 || int64_t(index) + count > GetSize())
        throw CInvalidArgException();
    m_members.erase(m_members.begin() + index, m_members.begin() + index + count);
}

// The template bodies are in this source file, so a list of another member type needs its own
// instantiation here.
template class CParamList<CPeriodParam>;
template class CParamList<CRole>;
