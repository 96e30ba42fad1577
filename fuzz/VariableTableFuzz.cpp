// Fuzz target: Import Variable Table, which reads a text of values into the programs of the
// parameter table (ImportVariableTable): its lines are the periods, its tab-separated fields
// the subjects, each field the value of the variable in that cell. The first byte chooses the
// variable's name; the rest is the file. Every cell keeps a program that parses.

#include "FuzzTarget.h"

#include "calc/lang/statements/CalcProgram.h"
#include "session/documents/DocumentCommands.h"
#include "treatment/elements/Programs.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/Params.h"

#include <memory>
#include <string>

namespace {
const char* const kNames[] = {"Price", "x", "Endowment", "a.b"};

// Three subjects, one practice and three actual periods, a background program.
std::unique_ptr<CGameParam> MakeTreatment()
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& g = treatment->GetGenParam();
    g.numsubjects = 3;
    g.numpracticeperiods = 1;
    g.numactualperiods = 3;
    auto program = std::make_unique<EEXProgram>();
    program->SetProgramText("Endowment = 10;");
    g.m_programs.Add(std::move(program));
    treatment->AdjustParamTable();
    treatment->GetParamTable().GetCell(1, 1)->SetProgram("Price = 2;");
    return treatment;
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    seeds.push_back(std::string(1, '\0') + "1\t2\t3\r\n4\t5\t6\r\n7\t8\t9\r\n10\t11\t12\r\n");
    seeds.push_back(std::string(1, '\1') + "Endowment * 2\t\t-1.5\r\n\"text\"\r\n");
    seeds.push_back(std::string(1, '\2') + "1\t2\t3\t4\t5\r\n\r\n6\r\n");
    seeds.push_back(std::string(1, '\3') + "1 +\t(2\t;\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    if (size == 0)
        return 0;
    const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const std::string path = vxfuzz::WriteScratchFile("values.txt", data + 1, size - 1);
    std::unique_ptr<CGameParam> treatment = MakeTreatment();
    ImportVariableTable(*treatment, name, path);
    const CParamTable& table = treatment->GetParamTable();
    for (int r = 0; r < table.GetRows(); ++r)
        for (int c = 0; c < table.GetColumns(); ++c) {
            const CSubjectParam* cell = table.GetCell(r, c);
            VX_FUZZ_REQUIRE(!cell || cell->GetProgram().empty() || cell->GetParsedProgram(),
                            "a cell holds a program that does not parse");
        }
    return 0;
}
