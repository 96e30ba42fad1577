#pragma once
// Shared by the tests of the tables and programs of a run: program elements made in one line,
// the context stack and the tables of a set as text.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "treatment/elements/Programs.h"

#include <memory>
#include <string>
#include <vector>

namespace run_test {

// A program of the language on a table.
inline std::unique_ptr<EEXProgram> Program(const std::string& table, const std::string& text,
                                           const std::string& owner = "",
                                           const std::string& condition = "")
{
    auto program = std::make_unique<EEXProgram>();
    program->table = table;
    program->ownervariable = owner;
    program->SetCondition(condition);
    program->SetProgramText(text);
    return program;
}

// The context stack, outermost first: "globals:0 subjects:-1 x:-1"; "" for an empty stack.
inline std::string ContextText(const CMultiVarTable& tables)
{
    std::vector<std::string> names;
    CLongArray records;
    tables.GetContexts(names, records);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? " " : "") + names[i] + ":" + std::to_string(records.GetAt(int(i)));
    return text;
}

// The variables of a table with their type names, in column order: "Period:real x:string".
inline std::string Structure(const CVarTable& table)
{
    std::string text;
    for (int c = 0; c < table.GetColumnCount(); ++c)
        text += (c ? " " : "") + table.GetVariableName(c) + ":" +
                GetTypeName(table.GetColumnPrototype(c)->GetType());
    return text;
}
inline std::string Structure(const CMultiVarTable& tables, const std::string& name)
{
    const CVarTable* table = tables.FindTable(name);
    return table ? Structure(*table) : "<no table>";
}

// The records of a table, one "[v1 v2 ...]" per record, the values' display texts in column
// order.
inline std::string Records(const CMultiVarTable& tables, const std::string& name)
{
    const CVarTable* table = tables.FindTable(name);
    if (!table)
        return "<no table>";
    std::string text;
    for (int r = 0; r < table->GetRecordCount(); ++r) {
        text += "[";
        for (int c = 0; c < table->GetColumnCount(); ++c) {
            std::unique_ptr<CValue> value(CreateValue(table->GetColumnPrototype(c)->GetType()));
            table->GetValue(c, r, *value);
            text += (c ? " " : "") + value->GetText();
        }
        text += "]";
    }
    return text;
}

// The value of a variable in a record as its display text, "<none>" when the table or the
// variable is missing.
inline std::string Value(const CMultiVarTable& tables, const std::string& table,
                         const std::string& variable, int record = 0)
{
    const CVarTable* found = tables.FindTable(table);
    const int column = found ? found->FindColumn(variable) : -1;
    if (column < 0 || record >= found->GetRecordCount())
        return "<none>";
    std::unique_ptr<CValue> value(CreateValue(found->GetColumnPrototype(column)->GetType()));
    found->GetValue(column, record, *value);
    return value->GetText();
}

}  // namespace run_test
