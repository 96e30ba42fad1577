#pragma once
// The parameters of a treatment's parameter table. The table's rows are the periods (practice
// periods first, then the actual periods), its columns the subjects. Each period row has a
// CPeriodParam, each subject column a CRole, and each cell a CSubjectParam that says which group
// the subject belongs to in that period. Periods, roles and cells may each carry a program that
// runs for their period, role or subject.
//
// Invariants:
// - The parsed program of a period, role or cell is the parse of its program text, or null when
//   the text did not parse the last time it was read or set. A new parameter has an empty text
//   and an empty parsed program.
// - A program text and its parse form one immutable object (CParamProgram) that copies share:
//   a copied period, role or cell costs no copy of its program, every parameter without a text
//   shares the one empty program, and setting or reading a program gives that parameter a new
//   object of its own, so a change to one parameter never reaches another.
// - CPeriodParamArray and CRoleArray own their members and never hold null: a stored list that
//   names a null period reads it as a new default period; a null role is a damaged stream.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCalcProgram;
class CParamProgram;
class CStdioFile;
class CVersionArchive;
class EEXExportFile;
class EEXImportFile;

// The base of every parameter: a name.
class CParam : public EEXObject {
    VX_DECLARE_CLASS(CParam)
public:
    CParam() = default;
    ~CParam() override = default;
    CParam& operator=(const CParam&) = delete;

    virtual void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    // The parameter's own consistency check; no parameter kind fails it.
    virtual bool Check() const { return true; }
    // Writes a diagnostic text of the parameter, each line led by prefix; the base writes
    // nothing.
    virtual void Dump(CStdioFile& file, const std::string& prefix) const;

    // The name, as an archive string.
    void Serialize(CVersionArchive& ar) override;
    // A new object of the parameter's own class with the name copied (and nothing else).
    CParam* Clone() const override;
    CParam* CloneWithoutChildren() const override { return Clone(); }

    std::string m_name;

protected:
    CParam(const CParam& other) = default;
};

// A parameter with a program of the treatment language: the program text and its parse.
class CProgramParam : public CParam {
public:
    ~CProgramParam() override;
    CProgramParam& operator=(const CProgramParam&) = delete;

    const std::string& GetProgram() const;
    // Sets the program text and parses it (null when it does not parse).
    void SetProgram(const std::string& program);
    const CCalcProgram* GetParsedProgram() const;
    // True when both hold the same program object (a copy holds its source's until either is
    // set anew).
    bool SharesProgramWith(const CProgramParam& other) const
    {
        return m_program == other.m_program;
    }
    // Takes over other's program object when its text is the same as this one's: what a reader
    // does for parameters that repeat a program, so that they hold one parse between them.
    void ShareProgramIfSame(const CProgramParam& other);
    // Takes over other's program object (its text and parse).
    void ShareProgramOf(const CProgramParam& other) { m_program = other.m_program; }
    // While one of these exists on a thread, the programs read there are shared by their text
    // (SerializeProgram); the last one to go lets go of them. The reader of a treatment holds
    // one while it reads.
    class CSharedProgramReads {
    public:
        CSharedProgramReads();
        ~CSharedProgramReads();
        CSharedProgramReads(const CSharedProgramReads&) = delete;
        CSharedProgramReads& operator=(const CSharedProgramReads&) = delete;
    };

protected:
    // An empty program text and an empty parsed program.
    CProgramParam();
    // The name, and the other's program (shared).
    CProgramParam(const CProgramParam& other);
    // Reads or writes the program text; reading parses it again, without a message when it
    // does not parse (the editor's check reports it). Within a CSharedProgramReads, a text read
    // that equals one read before is not parsed again: the parameter shares that one's
    // program, so that periods and cells that repeat programs cost one parse for each text
    // however many they are and in whatever order they come.
    void SerializeProgram(CVersionArchive& ar);

private:
    std::shared_ptr<const CParamProgram> m_program;
};

// One period (a row of the parameter table). The treatment names practice periods "Trial %d"
// and actual periods "%d".
class CPeriodParam : public CProgramParam {
    VX_DECLARE_CLASS(CPeriodParam)
public:
    CPeriodParam() = default;
    CPeriodParam(const CPeriodParam& other) = default;
    ~CPeriodParam() override = default;

    CPeriodParam* Clone() const override { return new CPeriodParam(*this); }
    CPeriodParam* CloneWithoutChildren() const override { return Clone(); }
    // Name, prompt and program text, archive strings each.
    void Serialize(CVersionArchive& ar) override;

