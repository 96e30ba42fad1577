// Renaming a table in one program, expression or display text (the walk over a whole treatment:
// TableRenameWalk.cpp).

#include "treatment/rename/TableRename.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/TableReferences.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/messages/Message.h"
#include "treatment/elements/ParsedTexts.h"

#include <vector>

namespace {
// The places are offsets into the original text, so they hold only while nothing in front of them
// has moved. In "a.sum(x)+a.sum(y)" they are 0 and 9; replacing the first a by abc would push the
// second to 11.
std::string Rename(const std::string& text, const std::string& oldName, const std::string& newName)
{
    std::string result = text;
    const std::vector<CTableReference> places = FindTableReferences(text, oldName);
    // From the last to the first, so that each replacement leaves the earlier places valid.
    for (auto place = places.rbegin(); place != places.rend(); ++place)
        result.replace(place->offset, place->length, newName);
    return result;
}
}  // namespace

std::string RenameTableInProgramText(const std::string& code, const std::string& oldName,
                                     const std::string& newName)
{
    CMessageCollector quiet;
    // The parse serves only as a test, and the rewriting works on the text itself. Callers can
    // therefore detect a change by comparing texts.
    if (!ParseElementProgram(code))
        return code;
    return Rename(code, oldName, newName);
}

std::string RenameTableInExpressionText(const std::string& code, const std::string& oldName,
                                        const std::string& newName)
{
    CMessageCollector quiet;
    if (!ParseElementExpression(code))
        return code;
    return Rename(code, oldName, newName);
}

std::string RenameTableInInsertText(const std::string& text, const std::string& oldName,
                                    const std::string& newName)
{
    if (text.compare(0, 2, "<>") != 0)
        return text;
    std::string result = "<>";
    size_t position = 2;
    for (;;) {
        const size_t open = text.find('<', position);
        // An insert without a bar ends the loop, and the rest of the text is copied unchanged
        // after it.
        const size_t bar = open == std::string::npos ? std::string::npos : text.find('|', open);
        if (bar == std::string::npos)
            break;
        result += text.substr(position, open + 1 - position);
        result +=
            RenameTableInExpressionText(text.substr(open + 1, bar - open - 1), oldName, newName);
        // Continuing at the bar, not behind it, lets the next copy carry the bar and the format
        // along. For "<>P: <m.sum(x)|1>" the expression is the 8 characters from 6, and "|1>"
        // follows as the remainder.
        position = bar;
    }
    result += text.substr(position);
    return result;
}
