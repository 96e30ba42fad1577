#pragma once

// Registers the session runtime's classes that are created by name (called once at start-up,
// after RegisterProtocolClasses, and by tests after they reset the registry).
void RegisterSessionClasses();
