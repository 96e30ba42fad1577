/* The grammar of the language. The reductions build the expression nodes, the statements and
   the programs; a text is either a program or an expression. There are no error productions:
   the first syntax error ends the parse, and every partly built object on the stacks is
   deleted.

   Nesting: the location of every symbol carries how deeply the tree nodes it built nest
   (tokens 0), and each reduction that makes a node counts it; a node beyond
   CVersionArchive::kMaxTreeNesting ends the parse with "The program text is nested too
   deeply". The count is the one the loader applies to stored trees (EEXObject::IsTreeNode, a
   program held in place counting too), so whatever parses is stored and read back. Chains of
   one operator count as one level: a + b + c and a & b & c (CCalcFun2::HasChainedLeft,
   CCalcBoolFun2::HasChainedRight), as do statement lists; the lists and the and/or chains are
   read left-recursively, so that their length does not grow the parser's stack. The stacks
   hold 200 entries and double up to 20000, enough for the text of every tree within the
   nesting limit (at most about eight entries per level); a deeper text gets the same
   message. */

%require "3.0"
%define api.pure full
%define api.prefix {vxcalc}
%define api.token.prefix {TOK_}
%locations
%expect 0
%parse-param {CCalcParseContext& context}
%lex-param {CCalcParseContext& context}

%code requires {
#include <cstdint>
#include <string>

class CCalcExpression;
class CCalcGFun;
class CCalcProgram;
class CCalcStatement;
class CCalcVar;
class CLaunchSpecification;
class COptionValueList;
class CStatementIF;
class CVarTableExpression;
class EEXObArray;
struct CCalcParseContext;
struct CLogicChain;

// Where a symbol stands in the text, and how deeply the tree nodes it built nest.
struct CCalcLocation {
    int first_line;
    int first_column;
    int last_line;
    int last_column;
    int depth;
};
#define VXCALCLTYPE CCalcLocation
#define VXCALCLTYPE_IS_DECLARED 1
#define VXCALCLTYPE_IS_TRIVIAL 1
}

%union {
    double number;
    int32_t code;
    std::string* text;
    CCalcExpression* expression;
    CCalcVar* variable;
    CCalcStatement* statement;
    CCalcProgram* program;
    EEXObArray* options;
    CLaunchSpecification* option;
    CStatementIF* elsePart;
    CVarTableExpression* designation;
    COptionValueList* pairs;
    CCalcGFun* tableCall;
    CLogicChain* chain;
}

