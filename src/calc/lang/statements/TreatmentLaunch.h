#pragma once
// The treatment launch statement, target = treatment(file) { options }: it registers with the
// scheduler a treatment to be started from a file, for the clients a selection chooses, once
// its start conditions hold, with programs that run when the launch is registered and after
// the treatment. Each option is a CLaunchSpecification.
//
// Stored launches must run again after a session is restored, so their options are stored
// with them. Streams of earlier writers hold each option as a plain EEXObject record without
// fields; the reader tells them apart by that class name and keeps such an entry as an option
// without kind (-1).

#include "calc/lang/statements/CalcStatement.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>

// One option of a launch.
class CLaunchSpecification : public EEXObject {
    VX_DECLARE_CLASS(CLaunchSpecification)
public:
    enum Kind : int32_t {
        kNoKind = -1,  // an option read from a stream that did not store it
        kWelcome = 0,
        kDropout = 1,
        kAtTime = 2,
        kIf = 3,
        kWhen = 4,
        kWhenever = 5,
        kAfterStart = 6,
        kAfterEnd = 7,
        kPreselectionProgram = 8,
        kSelect = 9,
        kPostTreatmentProgram = 10,
        kDoNowInTreatment = 11,
    };

    // An option without kind.
    CLaunchSpecification();
    // Takes ownership of argument, order and program (each may be null).
    explicit CLaunchSpecification(int32_t kind, CCalcExpression* argument = nullptr,
                                  CCalcExpression* order = nullptr,
                                  CCalcProgram* program = nullptr);
    CLaunchSpecification& operator=(const CLaunchSpecification&) = delete;
    ~CLaunchSpecification() override;

    // int32 kind, object records of argument, order and program (null records where absent),
    // int32 number, int64 start time. A kind outside -1..11 is refused.
    void Serialize(CVersionArchive& ar) override;
    // Kind and clones of argument, order and program; number and start time are not copied.
    CLaunchSpecification* Clone() const override;
    bool IsTreeNode() const override { return true; }

    int32_t GetKind() const { return m_kind; }
    // Still owned by the option; null when absent.
    const CCalcExpression* GetArgument() const { return m_argument.get(); }
    const CCalcExpression* GetOrder() const { return m_order.get(); }
    CCalcProgram* GetProgram() const { return m_program.get(); }

    // The evaluated number argument minus 1 (-1 for dropout without argument), and the time
    // of attime; both written by the scheduler before anything reads them.
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t number) { m_number = number; }
    int64_t GetTime() const { return m_startTime; }
    void SetTime(int64_t time) { m_startTime = time; }

    // The argument evaluated as a real / as a string (0 / empty without argument).
    double EvaluateNumber(CMultiVarTable& tables) const;
    std::string EvaluateText(CMultiVarTable& tables) const;

    // The option as program text: "welcome();", "dropout();" or "dropout( %d );",
    // "attime( \"%s\" );" with the evaluated text, "if(...);", "when(...);", "whenever(...);"
    // with the argument's program text, "afterstart( %d );", "afterend( %d );" (numbers
    // printed plus one); the empty text for every other kind.
    virtual std::string GetText(CMultiVarTable& tables) const;
    virtual void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const;
    virtual bool Check(CMultiVarTable& tables) const;
    // 0 the option allows the start, 1 wait, 2 the launch cannot start (with a status text).
    int32_t Test(CMultiVarTable& tables, std::string& statusText) const;

protected:
    CLaunchSpecification(const CLaunchSpecification& source);

private:
    friend class CStatementTreatmentLaunch;

    // The argument of if(), when() and whenever() as a truth value: by its compiled form while
    // the tables keep the shape it was compiled for (the same set structure, tables, columns
    // and context levels), so that the scheduler's test at every tick costs a scan of columns;
    // compiled again when the shape has changed; by the tree where it does not compile. An
    // option has an argument or a program, never both at a test.
    bool EvaluateCondition(CMultiVarTable& tables) const;
    // The preselection program, run as its compiled form in the same way.
    void RunProgram(CMultiVarTable& tables) const;
    // True when what was compiled at the last test fits the tables; otherwise the shape of the
    // tables is noted for what is compiled now (nothing yet).
    bool IsCompiledFor(CMultiVarTable& tables) const;

    struct CCompiledOption;

    int32_t m_kind;
    std::unique_ptr<CCalcExpression> m_argument;
    std::unique_ptr<CCalcExpression> m_order;
    std::unique_ptr<CCalcProgram> m_program;
    int32_t m_number = -1;
    int64_t m_startTime = 0;
    // Made at the first test, never copied or stored.
    mutable std::unique_ptr<CCompiledOption> m_compiled;
};

