// Fuzz target: the object-record reader. The first byte chooses the form: a document (with the
// format version in front, as files are read) or the network form (as connections read); the
// rest is one object record of any registered class. An object that loads is copied and
// stored again, and what was stored must load again (a saved document is never lost); an
// expression that loads prints to a text that is not too deep to parse.

#include "FuzzTarget.h"

#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/CalcExpression.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "treatment/params/GameParam.h"

#include <memory>

namespace {
constexpr uint8_t kDocumentForm = 0;

// The form byte and the object's record in that form.
std::string Stored(uint8_t form, const EEXObject* object)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store,
                           form == kDocumentForm ? CVersionArchive::kCurrentVersion : 0);
        StoreObject(ar, object);
        ar.Close();
    }
    return std::string(1, char(form)) + std::string(stream.Data().begin(), stream.Data().end());
}

std::unique_ptr<EEXObject> Load(uint8_t form, const uint8_t* data, size_t size)
{
    CMemoryStream stream(std::vector<uint8_t>(data, data + size));
    CVersionArchive ar(&stream, CArchive::load,
                       form == kDocumentForm ? CVersionArchive::kCurrentVersion : 0);
    return LoadObject(ar);
}
}  // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    const vxfuzz::CQuietRun run;
    std::unique_ptr<CCalcProgram> program(ParseProgram(vxfuzz::kRichProgram));
    std::unique_ptr<CCalcExpression> expression(ParseExpression(vxfuzz::kRichExpression));
    CMultiVarTable tables;
    vxfuzz::MakeSampleTables(tables);
    CValueBoolean flag(true);
    // A treatment of two subjects with a practice period, and the background a client receives.
    CGameParam treatment;
    treatment.GetGenParam().numsubjects = 2;
    treatment.GetGenParam().numpracticeperiods = 1;
    treatment.AdjustParamTable();
    treatment.GetPeriodParams().GetAt(0)->SetProgram(vxfuzz::kRichProgram);
    const std::unique_ptr<CGameParam> rich = vxfuzz::MakeRichTreatment();
    for (uint8_t form : {uint8_t(0), uint8_t(1)}) {
        seeds.push_back(Stored(form, program.get()));
        seeds.push_back(Stored(form, expression.get()));
        seeds.push_back(Stored(form, &tables));
        seeds.push_back(Stored(form, &flag));
        seeds.push_back(Stored(form, &treatment));
        seeds.push_back(Stored(form, &treatment.GetGenParam()));
        seeds.push_back(Stored(form, rich.get()));
        seeds.push_back(Stored(form, &rich->GetGenParam()));
        seeds.push_back(Stored(form, nullptr));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::CQuietRun run;
    if (size == 0)
        return 0;
    const uint8_t form = data[0] & 1;
    std::unique_ptr<EEXObject> object;
    try {
        object = Load(form, data + 1, size - 1);
    } catch (const CArchiveException&) {
        return 0;
    } catch (const CInvalidArgException&) {
        return 0;  // an unknown class name
    }
    if (!object)
        return 0;
    // What loaded is stored again and loads again, also as a copy.
    std::unique_ptr<EEXObject> copy(object->Clone());
    const std::string stored = Stored(form, copy.get());
    std::unique_ptr<EEXObject> again;
    try {
        again = Load(form, reinterpret_cast<const uint8_t*>(stored.data()) + 1, stored.size() - 1);
    } catch (const std::exception& e) {
        VX_FUZZ_REQUIRE(false, std::string("a stored object does not load again: ") + e.what() +
                                   " (" + object->GetRuntimeClass()->m_lpszClassName + ")");
    }
    VX_FUZZ_REQUIRE(again != nullptr, "a stored object loads as null");
    VX_FUZZ_REQUIRE(Stored(form, again.get()) == stored, "a stored object stores differently");
    if (auto* expression = dynamic_cast<CCalcExpression*>(object.get())) {
        // A tree that loads is never too deep for the parser when printed. (Its text may not
        // parse for other reasons: a damaged record can hold any name or code.)
        const std::string text = expression->GetText();
        run.ui.m_shown.clear();
        std::unique_ptr<CCalcExpression> parsed(ParseExpression(text));
        for (const std::string& message : run.ui.m_shown)
            VX_FUZZ_REQUIRE(message.find("nested too deeply") == std::string::npos, message);
    }
    return 0;
}
