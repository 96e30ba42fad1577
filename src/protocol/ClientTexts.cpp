/*
 * Makes texts from a client fit for tab-separated files. CleanClientText does the work on one
 * string, in place, and asks Keeps which control characters the kind may hold. The two
 * CleanClientTexts overloads walk a table or a list of modifications, clean a copy of each string
 * value and write it back only when it changed.
 */
#include "protocol/ClientTexts.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

#include <memory>

namespace {
bool Keeps(EClientText kind, char c)
{
    switch (kind) {
    case EClientText::name:
    case EClientText::field: return false;
    case EClientText::fields: return c == '\t';
    case EClientText::answer: return c == '\t' || c == '\r' || c == '\n';
    case EClientText::tableValue: return c == '\t' || c == '\n';
    }
    // Reached only by a value outside the enumeration, for which no control character is kept.
    return false;
}
}  // namespace

void CleanClientText(std::string& text, EClientText kind)
{
    const size_t bound = kind == EClientText::name ? kMaxClientNameLength : kMaxClientTextLength;
    // Cutting first also bounds the loop below.
    if (text.size() > bound)
        text.resize(bound);
    for (char& c : text) {
        // Where char is signed, a byte such as 0xE9 would compare as -23, below 0x20, and accented
        // letters would turn into blanks.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && !Keeps(kind, c))
            c = ' ';
    }
}

void CleanClientTexts(CVarTable& table)
{
    // A prototype only gives its column's type: what a client put into it is dropped, so that
    // it never becomes the value of new records.
    table.ResetPrototypes();
    for (int column = 0; column < table.GetColumnCount(); ++column) {
        if (table.GetColumnPrototype(column)->GetType() != kTypeString)
            continue;
        for (int record = 0; record < table.GetRecordCount(); ++record) {
            CValueString cell;
            table.GetValue(column, record, cell);
            std::string text = cell.GetValue();
            CleanClientText(text, EClientText::tableValue);
            if (text != cell.GetValue())
                table.SetValue(column, record, CValueString(std::move(text)));
        }
    }
}

void CleanClientTexts(EEXDBModificationArray& modifications)
{
    for (int i = 0; i < modifications.GetSize(); ++i) {
        EEXDBModification* modification = modifications.GetModification(i);
        if (!modification || !modification->GetValue())
            continue;
        // Null for a value of another type, which has no text to clean.
        const auto* string = modification->GetValue()->As<CValueString>();
        if (!string)
            continue;
        std::string text = string->GetValue();
        CleanClientText(text, EClientText::tableValue);
        if (text != string->GetValue())
            modification->SetValue(std::make_unique<CValueString>(std::move(text)));
    }
}
