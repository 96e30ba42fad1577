#pragma once

// Registers the persistent classes of the expression language and the variable tables (called
// once at start-up, after RegisterCoreClasses, and by tests after they reset the registry).
void RegisterCalcClasses();
