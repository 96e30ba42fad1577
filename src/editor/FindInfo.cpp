/*
 * Searches labels for the shared text by trying each start position, and lets the find dialog edit
 * a copy of the settings that reaches them only through OnOK.
 */
#include "editor/FindInfo.h"

#include <cctype>

namespace {
char Fold(char c, bool matchCase)
{
    // std::tolower is undefined for negative values, so 8-bit characters go through unsigned char
    // first.
    return matchCase ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

bool CFindInfo::Matches(const std::string& label) const
{
    if (m_text.empty() || m_text.size() > label.size())
        return false;
    const bool matchCase = m_matchCase != 0;
    for (size_t start = 0; start + m_text.size() <= label.size(); ++start) {
        bool equal = true;
        for (size_t i = 0; i < m_text.size() && equal; ++i)
            equal = Fold(label[start + i], matchCase) == Fold(m_text[i], matchCase);
        if (!equal)
            continue;
        // A failed word test moves on to the next start: "cat" in "concat cat" fails at 3, after
        // "n", and matches at 7.
        if (!m_wordOnly)
            return true;
        const size_t end = start + m_text.size();
        if ((start == 0 || !IsWordCharacter(label[start - 1])) &&
            (end == label.size() || !IsWordCharacter(label[end])))
            return true;
    }
    return false;
}

CFindInfo& GetFindInfo()
{
    // Created at the first call and shared by all callers.
    static CFindInfo findInfo;
    return findInfo;
}

CFindDialog::CFindDialog(CFindInfo& findInfo)
    : m_findInfo(findInfo),
      m_matchCase(findInfo.m_matchCase),
      m_text(findInfo.m_text),
      m_wordOnly(findInfo.m_wordOnly),
      m_direction(findInfo.m_down ? 1 : 0)
{
}

void CFindDialog::OnOK()
{
    m_findInfo.m_text = m_text;
    m_findInfo.m_down = m_direction == 1 ? 1 : 0;
    m_findInfo.m_matchCase = m_matchCase;
    m_findInfo.m_wordOnly = m_wordOnly;
}
