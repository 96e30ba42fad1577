#pragma once

// Registers the game event classes that may be read from an archive (called once at start-up,
// after RegisterCalcClasses, and by tests after they reset the registry).
void RegisterProtocolClasses();