%code {
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/colors/CalcColorFunctions.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/CalcScanner.h"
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
#include "core/objects/VersionArchive.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// The parser's first location is { 1, 1, 1, 1 }: its depth is 0.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#define YYINITDEPTH 200
#define YYMAXDEPTH 20000

// The default locations, and a depth that is the deepest of the symbols reduced.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                                       \
    do {                                                                                      \
        if (N) {                                                                              \
            (Current).first_line = YYRHSLOC(Rhs, 1).first_line;                               \
            (Current).first_column = YYRHSLOC(Rhs, 1).first_column;                           \
            (Current).last_line = YYRHSLOC(Rhs, N).last_line;                                 \
            (Current).last_column = YYRHSLOC(Rhs, N).last_column;                             \
        } else {                                                                              \
            (Current).first_line = (Current).last_line = YYRHSLOC(Rhs, 0).last_line;         \
            (Current).first_column = (Current).last_column = YYRHSLOC(Rhs, 0).last_column;   \
        }                                                                                     \
        (Current).depth = 0;                                                                  \
        for (int rhs_ = 1; rhs_ <= (N); ++rhs_)                                               \
            (Current).depth = std::max((Current).depth, YYRHSLOC(Rhs, rhs_).depth);           \
    } while (0)

// The node an action made stands one level above the deepest of its symbols; beyond the limit
// it is deleted (with its children) and the parse ends.
#define NESTED(location, node) ENDS_AT((location), (location).depth + 1, (node))
// An operator whose left operand continues its chain (a + b + c) stays on the operand's level.
#define CHAINED(location, node, leftLocation, rightLocation)                                  \
    ENDS_AT((location),                                                                       \
            static_cast<CCalcFun2*>(node)->HasChainedLeft()                                   \
                ? std::max((leftLocation).depth, (rightLocation).depth + 1)                   \
                : std::max((leftLocation).depth, (rightLocation).depth) + 1,                  \
            (node))
#define ENDS_AT(location, newDepth, node)                                                     \
    do {                                                                                      \
        (location).depth = (newDepth);                                                        \
        if ((location).depth > CVersionArchive::kMaxTreeNesting) {                            \
            ReportTooDeep(context);                                                           \
            delete (node);                                                                    \
            (node) = nullptr;                                                                 \
            YYERROR;                                                                          \
        }                                                                                     \
    } while (0)

// The operands and operators of a chain of "&" and "|", read from the left.
struct CLogicChain {
    struct Link {
        int32_t op;  // the operator in front of the operand; unused for the first
        CCalcExpression* operand;
        int depth;
    };
    std::vector<Link> links;
    ~CLogicChain()
    {
        for (const Link& link : links)
            delete link.operand;
    }
};

namespace {

void ReportTooDeep(CCalcParseContext& context)
{
    ReportParseError(context.holder,
                     StrFormat("The program text is nested too deeply (more than %d levels)",
                               CVersionArchive::kMaxTreeNesting),
                     context.scanner.GetLine());
}

int vxcalclex(VXCALCSTYPE* value, VXCALCLTYPE* location, CCalcParseContext& context)
{
    location->depth = 0;
    return context.scanner.Lex(value, location);
}

void vxcalcerror(VXCALCLTYPE*, CCalcParseContext& context, const char* message)
{
    // The parser's stacks are full: the text nests deeper than any tree it may make.
    if (std::strcmp(message, "memory exhausted") == 0)
        ReportTooDeep(context);
    else
        ReportParseError(context.holder, message, context.scanner.GetLine());
}

// The text of an identifier token, whose string is deleted.
std::string TakeText(std::string* text)
{
    std::string result = std::move(*text);
    delete text;
    return result;
}

// The program with the statement appended (an empty statement adds nothing).
CCalcProgram* Append(CCalcProgram* program, CCalcStatement* statement)
{
    if (statement)
        program->Add(statement);
    return program;
}

EEXObArray* AppendOption(EEXObArray* options, CLaunchSpecification* option)
{
    options->Add(option);
    return options;
}

CLogicChain* StartLogicChain(CCalcExpression* operand, int depth)
{
    auto* chain = new CLogicChain;
    chain->links.push_back({0, operand, depth});
    return chain;
}

CLogicChain* ExtendLogicChain(CLogicChain* chain, int32_t op, CCalcExpression* operand, int depth)
{
    chain->links.push_back({op, operand, depth});
    return chain;
}

// The tree of the chain, grouped to the right (a & b | c is a & (b | c)); every node is made
// with the line where the chain ends. The chain is emptied. Null when the tree would nest
// deeper than the limit (depth then holds the depth reached).
CCalcExpression* BuildLogicChain(CLogicChain& chain, int32_t line, int& depth)
{
    std::vector<CLogicChain::Link>& links = chain.links;
    CCalcExpression* tree = links.back().operand;
    depth = links.back().depth;
    links.back().operand = nullptr;
    for (size_t i = links.size() - 1; i-- > 0;) {
        auto* node = new CCalcBoolFun2(line, links[i + 1].op, links[i].operand, tree);
        links[i].operand = nullptr;
        tree = node;
        depth = node->HasChainedRight() ? std::max(depth, links[i].depth + 1)
                                        : std::max(depth, links[i].depth) + 1;
        if (depth > CVersionArchive::kMaxTreeNesting) {
            delete tree;
            return nullptr;
        }
    }
    return tree;
}

} // namespace

#define LINE (context.scanner.GetLine())
}

%token <text> IDENT STRING
%token <number> NUMBER
%token <code> TYPE CMP LOGOP BOOLCONST
%token <code> FUN0 FUN1 FUN2 FUN3 COLOR0 COLOR3 MIX COLORPART NOT ANDOR SAME
%token <code> COUNT GFUN1 GFUN2
%token OPTIONSWITCH
%token DO "do" NEW "new" WHILE "while" REPEAT "repeat" LATER "later" FOR "for"
%token ARRAY "array" IF "if" ELSIF "elsif" ELSE "else" TREATMENT "treatment"
%token WELCOME "welcome" DROPOUT "dropout" ATTIME "attime" WHEN "when" WHENEVER "whenever"
%token AFTERSTART "afterstart" AFTEREND "afterend" SELECT "select" SORTEDBY "sortedby"
%token PRESELECTIONPROGRAM "preselectionprogram" POSTTREATMENTPROGRAM "posttreatmentprogram"
%token DONOWINTREATMENT "donowintreatment" CLIENTREMOVE "clientremove"
%token CLIENTREPLACE "clientreplace"
%token BACKSLASH "\\" COLON ":" ASSIGN "=" COMMA "," SEMICOLON ";" DOT "." LPAREN "("
%token RPAREN ")" LBRACKET "[" RBRACKET "]" LBRACE "{" RBRACE "}" PERCENT "%"
%token PLUS "+" MINUS "-" TIMES "*" DIVIDE "/"

