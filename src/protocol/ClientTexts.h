#pragma once
// Texts that arrive from a subject client end up in the session's tab-separated files (the
// clients file, the address and payment files, the time file, the questionnaire answer lines,
// the tables). A client must not be able to break a line or a column of them, nor fill them
// without bound: on receipt every such text is cut to its bound and the control characters its
// file cannot hold are replaced by a blank. What a file can hold depends on the file, hence the
// kinds below.

#include <cstddef>
#include <string>

class CMultiVarTable;
class CVarTable;
class EEXDBModificationArray;

enum class EClientText {
    // A name or an address field: one field of a line; at most kMaxClientNameLength bytes, no
    // control character.
    name,
    // A free text that stands as one field of a line; at most kMaxClientTextLength bytes, no
    // control character.
    field,
    // An answer to a question of a questionnaire: at most kMaxClientTextLength bytes; tabs,
    // carriage returns and line feeds stay (the answer lines write the two line ends as
    // escapes), no other control character.
    answer,
    // A run of fields of one line (a time-log description); at most kMaxClientTextLength
    // bytes, tabs kept, no other control character.
    fields,
    // A string value of a table: table files write tabs and line feeds as escapes, so they
    // stay; at most kMaxClientTextLength bytes, no other control character.
    tableValue,
};

// Client names, IP texts, version texts, address fields, questionnaire and column names.
constexpr size_t kMaxClientNameLength = 255;
// Answers, chat lines, entered texts, time-log descriptions.
constexpr size_t kMaxClientTextLength = 16 * 1024;

// Cuts the text to the bound of its kind and replaces each control character (bytes 0-31 and
// 127) that the kind does not keep by a blank.
void CleanClientText(std::string& text, EClientText kind);

// CleanClientText(tableValue) for every string value of the table.
void CleanClientTexts(CVarTable& table);
// CleanClientText(tableValue) for every string value of the modifications.
void CleanClientTexts(EEXDBModificationArray& modifications);
