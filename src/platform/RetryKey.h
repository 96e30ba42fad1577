#pragma once
// The retry key: the experimenter's way to tell a session that holds because its files could not
// be written (a full disk, an I/O error: session/turns/TurnCommit.h) to try them again at once,
// rather than at its next attempt a few seconds later. The key is SIGUSR2 (kill -USR2 <pid>),
// with windows and without alike; the windows' message of the failure also tries again when it
// is closed. A request stays pending until it is taken; a request while nothing holds is
// dropped when the next hold begins.

// Installs the SIGUSR2 handler (sigaction). Called once at start-up; false when the system
// refuses.
bool InitRetryKey();

// True once when a request is pending (taking it clears it); from any thread.
bool TakeRetryKey();

// Makes a request pending, as SIGUSR2 does (tests).
void SetRetryKeyPending();
