/*
 * Sets up the class registry and the wire rules for tests that use the small test events.
 * RegisterTestEvents empties the shared registry and fills it again, so repeated calls end with
 * the same classes. The rules for one direction extend the protocol's own by class name, while
 * AnyClassRules lists what the registry holds when it is called, so the classes must be registered
 * first.
 */
#include "ProtocolTestEvents.h"

#include "calc/lang/CalcClasses.h"
#include "core/objects/CoreClasses.h"
#include "platform/ClassRegistry.h"
#include "protocol/ProtocolClasses.h"
#include "treatment/storage/TreatmentClasses.h"

VX_IMPLEMENT_CLASS(CGESMTestInput, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMSTestOutput, CGameEvent)
VX_IMPLEMENT_CLASS(CGEXXTestBoth, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMTestInternal, CGameEvent)

void RegisterTestEvents()
{
    ClassRegistry().Reset();
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterClass(VX_RUNTIME_CLASS(CGESMTestInput));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSTestOutput));
    RegisterClass(VX_RUNTIME_CLASS(CGEXXTestBoth));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMTestInternal));
}

std::shared_ptr<const CWireRules> AnyClassRules()
{
    // The names are copied into the rules here; a class registered later is not accepted by rules
    // made earlier.
    return std::make_shared<const CWireRules>(ClassRegistry().Names(), std::vector<std::string>{},
                                              CWireRules::ENested::any, CWireRules::kUnbounded,
                                              CWireRules::EPeer::server);
}

std::shared_ptr<const CWireRules> TestRulesFromClients()
{
    return CWireRules::FromClients()->With({"CGESMTestInput", "CGESMTestBulk", "CGEXXTestBoth"});
}

std::shared_ptr<const CWireRules> TestRulesFromServer()
{
    return CWireRules::FromServer()->With(
        {"CGEMSTestOutput", "CGEMSTestBulk", "CGEXXTestBoth", "CGEMSTestUnwritable"});
}