/* Lowest first. "&" and "|" (LOGOP) group to the right and a comparison takes two sums by
   the rules themselves. A leading sign applies to a whole sum operand; "-" binds tighter
   than "+", and "/" tighter than "*". */
%left "+"
%left "-"
%left "*"
%left "/"

%type <program> program statement_list
%type <statement> statement
%type <options> launch_options
%type <option> launch_option
%type <elsePart> else_part
%type <variable> target variable array_element
%type <designation> array_range for_range table_name
%type <expression> expr comparison sum product primary table_function
%type <pairs> option_pairs
%type <tableCall> table_call
%type <chain> logic_chain

%destructor { delete $$; } <text> <expression> <variable> <statement> <program> <options>
%destructor { delete $$; } <option> <elsePart> <designation> <pairs> <tableCall> <chain>

%%

input
    : program { context.holder.SetProgram(std::unique_ptr<CCalcProgram>($1)); }
    | expr { context.holder.SetExpression(std::unique_ptr<CCalcExpression>($1)); }
    ;

program
    : %empty { $$ = new CCalcProgram; NESTED(@$, $$); }
    | statement_list { $$ = $1; NESTED(@$, $$); }
    ;

/* Not empty: the parser need not decide between a program and an expression before the first
   token. */
statement_list
    : statement { $$ = Append(new CCalcProgram, $1); }
    | statement_list statement { $$ = Append($1, $2); }
    ;

statement
    : ";" { $$ = nullptr; }
    | target "=" expr ";" { $$ = new CStatementAssignment($1, $3); NESTED(@$, $$); }
    | "while" "(" expr ")" "{" program "}" { $$ = new CStatementWHILE($3, $6); NESTED(@$, $$); }
    | "repeat" "{" program "}" "while" "(" expr ")" ";"
        { $$ = new CStatementREPEAT($3, $7); NESTED(@$, $$); }
    | "for" "(" for_range ")" "{" program "}" { $$ = new CStatementFOR($3, $6); NESTED(@$, $$); }
    | "later" "(" expr ")" "do" "{" program "}"
        { $$ = new CStatementLATER(CStatementLATER::kOnce, $3, $7); NESTED(@$, $$); }
    | "later" "(" expr ")" "repeat" "{" program "}"
        { $$ = new CStatementLATER(CStatementLATER::kRepeat, $3, $7); NESTED(@$, $$); }
    | "do" "{" program "}"
        { $$ = new CStatementDO(new CVarTableExpression(LINE), $3); NESTED(@$, $$); }
    | table_name "." "do" "{" program "}" { $$ = new CStatementDO($1, $5); NESTED(@$, $$); }
    | "new" "{" program "}"
        { $$ = new CStatementNEW(new CVarTableExpression(LINE), $3); NESTED(@$, $$); }
    | table_name "." "new" "{" program "}" { $$ = new CStatementNEW($1, $5); NESTED(@$, $$); }
    | "if" "(" expr ")" "{" program "}" else_part
        { $$ = new CStatementIF($3, $6, $8); NESTED(@$, $$); }
    | "array" array_range ";" { $$ = new CStatementArray(kTypeReal, $2); NESTED(@$, $$); }
    | TYPE "array" array_range ";" { $$ = new CStatementArray($1, $3); NESTED(@$, $$); }
    | target "=" "treatment" "(" expr ")" "{" launch_options "}"
        { $$ = new CStatementTreatmentLaunch($1, $5, $8); NESTED(@$, $$); }
    | "clientremove" "(" ")" ";"
        { $$ = new CStatementClientDropout(CStatementClientDropout::kRemove); NESTED(@$, $$); }
    | "clientreplace" "(" ")" ";"
        { $$ = new CStatementClientDropout(CStatementClientDropout::kReplace); NESTED(@$, $$); }
    ;

launch_options
    : %empty { $$ = new EEXObArray; }
    | launch_options launch_option { $$ = AppendOption($1, $2); }
    ;

