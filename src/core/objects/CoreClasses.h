#pragma once

// Registers the persistent classes of the object model (called once at start-up, and by tests
// after they reset the registry).
void RegisterCoreClasses();
