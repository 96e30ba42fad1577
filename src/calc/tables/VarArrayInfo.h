#pragma once
// The definition of an array variable x[min..max] with a step: a run of consecutive table
// columns from the first column on, element k (from 0) with the index min + k x step, named by
// MakeArrayElementName.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <string>
#include <string_view>

class CVarArrayInfo : public EEXObject {
    VX_DECLARE_CLASS(CVarArrayInfo)
public:
    // An array may have at most this many elements: each element is a table column.
    static constexpr int kMaxElementCount = 1 << 20;

    CVarArrayInfo() = default;
    CVarArrayInfo(std::string baseName, double minIndex, double maxIndex, double step,
                  int32_t firstColumn)
        : m_baseName(std::move(baseName)),
          m_minIndex(minIndex),
          m_maxIndex(maxIndex),
          m_step(step),
          m_firstColumn(firstColumn)
    {
    }

    // The integer part of (max - min + step x 0.5) / step + 1; 0 when that is not a positive
    // number (a step that is not positive, bounds that are not numbers, max far below min),
    // INT_MAX when it does not fit an int.
    int GetElementCount() const;
    // The element whose index is nearest to index (halfway goes up), an index outside the
    // bounds taking the first or the last element; -1 for an index that is not a number or an
    // array without elements.
    int GetElementOffset(double index) const;

    // Base name (archive string), minimum, maximum and step (doubles), first column (int32).
    void Serialize(CVersionArchive& ar) override;
    CVarArrayInfo* Clone() const override { return new CVarArrayInfo(*this); }

    std::string m_baseName;
    double m_minIndex = 1.0;
    double m_maxIndex = 1.0;
    double m_step = 1.0;
    int32_t m_firstColumn = -1;

protected:
    CVarArrayInfo(const CVarArrayInfo&) = default;
};

// The column name of an array element: "%s[%s]" of the base name and NumberToString of the
// index, as x[1], x[0.5], x[-2].
std::string MakeArrayElementName(const std::string& baseName, double index);

// The names of the elements of one array, one after another: MakeArrayElementName without a
// string per name (the base name and "[" are written once, each index after them). For an
// array definition's many elements.
class CArrayElementNamer {
public:
    explicit CArrayElementNamer(const std::string& baseName);
    // MakeArrayElementName(baseName, index); valid until the next call.
    std::string_view NameOf(double index);

private:
    std::string m_text;  // the base name, "[", then room for an index and "]"
    size_t m_prefix;     // the bytes of the base name and "["
};

// Splits the text form of an array element, "base[index text]": false when the text has no
// "[" or its last "]" does not come after its first "[". The base name is the text before the
// first "[" with blanks trimmed on both sides; the index text is everything between the first
// "[" and the last "]" (text after that "]" is ignored).
bool SplitArrayReference(const std::string& text, std::string& baseName, std::string& indexText);

// SplitArrayReference whose index text is a plain number (blanks around it allowed): the form
// of every element name the tables make (MakeArrayElementName). False for any other text; an
// index that is an expression of the language is read by the language (ExpressionTexts.h).
bool SplitArrayElementName(const std::string& text, std::string& baseName, double& index);

// The text without blanks at both ends.
std::string_view TrimBlanks(std::string_view text);
// Drops the leading ':' of a variable text (and the blanks after each), each counting one
// level further out into level.
std::string_view DropLevelPrefix(std::string_view text, int& level);
