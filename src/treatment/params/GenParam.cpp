/*
 * Builds, copies and stores a treatment's background: its counts, amounts, rules, element lists,
 * screens and stages. Construction, assignment and reading change the owned elements first and
 * number them afterwards, because the element index only points at elements held elsewhere. Both
 * copy operations share one member-wise helper, and the stripped clone starts from a full copy.
 * Storing and reading run through the same sequence of steps, in which the stream's version
 * decides which fields are present and what replaces those that are not. The counts read are
 * tested against the table limits before anything after them is read.
 */
#include "treatment/params/GenParam.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/objects/VersionArchive.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ElementNumbering.h"
#include "treatment/params/ParamTable.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/TreatmentStorage.h"

#include <algorithm>
#include <cstdlib>

VX_IMPLEMENT_CLASS(CGenParam, CParam)

namespace {
[[noreturn]] void ThrowDamaged()
{
    throw CArchiveException(CArchiveException::badSchema, "damaged treatment parameters");
}
}  // namespace

// The 64-bit parameters keep the sum and the product from overflowing for 32-bit counts. Negative
// practice periods take rows away: -1, -2 and 3 give one row and one column and pass, while -2 and
// 1 give -1 rows and fail.
bool IsValidParamTableShape(int64_t subjects, int64_t practicePeriods, int64_t actualPeriods)
{
    const int64_t rows = practicePeriods + actualPeriods;
    const int64_t columns = subjects == -1 ? 1 : subjects;
    return subjects >= -1 && subjects <= kMaxParamTableDimension &&
           std::abs(practicePeriods) <= kMaxParamTableDimension &&
           std::abs(actualPeriods) <= kMaxParamTableDimension && rows >= 0 &&
           rows <= kMaxParamTableDimension && rows * columns <= kMaxParamTableCells;
}

// ---- Construction and copies --------------------------------------------------------------------

CGenParam::CGenParam()
{
    for (const std::string* name :
         {&g_tableGlobals, &g_tableSubjects, &g_tableSummary, &g_tableContracts, &g_tableClients,
          &g_tableTreatments, &g_tableLogfile, &g_tableSessionGlobals, &g_tableParticipations})
        m_tables.Add(std::make_unique<EEXDatabaseInfo>(*name));
    m_activeScreen.m_isActiveScreen = 1;
    m_activeScreen.MakeDefaultHeaderScreen();
    m_waitingScreen.m_isActiveScreen = 0;
    m_waitingScreen.MakeDefaultWaitingScreen();
}

// The prepared table sets are not named here, so they start out null. Numbering comes last because
// the index must refer to this object's own elements, not to those of other.
CGenParam::CGenParam(const CGenParam& other) : CParam(other), m_precompiled(other.m_precompiled)
{
    CopyValues(other);
    AssignIds();
}

CGenParam& CGenParam::operator=(const CGenParam& other)
{
    if (&other == this)
        return *this;
    // Emptied first, since CopyValues replaces the elements that the index refers to.
    m_elementIndex.RemoveAll();
    m_name = other.m_name;
    CopyValues(other);
    AssignIds();
    return *this;
}

CGenParam::~CGenParam() { m_elementIndex.RemoveAll(); }

// Leaves the name, the compiled mark, the index and the prepared sets to the callers. A new stored
// value has to be added here as well as to the reading and writing code, or copies lose it.
void CGenParam::CopyValues(const CGenParam& other)
{
    numsubjects = other.numsubjects;
    numgroups = other.numgroups;
    numpracticeperiods = other.numpracticeperiods;
    numactualperiods = other.numactualperiods;
    exchangerate = other.exchangerate;
    startendowment = other.startendowment;
    showupfee = other.showupfee;
    startofperiodtime = other.startofperiodtime;
    firstBoxesOnTop = other.firstBoxesOnTop;
    noAutoscope = other.noAutoscope;
    m_bancruptRules = other.m_bancruptRules;
    m_tables.CopyFrom(other.m_tables);
    m_programs.CopyFrom(other.m_programs);
    m_connectors.CopyFrom(other.m_connectors);
    m_activeScreen = other.m_activeScreen;
    m_waitingScreen = other.m_waitingScreen;
    m_stages.CopyFrom(other.m_stages);
}

CGenParam* CGenParam::CloneWithoutChildren() const
{
    // The copy constructor has already numbered the copy, so its index is emptied before the
    // elements go. The unique_ptr frees the copy if a step throws.
    auto copy = std::make_unique<CGenParam>(*this);
    copy->m_elementIndex.RemoveAll();
    copy->m_tables.DeleteAll();
    copy->m_programs.DeleteAll();
    copy->m_connectors.DeleteAll();
    copy->m_activeScreen.RemoveAllBoxes();
    copy->m_waitingScreen.RemoveAllBoxes();
    copy->m_stages.DeleteAll();
    return copy.release();
}

