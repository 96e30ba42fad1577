/*
 * Keeps the one process-wide pointer to the current language host, which two functions read and
 * replace.
 */
#include "calc/lang/LanguageHost.h"

#include "platform/LoopThread.h"

namespace {
class CNullLanguageHost : public ILanguageHost {
public:
    void AddLaterEvent(int, int64_t, const std::vector<std::string>&, const CLongArray&, int32_t,
                       const CCalcExpression&, const CCalcProgram&) override
    {
    }
    void AddLaunch(const CStatementTreatmentLaunch&, CMultiVarTable&) override {}
    void RemoveClientFromTreatment(int, int) override {}
};

CNullLanguageHost g_nullHost;
ILanguageHost* g_host = &g_nullHost;
}  // namespace

ILanguageHost& GetLanguageHost()
{
    VX_ASSERT_LOOP_THREAD("The language host");
    return *g_host;
}

void SetLanguageHost(ILanguageHost* host)
{
    VX_ASSERT_LOOP_THREAD("SetLanguageHost");
    // Null is turned into the null host here, so g_host always points to a host and
    // GetLanguageHost can dereference it untested.
    g_host = host ? host : &g_nullHost;
}
