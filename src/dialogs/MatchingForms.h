#pragma once
// The dialogs of the parameter table window: the two forms of the matching commands and the
// edit of a cell's parameter object, all run through one form runner.
// - Group Type (CGroupPartitionForm): the type sizes of Typed Perfect Stranger, typed as whole
//   positive numbers joined by "+" ("2+3+5"); OK reads them with ParseTypeSizes, whose message
//   ("Syntax error", "The sum must be equal to the groupsize.") keeps the dialog open with the
//   sizes untouched.
// - Matching Transformation (CMatchingTransformationForm): the action (Add, Multiply, Shuffle;
//   -1 while none is chosen) and an integer value ("Enter an integer." otherwise). OK takes both
//   as they are; with no action chosen the command writes the groups back unchanged.
// - CParamTableDialogs: the parameter table's IParamCellEditor and IMatchingDialogs. A cell's
//   object opens the form of its class (the dialog host's parameter forms).

#include "dialogs/FormModel.h"
#include "editor/ParamTableView.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kGroupTypeExample = "2+3+5";
inline constexpr const char* kGroupTypeMeaning =
    "This entry has the following meaning:\nIn each group of 10 there are three different "
    "types. Let us denote the types as A, B, and C. Then in each group, there are two subjects "
    "of type A, three of type B and five of type C";

class CGroupPartitionForm : public CForm {
public:
    enum : int32_t { idType = 1193 };
    // typeSizes is filled only when OK succeeds.
    CGroupPartitionForm(int groupSize, std::vector<int32_t>& typeSizes);

    std::string m_text;

protected:
    bool Validate() override;

private:
    int m_groupSize;
    std::vector<int32_t>& m_typeSizes;
};

class CMatchingTransformationForm : public CForm {
public:
    enum : int32_t { idAdd = 1262, idMultiply = 1034, idShuffle = 1035, idValue = 1022 };
    CMatchingTransformationForm();

    // EMatchingTransformation: the index of the chosen radio button, -1 for none.
    int32_t m_type = -1;
    int32_t m_value = 0;

protected:
    bool Validate() override { return true; }
};

class CParamTableDialogs : public IParamCellEditor, public IMatchingDialogs {
public:
    explicit CParamTableDialogs(IFormRunner& runner) : m_runner(runner) {}

    bool EditParam(CParam& object, CGenParam& background, CPeriodParam* period,
                   CRole* role) override;
    bool AskTypeSizes(int groupSize, std::vector<int32_t>& typeSizes) override;
    bool AskTransformation(int& kind, int32_t& value) override;

private:
    IFormRunner& m_runner;
};
