// Array definitions, their stored form, and the names and indices of array elements.

#include "calc/tables/VarArrayInfo.h"

#include "core/text/NumberText.h"
#include "core/objects/VersionArchive.h"

#include <climits>
#include <cmath>

VX_IMPLEMENT_CLASS(CVarArrayInfo, EEXObject)

int CVarArrayInfo::GetElementCount() const
{
    const double count = std::floor((m_maxIndex - m_minIndex + m_step * 0.5) / m_step + 1.0);
    // Written so that a NaN gives 0: every comparison with it is false.
    if (!(count >= 1.0) || !(m_step > 0.0))
        return 0;
    return count >= double(INT_MAX) ? INT_MAX : int(count);
}

int CVarArrayInfo::GetElementOffset(double index) const
{
    const int count = GetElementCount();
    if (count <= 0 || std::isnan(index))
        return -1;
    double clamped = index;
    if (clamped < m_minIndex)
        clamped = m_minIndex;
    if (clamped > m_maxIndex)
        clamped = m_maxIndex;
    const double offset = (clamped - m_minIndex) / m_step + 0.5;
    // The count and the nearest-element rule are computed differently, and rounding may put
    // the last index one past the last element: the offset is held inside the elements.
    if (!(offset >= 1.0))
        return 0;
    if (offset >= double(count))
        return count - 1;
    return int(offset);
}

void CVarArrayInfo::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteString(m_baseName);
        ar.WriteDouble(m_minIndex);
        ar.WriteDouble(m_maxIndex);
        ar.WriteDouble(m_step);
        ar.WriteInt32(m_firstColumn);
    } else {
        m_baseName = ar.ReadString();
        m_minIndex = ar.ReadDouble();
        m_maxIndex = ar.ReadDouble();
        m_step = ar.ReadDouble();
        m_firstColumn = ar.ReadInt32();
    }
}

std::string MakeArrayElementName(const std::string& baseName, double index)
{
    // One text of its exact size (short names stay inside the string, without a heap block):
    // arrays of many elements make many names.
    char digits[kNumberTextSize];
    const char* const end = WriteNumber(index, digits);
    std::string name;
    name.reserve(baseName.size() + size_t(end - digits) + 2);
    name += baseName;
    name += '[';
    name.append(digits, size_t(end - digits));
    name += ']';
    return name;
}

CArrayElementNamer::CArrayElementNamer(const std::string& baseName)
    : m_text(baseName), m_prefix(baseName.size() + 1)
{
    m_text += '[';
    m_text.resize(m_prefix + kNumberTextSize + 1);
}

std::string_view CArrayElementNamer::NameOf(double index)
{
    char* const end = WriteNumber(index, m_text.data() + m_prefix);
    *end = ']';
    return std::string_view(m_text.data(), size_t(end + 1 - m_text.data()));
}

bool SplitArrayReference(const std::string& text, std::string& baseName, std::string& indexText)
{
    const size_t open = text.find('[');
    const size_t close = text.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const size_t first = text.find_first_not_of(' ');
    const size_t last = open == 0 ? std::string::npos : text.find_last_not_of(' ', open - 1);
    baseName = first < open && last != std::string::npos ? text.substr(first, last - first + 1)
                                                         : std::string();
    indexText = text.substr(open + 1, close - open - 1);
    return true;
}

bool SplitArrayElementName(const std::string& text, std::string& baseName, double& index)
{
    std::string indexText;
    if (!SplitArrayReference(text, baseName, indexText))
        return false;
    const std::string_view number = TrimBlanks(indexText);
    return !number.empty() && StringToReal(number, index);
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view DropLevelPrefix(std::string_view text, int& level)
{
    while (!text.empty() && text.front() == ':') {
        ++level;
        text = TrimBlanks(text.substr(1));
    }
    return text;
}