    // A tab and the prompt, a tab and the program on one line; no prefix and no line break.
    void Dump(CStdioFile& file, const std::string& prefix) const override;

    // Text option "prompt".
    std::string m_prompt;

    // Text form (TreatmentText.cpp): the option "prompt" and the program ("do"). Reading a
    // program that does not parse reports "Syntax error in program." and is false, as is any
    // other identifier.
    void ExportOptions(EEXExportFile& file) const;
    bool ImportOption(EEXImportFile& file, const std::string& identifier);
};

// One subject column of the parameter table. The treatment names roles "S %d".
class CRole : public CProgramParam {
    VX_DECLARE_CLASS(CRole)
public:
    CRole() = default;
    CRole(const CRole& other) = default;
    ~CRole() override = default;

    CRole* Clone() const override { return new CRole(*this); }
    CRole* CloneWithoutChildren() const override { return Clone(); }
    // Name and program text. Documents before version 41 hold an int32 and a text between them,
    // documents before version 16 one more text; they are read and dropped.
    void Serialize(CVersionArchive& ar) override;

    // Text form: "role", the quoted name and a block with the program. Reading takes only
    // "do".
    void ExportText(EEXExportFile& file) const;
    void ExportOptions(EEXExportFile& file) const;
    bool ImportOption(EEXImportFile& file, const std::string& identifier);
};

// One cell of the parameter table: the subject's group in the period, and a program.
class CSubjectParam : public CProgramParam {
    VX_DECLARE_CLASS(CSubjectParam)
public:
    // Group 1, empty name and program.
    CSubjectParam() = default;
    CSubjectParam(const CSubjectParam& other) = default;
    ~CSubjectParam() override = default;

    CSubjectParam* Clone() const override { return new CSubjectParam(*this); }
    CSubjectParam* CloneWithoutChildren() const override { return Clone(); }
    // Name, group (int32) and program text.
    void Serialize(CVersionArchive& ar) override;

    // The lines "m_group\t<group>" and "m_program<program on one line>", each led by prefix;
    // the last without line break.
    void Dump(CStdioFile& file, const std::string& prefix) const override;

    virtual void SetGroup(int32_t group) { m_group = group; }
    virtual int32_t GetGroup() const { return m_group; }

    int32_t m_group = 1;

    // Text form: the options "name" and "group" and the program. A group read below 0 leaves
    // the group as it was.
    void ExportOptions(EEXExportFile& file) const;
    bool ImportOption(EEXImportFile& file, const std::string& identifier);
};

// An ordered list of parameters that owns its members; never holds null. A copy holds clones.
template <class T>
class CParamList {
public:
    CParamList() = default;
    CParamList(const CParamList& other) { *this = other; }
    CParamList& operator=(const CParamList& other);
    ~CParamList() = default;

    int GetSize() const { return static_cast<int>(m_members.size()); }
    bool IsEmpty() const { return m_members.empty(); }
    // The member at index; CInvalidArgException outside 0 .. size-1.
    T* GetAt(int index) const;
    // Appends the member (which must not be null) and returns it.
    T* Add(std::unique_ptr<T> member) { return InsertAt(GetSize(), std::move(member)); }
    // Inserts the member (which must not be null) at index 0 .. size and returns it.
    T* InsertAt(int index, std::unique_ptr<T> member);
    // Deletes count members from index on; the range must lie inside the list.
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_members.clear(); }

protected:
    std::vector<std::unique_ptr<T>> m_members;
};

// The periods of a treatment, one per row of its parameter table.
class CPeriodParamArray : public CParamList<CPeriodParam> {
public:
    // int32 count, then one object record per period. Loading deletes the periods held first
    // and reads a null record as a new default period; a record of another class is a damaged
    // stream.
    void Serialize(CVersionArchive& ar);
};

// The roles of a treatment, one per subject column of its parameter table.
class CRoleArray : public CParamList<CRole> {
public:
    // The layout of the owning object array: int32 count, then one object record per role.
    // Loading deletes the roles held first; a null record or one of another class is a
    // damaged stream.
    void Serialize(CVersionArchive& ar);

    // Text form: "roles" and a block with every role in order.
    void ExportText(EEXExportFile& file) const;
};

extern template class CParamList<CPeriodParam>;
extern template class CParamList<CRole>;
