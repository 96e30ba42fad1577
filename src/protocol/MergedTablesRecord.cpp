#include "protocol/MergedTablesRecord.h"

#include "calc/tables/MultiVarTable.h"
#include "core/objects/VersionArchive.h"
#include "protocol/ChunkedRecord.h"
#include "protocol/TableMessages.h"

#include <algorithm>
#include <vector>

std::shared_ptr<const CChunkedRecord> CMergedTablesRecords::Make(int32_t treatmentNumber,
                                                                 int32_t period, int64_t time,
                                                                 const CMultiVarTable& structure,
                                                                 const CMultiVarTable& values,
                                                                 CChunkPool& pool)
{
    // The tables that stand for a value table have its definitions only.
    CMultiVarTable merged(1);
    std::vector<const CVarTable*> sources;
    merged.MergeTablesSharing(structure, values, sources);
    const auto storeTable = [&](CVersionArchive& ar, const CVarTable& table) {
        // The callback gets no index, so the table is found by its address.
        for (int i = 0; i < merged.GetTableCount(); ++i) {
            if (merged.GetTable(i) != &table)
                continue;
            if (const CVarTable* source = sources[size_t(i)]) {
                m_kept[source->GetName()].Store(ar, *source);
                return;
            }
            break;
        }
        StoreObject(ar, &table);
    };
    // storeTable holds merged and sources by reference, so it must not be called after this
    // function returns.
    CGEMS_PGX_DBReplace event =
        CGEMS_PGX_DBReplace::Borrowing(treatmentNumber, period, merged, storeTable);
    event.time = time;
    return std::make_shared<const CChunkedRecord>(event, pool);
}
