#pragma once
// Shared by the tests of the treatment text: exporting a treatment to its bytes, importing bytes
// into a new treatment with the messages recorded, a rich treatment with every element kind,
// and a whole treatment as (name, text) pairs for comparisons.

#include "treatment/elements/ElementFields.h"
#include "LineEnds.h"
#include "TempDir.h"

#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "treatment/params/GameParam.h"

#include <memory>
#include <string>
#include <vector>

// The bytes of the treatment's text export under the document title.
std::string ExportTreatmentBytes(const CGameParam& treatment, const std::string& title = "Test");
// The same with CR LF turned into LF.
std::string ExportTreatmentText(const CGameParam& treatment, const std::string& title = "Test");
// The bytes of one element's block as written to a file (CR LF line ends).
std::string ExportElementBytes(const EEXStageTreeItem& element);
// The text of one element's block, with LF line ends.
std::string ExportElementText(const EEXStageTreeItem& element);

// The result of importing bytes into a new treatment.
struct CImportResult {
    std::unique_ptr<CGameParam> treatment;
    bool ok = false;
    // Every message shown while importing, the import's error among them.
    std::vector<std::string> messages;
};
CImportResult ImportTreatmentBytes(const std::string& bytes);

// Every field of the treatment: the counts, the general parameters with the rules, every
// element (ElementFields.h), the periods, the roles and the cells.
CElementFields DescribeTreatment(const CGameParam& treatment);

// A numbered treatment with every kind of element that the text can hold, the plots included,
// and with the values that a faithful text must bring back: empty options whose new element
// has a default, expressions of more than a word, reals of 1e15 and more, program texts with
// and without a final line feed, renamed roles, group 0, practice periods.
std::unique_ptr<CGameParam> MakeRichTreatment();

// The example treatments under examples/, by file name.
std::string ReadExample(const std::string& name);
