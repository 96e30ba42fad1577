#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/StatementsControlFlow.h"
#include "calc/lang/statements/StatementsLaterArrayClient.h"
#include "calc/lang/statements/StatementsTables.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/lang/tablefunctions/CalcTableFunction.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kComparisonSigns[] = {"<", "<=", "==", "!=", ">=", ">"};

// The tree of an expression with every operator in parentheses, so that the grouping shows;
// calls and terminals as the node prints them.
std::string Tree(const CCalcExpression* e)
{
    if (!e)
        return "<none>";
    if (const auto* f = dynamic_cast<const CCalcFun2*>(e); f && f->IsOperator()) {
        const char* signs[] = {"+", "-", "*", "/"};
        return "(" + Tree(f->GetLeft()) + signs[f->GetCode()] + Tree(f->GetRight()) + ")";
    }
    if (const auto* c = dynamic_cast<const CCalcFunCmp*>(e))
        return "(" + Tree(c->GetLeft()) + kComparisonSigns[c->GetCode()] + Tree(c->GetRight()) +
               ")";
    if (const auto* b = dynamic_cast<const CCalcBoolFun2*>(e))
        return "(" + Tree(b->GetLeft()) + (b->GetOperator() == 0 ? " & " : " | ") +
               Tree(b->GetRight()) + ")";
    return e->GetText();
}

std::string ProgramText(const CCalcProgram& program);

std::string Body(const CCalcProgram& program)
{
    const std::string text = ProgramText(program);
    return text.empty() ? "{ }" : "{ " + text + " }";
}

std::string Prefix(const CVarTableExpression& d)
{
    return d.IsNamedTable() ? d.GetTableName() + "." : std::string();
}

// The bounds of an iterator: none over the subjects, otherwise from, to and step.
std::string Bounds(const CVarTableExpression& d)
{
    if (d.GetKind() == CVarTableExpression::kSubjectIterator)
        return "";
    return Tree(d.GetFrom()) + ", " + Tree(d.GetTo()) + ", " + Tree(d.GetStep());
}

std::string LaunchText(const CStatementTreatmentLaunch& s)
{
    static const char* const names[] = {"welcome", "dropout",  "attime",     "if",
                                        "when",    "whenever", "afterstart", "afterend"};
    std::string text =
        s.GetTarget()->GetText() + " = treatment(" + Tree(s.GetFileExpression()) + ") {";
    for (int i = 0; i < s.GetConditionCount(); ++i) {
        const CLaunchSpecification& o = *s.GetCondition(i);
        if (o.GetKind() == CLaunchSpecification::kPreselectionProgram)
            text += " preselectionprogram " + Body(*o.GetProgram());
        else
            text += std::string(" ") + names[o.GetKind()] + "(" +
                    (o.GetArgument() ? Tree(o.GetArgument()) : "") + ");";
    }
    if (s.GetSelectionCondition()) {
        text += " select(" + Tree(s.GetSelectionCondition()) + ")";
        if (s.GetSelectionOrder())
            text += " sortedby(" + Tree(s.GetSelectionOrder()) + ")";
        text += ";";
    }
    for (int i = 0; i < s.GetPostTreatmentProgramCount(); ++i)
        text += " posttreatmentprogram " + Body(*s.GetPostTreatmentProgram(i));
    for (int i = 0; i < s.GetDoNowProgramCount(); ++i)
        text += " donowintreatment " + Body(*s.GetDoNowProgram(i));
    return text + " }";
}

