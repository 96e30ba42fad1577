/*
 * Turns the name text of a table file into a path in two steps: the text is evaluated first, and
 * only its result is resolved, so that values inserted into the name go through the folder test
 * too.
 */
#include "treatment/elements/TableFileNames.h"

#include "calc/lang/front/StringParser.h"
#include "core/services/EEXApp.h"
#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"

std::string EvaluateTableFileName(const std::string& nameText, CMultiVarTable& tables)
{
    std::string error;
    std::string name;
    CStringParser(nameText).Evaluate(error, tables, name, std::string());
    return name;
}

bool ResolveTableFilePath(const std::string& name, std::string& path)
{
    // Callers may use path only after true.
    if (ResolvePathInside(GetApp().GetDataFolder(), name, path))
        return true;
    ShowMessage(
        StrFormat("The file name \"%s\" is refused: table files stay inside the "
                  "session's data folder (no absolute name, no \"..\").",
                  name.c_str()));
    return false;
}