// target = treatment(file) { options }
class CStatementTreatmentLaunch : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementTreatmentLaunch)
public:
    enum StartMode : int32_t {
        kWelcomeLaunch = 0,
        kDropoutLaunch = 1,
        kOrdinaryLaunch = 2,
        kNotBuilt = 4,  // default construction, before the stored fields are read
    };

    CStatementTreatmentLaunch();
    // Takes ownership of target, file expression and the option list (an owning list of
    // CLaunchSpecification, may be null). Walking the list in order: welcome makes the start
    // mode 0 and dropout 1 (the last one wins), otherwise it is 2; options of kinds 0 to 8
    // become the conditions; a select gives its condition and order to the statement (a later
    // select replaces them); posttreatmentprogram and donowintreatment give their programs to
    // the two program lists. The list and whatever is left in it are deleted.
    CStatementTreatmentLaunch(CCalcVar* target, CCalcExpression* fileExpression,
                              EEXObArray* options);
    CStatementTreatmentLaunch& operator=(const CStatementTreatmentLaunch&) = delete;
    ~CStatementTreatmentLaunch() override;

    // int32 start mode; object records of the target and the file expression; the conditions
    // (count and option records); int32 repeat flag; object records of the selection
    // condition and order (null records when absent); the post-treatment programs and the
    // do-now programs (count and program records).
    void Serialize(CVersionArchive& ar) override;
    // The repeat flag is not copied.
    CStatementTreatmentLaunch* Clone() const override;

    int32_t GetStartMode() const { return m_startMode; }
    bool IsWelcome() const { return m_startMode == kWelcomeLaunch; }
    bool IsRepeating() const { return m_repeat != 0; }
    void SetRepeating(int32_t flag) { m_repeat = flag; }

    // Still owned by the statement; null when absent.
    const CCalcVar* GetTarget() const { return m_target.get(); }
    const CCalcExpression* GetFileExpression() const { return m_file.get(); }
    const CCalcExpression* GetSelectionCondition() const { return m_selectionCondition.get(); }
    const CCalcExpression* GetSelectionOrder() const { return m_selectionOrder.get(); }

    int GetConditionCount() const { return m_conditions.GetSize(); }
    CLaunchSpecification* GetCondition(int index) const;
    int GetPostTreatmentProgramCount() const { return m_postTreatmentPrograms.GetSize(); }
    CCalcProgram* GetPostTreatmentProgram(int index) const;
    int GetDoNowProgramCount() const { return m_doNowPrograms.GetSize(); }
    CCalcProgram* GetDoNowProgram(int index) const;

    // The file expression evaluated as a string.
    std::string EvaluateFileName(CMultiVarTable& tables) const;
    // The program texts of the conditions in order, joined without separators.
    std::string GetConditionsText(CMultiVarTable& tables) const;
    // Runs each program of the list in order in the set's current context.
    void RunPostTreatmentPrograms(CMultiVarTable& tables) const;
    void RunDoNowInTreatmentPrograms(CMultiVarTable& tables) const;
    // Tests the conditions in order; the first that answers 1 (wait) or 2 (cannot start) ends
    // the test with that answer and its status text (and its index in answeredBy, when given;
    // -1 there when all allow the start); 0 when all allow the start.
    int32_t TestLaunchConditions(CMultiVarTable& tables, std::string& statusText,
                                 int* answeredBy = nullptr) const;

    // Execute hands the launch to the scheduler (Launch); compiled execution is the same, and
    // there is nothing to compile.
    void Execute(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Accept(CCalcProgram_visitor& visitor) override;
    // The run of the statement: declares in check mode, otherwise registers the launch with
    // the scheduler.
    virtual void Launch(CMultiVarTable& tables) const;

protected:
    CStatementTreatmentLaunch(const CStatementTreatmentLaunch& source);

private:
    int32_t m_startMode;
    std::unique_ptr<CCalcVar> m_target;
    std::unique_ptr<CCalcExpression> m_file;
    EEXObArray m_conditions;  // CLaunchSpecification
    int32_t m_repeat = 0;
    std::unique_ptr<CCalcExpression> m_selectionCondition;
    std::unique_ptr<CCalcExpression> m_selectionOrder;
    EEXObArray m_postTreatmentPrograms;  // CCalcProgram
    EEXObArray m_doNowPrograms;          // CCalcProgram
};
