#pragma once
// The treatment of the matching form tests: 8 subjects in 4 groups over 4 periods, every period
// grouped 1 1 2 2 3 3 4 4; and the check of a typed matching of two types in blocks.

#include "calc/values/Random.h"
#include "session/documents/ServerDoc.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/Params.h"

#include <gtest/gtest.h>

#include <map>

inline constexpr int kMatchingSubjects = 8;
inline constexpr int kMatchingPeriods = 4;

// A new document with that treatment (the random generator seeded).
inline void MakeMatchingTreatment(CServerDoc& document)
{
    GetRandomGenerator().Seed(4711);
    document.OnNewDocument();
    CGameParam& t = document.GetTreatment();
    t.GetGenParam().numsubjects = kMatchingSubjects;
    t.GetGenParam().numgroups = 4;
    t.GetGenParam().numactualperiods = kMatchingPeriods;
    t.AdjustParamTable();
    for (int r = 0; r < kMatchingPeriods; ++r)
        for (int c = 0; c < kMatchingSubjects; ++c)
            t.GetParamTable().GetCell(r, c)->SetGroup(c / 2 + 1);
}

// Typed "1+1": in every period each of the 4 groups has one subject of columns 0-3 (type 0)
// and one of columns 4-7 (type 1).
inline void ExpectOneOfEachType(CGameParam& treatment)
{
    for (int r = 0; r < kMatchingPeriods; ++r) {
        std::map<int, int> members[2];
        for (int c = 0; c < kMatchingSubjects; ++c)
            ++members[c / 4][treatment.GetParamTable().GetCell(r, c)->GetGroup()];
        for (int type = 0; type < 2; ++type)
            for (int g = 1; g <= 4; ++g)
                EXPECT_EQ(members[type][g], 1) << "period " << r << " type " << type;
    }
}
