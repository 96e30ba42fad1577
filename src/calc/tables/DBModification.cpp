// One outside modification, its checks and refusals, and the stored list of them.

#include "calc/tables/DBModification.h"

#include "core/text/TextUtil.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"

#include <memory>

// Carries one table assignment as data, decides whether it may be applied, and stores it alone or
// within a list. In a list the names are shared: the array has each modification look up its two
// names in one vector, writes that vector, and then has each write its indices into it; loading
// turns the indices back into names. A refused modification is reported as returned text, whereas
// a bad index in a stream throws and leaves the list empty.
VX_IMPLEMENT_CLASS(EEXDBModification, EEXObject)
VX_IMPLEMENT_CLASS(EEXDBModificationArray, EEXObArray)

std::string ForLog(const std::string& text)
{
    constexpr size_t kMaxLength = 80;
    if (text.size() <= kMaxLength)
        return FlattenToOneLine(text);
    // The text is cut before it is flattened, so a huge one is not processed whole: of 100
    // characters the first 80 are flattened and "..." follows.
    return FlattenToOneLine(text.substr(0, kMaxLength)) + "...";
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An identifier of the language: a letter or "_", then letters, digits and "_".
bool IsPlainName(std::string_view text)
{
    if (text.empty() || !(IsLetter(text[0]) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(IsLetter(c) || IsDigit(c) || c == '_'))
            return false;
    return true;
}

// A decimal number as array element names write it: an optional sign, digits with an
// optional fraction, an optional exponent. Blanks around it are allowed.
bool IsPlainNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    // Digits before and after the point are counted together, so "5." and ".5" pass while "." or a
    // lone sign does not.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        // An exponent needs a digit of its own: "1e5" and "1e-5" pass, "1e" and "1e+" do not.
        if (i == exponentStart)
            return false;
    }
    // Whatever is left over, such as the second point of "1.2.3" or the inner blank of "1 2",
    // makes the text no number.
    return i == text.size();
}

// Leading ':' (each may be followed by blanks), then a plain name, or a plain name, blanks
// allowed, and a number in square brackets.
bool IsPlainVariableText(std::string_view text)
{
    // Blanks are skipped only after a ':', so ": :x" is reduced to "x", while " :x" keeps its
    // blank and fails as a name.
    while (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    const size_t open = text.find('[');
    if (open == std::string_view::npos)
        return IsPlainName(text);
    // A '[' was found, so the text is not empty and back() is defined. With ']' last, the length
    // computed below cannot go under zero.
    if (text.back() != ']')
        return false;
    std::string_view name = text.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    // For "a [3]" open is 2 and the size is 5, so the inner text has 5 - 2 - 2 = 1 character, "3".
    // A second index fails: "a[1][2]" leaves "1][2", which is no number.
    return IsPlainName(name) && IsPlainNumber(text.substr(open + 1, text.size() - open - 2));
}

void StoreName(const std::vector<std::string>& names, int32_t index, std::string& name)
{
    if (index < 0 || size_t(index) >= names.size())
        throw CArchiveException(CArchiveException::badIndex, "bad name index");
    name = names[size_t(index)];
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// EEXDBModification

EEXDBModification::EEXDBModification(std::string tableName, std::string variableText,
                                     int32_t record, std::unique_ptr<CValue> value)
    : m_tableName(std::move(tableName)),
      m_variableText(std::move(variableText)),
      m_record(record),
      m_value(std::move(value))
{
}

EEXDBModification::EEXDBModification(const EEXDBModification& other)
    : EEXObject(other),
      m_tableName(other.m_tableName),
      m_variableText(other.m_variableText),
      m_record(other.m_record),
      m_tableNameIndex(other.m_tableNameIndex),
      m_variableNameIndex(other.m_variableNameIndex),
      m_value(CloneAs(other.m_value.get()))
{
}

EEXDBModification::~EEXDBModification() = default;

EEXDBModification* EEXDBModification::Clone() const { return new EEXDBModification(*this); }

int32_t EEXDBModification::GetNameIndex(std::vector<std::string>& names, const std::string& name)
{
    // A linear search, so the cost of indexing a list grows with its number of distinct names.
    // With names "a" and "b", looking up "b" gives 1, and a new "c" is appended and gives 2.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int32_t(i);
    names.push_back(name);
    return int32_t(names.size() - 1);
}

void EEXDBModification::IndexNames(std::vector<std::string>& names)
{
    m_tableNameIndex = GetNameIndex(names, m_tableName);
    m_variableNameIndex = GetNameIndex(names, m_variableText);
}

// Storing needs IndexNames to have run with the same names beforehand; a modification that was
// never indexed would write -1, which loading rejects. Both branches must keep the same field
// order.
void EEXDBModification::SerializeIndexed(const std::vector<std::string>& names, CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_record);
        StoreObject(ar, m_value.get());
        ar.WriteInt32(m_tableNameIndex);
        ar.WriteInt32(m_variableNameIndex);
        return;
    }
    m_record = ar.ReadInt32();
    SetValue(LoadObjectAs<CValue>(ar));
    m_tableNameIndex = ar.ReadInt32();
    m_variableNameIndex = ar.ReadInt32();
    StoreName(names, m_tableNameIndex, m_tableName);
    StoreName(names, m_variableNameIndex, m_variableText);
}

