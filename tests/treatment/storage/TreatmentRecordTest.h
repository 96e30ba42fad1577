#pragma once
// Shared by the tests of the stored treatment: a registry with the core, calc and treatment
// classes, English texts, the bytes of the treatment's primitive forms, and storing and loading
// bodies in documents (the int32 version first) and in the network form (no version).

#include "treatment/elements/ElementFields.h"
#include "ScopedLanguage.h"
#include "calc/CalcRecordTest.h"
#include "treatment/storage/TreatmentClasses.h"

#include <cstring>

// int16 and float32, little-endian.
inline Bytes I16(int v) { return {uint8_t(v), uint8_t(unsigned(v) >> 8)}; }
inline Bytes F32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return I32(int32_t(u));
}

class TreatmentRecordTest : public CalcRecordTest {
protected:
    void SetUp() override
    {
        CalcRecordTest::SetUp();
        RegisterTreatmentClasses();
    }

    // The body of obj (its Serialize output) in a document: int32 46, then the body.
    template <class T>
    static Bytes StoreDocument(T& obj)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
        obj.Serialize(ar);
        ar.Close();
        return stream.Data();
    }

    // The body of obj in the network form (no version in front).
    template <class T>
    static Bytes StoreNetwork(T& obj)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0);
        obj.Serialize(ar);
        ar.Close();
        return stream.Data();
    }

    // Loads a document (its version, then obj's body) into obj and expects every byte read.
    template <class T>
    static void LoadDocument(T& obj, const Bytes& document)
    {
        CMemoryStream stream(document);
        CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
        obj.Serialize(ar);
        ExpectAtEnd(ar);
    }

    // The body of a document of version v: int32 v, then the body.
    static Bytes Document(int32_t version, const Bytes& body)
    {
        return Concat({I32(version), body});
    }

    // The cause of the archive error that loading the document into obj raises; -1 when none.
    // Any other exception fails the test.
    template <class T>
    static int CauseOfLoadingDocument(T& obj, const Bytes& document)
    {
        try {
            CMemoryStream stream(document);
            CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
            obj.Serialize(ar);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }

    // The object record of obj in a document: int32 46, then the record.
    static Bytes StoreRecordDocument(const EEXObject& obj)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
        StoreObject(ar, &obj);
        ar.Close();
        return stream.Data();
    }

    // Reads the object record of a document (its version, then the record) and expects every
    // byte read; null for the null record.
    template <class T = EEXObject>
    static std::unique_ptr<T> LoadRecordDocument(const Bytes& document)
    {
        CMemoryStream stream(document);
        CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
        std::unique_ptr<T> object(LoadObjectAs<T>(ar));
        ExpectAtEnd(ar);
        return object;
    }

    // The cause of the archive error that reading the record of the document raises; -1 when
    // none. Any other exception fails the test.
    static int CauseOfLoadingRecord(const Bytes& document)
    {
        try {
            CMemoryStream stream(document);
            CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
            LoadObject(ar);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }

    // Expects element to store as record (on a connection, and after the version in a
    // document), and record, read from either, to give an element of the fields expected that
    // stores record again.
    static void ExpectRecordForm(const EEXObject& element, const Bytes& record,
                                 const CElementFields& expected, const std::string& name)
    {
        EXPECT_EQ(StoreRecord(element), record) << name;
        EXPECT_EQ(StoreRecordDocument(element), Document(46, record)) << name;
        std::vector<std::unique_ptr<EEXObject>> read;
        read.push_back(LoadRecordDocument(Document(46, record)));
        read.push_back(LoadRecord<EEXObject>(record));
        for (const auto& loaded : read) {
            ASSERT_NE(loaded, nullptr) << name;
            EXPECT_EQ(DescribeElement(*loaded), expected) << name;
            EXPECT_EQ(StoreRecord(*loaded), record) << name;
        }
    }

    static void ExpectAtEnd(CVersionArchive& ar)
    {
        EXPECT_THROW(ar.ReadByte(), CArchiveException) << "bytes left after the body";
    }

    // Texts of new parameters are English.
    CScopedLanguage m_english{0};
};
