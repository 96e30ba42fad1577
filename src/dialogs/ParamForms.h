#pragma once
// The forms of the parameter objects: the general parameters (with the bankruptcy rules), a
// period, a role and a subject's cell of the parameter table.
// - General parameters: five refusals in order (see CGenParamForm::Validate), then the eleven
//   values are written. The button "Bankruptcy rules..." edits a copy of the rules; the copy
//   replaces the rules only when the general parameters close with OK, so Cancel keeps the old
//   rules.
// - Period, role and subject cell: the program is parsed and checked in check mode in a fresh
//   table set where the background programs ran (ParamProgramTables.h); a program that does not
//   parse or pass leaves the parameter untouched.
// - Bankruptcy rules: new rules with the seven texts are checked before they replace the edited
//   ones.

#include "dialogs/FormModel.h"
#include "treatment/params/BancruptRules.h"

#include <cstdint>
#include <string>

class CGenParam;
class CPeriodParam;
class CRole;
class CSubjectParam;

class CBancruptRulesForm : public CForm {
public:
    explicit CBancruptRulesForm(EEXBancruptRules& rules);

    std::string m_texts[7];

protected:
    bool Validate() override;

private:
    EEXBancruptRules& m_rules;
};

class CGenParamForm : public CForm {
public:
    enum : int32_t {
        idSubjects = 1091,
        idGroups = 1024,
        idPracticePeriods = 1023,
        idPayingPeriods = 1010,
        idExchangeRate = 1011,
        idEndowment = 1012,
        idShowUpFee = 1029,
        idStartOfPeriodTime = 1030,
        idNoAutoscope = 1365,
        idFirstBoxesOnTop = 1367,
        idBankruptcyRules = 1257,
    };
    explicit CGenParamForm(CGenParam& genParam);
    // "Bankruptcy rules...": the rules form on the copy of the rules.
    void OnButton(int32_t id) override;

    int32_t m_numSubjects = 0;
    int32_t m_numGroups = 0;
    int32_t m_numPracticePeriods = 0;
    int32_t m_numActualPeriods = 0;
    double m_exchangeRate = 0;
    double m_startEndowment = 0;
    double m_showUpFee = 0;
    std::string m_startOfPeriodTime;
    int32_t m_noAutoscope = 0;
    int32_t m_firstBoxesOnTop = 0;
    // The copy the bankruptcy rules form edits.
    EEXBancruptRules m_rules;

protected:
    bool Validate() override;

private:
    CGenParam& m_genParam;
};

// The program row of the period, role and subject forms.
inline constexpr int32_t kProgramControl = 1149;

class CPeriodParamForm : public CForm {
public:
    enum : int32_t { idProgram = kProgramControl, idPrompt = 1148, idPeriodName = 1036 };
    CPeriodParamForm(CPeriodParam& period, CGenParam& genParam);

    std::string m_program;
    std::string m_prompt;
    std::string m_periodName;

protected:
    bool Validate() override;

private:
    CPeriodParam& m_period;
    CGenParam& m_genParam;
};

class CRoleForm : public CForm {
public:
    enum : int32_t { idProgram = kProgramControl, idName = 1067 };
    CRoleForm(CRole& role, CGenParam& genParam);

    std::string m_program;
    std::string m_name;

protected:
    bool Validate() override;

private:
    CRole& m_role;
    CGenParam& m_genParam;
};

class CSubjectParamForm : public CForm {
public:
    enum : int32_t {
        idGroup = 1053,
        idName = 1067,
        idProgram = kProgramControl,
        idPeriodName = 1036,
        idRoleName = 1037,
    };
    CSubjectParamForm(CSubjectParam& cell, CGenParam& genParam, const CPeriodParam& period,
                      const CRole& role);

    int32_t m_group = 0;
    std::string m_name;
    std::string m_program;
    std::string m_periodName;
    std::string m_roleName;

protected:
    bool Validate() override;

private:
    CSubjectParam& m_cell;
    CGenParam& m_genParam;
};
