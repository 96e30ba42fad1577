#pragma once
// The Tools menu: its seven commands run the tools' menu routines (src/tools/), which ask for
// their files and fields through the installed file and tool dialogs and report through the
// message seam. A command runs under the route's guard (CCommandRoute::Execute), so whatever a
// tool lets through becomes one message and the session goes on.

class CCommandTarget;

// Enters the seven commands into the target (always enabled).
void RegisterToolCommands(CCommandTarget& target);
