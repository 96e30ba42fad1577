// Table text files: tables written as tab-separated text (the session's table file, table
// dumps) and such text read back into a table set (table loaders).

#include "calc/tables/TableText.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarArrayInfo.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/text/NumberText.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {
const char* const kNoTable = "No table \"%s\".";
const char* const kErrorsReading = "Error(s) reading table \"%s\":%s";
const char* const kErrorsReadingMarked = "Error(s) reading table \"%s\"";
const char* const kNotDefined = "Variable(s) not defined: ";
// The spelling is part of the text that users see and search for.
const char* const kValueErrors = "Errors readign variable(s): ";
// A block of a damaged file may have any number of faults; its one message lists this many.
constexpr int kMaxListedFaults = 100;
const char* const kMoreFaults = "...";

// Reads an integer as "%d" does (white space before it allowed) and drops it from the text.
bool TakeInteger(std::string_view& text, int& value)
{
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos)
        return false;
    if (text[i] == '+' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
        ++i;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + i, end, value);
    if (error != std::errc())
        return false;
    text.remove_prefix(size_t(stop - text.data()));
    return true;
}
}  // namespace

bool ParseStringLiteral(std::string_view text, std::string& out)
{
    text = TrimBlanks(text);
    if (text.empty() || text.front() != '"' || text.back() != '"')
        return false;
    text = text.size() > 1 ? text.substr(1, text.size() - 2) : std::string_view();
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            switch (text[i + 1]) {
            case '\\':
                c = '\\';
                ++i;
                break;
            case 't':
                c = '\t';
                ++i;
                break;
            case 'n':
                c = '\n';
                ++i;
                break;
            case '"':
                c = '"';
                ++i;
                break;
            default: break;
            }
        }
        result += c;
    }
    out = std::move(result);
    return true;
}

bool ParseBooleanText(std::string_view text, bool& out)
{
    text = TrimBlanks(text);
    if (text != "TRUE" && text != "FALSE")
        return false;
    out = text == "TRUE";
    return true;
}

