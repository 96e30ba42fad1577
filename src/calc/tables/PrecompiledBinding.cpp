// The structure generations and the binding epoch.

#include "calc/tables/PrecompiledBinding.h"

namespace binding_epoch_detail {
// Starts at 1, since an epoch of 0 in a CPrecompiledCellCache means that nothing was found yet.
std::atomic<uint64_t> g_epoch{1};
std::atomic<uint64_t> g_boundRunKey{kNoBoundRun};
int g_perStoreChecks = 0;
}  // namespace binding_epoch_detail

uint64_t NextTableStructureGeneration()
{
    static std::atomic<uint64_t> s_last{0};
    // Incremented before it is returned, so the first number is 1 and the 0 of a fresh binding
    // matches no table.
    return ++s_last;
}

uint64_t NextStructureGeneration()
{
    RenewBindingEpoch();
    return NextTableStructureGeneration();
}

uint64_t NextLevelStamp()
{
    static std::atomic<uint64_t> s_last{0};
    return ++s_last;
}

void RenewBindingEpoch()
{
    binding_epoch_detail::g_epoch.fetch_add(1, std::memory_order_relaxed);
    EndBoundRun();
}

uint64_t NextBoundRunKey()
{
    static std::atomic<uint64_t> s_last{0};
    return ++s_last;
}
