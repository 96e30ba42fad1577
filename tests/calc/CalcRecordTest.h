#pragma once
// Shared by the tests of stored calc objects: a registry with the core and calc classes, and
// the bytes of object records.

#include "calc/lang/CalcClasses.h"
#include "core/objects/CoreClasses.h"
#include "core/objects/EEXObject.h"
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const auto& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Little-endian int32, double and a short archive string (one length byte).
inline Bytes I32(int32_t v)
{
    const auto u = uint32_t(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
inline Bytes F64(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(u >> (8 * i)));
    return b;
}
inline Bytes Str(const std::string& s)
{
    Bytes b = {uint8_t(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// An object record: tag 0, the class name as an archive string, then the fields.
inline Bytes Record(const std::string& className, const Bytes& fields)
{
    Bytes b = {0x00, uint8_t(className.size())};
    b.insert(b.end(), className.begin(), className.end());
    b.insert(b.end(), fields.begin(), fields.end());
    return b;
}

class CalcRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistry().Reset();
        RegisterCoreClasses();
        RegisterCalcClasses();
    }
    void TearDown() override { ClassRegistry().Reset(); }

    // The object record of obj in a network archive (no version in front).
    static Bytes StoreRecord(const EEXObject& obj)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0);
        StoreObject(ar, &obj);
        ar.Close();
        return stream.Data();
    }

    // Loads fields (the output of Serialize, no record around it) into obj.
    template <class T>
    static void LoadFields(T& obj, const Bytes& fields)
    {
        CMemoryStream stream(fields);
        CVersionArchive ar(&stream, CArchive::load, 0);
        obj.Serialize(ar);
    }

    // The cause of the archive error that loading fields into obj raises; -1 when none.
    template <class T>
    static int CauseOfLoading(T& obj, const Bytes& fields)
    {
        try {
            LoadFields(obj, fields);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }

    // Reads one object record of class T from a network archive.
    template <class T>
    static std::unique_ptr<T> LoadRecord(const Bytes& bytes)
    {
        CMemoryStream stream(bytes);
        CVersionArchive ar(&stream, CArchive::load, 0);
        return std::unique_ptr<T>(LoadObjectAs<T>(ar));
    }
};