// A statement as program text, its expressions as Tree writes them.
std::string StatementText(const CCalcStatement& statement)
{
    if (const auto* s = dynamic_cast<const CStatementAssignment*>(&statement))
        return s->GetLeftSide()->GetText() + " = " + Tree(s->GetExpression()) + ";";
    if (const auto* s = dynamic_cast<const CStatementIF*>(&statement)) {
        std::string text = "if (" + Tree(s->GetCondition()) + ") " + Body(s->GetProgram());
        for (const CStatementIF* e = s->GetElsePart(); e; e = e->GetElsePart()) {
            if (e->GetCondition())
                text += " elsif (" + Tree(e->GetCondition()) + ") " + Body(e->GetProgram());
            else
                text += " else " + Body(e->GetProgram());
        }
        return text;
    }
    if (const auto* s = dynamic_cast<const CStatementWHILE*>(&statement))
        return "while (" + Tree(s->GetCondition()) + ") " + Body(s->GetProgram());
    if (const auto* s = dynamic_cast<const CStatementREPEAT*>(&statement))
        return "repeat " + Body(s->GetProgram()) + " while (" + Tree(s->GetCondition()) + ");";
    if (const auto* s = dynamic_cast<const CStatementFOR*>(&statement)) {
        const CVarTableExpression& range = *s->GetRange();
        const std::string bounds = Bounds(range);
        return "for (" + range.GetVariable()->GetText() + (bounds.empty() ? "" : ", " + bounds) +
               ") " + Body(s->GetProgram());
    }
    if (const auto* s = dynamic_cast<const CStatementLATER*>(&statement))
        return "later (" + Tree(s->GetSeconds()) + ") " +
               (s->GetKind() == CStatementLATER::kOnce ? "do " : "repeat ") + Body(s->GetProgram());
    if (const auto* s = dynamic_cast<const CStatementDO*>(&statement))
        return Prefix(*s->GetDesignation()) + "do " + Body(s->GetProgram());
    if (const auto* s = dynamic_cast<const CStatementNEW*>(&statement))
        return Prefix(*s->GetDesignation()) + "new " + Body(s->GetProgram());
    if (const auto* s = dynamic_cast<const CStatementArray*>(&statement)) {
        const CVarTableExpression& d = *s->GetDesignation();
        return GetTypeName(s->GetTypeCode()) + " array " + d.GetTableName() + "[" + Bounds(d) +
               "];";
    }
    if (const auto* s = dynamic_cast<const CStatementClientDropout*>(&statement))
        return s->GetKind() == CStatementClientDropout::kRemove ? "clientremove();"
                                                                : "clientreplace();";
    if (const auto* s = dynamic_cast<const CStatementTreatmentLaunch*>(&statement))
        return LaunchText(*s);
    return "?";
}

std::string ProgramText(const CCalcProgram& program)
{
    std::string text;
    for (int i = 0; i < program.GetSize(); ++i)
        text += (i ? " " : "") + StatementText(*program.GetStatement(i));
    return text;
}

struct Parsed {
    std::string tree;      // "<null>" when nothing was returned
    std::string messages;  // as a message collector joins them: the latest first
};

Parsed ParseAsExpression(const std::string& text)
{
    CMessageCollector collector;
    const std::unique_ptr<CCalcExpression> e(ParseExpression(text));
    return {e ? Tree(e.get()) : "<null>", collector.GetMessages()};
}

Parsed ParseAsProgram(const std::string& text)
{
    CMessageCollector collector;
    const std::unique_ptr<CCalcProgram> p(ParseProgram(text));
    return {p ? ProgramText(*p) : "<null>", collector.GetMessages()};
}

std::string Error(const char* message, int line)
{
    return std::string(message) + ": line " + std::to_string(line) + " (or above)";
}

const std::string kSyntaxError = Error("syntax error", 1);

struct Case {
    std::string text;
    std::string tree;
    std::string messages;
};

// Runs the expression cases, and parses what the parsed tree prints: it must give the same
// tree without a message.
void CheckExpressions(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = ParseAsExpression(c.text);
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.messages, c.messages);
        CMessageCollector quiet;
        const std::unique_ptr<CCalcExpression> e(ParseExpression(c.text));
        if (!e)
            continue;
        const std::string printed = e->GetText();
        const Parsed again = ParseAsExpression(printed);
        EXPECT_EQ(again.tree, parsed.tree) << "printed as " << printed;
        EXPECT_EQ(again.messages, "") << "printed as " << printed;
    }
}

void CheckPrograms(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = ParseAsProgram(c.text);
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.messages, c.messages);
        if (parsed.tree == "<null>" || !c.messages.empty())
            continue;
        const Parsed again = ParseAsProgram(parsed.tree);
        EXPECT_EQ(again.tree, parsed.tree);
        EXPECT_EQ(again.messages, "");
    }
}

}  // namespace

