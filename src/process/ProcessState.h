#pragma once
// Every process-wide object of the server, in the order in which start-up makes it ready. Each
// lives in its own layer with one accessor; this list is the one place that names them all, and
// ResetProcessState puts them back as a new process has them (tests, between cases).
//
// Ready before main() (built on first use or at load, never reset):
//  - the global names and the parser lock (g_parserLock): constants and a recursive mutex,
//    core/text/GlobalNames.h;
//  - the C locale of the number formatting, platform/Format.cpp;
//  - the structure generation counter (NextStructureGeneration, calc/tables/PrecompiledBinding.h):
//    a generation is never handed out twice, so that compiled code that no longer fits its
//    tables is recognised; it is never reset. Beside it the binding epoch, the key of the
//    active bound run of a compiled program (active only while that program runs) and the
//    count of the tests' CPerStoreChecksScope objects (0 outside them).
//
// First thing in the server's main(), before any thread exists: SIGINT and SIGTERM are blocked
// (BlockQuitSignals, app/QuitSignals.h), so that every later thread inherits that and only the
// quit signal watcher (CQuitSignalWatcher) takes them, on its own thread, while the session runs.
//
// Set up by start-up, in this order, before any thread exists:
//  1. the class registry (ClassRegistry, platform/ClassRegistry.h), filled by RegisterAllClasses
//     and only read afterwards;
//  2. the break flag (IsBreakKeyPending, platform/BreakKey.h): InitBreakKey installs its SIGUSR1
//     handler; the quit's own request beside it (SetQuitBreakPending); the event loop clears
//     both when it runs again;
//  3. the application object (GetApp/SetApp, core/services/EEXApp.h): the language of the subjects'
//     texts, the message texts in it and the own texts, the table font size, the session's
//     data folder. The server's application object (CSrvrApp, GetSrvrApp, app/SrvrApp.h)
//     installs itself here while it exists, and with it the session directories, the session
//     name, the session log and the session-level tables; nothing to reset once it is gone;
//  4. the message UI (GetMessageUi/SetMessageUi, core/messages/Message.h): standard error until the
//     window layer installs its message box; the headless server installs its own
//     (CHeadlessMessageUi, app/HeadlessMessageUi.h: questions on the terminal);
//  5. the file dialog UI (GetFileDialogUi/SetFileDialogUi, core/services/FileDialog.h) and the data
//     tools' dialogs (GetToolDialogUi/SetToolDialogUi, tools/ToolDialogUi.h): installed by the
//     window layer, none without a display;
//  6. the language host (GetLanguageHost/SetLanguageHost, calc/lang/LanguageHost.h): installed
//     by the session runtime, the null host until then; the running session
//     (GetRunningSession/SetRunningSession, session/running/RunningSession.h): installed by
//     the application with its session, none until then (and none in the editor's and the
//     tools' tests);
//  7. the random generator (GetRandomGenerator, calc/values/Random.h): seeded from the clock at
//     its first draw;
//  8. the end of start-up (SetStartUpFinished/IsStartUpFinished, core/time/TimeHelpers.h);
//  9. the event loop's thread and clock (CLoopThreadScope, platform/LoopThread.h): installed by
//     the loop while it runs; the language's clock, and the thread that the message UI, the
//     language host, the session log and the connections are checked against.
// Made on first use once the session runs:
// 10. the I/O thread of the connections (CIoService::GetShared, platform/IoService.h): made by
//     the first connection or listener that needs it and ended, its thread joined, when the
//     last of them lets it go; nothing to reset once every connection has ended;
// 11. the shortages of connections the experimenter has been told about
//     (ReportConnectionShortage, protocol/ConnectionShortage.h): each kind once per run.
// Changed while programs are parsed, checked and compiled:
//  - the current source line (CurrentSourceLine, calc/lang/front/SourceLine.h), 1 at start;
//  - the open message collectors (CMessageCollector, core/messages/Message.h) and the depth of
//  operator
//    chains being compiled (CChainCompileScope, calc/lang/CalcCompileSupport.h): scopes that
//    put back what they found, nothing to reset.
//
// Everything after step 1 belongs to the user-interface thread; only the break flag (a signal
// handler and the quit's thread set it), the loop's thread and clock (any thread reads them), the
// I/O thread and the shortages told (the I/O thread reports them) may be touched from others.

// Step 1: registers the persistent classes of every library (core, language, treatment model,
// protocol, session runtime), and the names of the classes that no record can make (handlers,
// connections, subject places, documents and windows), which a record naming them is refused
// for as classes that cannot be created.
void RegisterAllClasses();

// Back to the state of a new process before start-up: an empty class registry, no break
// pending, the default application object with its default settings, the standard-error
// message UI, no file or tool dialogs, the null language host, no running session, the random
// generator unseeded, start-up not finished, no event loop installed, no connection shortage
// told, the current source line 1. Only on the user-interface thread, with no scoped installer and
// no connection alive.
void ResetProcessState();
