/*
 * Ties each Tools command to the function that runs its tool.
 */
#include "ui/ToolCommands.h"

#include "app/CommandDispatch.h"
#include "app/Commands.h"
#include "tools/AppendFiles.h"
#include "tools/ExpandTimefile.h"
#include "tools/FixFile.h"
#include "tools/JoinFiles.h"
#include "tools/JoinQuestionnairesFile.h"
#include "tools/SeparateTables.h"
#include "tools/SplitFiles.h"

// The handlers capture nothing, so they depend on no object's lifetime. Each tool is called inside
// a lambda that takes no arguments and drops any result, whatever the tool's own signature.
void RegisterToolCommands(CCommandTarget& target)
{
    target.OnCommand(cmdSeparateTables, [] { SeparateTables(); });
    target.OnCommand(cmdJoinQuestionnairesFile, [] { JoinQuestionnairesFile(); });
    target.OnCommand(cmdJoinFiles, [] { JoinFiles(); });
    target.OnCommand(cmdAppendFiles, [] { AppendFiles(); });
    target.OnCommand(cmdSplitFiles, [] { SplitFiles(); });
    target.OnCommand(cmdExpandTimefile, [] { ExpandTimefile(); });
    target.OnCommand(cmdFixFile, [] { FixFiles(); });
}