TEST(CalcParser, PrecedenceAndAssociativity)
{
    CheckExpressions({
        {"a & b | c", "(a & (b | c))", ""},
        {"a | b & c", "(a | (b & c))", ""},
        {"(a & b) | c", "((a & b) | c)", ""},
        {"a & b < c", "(a & (b<c))", ""},
        {"a < b & c", "((a<b) & c)", ""},
        {"(a < b) < c", "((a<b)<c)", ""},
        {"a < (b == c)", "(a<(b==c))", ""},
        {"a < b < c", "<null>", kSyntaxError},
        {"a == b == c", "<null>", kSyntaxError},
        {"a <= b | c != d & e >= f", "((a<=b) | ((c!=d) & (e>=f)))", ""},
        {"a > b + c", "(a>(b+c))", ""},
        {"a + b - c", "(a+(b-c))", ""},
        {"a - b + c", "((a-b)+c)", ""},
        {"a + b - c - d", "(a+((b-c)-d))", ""},
        {"a + b + c", "((a+b)+c)", ""},
        {"a - b - c", "((a-b)-c)", ""},
        {"(a + b) - c", "((a+b)-c)", ""},
        {"a * b / c", "(a*(b/c))", ""},
        {"a / b * c", "((a/b)*c)", ""},
        {"a / b / c", "((a/b)/c)", ""},
        {"(a * b) / c", "((a*b)/c)", ""},
        {"a + b * c", "(a+(b*c))", ""},
        {"(a + b) * c", "((a+b)*c)", ""},
        {"a - b / c * d", "(a-((b/c)*d))", ""},
        {"-a * b", "(0-(a*b))", ""},
        {"-a / b", "(0-(a/b))", ""},
        {"-a - b", "((0-a)-b)", ""},
        {"-a + b", "((0-a)+b)", ""},
        {"+a - b", "(a-b)", ""},
        {"+a", "a", ""},
        {"a - -b", "(a-(0-b))", ""},
        {"a + -b", "(a+(0-b))", ""},
        {"- - a", "(0-(0-a))", ""},
        {"a * -b", "<null>", kSyntaxError},
        {"a / -b", "<null>", kSyntaxError},
        {"a * (-b)", "(a*(0-b))", ""},
        {"-(a + b)", "(0-(a+b))", ""},
        {"a < -b", "(a<(0-b))", ""},
        {"-a < b", "((0-a)<b)", ""},
        {"x == \"a\" & not(y)", "((x==\"a\") & not(y))", ""},
    });
}

// A negative number is read as 0 - number and prints as it was written; other leading minus
// signs print as the subtraction they are. Every printed text reads back as the same tree.
TEST(CalcParser, NegativeNumbersPrintAsWritten)
{
    const struct {
        const char* text;
        const char* tree;
        const char* printed;
    } cases[] = {
        {"TreatmentNumber == -1", "(TreatmentNumber==(0-1))", "TreatmentNumber==-1"},
        {"-1", "(0-1)", "-1"},
        {"-0.25", "(0-0.25)", "-0.25"},
        {"a * (-1)", "(a*(0-1))", "a*(-1)"},
        {"(-1) * a", "((0-1)*a)", "(-1)*a"},
        {"a / (-2)", "(a/(0-2))", "a/(-2)"},
        {"a - -1", "(a-(0-1))", "a-(-1)"},
        {"a + -1", "(a+(0-1))", "a+-1"},
        {"-1 - a", "((0-1)-a)", "-1-a"},
        {"-1 + a", "((0-1)+a)", "-1+a"},
        {"-1 < a", "((0-1)<a)", "-1<a"},
        {"abs(-3)", "abs(-3)", "abs(-3)"},
        {"x & y == -2", "(x & (y==(0-2)))", "x & y==-2"},
        // the same tree as -1: the printer cannot tell them apart
        {"0 - 1", "(0-1)", "-1"},
        // not a number after the sign, or more than a number: a subtraction
        {"-x", "(0-x)", "0-x"},
        {"-2 * x", "(0-(2*x))", "0-2*x"},
        {"- - 1", "(0-(0-1))", "0-(-1)"},
        {"1 - 1", "(1-1)", "1-1"},
        {"x - 0 - 1", "((x-0)-1)", "x-0-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMessageCollector quiet;
        const std::unique_ptr<CCalcExpression> e(ParseExpression(c.text));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Tree(e.get()), c.tree);
        EXPECT_EQ(e->GetText(), c.printed);
        const Parsed again = ParseAsExpression(e->GetText());
        EXPECT_EQ(again.tree, c.tree);
        EXPECT_EQ(again.messages, "");
    }
}

TEST(CalcParser, TerminalsAndVariables)
{
    CheckExpressions({
        {"1.5e-3", "0.0015", ""},
        {"1.5e+3", "1500", ""},
        {"0.5", "0.5", ""},
        {".5", "0.5", ""},
        {"2.", "2", ""},
        {"0", "0", ""},
        {"120", "120", ""},
        {"1.5E-3", "<null>", kSyntaxError},  // 1.5, E, -, 3
        {"1e5", "<null>", kSyntaxError},     // 1, e5
        {"1.5e05", "<null>", kSyntaxError},  // 1.5e0, 5
        {"007", "<null>", kSyntaxError},     // 0, 0, 7
        {"x", "x", ""},
        {"_x1", "_x1", ""},
        {"true", "true", ""},
        {"True", "True", ""},
        {"Do", "Do", ""},
        {"int", "int", ""},
        {"TRUE", "TRUE", ""},
        {"FALSE", "FALSE", ""},
        {"sum", "sum", ""},  // a function name without "(" is a variable
        {"x[i + 1]", "x[i+1]", ""},
        {":x", ":x", ""},
        {"::x[2]", "::x[2]", ""},
        {"\\x", "\\x", ""},
        {":\\x", "\\x", ""},
        {"\\:x", "\\x", ""},
        {"\"a\\\"b\"", "\"a\\\"b\"", ""},
        {"x.y", "<null>", kSyntaxError},
        {"a % b", "<null>", kSyntaxError},
        {"do", "<null>", kSyntaxError},
        {"real", "<null>", kSyntaxError},
    });
}

