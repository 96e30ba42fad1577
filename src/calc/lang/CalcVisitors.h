/*
 * Declares two abstract visitors, one for expression nodes and one for statements, through which
 * outside code can act by concrete class without casts. A node's Accept passes the node itself,
 * and its static type selects the Visit overload. The node classes are only declared, which is
 * enough for references and keeps their headers out of this one.
 */
#pragma once
// Visitors over expression trees and programs. Accept calls the overload of the node's own
// class and does not descend into children.

class CCalcVar;
class CCalcValueOfColor;
class CCalcString;
class CCalcNumber;
class CCalcIF;
class CCalcGFun;
class CCalcFunOptionSwitch;
class CCalcFunCmp;
class CCalcFun3;
class CCalcFun2;
class CCalcFun1;
class CCalcFun0;
class CCalcColorFunction3;
class CCalcColorFunction0;
class CCalcBoolFun2;
class CCalcBoolFun1R;
class CCalcBoolFun1;
class CCalcBoolFun0;

class CStatementWHILE;
class CStatementTreatmentLaunch;
class CStatementREPEAT;
class CStatementNEW;
class CStatementLATER;
class CStatementIF;
class CStatementFOR;
class CStatementDO;
class CStatementClientDropout;
class CStatementAssignment;
class CStatementArray;

// Every overload is pure virtual, so adding one stops each concrete visitor from compiling until
// it handles the new class. CCalcArrayVar and COptionValueList have no overload of their own.
class CCalcExpression_visitor {
public:
    // Virtual, so that a visitor can be deleted through a pointer to this interface.
    virtual ~CCalcExpression_visitor() = default;
    // The nodes arrive as non-const references, and Accept is non-const too, so a tree held
    // through a const pointer cannot be visited.
    virtual void Visit(CCalcVar& node) = 0;
    virtual void Visit(CCalcValueOfColor& node) = 0;
    virtual void Visit(CCalcString& node) = 0;
    virtual void Visit(CCalcNumber& node) = 0;
    virtual void Visit(CCalcIF& node) = 0;
    virtual void Visit(CCalcGFun& node) = 0;
    virtual void Visit(CCalcFunOptionSwitch& node) = 0;
    virtual void Visit(CCalcFunCmp& node) = 0;
    virtual void Visit(CCalcFun3& node) = 0;
    virtual void Visit(CCalcFun2& node) = 0;
    virtual void Visit(CCalcFun1& node) = 0;
    virtual void Visit(CCalcFun0& node) = 0;
    virtual void Visit(CCalcColorFunction3& node) = 0;
    virtual void Visit(CCalcColorFunction0& node) = 0;
    virtual void Visit(CCalcBoolFun2& node) = 0;
    virtual void Visit(CCalcBoolFun1R& node) = 0;
    virtual void Visit(CCalcBoolFun1& node) = 0;
    virtual void Visit(CCalcBoolFun0& node) = 0;
};

// Covers the concrete statements alone: CCalcProgram, CCalcStatement and CLaunchSpecification have
// no overload, so a visitor reaches their content through the statements it is given.
class CCalcProgram_visitor {
public:
    virtual ~CCalcProgram_visitor() = default;
    virtual void Visit(CStatementWHILE& statement) = 0;
    virtual void Visit(CStatementTreatmentLaunch& statement) = 0;
    virtual void Visit(CStatementREPEAT& statement) = 0;
    virtual void Visit(CStatementNEW& statement) = 0;
    virtual void Visit(CStatementLATER& statement) = 0;
    virtual void Visit(CStatementIF& statement) = 0;
    virtual void Visit(CStatementFOR& statement) = 0;
    virtual void Visit(CStatementDO& statement) = 0;
    virtual void Visit(CStatementClientDropout& statement) = 0;
    virtual void Visit(CStatementAssignment& statement) = 0;
    virtual void Visit(CStatementArray& statement) = 0;
};