void EEXDBModification::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteString(m_tableName);
        ar.WriteString(m_variableText);
        ar.WriteInt32(m_record);
        StoreObject(ar, m_value.get());
        return;
    }
    m_tableName = ar.ReadString();
    m_variableText = ar.ReadString();
    m_record = ar.ReadInt32();
    SetValue(LoadObjectAs<CValue>(ar));
}

std::string EEXDBModification::CheckBeforeApply(int32_t recordCount) const
{
    // This test has to come first, since the following ones dereference the value. The first
    // failed test decides which reason is reported.
    if (!m_value)
        return Refusal("it has no value.");
    // A plain value (no payload class) can neither be stored nor converted.
    if (m_value->GetRuntimeClass() == VX_RUNTIME_CLASS(CValue) ||
        GetTypeName(m_value->GetType()).empty())
        return Refusal("its value has no type.");
    // With 5 records, 0 to 4 name existing records, 5 appends one, and 6 is refused.
    if (m_record < 0 || m_record > recordCount)
        return Refusal(StrFormat("record %d is outside 0..%d.", m_record, recordCount));
    if (!IsPlainVariableText(m_variableText))
        return Refusal("it is not a variable name.");
    return {};
}

std::string EEXDBModification::Refusal(const std::string& reason) const
{
    // The result is never empty, which lets CheckBeforeApply use the empty text for acceptance.
    return StrFormat("Modification of \"%s\" in table \"%s\" refused: ",
                     ForLog(m_variableText).c_str(), ForLog(m_tableName).c_str()) +
           reason;
}

// ---------------------------------------------------------------------------------------------
// EEXDBModificationArray

EEXDBModification* EEXDBModificationArray::GetModification(int index) const
{
    return dynamic_cast<EEXDBModification*>(GetAt(index));
}

void EEXDBModificationArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        std::vector<std::string> names;
        std::vector<EEXDBModification*> modifications;
        // The name list stands ahead of the modifications in the archive, so it must be complete
        // before anything is written; hence one pass to index and another to store. Entries of
        // another class are left out of both names and count. Two modifications of x and y in
        // table t give the names t, x, y and the index pairs 0, 1 and 0, 2.
        for (EEXObject* element : *this) {
            if (auto* modification = dynamic_cast<EEXDBModification*>(element)) {
                modification->IndexNames(names);
                modifications.push_back(modification);
            }
        }
        ar.WriteStringArray(names);
        ar.WriteInt32(int32_t(modifications.size()));
        for (EEXDBModification* modification : modifications)
            modification->SerializeIndexed(names, ar);
        return;
    }

    try {
        const std::vector<std::string> names = ar.ReadStringArray();
        const int32_t count = ar.ReadElementCount();
        DeleteAll();
        for (int32_t i = 0; i < count; ++i) {
            // The unique_ptr owns the modification while it is being read, so an exception midway
            // frees it, and the handler below removes those already added.
            auto modification = std::make_unique<EEXDBModification>();
            modification->SerializeIndexed(names, ar);
            Add(modification.release());
        }
    } catch (...) {
        DeleteAll();
        throw;
    }
}

void EEXDBModificationArray::Dump(CStdioFile& file, const std::string& prefix) const
{
    for (int i = 0; i < GetSize(); ++i) {
        const EEXDBModification* modification = GetModification(i);
        if (!modification)
            continue;
        std::string line = prefix;
        line += StrFormat(" %s\t%s\t%d\t", modification->m_tableName.c_str(),
                          modification->m_variableText.c_str(), modification->m_record);
        // Without a value the line ends after the third tab. A real gets six decimals, so 0.5 is
        // written as 0.500000.
        if (const CValue* value = modification->GetValue()) {
            if (const auto* real = value->As<CValueReal>())
                line += StrFormat("%f", real->GetValue());
            else
                line += value->GetText();
        }
        line += '\n';
        file.WriteString(line);
    }
}
