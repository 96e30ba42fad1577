/*
 * Gives row-wise access to one table of the session's table set and keeps it in a file that a
 * later session can read back. The setters funnel through Assign, which skips equal values and
 * marks the object modified. SaveIfModified compares a fingerprint of the table with the one kept
 * at the last stage, and Save then runs Stage and Install in that order. SetFileNames has to come
 * before them, as Stage writes nothing without a path. Load goes the other way: it parses a file
 * into a separate table and copies that over the session's table only when the read succeeded.
 */
#include "session/files/TreatmentsTable.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"
#include "platform/Stream.h"
#include "session/files/CommitMarker.h"
#include "session/files/FileRewrite.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {
// Load finds an earlier session's files by the same suffixes, so changing one hides the files
// already written. Session "s1" gives "s1_treatments.gsft" and "s1_treatments_prev.gsft".
constexpr const char* kFileSuffix = "_treatments.gsft";
constexpr const char* kPreviousFileSuffix = "_treatments_prev.gsft";

// The table read from a treatments file; null when the file is missing, cut off, damaged or
// holds another table.
std::unique_ptr<CVarTable> ReadTreatmentsFile(const std::string& path)
{
    // Binary mode keeps the bytes as stored; text mode would translate line ends on Windows and
    // spoil the archive.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    if (in.bad())
        return nullptr;
    CMemoryStream stream(std::move(bytes));
    // The archive is read into a fresh table, so a read that fails halfway leaves nothing behind
    // in the session's table.
    auto table = std::make_unique<CVarTable>();
    try {
        CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
        table->Serialize(ar);
    } catch (const std::exception&) {
        // Cut off or damaged (an archive error, or a value the table refuses).
        return nullptr;
    }
    // A file can parse without error and still hold a different table, so the name is checked as
    // well.
    if (table->GetName() != g_tableTreatments)
        return nullptr;
    return table;
}
}  // namespace

CTreatmentsTable::CTreatmentsTable(CMultiVarTable& sessionTables) : m_sessionTables(sessionTables)
{
}

std::string CTreatmentsTable::FilePath(const std::string& directory, const std::string& sessionName)
{
    return JoinPath(directory, sessionName + kFileSuffix);
}

std::string CTreatmentsTable::PreviousFilePath(const std::string& directory,
                                               const std::string& sessionName)
{
    return JoinPath(directory, sessionName + kPreviousFileSuffix);
}

void CTreatmentsTable::SetFileNames(const std::string& directory, const std::string& sessionName)
{
    m_path = FilePath(directory, sessionName);
    m_previousPath = PreviousFilePath(directory, sessionName);
}

CVarTable* CTreatmentsTable::GetTable() { return m_sessionTables.FindTable(g_tableTreatments); }

int CTreatmentsTable::GetRowCount()
{
    const CVarTable* table = GetTable();
    return table ? table->GetRecordCount() : 0;
}

double CTreatmentsTable::GetNumber(int row, const std::string& variable)
{
    const CVarTable* table = GetTable();
    // The row is checked before the column is looked up. A missing table, row or column gives 0,
    // which a caller cannot tell from a stored 0.
    if (!table || row < 0 || row >= table->GetRecordCount())
        return 0;
    const int column = table->FindColumn(variable);
    return column < 0 ? 0 : table->GetNumber(column, row);
}

std::string CTreatmentsTable::GetString(int row, const std::string& variable)
{
    const CVarTable* table = GetTable();
    if (!table || row < 0 || row >= table->GetRecordCount())
        return {};
    const int column = table->FindColumn(variable);
    return column < 0 ? std::string() : table->GetText(column, row);
}

std::string CTreatmentsTable::GetStartTimeString(int row)
{
    return GetString(row, g_varStartTimeString);
}

std::string CTreatmentsTable::GetEndTimeString(int row)
{
    return GetString(row, g_varEndTimeString);
}

int CTreatmentsTable::GetTreatmentNumber(int row)
{
    const double number = GetNumber(row, g_varTreatmentNumber);
    // Converting a double outside the range of int is undefined, so the value is tested first:
    // 3e9, an infinity or a NaN gives -1, while 2.7 is cut to 2. A missing row or column reads as
    // 0 and so gives 0, not -1.
    return std::isfinite(number) && std::fabs(number) < 2e9 ? static_cast<int>(number) : -1;
}

void CTreatmentsTable::Assign(int row, const std::string& variable, const CValue& value)
{
    // Without a table the row count is 0, so this test also guarantees that the table used below
    // is not null.
    if (row < 0 || row >= GetRowCount())
        return;
    // The context moves to the row even when the value turns out to be equal and nothing is
    // written.
    m_sessionTables.SetContext1(g_tableTreatments, row);
    // A tick sets every waiting row's MessageString again: the same value changes nothing, so
    // the file is not written for it.
    const CVarTable* table = GetTable();
    // Values are compared only when column and value are both text or both real. A missing column
    // or a mismatch of types goes straight to SetVariable.
    if (const int column = table->FindColumn(variable); column >= 0) {
        const int32_t type = table->GetColumnPrototype(column)->GetType();
        const CValueReal* real = value.As<CValueReal>();
        const bool same =
            type == kTypeString && value.GetType() == kTypeString
                ? table->GetText(column, row) == value.GetText()
                : type == kTypeReal && real && table->GetNumber(column, row) == real->GetValue();
        if (same)
            return;
    }
    m_sessionTables.SetVariable(variable, value, 0);
    m_modified = true;
}

