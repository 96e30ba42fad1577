/*
 * Checks the address record in the forms it can take: stored bytes, copies, a merge, a
 * tab-separated line and text written to a file. Fields() turns a record into a list of strings so
 * that whole records can be compared at once, and WrittenBy() returns what a write function puts
 * into a file. ExampleAddress() supplies a record with each field filled.
 */
#include "MessageTestSupport.h"
#include "protocol/SubjectInfo.h"

namespace {
using SubjectInfo = MessageTest;

std::vector<std::string> Fields(const CSubjectInfo& i)
{
    // The flag goes in as a number, so 1 and 0 stay visible whatever words the text forms use.
    return {i.firstName, i.lastName,  i.adress,       i.zipCode,
            i.location,  i.telNumber, i.emailAddress, std::to_string(i.moreExperiments)};
}

std::string WrittenBy(const std::function<void(CStdioFile&)>& write)
{
    CTempDir dir;
    {
        // Binary mode keeps line ends as written, so the expected text can use a plain \n on each
        // platform.
        CStdioFile file(dir.File("f.txt"),
                        CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary);
        write(file);
        // Closed before the folder's copy is read back, so the whole text is in the file by then.
        file.Close();
    }
    return dir.Read("f.txt");
}
}  // namespace

TEST_F(SubjectInfo, StoredFormAndCopies)
{
    const CSubjectInfo fresh;
    // A fresh record starts with the flag at 1, not 0.
    EXPECT_EQ(Fields(fresh), (std::vector<std::string>{"", "", "", "", "", "", "", "1"}));

    const CSubjectInfo info = ExampleAddress();
    const Bytes record =
        Record("CSubjectInfo", Concat({Str("Ann"), Str("Lee"), Str("Main St 1"), Str("8000"),
                                       Str("Town"), Str("123"), Str("a@b.c"), I32(0)}));
    EXPECT_EQ(StoreRecord(info), record);
    EXPECT_EQ(Fields(*LoadRecord<CSubjectInfo>(record)), Fields(info));
    EXPECT_EQ(Fields(*std::unique_ptr<CSubjectInfo>(info.Clone())), Fields(info));

    CSubjectInfo copy;
    copy = info;
    // Assigning a record to itself must leave its texts intact.
    copy = copy;
    EXPECT_EQ(Fields(copy), Fields(info));

    // Each shorter beginning of the record, from no bytes up to one byte missing, has to end in an
    // archive error.
    for (size_t n = 0; n < record.size(); ++n)
        EXPECT_THROW(LoadRecord<CSubjectInfo>(Bytes(record.begin(), record.begin() + long(n))),
                     CArchiveException);
}

TEST_F(SubjectInfo, Merge)
{
    CSubjectInfo target = ExampleAddress();
    CSubjectInfo other;
    // Cleared because a fresh record carries 1, and the second merge below shows a 1 replacing the
    // target's 0. The empty strings leave the target's texts alone.
    other.moreExperiments = 0;
    target.Merge(other);
    EXPECT_EQ(Fields(target), Fields(ExampleAddress()));

    other.lastName = "Kim";
    other.moreExperiments = 1;
    target.Merge(other);
    EXPECT_EQ(Fields(target), (std::vector<std::string>{"Ann", "Kim", "Main St 1", "8000", "Town",
                                                        "123", "a@b.c", "1"}));
}

TEST_F(SubjectInfo, LineForms)
{
    const CSubjectInfo info = ExampleAddress();
    EXPECT_EQ(info.FormatLine(), "Ann\tLee\tMain St 1\t8000\tTown\t123\ta@b.c\tno");
    CSubjectInfo back;
    back.ParseLine(info.FormatLine());
    EXPECT_EQ(Fields(back), Fields(info));

    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // Just the exact word yes sets the flag. A short line leaves the remaining texts empty and the
    // flag at 0, although a fresh record starts with 1.
    const Case cases[] = {
        {"a\tb\tc\td\te\tf\tg\tyes", {"a", "b", "c", "d", "e", "f", "g", "1"}},
        {"a\tb\tc\td\te\tf\tg\tYes", {"a", "b", "c", "d", "e", "f", "g", "0"}},
        {"a\tb\tc", {"a", "b", "c", "", "", "", "", "0"}},
    };
    for (const Case& c : cases) {
        CSubjectInfo parsed;
        parsed.ParseLine(c.line);
        EXPECT_EQ(Fields(parsed), c.fields) << c.line;
    }

    EXPECT_EQ(WrittenBy([&](CStdioFile& f) { info.WriteHeader(f); }),
              "firstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress\t"
              "moreExperiments");
    // Like the header, the values end without a tab or line break; WriteText below ends each
    // field's line itself.
    EXPECT_EQ(WrittenBy([&](CStdioFile& f) { info.WriteValues(f); }), info.FormatLine());
    EXPECT_EQ(WrittenBy([&](CStdioFile& f) { CSubjectInfo().WriteText(f, "P:"); }),
              "P:firstName\t\nP:lastName\t\nP:adress\t\nP:zipCode\t\nP:location\t\n"
              "P:telNumber\t\nP:emailAddress\t\nP:moreExperiments\tyes\n");
}
