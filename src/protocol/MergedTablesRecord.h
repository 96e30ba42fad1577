#pragma once
// The record of a table set that clients get merged from the tables they know and the tables
// that hold the values (CMultiVarTable::MergeTables), made without the merge's copy where it
// can: a table whose merge would be a copy of its value table (CVarTable::MergesAsItself, as
// the session's "clients" table in a questionnaire's set) is stored from that table's stored
// form, which is kept here from one record to the next (CTableBytesCache) and made again only
// for the cells written since. Its blocks become pieces of the record as they are
// (CChunkedRecord), so that the records of one questionnaire after another share them.
// The bytes are those of the record of a CGEMS_PGX_DBReplace of the merged set.

#include "calc/tables/TableBytesCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CChunkedRecord;
class CChunkPool;
class CMultiVarTable;

class CMergedTablesRecords {
public:
    // The record of CGEMS_PGX_DBReplace(treatmentNumber, period, merged) with the time and
    // target 0, where merged is a new set (CMultiVarTable(1)) after
    // merged.MergeTables(structure, values). Archive errors reach the caller.
    std::shared_ptr<const CChunkedRecord> Make(int32_t treatmentNumber, int32_t period,
                                               int64_t time, const CMultiVarTable& structure,
                                               const CMultiVarTable& values, CChunkPool& pool);

private:
    // The kept stored forms by table name, one table of each name at a time.
    std::map<std::string, CTableBytesCache> m_kept;
};