void CGenParam::AssignIds()
{
    NumberBackground(m_elementIndex, m_programs, m_connectors, m_activeScreen, m_waitingScreen,
                     m_stages);
}

void CGenParam::DeletePreparedTables()
{
    m_backgroundTables.reset();
    m_declarationTables.reset();
    m_clientTables.reset();
}

// ---- Stored form --------------------------------------------------------------------------------

void CGenParam::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading()) {
        m_elementIndex.RemoveAll();
        DeletePreparedTables();
    }
    CParam::Serialize(ar);
    SerializeNumbers(ar);
    SerializeTableDeclarations(ar);
    SerializeElementList(ar, m_programs, VX_RUNTIME_CLASS(EEXAnyProgram));
    // Connectors are in the stream only from version 42 on. For an older one the list is emptied,
    // so that none from before the read remain.
    if (ar.IsStoring() || ar.GetVersion() >= 42)
        SerializeElementList(ar, m_connectors, VX_RUNTIME_CLASS(EEXConnector));
    else
        m_connectors.DeleteAll();
    m_activeScreen.Serialize(ar);
    m_waitingScreen.Serialize(ar);
    SerializeElementList(ar, m_stages, VX_RUNTIME_CLASS(EEXStage));
    if (ar.IsLoading()) {
        // The flags follow from which member a screen is, so they are set whatever the stream
        // held.
        m_activeScreen.m_isActiveScreen = 1;
        m_waitingScreen.m_isActiveScreen = 0;
        AssignIds();
    }
}

// The writing order must match the reading order below, where noAutoscope also comes before
// firstBoxesOnTop.
void CGenParam::SerializeNumbers(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        for (int32_t number : {numsubjects, numgroups, numpracticeperiods, numactualperiods})
            ar.WriteInt32(number);
        for (double amount : {exchangerate, startendowment, showupfee})
            ar.WriteDouble(amount);
        ar.WriteString(startofperiodtime);
        ar.WriteInt32(noAutoscope);
        ar.WriteInt32(firstBoxesOnTop);
        m_bancruptRules.Serialize(ar);
        return;
    }
    const int32_t version = ar.GetVersion();
    numsubjects = ar.ReadInt32();
    numgroups = ar.ReadInt32();
    numpracticeperiods = ar.ReadInt32();
    numactualperiods = ar.ReadInt32();
    // Tested once all three table counts are in. The members already hold the refused numbers when
    // this throws.
    if (!IsValidParamTableShape(numsubjects, numpracticeperiods, numactualperiods))
        ThrowDamaged();
    for (double* amount : {&exchangerate, &startendowment, &showupfee})
        *amount = version <= 21 ? RoundFloatToDouble(ar.ReadFloat()) : ar.ReadDouble();
    startofperiodtime = version >= 39 ? ar.ReadString() : std::string();
    noAutoscope = version >= 31 ? ar.ReadInt32() : 0;
    // These versions hold two more integers here. They are read and dropped so that the next field
    // starts at the right place.
    if (version >= 31 && version <= 40) {
        ar.ReadInt32();
        ar.ReadInt32();
    }
    // Without a stored value the version decides: 20 gives 1, 12 gives 0.
    if (version >= 35)
        firstBoxesOnTop = ar.ReadInt32();
    else
        firstBoxesOnTop = version >= 18 ? 1 : 0;
    if (version >= 11) {
        m_bancruptRules.Serialize(ar);
    } else {
        // Rules of earlier versions, replaced by the default texts.
        ar.ReadInt32();
        ar.ReadInt32();
        ar.ReadString();
        ar.ReadInt32();
        for (int i = 0; i < 5; ++i)
            ar.ReadWord();
        // Resets the rules even when this object held others before the read.
        m_bancruptRules = EEXBancruptRules();
    }
}

void CGenParam::SerializeTableDeclarations(CVersionArchive& ar)
{
    if (ar.IsStoring() || ar.GetVersion() >= 15) {
        SerializeElementList(ar, m_tables, VX_RUNTIME_CLASS(EEXDatabaseInfo));
        return;
    }
    // Earlier versions keep only the table names.
    m_tables.DeleteAll();
    std::vector<std::string> names = ar.ReadStringArray();
    if (ar.GetVersion() <= 4) {
        // A list of exactly two names is replaced by four standard tables, whatever the two were.
        // Lists of other lengths keep their names, except that "subject" becomes the present name
        // of the subjects table.
        if (names.size() == 2)
            names = {g_tableGlobals, g_tableSubjects, g_tableContracts, g_tableSummary};
        std::replace(names.begin(), names.end(), std::string("subject"), g_tableSubjects);
    }
    for (const std::string& name : names)
        m_tables.Add(std::make_unique<EEXDatabaseInfo>(name));
}
