// Fuzz target: the language. The first byte chooses a program or an expression; the rest is
// the text as the experimenter types it. A text that parses is checked, compiled and stored;
// what is stored loads again; an expression is evaluated with the interpreter and compiled,
// and what it prints parses again to the same text.

#include "FuzzTarget.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <memory>

namespace {
constexpr uint8_t kProgram = 0;

// One record in every table, so that table functions and loops over records stay linear.
void MakeTables(CMultiVarTable& tables)
{
    tables.AddTable("globals");
    tables.AddTable("subjects");
    for (const char* name : {"globals", "subjects"}) {
        CVarTable* table = tables.FindTable(name);
        table->AddRecords(1);
        table->AddVariable("x", CValueReal(1.5));
        table->AddVariable("s", CValueString("ab"));
        table->AddVariable("b", CValueBoolean(true));
        table->AddVariable("Group", CValueInt(1));
        table->AddVariable("Profit", CValueReal(2.0));
    }
    tables.PushContext("globals", 0);
    tables.PushContext("subjects", 0);
}

std::vector<uint8_t> Store(const EEXObject& object)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
    StoreObject(ar, &object);
    ar.Close();
    return stream.Data();
}

// Stores the object and loads it again; the round trip must succeed.
void RequireRoundTrip(const EEXObject& object)
{
    const std::vector<uint8_t> bytes = Store(object);
    try {
        CMemoryStream stream(bytes);
        CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
        const std::unique_ptr<EEXObject> loaded = LoadObject(ar);
        VX_FUZZ_REQUIRE(loaded != nullptr, "loads as null");
        VX_FUZZ_REQUIRE(Store(*loaded) == bytes, "stores differently after loading");
    } catch (const CArchiveException& e) {
        VX_FUZZ_REQUIRE(
            false, std::string("a stored tree does not load: ") + e.what() + " " + e.m_strFileName);
    }
}

// A copy stored and read back, the check in check mode and the variables collected; whether
// the check passed.
template <class TTree>
bool CopyCheckAndCollect(const TTree& tree, CMultiVarTable& tables)
{
    const std::unique_ptr<EEXObject> copy(tree.Clone());
    RequireRoundTrip(*copy);
    bool checked;
    {
        CCheckModeScope checkMode(tables);
        checked = tree.Check(tables);
    }
    CMultiVarTable collector;
    tree.CollectVariables(collector, tables);
    return checked;
}

void RunExpression(const CCalcExpression& tree, CMultiVarTable& tables)
{
    const std::string printed = tree.GetText();
    std::unique_ptr<CCalcExpression> again(ParseExpression(printed));
    VX_FUZZ_REQUIRE(again != nullptr, "the printed text does not parse: " + printed);
    VX_FUZZ_REQUIRE(again->GetText() == printed, "prints differently: " + printed);
    if (!CopyCheckAndCollect(tree, tables))
        return;
    const int32_t type = tree.GetType(tables);
    std::unique_ptr<CValue> value(CreateValue(type));
    if (value)
        tree.Evaluate(tables, *value);
    switch (type) {
    case kTypeReal:
    case kTypeInt:
        if (CPrecompiledRealPtr compiled{tree.CompileReal(tables)})
            compiled->Evaluate(tables);
        break;
    case kTypeString:
        if (CPrecompiledStringPtr compiled{tree.CompileString(tables)})
            compiled->Evaluate(tables);
        break;
    case kTypeBoolean:
        if (CPrecompiledBooleanPtr compiled{tree.CompileBoolean(tables)})
            compiled->Evaluate(tables);
        break;
    case kTypeColor:
        if (CPrecompiledColorPtr compiled{tree.CompileColor(tables)})
            compiled->Evaluate(tables);
        break;
    default: break;
    }
}

void RunProgram(CCalcProgram& program, CMultiVarTable& tables)
{
    if (!CopyCheckAndCollect(program, tables))
        return;
    program.Compile(tables);
    program.ReleaseCompiled();
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    seeds.push_back(std::string(1, char(kProgram)) + vxfuzz::kRichProgram);
    seeds.push_back(std::string(1, char(1)) + vxfuzz::kRichExpression);
    seeds.push_back(std::string(1, char(kProgram)) + "x = s + \"a\" + s; b = b & x < 2 | FALSE;");
    seeds.push_back(std::string(1, char(1)) +
                    "rgb(x, 0.5, 1) == mixlinear(rgb255(1, 2, 3), "
                    "hsl(0.1, 0.2, 0.3), x)");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CMultiVarTable tables;
    MakeTables(tables);
    if ((data[0] & 1) == kProgram) {
        if (std::unique_ptr<CCalcProgram> program{ParseProgram(text)})
            RunProgram(*program, tables);
    } else {
        if (std::unique_ptr<CCalcExpression> tree{ParseExpression(text)})
            RunExpression(*tree, tables);
    }
    return 0;
}
