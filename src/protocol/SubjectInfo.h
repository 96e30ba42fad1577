#pragma once
// A subject's address data: travels inside the address form's message, belongs to each subject
// and has text forms for the session's text files.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <string>

class CStdioFile;

class CSubjectInfo : public EEXObject {
    VX_DECLARE_CLASS(CSubjectInfo)
public:
    // Seven empty texts, moreExperiments 1.
    CSubjectInfo() = default;
    CSubjectInfo(const CSubjectInfo& other) : EEXObject(other) { Copy(other); }
    CSubjectInfo& operator=(const CSubjectInfo& other)
    {
        Copy(other);
        return *this;
    }
    ~CSubjectInfo() override = default;

    // The seven texts (archive strings) in field order, then moreExperiments (int32).
    void Serialize(CVersionArchive& ar) override;
    CSubjectInfo* Clone() const override { return new CSubjectInfo(*this); }

    // All eight fields; nothing when other is this record.
    void Copy(const CSubjectInfo& other);
    // Each text of other that is not empty, and other's moreExperiments when it is nonzero.
    void Merge(const CSubjectInfo& other);

    // Makes texts that a client sent safe for the files: each text cut to a name's bound and
    // its control characters replaced (CleanClientText, EClientText::name).
    void CleanClientTexts();

    // The eight field names separated by tabs, without line end.
    virtual void WriteHeader(CStdioFile& file) const;
    // The seven texts and "yes"/"no" of moreExperiments separated by tabs, without line end.
    virtual void WriteValues(CStdioFile& file) const;
    // The same eight values as one text.
    virtual std::string FormatLine() const;
    // The seven texts from the first seven tab fields; moreExperiments is 1 only when the rest
    // of the line is exactly "yes".
    virtual void ParseLine(std::string line);
    // Eight lines: prefix, field name, tab, value.
    virtual void WriteText(CStdioFile& file, const std::string& prefix) const;

    std::string firstName;
    std::string lastName;
    std::string adress;
    std::string zipCode;
    std::string location;
    std::string telNumber;
    std::string emailAddress;
    int32_t moreExperiments = 1;

private:
    // The seven texts in field order.
    std::string* Texts(int index);
    const std::string* Texts(int index) const
    {
        return const_cast<CSubjectInfo*>(this)->Texts(index);
    }
};
