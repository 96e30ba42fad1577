#pragma once
// Stored treatments whose parameter table is smaller than their general parameters ask for, so
// that reading them grows the table: a damaged or hostile document, a backup copy or a
// prototype in the scheduler journal. Shared by the tests of the stored treatment, of the
// documents and of the journal, and by the benchmark of reading them.

#include "core/objects/VersionArchive.h"
#include "platform/Stream.h"
#include "treatment/params/GameParam.h"

#include <cstdint>
#include <string>
#include <vector>

// The program of the cell that a grown table copies into every new cell.
inline const std::string kGrowingCellProgram =
    "Profit = 10 * Period + Group;\r\nif (Group == 1) {\r\n\tBonus = 5;\r\n} else {\r\n"
    "\tBonus = sum(same(Group), Profit) / 2;\r\n}\r\n";

// A treatment of one subject and two actual periods whose second cell holds kGrowingCellProgram.
inline CGameParam TwoPeriodsOfOneSubject()
{
    CGameParam treatment;
    treatment.GetGenParam().numactualperiods = 2;
    treatment.AdjustParamTable();
    CSubjectParam cell;
    cell.SetProgram(kGrowingCellProgram);
    treatment.GetParamTable().SetCell(1, 0, cell);
    return treatment;
}

// The stored body of the treatment as it is (its counts, periods, roles and table), with its
// general parameters asking for the numbers given: the treatment's writer without the resizing
// that follows it.
inline std::vector<uint8_t> BodyAskingFor(const CGameParam& treatment, int32_t subjects,
                                          int32_t practicePeriods, int32_t actualPeriods)
{
    CGameParam copy(treatment);
    CGenParam& background = copy.GetGenParam();
    background.numsubjects = subjects;
    background.numpracticeperiods = practicePeriods;
    background.numactualperiods = actualPeriods;
    CMemoryStream stream;
    {
        // The network form: the body without a version number in front.
        CVersionArchive ar(&stream, CArchive::store, 0);
        ar.WriteInt32(copy.GetNumTableSubjects());
        ar.WriteInt32(copy.GetNumTablePracticePeriods());
        ar.WriteInt32(copy.GetNumTableActualPeriods());
        background.Serialize(ar);
        copy.GetPeriodParams().Serialize(ar);
        copy.GetRoles().Serialize(ar);
        copy.GetParamTable().Serialize(ar);
        ar.Close();
    }
    return stream.Data();
}

// A treatment document (".vxt") of the body: version 46, the game's record, no check flag and
// empty layout arrays.
inline std::vector<uint8_t> DocumentOfBody(const std::vector<uint8_t>& body)
{
    const uint8_t head[] = {46, 0, 0, 0, 0x00, 5, 'C', 'G', 'a', 'm', 'e'};
    const uint8_t tail[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // flag, three arrays
    std::vector<uint8_t> document;
    document.reserve(sizeof head + body.size() + sizeof tail);
    document.insert(document.end(), std::begin(head), std::end(head));
    document.insert(document.end(), body.begin(), body.end());
    document.insert(document.end(), std::begin(tail), std::end(tail));
    return document;
}
