#pragma once
// What the elements' variable passes do with their texts. Before a run the elements declare the
// variables their inputs write (in the full table set), collect the declarations of the
// variables their expressions and texts read (from the full set into the session set), and
// define the array elements their inputs write (in the session set). The passes report nothing:
// a text that does not parse contributes nothing.

#include <string>

class CMultiVarTable;

// Whether the text reads as a number (StringToReal; the empty text reads as 0): such a text
// names no variable.
bool ReadsAsNumber(const std::string& text);

// Declares the variable an input writes, in the innermost context level of tables: a reference
// "name[index]" (the index evaluated in the current context) whose base is not yet an array
// there becomes an array over that one index (step 1, real 0); an array reference whose base is
// one stays as it is; any other text is set as a variable of the level's record to the real 0,
// added when missing.
void DeclareRealVariable(const std::string& reference, CMultiVarTable& tables);

// Defines the array element an input writes: nothing for a text that reads as a number or is no
// array reference; otherwise as the array case of DeclareRealVariable.
void DefineArrayForReference(const std::string& reference, CMultiVarTable& tables);

// Collect the variables of a text with "<>" inserts, of a variable reference and of a program
// text into target, with their declarations from source, as seen from target's context.
void CollectTextVariables(const std::string& text, CMultiVarTable& target,
                          CMultiVarTable& source);
void CollectReferenceVariables(const std::string& reference, CMultiVarTable& target,
                               CMultiVarTable& source);
void CollectProgramVariables(const std::string& program, CMultiVarTable& target,
                             CMultiVarTable& source);
