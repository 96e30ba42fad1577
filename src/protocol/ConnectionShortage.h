#pragma once
// What the experimenter is told when the system runs out of a resource that a client connection
// needs. The connection concerned is refused or closed (by its caller); the server and every
// other connection go on. Each kind of shortage is told once per run of the program, through a
// job on the user-interface thread's event loop (ShowMessage runs on that thread only), however
// many connections it hits.

#include <string>

class CEventLoop;

enum class EConnectionShortage {
    descriptors,    // the open-file limit (or the system's limit of watched descriptors)
    memory,         // memory for a connection, its socket or its data
    networkThread,  // the I/O thread that serves every connection could not be started
};

// The shortage that a system error number stands for: EMFILE, ENFILE and ENOSPC are
// descriptors, ENOMEM and ENOBUFS memory, anything else the network thread.
EConnectionShortage ShortageOfError(int systemError);

// The text shown for a shortage; systemError fills in the cause where the text names one.
std::string FormatShortageMessage(EConnectionShortage shortage, int systemError);

// Posts the message to the loop unless this kind has been told before.
void ReportConnectionShortage(CEventLoop& loop, EConnectionShortage shortage, int systemError);

// Tests: every kind may be told again.
void ResetConnectionShortages();
