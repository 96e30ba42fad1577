// The treatment that /TREATMENT names: read from a stored document or from the text form, held
// by the application, and refused with one message when it cannot be read.

#include "AppTestSupport.h"

#include "core/objects/VersionArchive.h"
#include "platform/Stream.h"
#include "treatment/params/GameParam.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class TreatmentFileTest : public CAppTest {
protected:
    void SetUp() override { RegisterTreatmentClasses(); }

    static std::string Example(const std::string& name)
    {
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A stored document of the version whose first record is the treatment.
    static std::string StoredDocument(const CGameParam& treatment, int32_t version = 46)
    {
        CMemoryStream stream;
        {
            CVersionArchive ar(&stream, CArchive::store, version);
            StoreObject(ar, &treatment);
            ar.Flush();
        }
        const auto& bytes = stream.Data();
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(TreatmentFileTest, TheTextFormAndAStoredDocumentAreOpenedAndHeld)
{
    auto app = MakeApp();
    m_dir.Write("pg.txt", Example("public-goods.txt"));
    ASSERT_TRUE(app->OpenTreatmentFile(Wd("pg.txt")));
    ASSERT_NE(app->GetOpenTreatment(), nullptr);
    const CGameParam& text = *app->GetOpenTreatment();
    EXPECT_FALSE(text.GetGenParam().m_stages.IsEmpty());

    m_dir.Write("pg.vxt", StoredDocument(text));
    ASSERT_TRUE(app->OpenTreatmentFile(Wd("pg.vxt")));
    ASSERT_NE(app->GetOpenTreatment(), &text);
    // The same treatment: stored again, the same bytes.
    EXPECT_EQ(StoredDocument(*app->GetOpenTreatment()), m_dir.Read("pg.vxt"));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TreatmentFileTest, AFileThatCannotBeReadIsRefusedWithOneMessage)
{
    auto app = MakeApp();
    m_dir.Write("pg.txt", Example("public-goods.txt"));
    ASSERT_TRUE(app->OpenTreatmentFile(Wd("pg.txt")));
    const CGameParam* held = app->GetOpenTreatment();
    const std::string stored = StoredDocument(*held);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;  // the start of the one message
    } cases[] = {
        // A stored document cut short.
        {"cut.vxt", stored.substr(0, stored.size() / 2), "Failed to open document \""},
        // A newer version than this program reads.
        {"newer.vxt", std::string("\x2f\0\0\0", 4) + stored.substr(4), nullptr},
        // A record of another class than a treatment.
        {"other.vxt",
         std::string("\x2e\0\0\0", 4) + "\xff\xff\x01\x00\x06\x00"
                                        "CValue",
         "Failed to open document \""},
        // A text with an error: the text's own report.
        {"bad.txt", "treatment \"x\" {\r\n\tbackground {\r\n\t\tfoo = ;\r\n", "ERROR on line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.m_shown.clear();
        m_dir.Write(c.name, c.bytes);
        EXPECT_FALSE(app->OpenTreatmentFile(Wd(c.name)));
        // The treatment held before stays.
        EXPECT_EQ(app->GetOpenTreatment(), held);
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        if (c.message) {
            EXPECT_EQ(m_ui.m_shown[0].rfind(c.message, 0), 0u) << m_ui.m_shown[0];
        }
    }
}

}  // namespace
