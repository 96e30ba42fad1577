#pragma once
// The break key: the experimenter's way to stop a program of the language that loops forever.
// The loops of the language ask IsBreakKeyPending after each pass and stop while it is true.
// A break is requested by sending the process SIGUSR1 (kill -USR1 <pid>) or, from a window, by
// SetBreakKeyPending. The request stays pending (asking does not consume it) until the event
// loop runs again and clears it with ClearBreakKey, so every loop of the program that is running
// stops, and a request made while the server was idle does not stop a later program.
//
// A quit that is decided (app/QuitSignals.h) stops the running program the same way, with a
// request of its own (SetQuitBreakPending): after it the session ends and the stopped job's work
// is dropped, where after the experimenter's break the session goes on with what the program
// did, and is told what it did not reach.

// Installs the SIGUSR1 handler (sigaction). Called once at start-up; false when the system
// refuses.
bool InitBreakKey();

// True while a break request is pending.
bool IsBreakKeyPending();

// Makes a break request pending, as SIGUSR1 does.
void SetBreakKeyPending();

// Makes the quit's break request pending (any thread).
void SetQuitBreakPending();

// True while the quit's break request is pending (the experimenter's may be pending too).
bool IsQuitBreakPending();

// Drops a pending break request, the experimenter's and the quit's.
void ClearBreakKey();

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

// Makes a request pending, as SIGUSR2 does.
void SetRetryKeyPending();
