/*
 * Keeps a subject's address record and converts it to and from archives and tab-separated lines.
 * Nearly every method loops over the texts through Texts(index), which fixes one field order for
 * the archive, the header, the lines and the dump, and then treats moreExperiments separately. A
 * new text therefore needs its place in Texts, in kFieldNames and in kTextCount, and it changes
 * the stored formats.
 */
#include "protocol/SubjectInfo.h"

#include "core/text/TextUtil.h"
#include "core/objects/VersionArchive.h"
#include "platform/StdioFile.h"
#include "protocol/ClientTexts.h"

VX_IMPLEMENT_CLASS(CSubjectInfo, EEXObject)

namespace {
// The number of texts only; kFieldNames has one name more, so index 7 is moreExperiments.
constexpr int kTextCount = 7;
const char* const kFieldNames[] = {"firstName", "lastName",  "adress",       "zipCode",
                                   "location",  "telNumber", "emailAddress", "moreExperiments"};
}  // namespace

// The index is not checked: callers keep it from 0 to 6.
std::string* CSubjectInfo::Texts(int index)
{
    std::string* const texts[kTextCount] = {&firstName, &lastName,  &adress,      &zipCode,
                                            &location,  &telNumber, &emailAddress};
    return texts[index];
}

void CSubjectInfo::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        for (int i = 0; i < kTextCount; ++i)
            ar.WriteString(*Texts(i));
        ar.WriteInt32(moreExperiments);
    } else {
        for (int i = 0; i < kTextCount; ++i)
            *Texts(i) = ar.ReadString();
        moreExperiments = ar.ReadInt32();
    }
}

void CSubjectInfo::Copy(const CSubjectInfo& other)
{
    if (&other == this)
        return;
    for (int i = 0; i < kTextCount; ++i)
        *Texts(i) = *other.Texts(i);
    moreExperiments = other.moreExperiments;
}

void CSubjectInfo::Merge(const CSubjectInfo& other)
{
    if (&other == this)
        return;
    // An empty text means "not given" and leaves the present value. Likewise a 0 in
    // moreExperiments cannot turn off a 1 that is already here.
    for (int i = 0; i < kTextCount; ++i)
        if (!other.Texts(i)->empty())
            *Texts(i) = *other.Texts(i);
    if (other.moreExperiments != 0)
        moreExperiments = other.moreExperiments;
}

void CSubjectInfo::CleanClientTexts()
{
    for (int i = 0; i < kTextCount; ++i)
        CleanClientText(*Texts(i), EClientText::name);
}

void CSubjectInfo::WriteHeader(CStdioFile& file) const
{
    std::string text;
    // Runs one past the texts to include the name of moreExperiments; the tab goes before each
    // name but the first, so none trails.
    for (int i = 0; i <= kTextCount; ++i) {
        if (i > 0)
            text += '\t';
        text += kFieldNames[i];
    }
    file.WriteString(text);
}

void CSubjectInfo::WriteValues(CStdioFile& file) const { file.WriteString(FormatLine()); }

std::string CSubjectInfo::FormatLine() const
{
    std::string text;
    // Each text is followed by a tab, also the last, which separates it from the yes or no.
    for (int i = 0; i < kTextCount; ++i)
        text += *Texts(i) + '\t';
    return text + YesNoText(moreExperiments != 0);
}

// Works on its own copy of the line, which ExtractTabField shortens field by field. The caller
// must have removed the line end: a rest of "yes\n" is not "yes" and gives 0.
void CSubjectInfo::ParseLine(std::string line)
{
    for (int i = 0; i < kTextCount; ++i)
        *Texts(i) = ExtractTabField(line);
    moreExperiments = line == "yes" ? 1 : 0;
}

void CSubjectInfo::WriteText(CStdioFile& file, const std::string& prefix) const
{
    for (int i = 0; i < kTextCount; ++i)
        file.WriteString(prefix + kFieldNames[i] + '\t' + *Texts(i) + '\n');
    file.WriteString(prefix + kFieldNames[kTextCount] + '\t' + YesNoText(moreExperiments != 0) +
                     '\n');
}
