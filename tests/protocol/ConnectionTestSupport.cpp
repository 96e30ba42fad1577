/*
 * Holds the single definitions of the bulk events' runtime classes.
 */
#include "ConnectionTestSupport.h"

VX_IMPLEMENT_CLASS(CGEMSTestBulk, CGameEvent)
VX_IMPLEMENT_CLASS(CGESMTestBulk, CGameEvent)