launch_option
    : "welcome" "(" ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kWelcome); NESTED(@$, $$); }
    | "dropout" "(" ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kDropout); NESTED(@$, $$); }
    | "dropout" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kDropout, $3); NESTED(@$, $$); }
    | "attime" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kAtTime, $3); NESTED(@$, $$); }
    | "if" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kIf, $3); NESTED(@$, $$); }
    | "when" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kWhen, $3); NESTED(@$, $$); }
    | "whenever" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kWhenever, $3); NESTED(@$, $$); }
    | "afterstart" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kAfterStart, $3); NESTED(@$, $$); }
    | "afterend" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kAfterEnd, $3); NESTED(@$, $$); }
    | "select" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kSelect, $3); NESTED(@$, $$); }
    | "select" "(" expr ")" "sortedby" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kSelect, $3, $7); NESTED(@$, $$); }
    | "preselectionprogram" "{" program "}"
        {
            $$ = new CLaunchSpecification(CLaunchSpecification::kPreselectionProgram, nullptr,
                                          nullptr, $3);
            NESTED(@$, $$);
        }
    | "posttreatmentprogram" "{" program "}"
        {
            $$ = new CLaunchSpecification(CLaunchSpecification::kPostTreatmentProgram, nullptr,
                                          nullptr, $3);
            NESTED(@$, $$);
        }
    | "donowintreatment" "{" program "}"
        {
            $$ = new CLaunchSpecification(CLaunchSpecification::kDoNowInTreatment, nullptr,
                                          nullptr, $3);
            NESTED(@$, $$);
        }
    ;

else_part
    : %empty { $$ = nullptr; }
    | "elsif" "(" expr ")" "{" program "}" else_part
        { $$ = new CStatementIF($3, $6, $8); NESTED(@$, $$); }
    | "else" "{" program "}" { $$ = new CStatementIF(nullptr, $3, nullptr); NESTED(@$, $$); }
    ;

target
    : variable
    ;

array_range
    : IDENT "[" "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, LINE);
            NESTED(@$, $$);
        }
    | IDENT "[" expr "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, $3,
                                         LINE);
            NESTED(@$, $$);
        }
    | IDENT "[" expr "," expr "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, $3, $5,
                                         LINE);
            NESTED(@$, $$);
        }
    | IDENT "[" expr "," expr "," expr "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, $3, $5,
                                         $7, LINE);
            NESTED(@$, $$);
        }
    ;

for_range
    : target { $$ = new CVarTableExpression($1, LINE); NESTED(@$, $$); }
    | target "," expr { $$ = new CVarTableExpression($1, $3, LINE); NESTED(@$, $$); }
    | target "," expr "," expr { $$ = new CVarTableExpression($1, $3, $5, LINE); NESTED(@$, $$); }
    | target "," expr "," expr "," expr
        { $$ = new CVarTableExpression($1, $3, $5, $7, LINE); NESTED(@$, $$); }
    ;

/* "&" and "|" group to the right; the chain is read from the left and its tree made at its
   end. */
expr
    : logic_chain
        {
            int depth = 0;
            $$ = BuildLogicChain(*$1, LINE, depth);
            delete $1;
            if (!$$) {
                ReportTooDeep(context);
                YYERROR;
            }
            @$.depth = depth;
        }
    ;

logic_chain
    : comparison { $$ = StartLogicChain($1, @1.depth); }
    | logic_chain LOGOP comparison { $$ = ExtendLogicChain($1, $2, $3, @3.depth); }
    ;

comparison
    : sum
    | sum CMP sum { $$ = new CCalcFunCmp(LINE, $2, $1, $3); NESTED(@$, $$); }
    ;

sum
    : product
    | "+" sum { $$ = $2; }
    | "-" sum
        {
            $$ = new CCalcFun2(LINE, CCalcFun2::kSubtract, new CCalcNumber(LINE, 0), $2);
            NESTED(@$, $$);
        }
    | sum "+" sum { $$ = new CCalcFun2(LINE, CCalcFun2::kAdd, $1, $3); CHAINED(@$, $$, @1, @3); }
    | sum "-" sum
        { $$ = new CCalcFun2(LINE, CCalcFun2::kSubtract, $1, $3); CHAINED(@$, $$, @1, @3); }
    ;

product
    : primary
    | product "*" product
        { $$ = new CCalcFun2(LINE, CCalcFun2::kMultiply, $1, $3); CHAINED(@$, $$, @1, @3); }
    | product "/" product
        { $$ = new CCalcFun2(LINE, CCalcFun2::kDivide, $1, $3); CHAINED(@$, $$, @1, @3); }
    ;

