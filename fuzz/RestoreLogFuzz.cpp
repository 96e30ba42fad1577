// Fuzz target: the files of a crashed session as Restore Session reads them, with the session
// log that the restore replays into the treatments it rebuilt (RestoreFuzz.cpp, fourth part).

#define VX_RESTORE_WITH_LOG 1
#include "RestoreFuzz.cpp"
