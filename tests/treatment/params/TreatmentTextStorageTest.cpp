// The text form is a second form of the stored treatment: a treatment exported and imported
// again stores to the same bytes as the original.

#include "treatment/storage/TreatmentRecordTest.h"
#include "TreatmentTextSupport.h"

#include <gtest/gtest.h>

class TreatmentTextStorageTest : public TreatmentRecordTest {};

TEST_F(TreatmentTextStorageTest, ImportedTreatmentStoresAsTheOriginal)
{
    std::vector<std::unique_ptr<CGameParam>> treatments;
    treatments.push_back(MakeRichTreatment());
    treatments.push_back(std::make_unique<CGameParam>());
    for (const char* example : {"public-goods.txt", "ultimatum.txt"})
        treatments.push_back(ImportTreatmentBytes(ReadExample(example)).treatment);
    for (const std::unique_ptr<CGameParam>& original : treatments) {
        CImportResult imported = ImportTreatmentBytes(ExportTreatmentBytes(*original));
        ASSERT_TRUE(imported.ok);
        EXPECT_EQ(StoreDocument(*imported.treatment), StoreDocument(*original));
        EXPECT_EQ(StoreNetwork(*imported.treatment), StoreNetwork(*original));
    }
}
