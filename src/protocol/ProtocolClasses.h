#pragma once

// Registers the game event classes that may be read from an archive (called once at start-up,
// after RegisterCalcClasses, and by tests after they reset the registry), and the names of the
// event handler base and the listening socket, which no record can make.
void RegisterProtocolClasses();