bool ParseColorText(std::string_view text, int32_t& out)
{
    constexpr std::string_view prefix = "rgb255(";
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    int rgb[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (!TakeInteger(text, rgb[k]) || text.empty() || text.front() != (k < 2 ? ',' : ')'))
            return false;
        text.remove_prefix(1);
    }
    if (!TrimBlanks(text).empty())
        return false;
    out = int32_t((rgb[0] & 0xFF) | (rgb[1] & 0xFF) << 8 | (rgb[2] & 0xFF) << 16);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

void AppendTableHeaderLine(const CVarTable& table, const std::string& lineStart, bool withIndex,
                           bool withTypes, std::string& line)
{
    line += lineStart;
    if (withIndex)
        line += "\tOneBasedIndex";
    for (int c = 0; c < table.GetColumnCount(); ++c) {
        line += '\t';
        if (withTypes) {
            line += GetTypeName(table.GetColumnPrototype(c)->GetType());
            line += ' ';
        }
        line += table.GetVariableName(c);
    }
    line += '\n';
}

namespace {
// The lines of a table, each beginning with lineStart, made in line; with an index list, a
// column "OneBasedIndex" comes first. appendRecord(record, line) appends what follows the line
// start (and the index): a tab and the text of each cell.
template <class AppendRecord>
void WriteTableLines(const CVarTable& table, const std::string& lineStart,
                     const CLongArray* indexList, CStdioFile& file, bool withTypes,
                     std::string& line, const AppendRecord& appendRecord)
{
    line.clear();
    AppendTableHeaderLine(table, lineStart, indexList != nullptr, withTypes, line);
    // The records go out in pieces of about this size: one write for many lines, from a
    // buffer small enough to be taken again from the free memory of the last one.
    constexpr size_t kPiece = size_t(64) << 10;
    for (int r = 0; r < table.GetRecordCount(); ++r) {
        if (line.size() >= kPiece) {
            file.WriteString(line);
            line.clear();
        }
        line += lineStart;
        if (indexList)
            line += StrFormat("\t%lld", (long long)(*indexList)[r] + 1);
        appendRecord(r, line);
        line += '\n';
    }
    file.WriteString(line);
    line.clear();
}

// appendCell(column, record, line) for every column of the record, each after a tab: the
// appendRecord of WriteTableLines.
template <class AppendCell>
auto CellByCell(const CVarTable& table, const AppendCell& appendCell)
{
    return [columns = table.GetColumnCount(), &appendCell](int r, std::string& line) {
        for (int c = 0; c < columns; ++c) {
            line += '\t';
            appendCell(c, r, line);
        }
    };
}

void WriteTableLines(const CVarTable& table, const std::string& lineStart,
                     const CLongArray* indexList, CStdioFile& file, bool withTypes)
{
    std::string line;
    const auto appendCell = [&table](int c, int r, std::string& text) {
        table.GetColumn(c).AppendFileText(r, text);
    };
    WriteTableLines(table, lineStart, indexList, file, withTypes, line,
                    CellByCell(table, appendCell));
}
}  // namespace

std::string TableLineStart(const CVarTable& table, const std::string& prefix)
{
    return prefix.empty() ? table.GetName() : prefix + '\t' + table.GetName();
}

void CVarTable::WriteTable(const std::string& prefix, CStdioFile& file, bool withTypes) const
{
    WriteTableLines(*this, TableLineStart(*this, prefix), nullptr, file, withTypes);
}

void CVarTable::WriteTableWithIndex(const std::string& lineStart, const CLongArray& indexList,
                                    CStdioFile& file, bool withTypes) const
{
    if (indexList.GetSize() < GetRecordCount())
        throw CInvalidArgException();
    WriteTableLines(*this, lineStart, &indexList, file, withTypes);
}

void CVarTable::Dump(CStdioFile& file, const std::string& prefix) const
{
    WriteTable(prefix, file, false);
}

void CVarTableList::Dump(CStdioFile& file, const std::string& prefix) const
{
    for (int i = 0; i < GetTableCount(); ++i) {
        const CVarTable* table = GetTable(i);
        file.WriteString(prefix);
        file.WriteString(StrFormat("\tTABLE\t%s\n", table->GetName().c_str()));
        table->Dump(file, prefix);
    }
}

void CVarTableList::WriteTables(CStdioFile& file, const std::string& prefix, bool withTypes) const
{
    for (int i = 0; i < GetTableCount(); ++i)
        GetTable(i)->WriteTable(prefix, file, withTypes);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {
// A list of faults for a block's message, "..." after the first kMaxListedFaults.
class CFaultList {
public:
    explicit CFaultList(const char* separator) : m_separator(separator) {}
    void Add(const std::string& fault)
    {
        if (m_count < kMaxListedFaults) {
            if (m_count > 0)
                m_text += m_separator;
            m_text += fault;
        } else if (m_count == kMaxListedFaults) {
            m_text += m_separator;
            m_text += kMoreFaults;
        }
        ++m_count;
    }
    bool IsEmpty() const { return m_count == 0; }
    const std::string& GetText() const { return m_text; }

private:
    const char* m_separator;
    std::string m_text;
    int m_count = 0;
};

// A value field of an untyped block: the first of number, quoted text, boolean and colour
// that it reads as; null when it is none.
std::unique_ptr<CValue> ReadUntypedValue(std::string_view field)
{
    double number = 0;
    if (StringToReal(field, number))
        return std::make_unique<CValueReal>(number);
    std::string text;
    if (ParseStringLiteral(field, text))
        return std::make_unique<CValueString>(std::move(text));
    bool boolean = false;
    if (ParseBooleanText(field, boolean))
        return std::make_unique<CValueBoolean>(boolean);
    int32_t color = 0;
    if (ParseColorText(field, color))
        return std::make_unique<CValueColor>(color);
    return nullptr;
}

// Reads the blocks of a table text into a set, line by line. Each line is split into its
// fields; with session columns the table name is the third field, otherwise the first.
class CTableTextReader {
public:
    CTableTextReader(CMultiVarTable& tables, CStdioFile& file, bool withSessionColumns)
        : m_tables(tables), m_file(file), m_nameField(withSessionColumns ? 2 : 0)
    {
    }

    // Reads the next line; false at an empty line or the end of the file.
    bool ReadLine();
    std::string_view GetField(size_t field) const
    {
        return field < m_fields.size() ? m_fields[field] : std::string_view();
    }
    std::string_view GetTableField() const { return GetField(m_nameField); }
    // The table name of the block being read.
    const std::string& GetBlockName() const { return m_blockName; }
    // The treatment number of the current line: 0 without session columns or when it does not
    // read as "%d".
    int GetTreatmentNumber() const;

    // Makes the current line the header of the block being read.
    void StartBlock();
    // Reads one block whose header is the current line (see CMultiVarTable::ReadTables).
    int ReadBlock(bool keepOld, bool filterByNumber, bool clearExisting, bool useExisting,
                  bool typed, int& number, std::string& tableName);
    // Reads the data lines of a typed block whose header is the current line into the set's
    // table name; the error text.
    std::string ReadTypedBlock(const std::string& name);

private:
    struct CTypedColumn {
        std::string name;
        CVarTable* table = nullptr;  // null: not a variable of the table
        int contextIndex = -1;
        int column = -1;
        int type = kTypeNone;
    };
    struct CUntypedColumn {
        std::string name;
        bool isElement = false;  // "base[index]"
        std::string baseName;
        double index = 0;
    };
    struct CArraySpan {
        double minIndex;
        double maxIndex;
        int elementColumns;
        bool definitionTried = false;  // a refused definition is not tried again
    };

    size_t FirstValueField() const { return m_nameField + 1; }
    // Whether the current line may belong to the block besides its table name: with session
    // columns it has the header's session and treatment number, and it is no second header
    // line (the table written once more right after the block).
    bool IsLineOfBlock() const;
    // Reads the next line of the block of the table; false at its end, and a line of another
    // block is left to be read next.
    bool ReadDataLine(const std::string& name);
    void PassOverBlock(const std::string& name)
    {
        while (ReadDataLine(name)) {
        }
    }
    CVarTable* PrepareTarget(const std::string& name, bool keepOld, bool clearExisting,
                             bool useExisting);
    // Reads the data lines of an untyped block; true when a value could not be stored.
    bool ReadUntypedBlock(const std::string& name);
    bool StoreUntyped(const CUntypedColumn& column, std::map<std::string, CArraySpan>& arrays,
                      const CValue& value);
    bool StoreTyped(const CTypedColumn& column, int record, std::string_view field);
    // A new record of the table that becomes the only context.
    int AddRecordAsContext(const std::string& name);

    CMultiVarTable& m_tables;
    CStdioFile& m_file;
    const size_t m_nameField;
    std::string m_blockName;
    std::string m_header;                      // the block's header line
    std::vector<std::string> m_headerSession;  // its session and treatment number fields
    int64_t m_lineStart = 0;
    std::string m_line;
    std::vector<std::string_view> m_fields;  // views into m_line
};

bool CTableTextReader::ReadLine()
{
    m_lineStart = m_file.GetPosition();
    m_fields.clear();
    if (!m_file.ReadString(m_line) || m_line.empty())
        return false;
    std::string_view rest = m_line;
    for (;;) {
        const size_t tab = rest.find('\t');
        m_fields.push_back(rest.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        rest.remove_prefix(tab + 1);
    }
    return true;
}

int CTableTextReader::GetTreatmentNumber() const
{
    int number = 0;
    if (m_nameField == 0 || !ReadLeadingInteger(GetField(1), number))
        return 0;
    return number;
}

void CTableTextReader::StartBlock()
{
    m_blockName = GetTableField();
    m_header = m_line;
    m_headerSession.clear();
    for (size_t f = 0; f < m_nameField; ++f)
        m_headerSession.emplace_back(GetField(f));
}

bool CTableTextReader::IsLineOfBlock() const
{
    for (size_t f = 0; f < m_nameField; ++f)
        if (GetField(f) != m_headerSession[f])
            return false;
    // A record line can only equal the header when the table has no columns.
    return m_line != m_header || m_fields.size() <= FirstValueField();
}

bool CTableTextReader::ReadDataLine(const std::string& name)
{
    if (!ReadLine())
        return false;
    if (GetTableField() != name || !IsLineOfBlock()) {
        m_file.Seek(m_lineStart);
        return false;
    }
    return true;
}

int CTableTextReader::AddRecordAsContext(const std::string& name)
{
    const int record = m_tables.AddRecord(name);
    m_tables.ClearContexts();
    m_tables.PushContext(name, record);
    return record;
}

int CTableTextReader::ReadBlock(bool keepOld, bool filterByNumber, bool clearExisting,
                                bool useExisting, bool typed, int& number, std::string& tableName)
{
    tableName.clear();
    if (!ReadLine())
        return 0;
    StartBlock();
    const std::string& name = m_blockName;
    const int blockNumber = GetTreatmentNumber();
    // A block of another treatment is passed over and leaves the set as it is.
    if (filterByNumber && blockNumber != number) {
        PassOverBlock(name);
        return 1;
    }
    tableName = name;
    if (!filterByNumber)
        number = blockNumber;

    std::string errorText;
    bool errorMark = false;
    CVarTable* target =
        name.empty() ? nullptr : PrepareTarget(name, keepOld, clearExisting, useExisting);
    if (name.empty() || (typed && !target)) {
        errorText = StrFormat(kNoTable, name.c_str());
        PassOverBlock(name);
    } else if (typed) {
        errorText = ReadTypedBlock(name);
    } else {
        errorMark = ReadUntypedBlock(name);
    }
    if (!errorText.empty())
        ShowMessage(StrFormat(kErrorsReading, name.c_str(), errorText.c_str()));
    else if (errorMark)
        ShowMessage(StrFormat(kErrorsReadingMarked, name.c_str()));
    return 1;
}

CVarTable* CTableTextReader::PrepareTarget(const std::string& name, bool keepOld,
                                           bool clearExisting, bool useExisting)
{
    if (useExisting)
        return m_tables.FindTable(name);
    if (clearExisting) {
        if (CVarTable* table = m_tables.FindTable(name)) {
            table->DeleteAllRecords();
            m_tables.GetChangeInfo().MarkCleared(table->GetName());
            return table;
        }
    } else {
        // The table is replaced by a new one; with keepOld the old one stays as "OLD" + name.
        const std::string oldName = "OLD" + name;
        m_tables.RemoveTable(oldName);  // deleted
        std::unique_ptr<CVarTable> previous = m_tables.RemoveTable(name);
        if (keepOld)
            m_tables.InsertTable(oldName, previous);  // the set takes it; else it is deleted
    }
    m_tables.AddTable(name);
    return m_tables.FindTable(name);
}

bool CTableTextReader::ReadUntypedBlock(const std::string& name)
{
    // The columns, and for each array the span of its element columns.
    std::vector<CUntypedColumn> columns;
    std::map<std::string, CArraySpan> arrays;
    for (size_t f = FirstValueField(); f < m_fields.size(); ++f) {
        CUntypedColumn column;
        column.name = m_fields[f];
        // The writers name element columns "x[number]": a column named otherwise is a plain
        // variable.
        column.isElement = SplitArrayElementName(column.name, column.baseName, column.index);
        if (column.isElement) {
            const auto it =
                arrays.try_emplace(column.baseName, CArraySpan{column.index, column.index, 0})
                    .first;
            it->second.minIndex = std::min(it->second.minIndex, column.index);
            it->second.maxIndex = std::max(it->second.maxIndex, column.index);
            ++it->second.elementColumns;
        }
        columns.push_back(std::move(column));
    }

    bool errorMark = false;
    while (ReadDataLine(name)) {
        AddRecordAsContext(name);
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string_view field = GetField(FirstValueField() + c);
            if (field.empty())
                break;
            const std::unique_ptr<CValue> value = ReadUntypedValue(field);
            if (!value || !StoreUntyped(columns[c], arrays, *value))
                errorMark = true;
        }
    }
    return errorMark;
}

bool CTableTextReader::StoreUntyped(const CUntypedColumn& column,
                                    std::map<std::string, CArraySpan>& arrays, const CValue& value)
{
    // A value that its variable cannot take counts as a reading error of the block (one
    // message for the block instead of one per cell).
    if (!column.isElement) {
        CVarTable* table = nullptr;
        int record = -1;
        m_tables.GetContext(0, table, record);
        const CValue* prototype = table ? table->GetPrototype(column.name) : nullptr;
        if (prototype && !prototype->CanAssignFrom(value))
            return false;
        m_tables.SetVariable(column.name, value, 0);
        return true;
    }
    CArraySpan& span = arrays.at(column.baseName);
    if (!span.definitionTried && !m_tables.IsArrayVariable(column.baseName, 0)) {
        span.definitionTried = true;
        // One element column gives the step 0, which the definition refuses with its message
        // and then defines the one element.
        const double step = span.elementColumns > 1
                                ? (span.maxIndex - span.minIndex) / (span.elementColumns - 1)
                                : 0.0;
        const std::unique_ptr<CValue> prototype(value.Clone());
        prototype->Reset();
        m_tables.DefineArray(column.baseName, span.minIndex, span.maxIndex, step, *prototype);
    }
    const CValueView cell = m_tables.GetArrayElementCell(column.baseName, column.index, 0);
    if (!cell || !cell->CanAssignFrom(value))
        return false;
    return m_tables.SetArrayElement(column.baseName, column.index, value, 0);
}

std::string CTableTextReader::ReadTypedBlock(const std::string& name)
{
    m_tables.ClearContexts();
    m_tables.PushContext(name, -1);
    std::vector<CTypedColumn> columns;
    CFaultList notDefined(", ");
    for (size_t f = FirstValueField(); f < m_fields.size(); ++f) {
        CTypedColumn column;
        column.name = m_fields[f];
        if (!m_tables.ResolveVariable(column.name, 0, column.table, column.contextIndex,
                                      column.column, column.type)) {
            column.table = nullptr;
            notDefined.Add(column.name);
        }
        columns.push_back(std::move(column));
    }

    CFaultList valueErrors("");
    for (long long lineNumber = 1; ReadDataLine(name); ++lineNumber) {
        const int record = AddRecordAsContext(name);
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string_view field = GetField(FirstValueField() + c);
            if (field.empty())
                break;
            if (!StoreTyped(columns[c], record, field))
                valueErrors.Add(StrFormat("%s(%lld) ", columns[c].name.c_str(), lineNumber));
        }
    }
    if (!notDefined.IsEmpty())
        return kNotDefined + notDefined.GetText();
    if (!valueErrors.IsEmpty())
        return kValueErrors + valueErrors.GetText();
    return {};
}

bool CTableTextReader::StoreTyped(const CTypedColumn& column, int record, std::string_view field)
{
    // Columns that are no variables of the table and int columns are not read.
    if (!column.table)
        return true;
    CVarTable* table = column.table;
    switch (column.type) {
    case kTypeReal: {
        double number = 0;
        if (!StringToReal(field, number))
            return false;
        m_tables.SetReal(table, column.contextIndex, column.column, number);
        break;
    }
    case kTypeString: {
        std::string text;
        if (!ParseStringLiteral(field, text))
            return false;
        m_tables.SetString(table, column.contextIndex, column.column, text);
        break;
    }
    case kTypeBoolean: {
        bool boolean = false;
        if (!ParseBooleanText(field, boolean))
            return false;
        m_tables.SetBoolean(table, column.contextIndex, column.column, boolean ? 1 : 0);
        break;
    }
    case kTypeColor: {
        int32_t color = 0;
        if (!ParseColorText(field, color))
            return false;
        m_tables.SetColor(table, column.contextIndex, column.column, color);
        break;
    }
    default: return true;
    }
    m_tables.MarkChanged(table->GetName(), record, column.name, column.column);
    return true;
}
}  // namespace

int CMultiVarTable::ReadTables(CStdioFile& reader, bool keepOld, bool filterByNumber,
                               bool withSessionColumns, bool clearExisting, bool useExisting,
                               bool typed, int& number, std::string& tableName)
{
    CTableTextReader in(*this, reader, withSessionColumns);
    try {
        return in.ReadBlock(keepOld, filterByNumber, clearExisting, useExisting, typed, number,
                            tableName);
    } catch (const CFileException& e) {
        // An unreadable file (or one that is no text of lines) ends the reading.
        ShowMessage(StrFormat(kErrorsReading, in.GetBlockName().c_str(),
                              (std::string(" ") + e.what()).c_str()));
        return 0;
    }
}

std::string CMultiVarTable::ReadVariables(CStdioFile& reader, CVarTable& table)
{
    const std::string name = table.GetName();
    CTableTextReader in(*this, reader, false);
    try {
        if (!in.ReadLine())
            return {};
        in.StartBlock();
        return in.ReadTypedBlock(name);
    } catch (const CFileException& e) {
        return e.what();
    }
}
