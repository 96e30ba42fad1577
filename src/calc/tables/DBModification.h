#pragma once
// Table modifications: one assignment that travels as data (table name, variable text, record,
// value), and the owning list of them that the subjects' input messages carry. The list is
// stored with one shared list of the names its modifications use.

#include "calc/values/Value.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStdioFile;

// A text from outside as it may appear in a log line: one line, and not longer than a line.
std::string ForLog(const std::string& text);

class EEXDBModification : public EEXObject {
    VX_DECLARE_CLASS(EEXDBModification)
public:
    EEXDBModification() = default;
    // The value may be null.
    EEXDBModification(std::string tableName, std::string variableText, int32_t record,
                      std::unique_ptr<CValue> value);
    ~EEXDBModification() override;
    EEXDBModification& operator=(const EEXDBModification&) = delete;

    const CValue* GetValue() const { return m_value.get(); }
    // Replaces the value held before.
    void SetValue(std::unique_ptr<CValue> value) { m_value = std::move(value); }

    // The index of the first entry of names equal to name; a missing name is appended.
    static int32_t GetNameIndex(std::vector<std::string>& names, const std::string& name);
    // Sets the two name indices from names, the table name first.
    void IndexNames(std::vector<std::string>& names);
    // Record (int32), value (object record), table name index and variable name index (int32).
    // Loading takes the two names from names; an index outside the list raises
    // CArchiveException (cause 5).
    void SerializeIndexed(const std::vector<std::string>& names, CVersionArchive& ar);

    // What a modification that arrived from outside must pass before it is applied to a
    // table of recordCount records: a value of one of the five types, a record from 0 to
    // recordCount (recordCount itself adds a record), and a variable text that is a plain
    // name or name[number], possibly after leading ':'. Returns the empty text when it may be
    // applied, otherwise one line saying why it is refused, for the caller to log; nothing is
    // shown.
    std::string CheckBeforeApply(int32_t recordCount) const;
    // The line that refuses this modification for the reason: it names the variable text and
    // the table in a form fit for a log line.
    std::string Refusal(const std::string& reason) const;

    // Table name and variable text (archive strings), record (int32), value (object record).
    void Serialize(CVersionArchive& ar) override;
    // Names, record and indices copied, the value cloned.
    EEXDBModification* Clone() const override;

    std::string m_tableName;
    // A variable name, possibly with leading ':' and an array index.
    std::string m_variableText;
    int32_t m_record = 0;
    // Only used while a list is stored or loaded with its shared name list.
    int32_t m_tableNameIndex = -1;
    int32_t m_variableNameIndex = -1;

protected:
    EEXDBModification(const EEXDBModification& other);

private:
    std::unique_ptr<CValue> m_value;
};

// The elements are EEXDBModification objects.
class EEXDBModificationArray : public EEXObArray {
    VX_DECLARE_CLASS(EEXDBModificationArray)
public:
    EEXDBModificationArray() = default;
    // Deep copies: the elements are clones.
    EEXDBModificationArray(const EEXDBModificationArray& other) = default;
    EEXDBModificationArray& operator=(const EEXDBModificationArray& other)
    {
        Copy(other);
        return *this;
    }
    ~EEXDBModificationArray() override = default;

    // The modification at index (null for an entry that is not one).
    EEXDBModification* GetModification(int index) const;

    // The shared name list (names in order of first use, a modification's table name before
    // its variable text), the int32 number of modifications, then each modification's indexed
    // form. Loading deletes the elements first; a damaged stream leaves the list empty and
    // raises CArchiveException.
    void Serialize(CVersionArchive& ar) override;
    EEXDBModificationArray* Clone() const override { return new EEXDBModificationArray(*this); }

    // One line per modification: the prefix, then " %s\t%s\t%d\t" of table name, variable
    // text and record, then the value (a real in the "%f" form, any other value as its display
    // text) and a line feed.
    void Dump(CStdioFile& file, const std::string& prefix) const;
};
