#include "calc/lang/front/TableReferences.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/CalcScanner.h"

#include <cstdint>

namespace {
// The byte offset of a scanner location: lines end with CR LF only (as the scanner counts
// them); columns count bytes from 1.
size_t OffsetOf(std::string_view text, int32_t line, int32_t column)
{
    size_t start = 0;
    for (int32_t l = 1; l < line; ++l) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            return std::string_view::npos;
        start = end + 2;
    }
    return start + size_t(column - 1);
}
}  // namespace

std::vector<CTableReference> FindTableReferences(std::string_view text, const std::string& name)
{
    std::vector<CTableReference> references;
    CCalcParserResult holder;
    CCalcScanner scanner(text, holder);
    // The grammar has no other use of an identifier before a dot than a table designation.
    bool previousMatches = false;
    CTableReference previous{0, 0};
    for (;;) {
        VXCALCSTYPE value{};
        VXCALCLTYPE location{};
        const int token = scanner.Lex(&value, &location);
        if (token <= 0)
            break;
        bool matches = false;
        if (token == TOK_IDENT || token == TOK_STRING) {
            matches = token == TOK_IDENT && *value.text == name;
            delete value.text;
        }
        if (token == TOK_DOT && previousMatches && previous.offset != std::string_view::npos &&
            previous.offset + previous.length <= text.size())
            references.push_back(previous);
        previousMatches = matches;
        if (matches)
            previous = {OffsetOf(text, location.first_line, location.first_column), name.size()};
    }
    return references;
}
