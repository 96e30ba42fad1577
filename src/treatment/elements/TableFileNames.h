#pragma once
// The files of table dumpers and table loaders. Their names are texts of the treatment that may
// show values of variables ("<>" inserts), so a name can hold what a subject typed: a name is
// only ever used inside the session's data folder (EEXApp::GetDataFolder), and one that would
// reach outside it (an absolute name, a ".." part) is refused with a message before any file
// is opened, created or emptied.

#include <string>

class CMultiVarTable;

// The display text of a file name text in the tables' current context; an error of the
// evaluation is ignored and the text produced so far is the name.
std::string EvaluateTableFileName(const std::string& nameText, CMultiVarTable& tables);

// The path of the name inside the session's data folder. False, after showing
// "The file name "<name>" is refused: table files stay inside the session's data folder (no
// absolute name, no "..")." when the name could leave the folder.
bool ResolveTableFilePath(const std::string& name, std::string& path);
