#pragma once
// Shared by the tests of statements, designations, launches and programs: the bytes of their
// stored forms, loading with a check that a record is read exactly, and a visitor that
// records which overload it got.

#include "calc/CalcRecordTest.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "core/objects/VersionArchive.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

const Bytes kNullRecord = {1};

inline Bytes I64(int64_t v)
{
    const auto u = uint64_t(v);
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(u >> (8 * i)));
    return b;
}

inline Bytes NumberRecord(double v, int32_t line = 1)
{
    return Record("CCalcNumber", Concat({I32(line), F64(v)}));
}

inline Bytes VarRecord(const std::string& name, int32_t line = 1)
{
    return Record("CCalcVar", Concat({I32(line), I32(0), Str(name)}));
}

inline Bytes StringRecord(const std::string& text, int32_t line = 1)
{
    return Record("CCalcString", Concat({I32(line), Str(text)}));
}

// A designation record: marker, kind, name, from, to, step, variable reference, line, first and
// last column.
inline Bytes DesignationRecord(int32_t kind, const std::string& name, const Bytes& from,
                               const Bytes& to, const Bytes& step, const Bytes& variable,
                               int32_t line, int32_t firstColumn = -1, int32_t lastColumn = -1)
{
    return Record("CVarTableExpression",
                  Concat({I32(-2), I32(kind), Str(name), from, to, step, variable, I32(line),
                          I32(firstColumn), I32(lastColumn)}));
}

// A program written in place: the statement count, then the statement records.
inline Bytes ProgramBody(std::initializer_list<Bytes> statements)
{
    Bytes b = I32(int32_t(statements.size()));
    for (const Bytes& s : statements)
        b.insert(b.end(), s.begin(), s.end());
    return b;
}

// x = v; with both nodes on line 1.
inline Bytes AssignmentRecord(const std::string& name, double v)
{
    return Record("CStatementAssignment", Concat({VarRecord(name), NumberRecord(v)}));
}

// The registry of the calc classes, and loading of whole object records.
class StatementRecordTest : public CalcRecordTest {
protected:
    // Loads one object record of class T and checks that it ends exactly where the bytes do
    // (a marker written after it must be read next).
    template <class T>
    static std::unique_ptr<T> LoadExactly(const Bytes& record)
    {
        Bytes bytes = Concat({record, I32(0x5EA1ED)});
        CMemoryStream stream(bytes);
        CVersionArchive ar(&stream, CArchive::load, 0);
        std::unique_ptr<T> object(LoadObjectAs<T>(ar));
        EXPECT_EQ(ar.ReadInt32(), 0x5EA1ED) << "the record was not read to its end";
        return object;
    }

    // The cause of the archive error that loading the record raises; -1 when it loads.
    template <class T>
    static int LoadErrorCause(const Bytes& record)
    {
        try {
            LoadRecord<T>(record);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }
};

// Records the overload each Accept called.
class CRecordingProgramVisitor : public CCalcProgram_visitor {
public:
    void Visit(CStatementWHILE&) override { m_visited.push_back("WHILE"); }
    void Visit(CStatementTreatmentLaunch&) override { m_visited.push_back("TreatmentLaunch"); }
    void Visit(CStatementREPEAT&) override { m_visited.push_back("REPEAT"); }
    void Visit(CStatementNEW&) override { m_visited.push_back("NEW"); }
    void Visit(CStatementLATER&) override { m_visited.push_back("LATER"); }
    void Visit(CStatementIF&) override { m_visited.push_back("IF"); }
    void Visit(CStatementFOR&) override { m_visited.push_back("FOR"); }
    void Visit(CStatementDO&) override { m_visited.push_back("DO"); }
    void Visit(CStatementClientDropout&) override { m_visited.push_back("ClientDropout"); }
    void Visit(CStatementAssignment&) override { m_visited.push_back("Assignment"); }
    void Visit(CStatementArray&) override { m_visited.push_back("Array"); }

    std::vector<std::string> m_visited;
};
