#pragma once
// The bytes that store writes into an archive over the piece stream (emptied first), joined:
// the kept stored forms of tables (CTableBytesCache) against the plain ones.

#include "core/objects/VersionArchive.h"
#include "platform/PieceStream.h"

#include <cstdint>
#include <vector>

template <class Store>
std::vector<uint8_t> StoredInto(CPieceStream& stream, Store store)
{
    stream.Clear(0);
    CVersionArchive ar(&stream, CArchive::store, 0);
    store(ar);
    ar.Close();
    return stream.Flatten();
}