TEST(CalcParser, NumbersAreConvertedExactly)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5e-3", 1.5e-3},
        {"0.1", 0.1},
        {"123456789012345678", 123456789012345678.0},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
        {"0.30000000000000004", 0.30000000000000004},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CCalcExpression> e(ParseExpression(c.text));
        const auto* number = dynamic_cast<const CCalcNumber*>(e.get());
        ASSERT_NE(number, nullptr) << c.text;
        EXPECT_EQ(number->GetValue(), c.value) << c.text;
    }
    // A literal beyond the range of double is an infinity, and prints as one.
    const std::unique_ptr<CCalcExpression> e(ParseExpression("1.0e400"));
    const std::unique_ptr<CCalcExpression> again(ParseExpression(e->GetText()));
    const auto* number = dynamic_cast<const CCalcNumber*>(again.get());
    ASSERT_NE(number, nullptr) << e->GetText();
    EXPECT_EQ(number->GetValue(), std::numeric_limits<double>::infinity());
}

TEST(CalcParser, EveryBuiltIn)
{
    std::vector<Case> cases = {
        {"pi()", "pi()", ""},
        {"gettime()", "gettime()", ""},
        {"random()", "random()", ""},
        {"randomgauss()", "randomgauss()", ""},
        {"max(a, b)", "max(a, b)", ""},
        {"min(a, b)", "min(a, b)", ""},
        {"mod(a, b)", "mod(a, b)", ""},
        {"power(a, b)", "power(a, b)", ""},
        {"round(a, b)", "round(a, b)", ""},
        {"rounddown(a, b)", "rounddown(a, b)", ""},
        {"roundup(a, b)", "roundup(a, b)", ""},
        {"format(a, b)", "format(a, b)", ""},
        {"stringtonumber(a)", "stringtonumber(a)", ""},
        {"stringtonumber(a, b)", "stringtonumber(a, b)", ""},
        {"countstringsubstrings(a, b)", "countstringsubstrings(a, b)", ""},
        {"countstringsubwords(a, b)", "countstringsubwords(a, b)", ""},
        {"countstringletters(a, b)", "countstringletters(a, b)", ""},
        {"mid(a, b, c)", "mid(a, b, c)", ""},
        {"pos(a, b, c)", "pos(a, b, c)", ""},
        {"countstringsubstringwithnonseparators(a, b, c)",
         "countstringsubstringwithnonseparators(a, b, c)", ""},
        {"countstringsubstringwithseparators(a, b, c)",
         "countstringsubstringwithseparators(a, b, c)", ""},
        {"replaceall(a, b, c)", "replaceall(a, b, c)", ""},
        {"stringinsert(a, b, c)", "stringinsert(a, b, c)", ""},
        {"stringdelete(a, b, c)", "stringdelete(a, b, c)", ""},
        {"rgb(1, 0.5, 0)", "rgb(1, 0.5, 0)", ""},
        {"rgb255(a, b, c)", "rgb255(a, b, c)", ""},
        {"hsl(a, b, c)", "hsl(a, b, c)", ""},
        {"hsl255(a, b, c)", "hsl255(a, b, c)", ""},
        {"mix(a, b)", "mix(a, b, 0.5)", ""},
        {"mix(a, b, c)", "mix(a, b, c)", ""},
        {"mixlinear(a, b)", "mixlinear(a, b, 0.5)", ""},
        {"mixlinear(a, b, c)", "mixlinear(a, b, c)", ""},
        {"outcolor(a, b, c)", "outcolor(a, b, c)", ""},
        {"not(a)", "not(a)", ""},
        {"and(a, b)", "(a & b)", ""},
        {"or(a, b)", "(a | b)", ""},
        {"same(a)", "same(a)", ""},
        {"optionswitch(x, 1, \"one\")", "optionswitch(x, 1, \"one\")", ""},
        {"optionswitch(x, 1, \"one\", 2, \"two\", 3, \"three\")",
         "optionswitch(x, 1, \"one\", 2, \"two\", 3, \"three\")", ""},
        {"if(a, b, c)", "if(a, b, c)", ""},
        // table functions: the condition comes first
        {"count()", "count()", ""},
        {"count(same(Group))", "count(same(Group))", ""},
        {"sum(x)", "sum(x)", ""},
        {"sum(same(Group), Profit)", "sum(same(Group), Profit)", ""},
        {"subjects.sum(x)", "subjects.sum(x)", ""},
        {"OLDsubjects.find(Period == 1, x)", "OLDsubjects.find(Period==1, x)", ""},
        {"product(x)", "product(x)", ""},
        {"average(x)", "average(x)", ""},
        {"stddev(x)", "stddev(x)", ""},
        {"minimum(x)", "minimum(x)", ""},
        {"maximum(x)", "maximum(x)", ""},
        {"median(x)", "median(x)", ""},
        {"find(x)", "find(x)", ""},
        {"regressionslope(x, y)", "regressionslope(x, y)", ""},
        {"regressionslope(c, x, y)", "regressionslope(c, x, y)", ""},
        {"pearsoncorr(x, y)", "pearsoncorr(x, y)", ""},
        {"spearmancorr(c, x, y)", "spearmancorr(c, x, y)", ""},
        {"sum(count(:Group == Group), x)", "sum(count(:Group==Group), x)", ""},
        {"1 + t.count() * 2", "(1+(t.count()*2))", ""},
        {":subjects.sum(x)", "<null>", kSyntaxError},
        {"subjects.x", "<null>", kSyntaxError},
        {"subjects.abs(x)", "<null>", kSyntaxError},
        {"sum()", "<null>", kSyntaxError},
        {"sum(a, b, c)", "<null>", kSyntaxError},
        {"count(a, b)", "<null>", kSyntaxError},
        {"regressionslope(x)", "<null>", kSyntaxError},
        // wrong numbers of arguments
        {"pi(1)", "<null>", kSyntaxError},
        {"abs()", "<null>", kSyntaxError},
        {"abs(a, b)", "<null>", kSyntaxError},
        {"mid(a, b)", "<null>", kSyntaxError},
        {"rgb(a, b)", "<null>", kSyntaxError},
        {"mix(a)", "<null>", kSyntaxError},
        {"white(1)", "<null>", kSyntaxError},
        {"optionswitch(x)", "<null>", kSyntaxError},
        {"optionswitch(x, 1)", "<null>", kSyntaxError},
        {"if(a, b)", "<null>", kSyntaxError},
    };
    for (const char* name : {"abs",
                             "atan",
                             "cos",
                             "exp",
                             "ln",
                             "log",
                             "randompoisson",
                             "sin",
                             "sqrt",
                             "len",
                             "upper",
                             "lower",
                             "trim",
                             "code",
                             "char",
                             "getred",
                             "getgreen",
                             "getblue",
                             "gethue",
                             "getsaturation",
                             "getlightness",
                             "getred255",
                             "getgreen255",
                             "getblue255",
                             "gethue255",
                             "getsaturation255",
                             "getlightness255",
                             "getint",
                             "getcolorcomplexity"})
        cases.push_back({std::string(name) + "(x)", std::string(name) + "(x)", ""});
    for (const char* name : {"white", "black", "red", "green", "blue", "yellow", "cyan", "magenta"})
        cases.push_back({std::string(name) + "()", std::string(name) + "()", ""});
    CheckExpressions(cases);
}

