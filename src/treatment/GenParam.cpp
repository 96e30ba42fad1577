/*
 * Holds the general parameters of a treatment together with the elements it owns: tables,
 * programs, connectors, the two standard screens and the stages. A new object starts with the
 * standard tables and default screens, while copies take over the elements of their source through
 * CopyValues. m_elementIndex refers to elements without being part of the copied values, so it is
 * emptied whenever the elements are replaced or go away.
 */
#include "treatment/GenParam.h"

#include "calc/tables/MultiVarTable.h"
#include "core/GlobalNames.h"
#include "treatment/DatabaseInfo.h"
#include "treatment/ParamTable.h"

#include <cstdlib>

VX_IMPLEMENT_CLASS(CGenParam, CParam)

bool IsValidParamTableShape(int64_t subjects, int64_t practicePeriods, int64_t actualPeriods)
{
    // Subjects of -1 count as one column. A period count may be negative as long as the sum is
    // not: -2 and 10 give 8 rows. The cell product is tested last, when both factors are already
    // known to be within the dimension limit.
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
    for (const std::string* name : {&g_tableGlobals, &g_tableSubjects, &g_tableSummary,
                                    &g_tableContracts, &g_tableClients, &g_tableTreatments,
                                    &g_tableLogfile, &g_tableSessionGlobals,
                                    &g_tableParticipations})
        m_tables.Add(std::make_unique<EEXDatabaseInfo>(*name));
    m_activeScreen.m_isActiveScreen = 1;
    m_activeScreen.MakeDefaultHeaderScreen();
    m_waitingScreen.m_isActiveScreen = 0;
    m_waitingScreen.MakeDefaultWaitingScreen();
}

CGenParam::CGenParam(const CGenParam& other) : CParam(other), m_precompiled(other.m_precompiled)
{
    // The base class copy has already taken the name, so CopyValues leaves it out and the
    // assignment operator copies it itself.
    CopyValues(other);
    AssignIds();
}

CGenParam& CGenParam::operator=(const CGenParam& other)
{
    if (&other == this)
        return *this;
    // Emptied before the lists are replaced, so that the index does not refer to elements of the
    // old contents.
    m_elementIndex.RemoveAll();
    m_name = other.m_name;
    CopyValues(other);
    AssignIds();
    return *this;
}

CGenParam::~CGenParam() { m_elementIndex.RemoveAll(); }

void CGenParam::CopyValues(const CGenParam& other)
{
    // Shared by the copy constructor and the assignment: a new parameter has to be added here to
    // reach both.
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
    // Makes a full copy first and then empties its lists and screens, so the plain parameters come
    // along without a second list of fields. The unique_ptr frees the copy if a step throws; after
    // release the caller owns it.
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
    // The elements take their ids from their own numbering operation; until every element
    // class has it, the list stays empty, so it never names an element that is gone.
    m_elementIndex.RemoveAll();
}

void CGenParam::DeletePreparedTables()
{
    m_backgroundTables.reset();
    m_declarationTables.reset();
    m_clientTables.reset();
}