std::vector<uint64_t> CTreatmentsTable::Fingerprint()
{
    const CVarTable* table = GetTable();
    if (!table)
        return {};
    // Four leading entries and then one version per column, so a table of 3 columns gives 7. The
    // table's address is among them, so a table object replaced by another at a new address counts
    // as a change.
    std::vector<uint64_t> fingerprint{
        reinterpret_cast<uintptr_t>(table), table->GetStructureGeneration(),
        uint64_t(table->GetRecordCount()), uint64_t(table->GetColumnCount())};
    for (int column = 0; column < table->GetColumnCount(); ++column)
        fingerprint.push_back(table->GetColumnVersion(column));
    return fingerprint;
}

bool CTreatmentsTable::HasUnsavedChanges()
{
    // A requested save counts even when the fingerprints are equal.
    return m_saveAsked || Fingerprint() != m_savedFingerprint;
}

void CTreatmentsTable::DropUnsavedChanges()
{
    // m_modified stays set, so the next real change is still picked up by SaveIfModified.
    m_saveAsked = false;
    m_savedFingerprint = Fingerprint();
}

void CTreatmentsTable::SetNumber(int row, const std::string& variable, double value)
{
    Assign(row, variable, CValueReal(value));
}

void CTreatmentsTable::SetString(int row, const std::string& variable, const std::string& value)
{
    Assign(row, variable, CValueString(value));
}

void CTreatmentsTable::SetNumberOfSubjects(int row, int count)
{
    SetNumber(row, g_varNumberOfSubjects, count);
}

void CTreatmentsTable::SetTreatmentNumber(int row, int number)
{
    SetNumber(row, g_varTreatmentNumber, number);
}

void CTreatmentsTable::SetStartMethod(int row, const std::string& text)
{
    SetString(row, g_varStartMethod, text);
}

void CTreatmentsTable::SetBackupFileName(int row, const std::string& text)
{
    SetString(row, g_varBackupFileName, text);
}

void CTreatmentsTable::SetStartTimeString(int row, const std::string& text)
{
    SetString(row, g_varStartTimeString, text);
}

void CTreatmentsTable::SetEndTimeString(int row, const std::string& text)
{
    SetString(row, g_varEndTimeString, text);
}

void CTreatmentsTable::SetErrorString(int row, const std::string& text)
{
    SetString(row, g_varErrorString, text);
}

void CTreatmentsTable::SetMessageString(int row, const std::string& text)
{
    SetString(row, g_varMessageString, text);
}

int CTreatmentsTable::AppendRow()
{
    if (!GetTable())
        return -1;
    // SaveIfModified tests this flag first, so a new row has to set it even if no setter follows.
    m_modified = true;
    return m_sessionTables.AddRecord(g_tableTreatments);
}

void CTreatmentsTable::Save()
{
    // No path, no table or a frozen object ends the save quietly; a failed write leaves Stage as
    // an exception instead.
    if (!Stage())
        return;
    int error = 0;
    if (!Install(&error))
        throw CFileException(CFileException::genericException, m_path, error);
}

bool CTreatmentsTable::Stage(bool inGroup)
{
    CVarTable* table = GetTable();
    if (m_path.empty() || !table || m_frozen)
        return false;
    // The whole content is built first; the file only ever receives a complete table.
    CMemoryStream content;
    {
        CVersionArchive ar(&content, CArchive::store, CVersionArchive::kCurrentVersion, 4096);
        m_stored.Serialize(ar, *table);
        // The archive is closed, and its scope left, before the buffer is read, so that the
        // content is complete when it is written.
        ar.Close();
    }
    int error = 0;
    const auto write = [&](CStdioFile& file) {
        file.Write(content.Data().data(), content.Data().size());
    };
    const bool written = inGroup
                             ? StageInGroup(m_path, write, CStdioFile::typeBinary, &error, m_path)
                             : StageRewrittenFile(m_path, write, CStdioFile::typeBinary, &error);
    if (!written)
        throw CFileException(CFileException::genericException, m_path, error);
    // Reached only after a successful write: when staging throws, the changes still count as
    // unsaved.
    m_saveAsked = false;
    m_savedFingerprint = Fingerprint();
    return true;
}

bool CTreatmentsTable::Install(int* osError, bool syncFolder)
{
    // After Freeze this returns false without touching osError.
    return !m_frozen && InstallRewrittenFile(m_path, m_previousPath, osError, syncFolder);
}

void CTreatmentsTable::Freeze()
{
    DropUnsavedChanges();
    m_frozen = true;
}

void CTreatmentsTable::SaveIfModified()
{
    // Changes made to the table by other code are saved only once a setter, AppendRow or
    // MarkModified has set m_modified; the fingerprint then covers them too.
    if (m_modified && HasUnsavedChanges())
        Save();
}

bool CTreatmentsTable::Load(const std::string& directory, const std::string& earlierSessionName,
                            std::string* readPath, const CRestorePoint* point)
{
    CVarTable* table = GetTable();
    if (!table)
        return false;
    const std::string mainPath = FilePath(directory, earlierSessionName);
    // The main file comes first and the previous copy is the fallback. A restore point can
    // redirect only the first path.
    for (const std::string& path : {point ? point->RewrittenFile(mainPath, kCommitKey) : mainPath,
                                    PreviousFilePath(directory, earlierSessionName)}) {
        std::unique_ptr<CVarTable> read = ReadTreatmentsFile(path);
        if (!read)
            continue;
        // Loading does not set m_modified, so it does not by itself make SaveIfModified write the
        // file.
        table->Copy(*read);
        if (readPath)
            *readPath = path;
        return true;
    }
    return false;
}