TEST(CalcParser, BuiltInNameTakesItsParenthesis)
{
    const std::string lfError = kSyntaxError;
    CheckExpressions({
        {"abs (x)", "abs(x)", ""},
        {"abs\t(x)", "abs(x)", ""},
        {"abs \t \r\n\t(x)", "abs(x)", ""},
        {"abs\r\n\r\n(x) + y $", "(abs(x)+y)", Error("bad character", 3)},
        {"abs\n(x)", "<null>", lfError},
        {"abs\r(x)", "abs", Error("bad character", 1)},
        {"absx(x)", "<null>", kSyntaxError},
        {"sum + 1", "(sum+1)", ""},
    });
    // The line ends given back are counted once: the node is on line 2.
    const std::unique_ptr<CCalcExpression> e(ParseExpression("abs\r\n(x)"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetLine(), 2);
}

TEST(CalcParser, StringLiterals)
{
    const struct {
        std::string text;
        std::string literal;  // the literal's bytes; "<null>" when nothing parses
        std::string messages;
    } cases[] = {
        {"\"abc\"", "abc", ""},
        {"\"\"", "", ""},
        {"\"a\\nb\\rc\\td\"", "a\nb\rc\td", ""},
        {"\"\\\"\\q\\\\\"", "\"\"\\", ""},
        {"\"\\101\\60\\0611\"", "A011", ""},
        {"\"ab\\0cd\"", "ab", ""},
        {"\"\\377\"", "\377", ""},
        {"\"a\rb\"", "a\rb", ""},
        {"\"/* x */ // y\"", "/* x */ // y", ""},
        {"\"\\a\"", "<null>", Error("bad escape sequence", 1)},
        {"\"\\\r\n\"", "<null>", Error("bad escape sequence", 1)},
        {"\"\\400\"", "<null>", Error("constant of octal escape sequence is out-of-bounds", 1)},
        {"\"abc\r\ndef\"", "<null>", Error("unterminated string constant", 2)},
        {"\"abc", "<null>", ""},
        {"\"" + std::string(4096, 'a') + "\"", std::string(4096, 'a'), ""},
        {"\"" + std::string(4095, 'a') + "\\n\"", std::string(4095, 'a') + "\n", ""},
        {"\"" + std::string(4097, 'a') + "\"", "<null>", Error("string literal ist too long", 1)},
        {"\"" + std::string(4096, 'a') + "\\n\"", "<null>",
         Error("string literal ist too long", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        CMessageCollector collector;
        const std::unique_ptr<CCalcExpression> e(ParseExpression(c.text));
        const auto* s = dynamic_cast<const CCalcString*>(e.get());
        EXPECT_EQ(s ? s->GetString() : "<null>", c.literal);
        EXPECT_EQ(collector.GetMessages(), c.messages);
        if (!s)
            continue;
        // The printed literal reads back as the same bytes.
        const std::unique_ptr<CCalcExpression> again(ParseExpression(s->GetText()));
        const auto* t = dynamic_cast<const CCalcString*>(again.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetString(), c.literal);
    }
}

TEST(CalcParser, EveryStatementForm)
{
    CheckPrograms({
        {"", "", ""},
        {"  /* c */ \r\n // d", "", ""},
        {";;", "", ""},
        {"x = 1;", "x = 1;", ""},
        {"x[i] = \"s\"; :y = z;", "x[i] = \"s\"; :y = z;", ""},
        {"sum = 1;", "sum = 1;", ""},
        {"while (c) { x = 1; }", "while (c) { x = 1; }", ""},
        {"repeat { x = 1; } while (c);", "repeat { x = 1; } while (c);", ""},
        {"for (i) { }", "for (i) { }", ""},
        {"for (i, 10) { x = i; }", "for (i, 1, 10, 1) { x = i; }", ""},
        {"for (i, 2, 10) { }", "for (i, 2, 10, 1) { }", ""},
        {"for (a[1], 2, 10, 0.5) { }", "for (a[1], 2, 10, 0.5) { }", ""},
        {"later (5) do { x = 1; }", "later (5) do { x = 1; }", ""},
        {"later (5) repeat { }", "later (5) repeat { }", ""},
        {"do { x = 1; }", "do { x = 1; }", ""},
        {"subjects.do { }", "subjects.do { }", ""},
        {"new { }", "new { }", ""},
        {"contracts.new { x = 1; }", "contracts.new { x = 1; }", ""},
        {"if (c) { x = 1; }", "if (c) { x = 1; }", ""},
        {"if (c) { } else { y = 2; }", "if (c) { } else { y = 2; }", ""},
        {"if (c) { } elsif (d) { } elsif (e) { } else { }",
         "if (c) { } elsif (d) { } elsif (e) { } else { }", ""},
        {"array x[];", "real array x[];", ""},
        {"array x[5];", "real array x[1, 5, 1];", ""},
        {"array x[0, 5];", "real array x[0, 5, 1];", ""},
        {"real array x[0, 5, 0.5];", "real array x[0, 5, 0.5];", ""},
        {"string array s[3];", "string array s[1, 3, 1];", ""},
        {"boolean array b[];", "boolean array b[];", ""},
        {"color array c[];", "color array c[];", ""},
        {"clientremove();", "clientremove();", ""},
        {"clientreplace();", "clientreplace();", ""},
        {"t = treatment(\"a.vxt\") { }", "t = treatment(\"a.vxt\") { }", ""},
        {"t = treatment(f) { welcome(); }; x = 1;", "t = treatment(f) { welcome(); } x = 1;", ""},
        {"t = treatment(f) { dropout(); dropout(2); attime(\"12:00\"); if(a); when(b); "
         "whenever(c); afterstart(1); afterend(2); preselectionprogram { x = 1; } "
         "select(d) sortedby(e); posttreatmentprogram { y = 1; } donowintreatment { } }",
         "t = treatment(f) { dropout(); dropout(2); attime(\"12:00\"); if(a); when(b); "
         "whenever(c); afterstart(1); afterend(2); preselectionprogram { x = 1; } "
         "select(d) sortedby(e); posttreatmentprogram { y = 1; } donowintreatment { } }",
         ""},
        {"t = treatment(f) { select(d); }", "t = treatment(f) { select(d); }", ""},
    });
}

TEST(CalcParser, ProgramErrors)
{
    CheckPrograms({
        {"x", "<null>", ""},  // an expression
        {"x + 1", "<null>", ""},
        {"if (a, b, c);", "<null>", kSyntaxError},
        {"if(a, b, c)", "<null>", ""},
        {"select = 1;", "<null>", kSyntaxError},
        {"do = 1;", "<null>", kSyntaxError},
        {"TRUE = 1;", "<null>", kSyntaxError},
        {"real = 1;", "<null>", kSyntaxError},
        {"array x;", "<null>", kSyntaxError},
        {"real x;", "<null>", kSyntaxError},
        {"real array x;", "<null>", kSyntaxError},
        {"int array x[];", "<null>", kSyntaxError},
        {"x = y = 1;", "<null>", kSyntaxError},
        {"x = 1", "<null>", kSyntaxError},
        {":subjects.do { }", "<null>", kSyntaxError},
        {"1 = x;", "<null>", kSyntaxError},
        {"x = 1; }", "<null>", kSyntaxError},
        {"while (c) { x = 1;", "<null>", kSyntaxError},
        {"t = treatment(f) { select(d) sortedby(e) }", "<null>", kSyntaxError},
        {"t = treatment(f) { x = 1; }", "<null>", kSyntaxError},
        {"clientremove(1);", "<null>", kSyntaxError},
    });
}

TEST(CalcParser, CommentsAndScannerErrors)
{
    CheckPrograms({
        {"/* a */ x = 1;", "x = 1;", ""},
        {"/**/ x = 1;", "x = 1;", ""},
        {"/* a * / */ x = 1;", "x = 1;", ""},
        {"/* a **/ x = 1;", "", Error("open comment at end of file", 1)},
        {"/* a **/ x = 1; */ y = 2;", "y = 2;", ""},
        {"x = 1; /* a\r\n\r\n", "x = 1;", Error("open comment at end of file", 3)},
        {"x = 1; // c */ y = 2;\r\ny = 3; // $", "x = 1; y = 3;", ""},
        {"x = 1;$", "x = 1;", Error("bad character", 1)},
        {"x = 1;\r\n y = 2; #", "x = 1; y = 2;", Error("bad character", 2)},
        {"x = $", "<null>", kSyntaxError + ": " + Error("bad character", 1)},
        {"x = 1 ! 2;", "<null>", kSyntaxError + ": " + Error("bad character", 1)},
        {"x = 1; \r y = 2;", "x = 1;", Error("bad character", 1)},
        {"x = \"abc\ny\";", "<null>",
         Error("syntax error", 2) + ": " + Error("unterminated string constant", 2)},
        {"x = \"abc", "<null>", kSyntaxError},
        {"x = 1; \x80", "x = 1;", Error("bad character", 1)},
        {std::string("x = 1;\0y", 8), "x = 1;", ""},
    });
}

TEST(CalcParser, LineNumbers)
{
    CheckPrograms({
        {"x = 1;\r\ny = ;", "<null>", Error("syntax error", 2)},
        {"x = 1;\r\n\r\n\r\ny = ;", "<null>", Error("syntax error", 4)},
        {"x = 1;\ny = ;\nz = 2;", "<null>", Error("syntax error", 1)},
        {"x = 1;\n\n$", "x = 1;", Error("bad character", 1)},
        {"x = 1;\r\n/*\r\n*/\r\n$", "x = 1;", Error("bad character", 4)},
        {"x = (1\r\n", "<null>", Error("syntax error", 2)},
    });
    // Every node keeps the line it was built on; the current line is 1 after a parse.
    CurrentSourceLine() = -1;
    const std::unique_ptr<CCalcProgram> p(ParseProgram("x = 1;\r\ny = 2;\r\n\r\nz = a +\r\nb;"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetSize(), 3);
    const auto line = [&](int i) {
        return static_cast<const CStatementAssignment*>(p->GetStatement(i))
            ->GetExpression()
            ->GetLine();
    };
    EXPECT_EQ(line(0), 1);
    EXPECT_EQ(line(1), 2);
    EXPECT_EQ(line(2), 5);
    EXPECT_EQ(CurrentSourceLine(), 1);
}

TEST(CalcParser, TableNameLocations)
{
    const struct {
        const char* text;
        int32_t line, first, last;
    } cases[] = {
        {"subjects.do { }", 1, 1, 8},
        {"x = 1;\r\n  subjects.do { }", 2, 3, 10},
        {"x = 1;\r\n\tt.new { }", 2, 2, 2},
        {"x = 1;\nglobals.do { }", 1, 8, 14},  // a lone LF neither ends the line nor the column
        {"/* a\r\nb */ g.do { }", 2, 6, 6},
        {"x = \"\\n\"; g.do { }", 1, 11, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<CCalcProgram> p(ParseProgram(c.text));
        ASSERT_NE(p, nullptr);
        const auto* s = dynamic_cast<const CTableStatement*>(p->GetStatement(p->GetSize() - 1));
        ASSERT_NE(s, nullptr);
        int32_t line = 0, first = 0, last = 0;
        s->GetDesignation()->GetSourceLocation(line, first, last);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    // The table of a table function.
    const std::unique_ptr<CCalcExpression> e(ParseExpression("x +\r\n  subjects.sum(y)"));
    const auto* f = dynamic_cast<const CCalcFun2*>(e.get());
    ASSERT_NE(f, nullptr);
    const auto* g = dynamic_cast<const CCalcGFun*>(f->GetRight());
    ASSERT_NE(g, nullptr);
    int32_t gLine = 0, gFirst = 0, gLast = 0;
    g->GetDesignation()->GetSourceLocation(gLine, gFirst, gLast);
    EXPECT_EQ(gLine, 2);
    EXPECT_EQ(gFirst, 3);
    EXPECT_EQ(gLast, 10);
    // The current table has no location.
    const std::unique_ptr<CCalcProgram> p(ParseProgram("do { }"));
    int32_t line = 0, first = 0, last = 0;
    static_cast<const CTableStatement*>(p->GetStatement(0))
        ->GetDesignation()
        ->GetSourceLocation(line, first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST(CalcParser, EntryPointsTakeWhatTheyWant)
{
    CMessageCollector collector;
    EXPECT_EQ(std::unique_ptr<CCalcExpression>(ParseExpression("")), nullptr);
    EXPECT_EQ(std::unique_ptr<CCalcExpression>(ParseExpression("x = 1;")), nullptr);
    const std::unique_ptr<CCalcProgram> empty(ParseProgram(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(std::unique_ptr<CCalcProgram>(ParseProgram("x")), nullptr);
    EXPECT_EQ(collector.GetMessages(), "");
}

TEST(CalcParser, ParseVariableReference)
{
    const struct {
        const char* text;
        int32_t type;
        const char* printed;  // "<null>" when no reference is returned
        bool array;
        int32_t level;
        std::string messages;
    } cases[] = {
        {"x", kTypeReal, "x", false, 0, ""},
        {"x[3]", kTypeReal, "x[3]", true, 0, ""},
        {"::x", kTypeString, "::x", false, 2, ""},
        {"\\y", kTypeColor, "\\y", false, -1, ""},
        {"b", kTypeBoolean, "b", false, 0, ""},
        {"n", kTypeInt, "n", false, 0, ""},
        {"x = 1", kTypeReal, "<null>", false, 0, kSyntaxError},
        {"1", kTypeReal, "<null>", false, 0, kSyntaxError},
        {"x = 1; y", kTypeReal, "<null>", false, 0, ""},  // two assignments
        {"t = treatment(f) { } y", kTypeReal, "<null>", false, 0, ""},
        {"x //", kTypeReal, "<null>", false, 0, ""},  // the comment leaves an expression
        {"do { x = 0; } //", kTypeReal, "<null>", false, 0, ""},  // not an assignment
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMessageCollector collector;
        const std::unique_ptr<CCalcVar> v(ParseVariableReference(c.text, c.type));
        EXPECT_EQ(v ? v->GetText() : "<null>", c.printed);
        EXPECT_EQ(collector.GetMessages(), c.messages);
        if (!v)
            continue;
        EXPECT_EQ(!v->IsSimple(), c.array);
        EXPECT_EQ(v->GetLevel(), c.level);
    }
}

TEST(CalcParser, ParsesFromSeveralThreadsAtOnce)
{
    const std::vector<std::string> texts = {
        "a & b | c < d",
        "-a * b / c + d - e",
        "abs\r\n(x) + mix(red(), blue())",
        std::string(500, '(') + "x" + std::string(500, ')'),
        "if(a, \"x\\n\", optionswitch(y, 1, 2))",
    };
    std::vector<std::string> expected;
    for (const std::string& text : texts) {
        const std::unique_ptr<CCalcExpression> e(ParseExpression(text));
        ASSERT_NE(e, nullptr);
        expected.push_back(Tree(e.get()));
    }
    const std::string program = "x = 1;\r\nsubjects.do { y = :x; }";
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; ++round) {
                for (size_t i = 0; i < texts.size(); ++i) {
                    const std::unique_ptr<CCalcExpression> e(ParseExpression(texts[i]));
                    if (!e || Tree(e.get()) != expected[i])
                        ++failures[t];
                }
                const std::unique_ptr<CCalcProgram> p(ParseProgram(program));
                if (!p || ProgramText(*p) != "x = 1; subjects.do { y = :x; }")
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}