primary
    : STRING { $$ = new CCalcString(LINE, TakeText($1)); NESTED(@$, $$); }
    | NUMBER { $$ = new CCalcNumber(LINE, $1); NESTED(@$, $$); }
    | variable { $$ = $1; }
    | "(" expr ")" { $$ = $2; }
    | FUN0 "(" ")" { $$ = new CCalcFun0(LINE, $1); NESTED(@$, $$); }
    | FUN1 "(" expr ")" { $$ = new CCalcFun1(LINE, $1, $3); NESTED(@$, $$); }
    | FUN2 "(" expr ")" { $$ = new CCalcFun2(LINE, $1, $3, nullptr); NESTED(@$, $$); }
    | FUN2 "(" expr "," expr ")" { $$ = new CCalcFun2(LINE, $1, $3, $5); NESTED(@$, $$); }
    | FUN3 "(" expr "," expr "," expr ")"
        { $$ = new CCalcFun3(LINE, $1, $3, $5, $7); NESTED(@$, $$); }
    | COLOR0 "(" ")" { $$ = new CCalcColorFunction0(LINE, $1); NESTED(@$, $$); }
    | MIX "(" expr "," expr ")" { $$ = new CCalcColorFunction3(LINE, $1, $3, $5); NESTED(@$, $$); }
    | MIX "(" expr "," expr "," expr ")"
        { $$ = new CCalcColorFunction3(LINE, $1, $3, $5, $7); NESTED(@$, $$); }
    | COLOR3 "(" expr "," expr "," expr ")"
        { $$ = new CCalcColorFunction3(LINE, $1, $3, $5, $7); NESTED(@$, $$); }
    | COLORPART "(" expr ")" { $$ = new CCalcValueOfColor(LINE, $1, $3); NESTED(@$, $$); }
    | BOOLCONST { $$ = new CCalcBoolFun0(LINE, $1); NESTED(@$, $$); }
    | NOT "(" expr ")" { $$ = new CCalcBoolFun1(LINE, $1, $3); NESTED(@$, $$); }
    | ANDOR "(" expr "," expr ")" { $$ = new CCalcBoolFun2(LINE, $1, $3, $5); NESTED(@$, $$); }
    | SAME "(" expr ")" { $$ = new CCalcBoolFun1R(LINE, $1, $3); NESTED(@$, $$); }
    | OPTIONSWITCH "(" expr "," option_pairs ")"
        { $$ = new CCalcFunOptionSwitch(LINE, $3, $5); NESTED(@$, $$); }
    | "if" "(" expr "," expr "," expr ")" { $$ = new CCalcIF(LINE, $3, $5, $7); NESTED(@$, $$); }
    | table_function
    ;

option_pairs
    : expr "," expr { $$ = new COptionValueList($1, $3); NESTED(@$, $$); }
    | option_pairs "," expr "," expr
        {
            $$ = $1;
            $$->Append($3, $5);
            ENDS_AT(@$, std::max(@1.depth, std::max(@3.depth, @5.depth) + 1), $$);
        }
    ;

variable
    : IDENT { $$ = new CCalcVar(LINE, TakeText($1)); NESTED(@$, $$); }
    | array_element
    | ":" variable { $$ = $2; $$->AddLevel(); }
    | "\\" variable { $$ = $2; $$->SetOutermostLevel(); }
    ;

array_element
    : IDENT "[" expr "]" { $$ = new CCalcArrayVar(LINE, TakeText($1), $3); NESTED(@$, $$); }
    ;

/* The call's node is taken apart into the function's node, which has a designation (1). */
table_function
    : table_call
        {
            $$ = new CCalcGFun(LINE, new CVarTableExpression(LINE), $1);
            ENDS_AT(@$, std::max(@1.depth, 2), $$);
        }
    | table_name "." table_call
        { $$ = new CCalcGFun(LINE, $1, $3); ENDS_AT(@$, std::max(@3.depth, 2), $$); }
    ;

/* The call alone; table_function gives it its table. */
table_call
    : COUNT "(" ")" { $$ = new CCalcGFun(LINE, $1, nullptr, nullptr, nullptr); NESTED(@$, $$); }
    | COUNT "(" expr ")" { $$ = new CCalcGFun(LINE, $1, $3, nullptr, nullptr); NESTED(@$, $$); }
    | GFUN1 "(" expr ")" { $$ = new CCalcGFun(LINE, $1, nullptr, $3, nullptr); NESTED(@$, $$); }
    | GFUN1 "(" expr "," expr ")" { $$ = new CCalcGFun(LINE, $1, $3, $5, nullptr); NESTED(@$, $$); }
    | GFUN2 "(" expr "," expr ")" { $$ = new CCalcGFun(LINE, $1, nullptr, $3, $5); NESTED(@$, $$); }
    | GFUN2 "(" expr "," expr "," expr ")"
        { $$ = new CCalcGFun(LINE, $1, $3, $5, $7); NESTED(@$, $$); }
    ;

table_name
    : IDENT
        {
            $$ = new CVarTableExpression(TakeText($1), @1.first_line, @1.first_column,
                                         @1.last_column);
            NESTED(@$, $$);
        }
    ;

%%
