/* The grammar of the language. The reductions build the expression nodes, the statements and
   the programs; a text is either a program or an expression. The parser keeps its stacks in
   arrays of 200 entries that double up to 10000 entries; a deeper text ends with "memory
   exhausted". There are no error productions: the first syntax error ends the parse, and every
   partly built object on the stacks is deleted. */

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

#include <utility>

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {

int vxcalclex(VXCALCSTYPE* value, VXCALCLTYPE* location, CCalcParseContext& context)
{
    return context.scanner.Lex(value, location);
}

void vxcalcerror(VXCALCLTYPE*, CCalcParseContext& context, const char* message)
{
    ReportParseError(context.holder, message, context.scanner.GetLine());
}

// The text of an identifier token, whose string is deleted.
std::string TakeText(std::string* text)
{
    std::string result = std::move(*text);
    delete text;
    return result;
}

// The program with the statement in front (an empty statement adds nothing).
CCalcProgram* Prepend(CCalcStatement* statement, CCalcProgram* program)
{
    if (statement)
        program->InsertAt(0, statement);
    return program;
}

EEXObArray* PrependOption(CLaunchSpecification* option, EEXObArray* options)
{
    options->InsertAt(0, option);
    return options;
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

%destructor { delete $$; } <text> <expression> <variable> <statement> <program> <options>
%destructor { delete $$; } <option> <elsePart> <designation> <pairs> <tableCall>

%%

input
    : program { context.holder.SetProgram($1); }
    | expr { context.holder.SetExpression($1); }
    ;

program
    : statement_list
    ;

statement_list
    : %empty { $$ = new CCalcProgram; }
    | statement statement_list { $$ = Prepend($1, $2); }
    ;

statement
    : ";" { $$ = nullptr; }
    | target "=" expr ";" { $$ = new CStatementAssignment($1, $3); }
    | "while" "(" expr ")" "{" program "}" { $$ = new CStatementWHILE($3, $6); }
    | "repeat" "{" program "}" "while" "(" expr ")" ";" { $$ = new CStatementREPEAT($3, $7); }
    | "for" "(" for_range ")" "{" program "}" { $$ = new CStatementFOR($3, $6); }
    | "later" "(" expr ")" "do" "{" program "}"
        { $$ = new CStatementLATER(CStatementLATER::kOnce, $3, $7); }
    | "later" "(" expr ")" "repeat" "{" program "}"
        { $$ = new CStatementLATER(CStatementLATER::kRepeat, $3, $7); }
    | "do" "{" program "}" { $$ = new CStatementDO(new CVarTableExpression(LINE), $3); }
    | table_name "." "do" "{" program "}" { $$ = new CStatementDO($1, $5); }
    | "new" "{" program "}" { $$ = new CStatementNEW(new CVarTableExpression(LINE), $3); }
    | table_name "." "new" "{" program "}" { $$ = new CStatementNEW($1, $5); }
    | "if" "(" expr ")" "{" program "}" else_part { $$ = new CStatementIF($3, $6, $8); }
    | "array" array_range ";" { $$ = new CStatementArray(kTypeReal, $2); }
    | TYPE "array" array_range ";" { $$ = new CStatementArray($1, $3); }
    | target "=" "treatment" "(" expr ")" "{" launch_options "}"
        { $$ = new CStatementTreatmentLaunch($1, $5, $8); }
    | "clientremove" "(" ")" ";"
        { $$ = new CStatementClientDropout(CStatementClientDropout::kRemove); }
    | "clientreplace" "(" ")" ";"
        { $$ = new CStatementClientDropout(CStatementClientDropout::kReplace); }
    ;

launch_options
    : %empty { $$ = new EEXObArray; }
    | launch_option launch_options { $$ = PrependOption($1, $2); }
    ;

launch_option
    : "welcome" "(" ")" ";" { $$ = new CLaunchSpecification(CLaunchSpecification::kWelcome); }
    | "dropout" "(" ")" ";" { $$ = new CLaunchSpecification(CLaunchSpecification::kDropout); }
    | "dropout" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kDropout, $3); }
    | "attime" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kAtTime, $3); }
    | "if" "(" expr ")" ";" { $$ = new CLaunchSpecification(CLaunchSpecification::kIf, $3); }
    | "when" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kWhen, $3); }
    | "whenever" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kWhenever, $3); }
    | "afterstart" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kAfterStart, $3); }
    | "afterend" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kAfterEnd, $3); }
    | "select" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kSelect, $3); }
    | "select" "(" expr ")" "sortedby" "(" expr ")" ";"
        { $$ = new CLaunchSpecification(CLaunchSpecification::kSelect, $3, $7); }
    | "preselectionprogram" "{" program "}"
        {
            $$ = new CLaunchSpecification(CLaunchSpecification::kPreselectionProgram, nullptr,
                                          nullptr, $3);
        }
    | "posttreatmentprogram" "{" program "}"
        {
            $$ = new CLaunchSpecification(CLaunchSpecification::kPostTreatmentProgram, nullptr,
                                          nullptr, $3);
        }
    | "donowintreatment" "{" program "}"
        {
            $$ = new CLaunchSpecification(CLaunchSpecification::kDoNowInTreatment, nullptr,
                                          nullptr, $3);
        }
    ;

else_part
    : %empty { $$ = nullptr; }
    | "elsif" "(" expr ")" "{" program "}" else_part { $$ = new CStatementIF($3, $6, $8); }
    | "else" "{" program "}" { $$ = new CStatementIF(nullptr, $3, nullptr); }
    ;

target
    : variable
    ;

array_range
    : IDENT "[" "]"
        { $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, LINE); }
    | IDENT "[" expr "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, $3,
                                         LINE);
        }
    | IDENT "[" expr "," expr "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, $3, $5,
                                         LINE);
        }
    | IDENT "[" expr "," expr "," expr "]"
        {
            $$ = new CVarTableExpression(CVarTableExpression::LoopVariable{TakeText($1)}, $3, $5,
                                         $7, LINE);
        }
    ;

for_range
    : target { $$ = new CVarTableExpression($1, LINE); }
    | target "," expr { $$ = new CVarTableExpression($1, $3, LINE); }
    | target "," expr "," expr { $$ = new CVarTableExpression($1, $3, $5, LINE); }
    | target "," expr "," expr "," expr { $$ = new CVarTableExpression($1, $3, $5, $7, LINE); }
    ;

expr
    : comparison
    | comparison LOGOP expr { $$ = new CCalcBoolFun2(LINE, $2, $1, $3); }
    ;

comparison
    : sum
    | sum CMP sum { $$ = new CCalcFunCmp(LINE, $2, $1, $3); }
    ;

sum
    : product
    | "+" sum { $$ = $2; }
    | "-" sum { $$ = new CCalcFun2(LINE, CCalcFun2::kSubtract, new CCalcNumber(LINE, 0), $2); }
    | sum "+" sum { $$ = new CCalcFun2(LINE, CCalcFun2::kAdd, $1, $3); }
    | sum "-" sum { $$ = new CCalcFun2(LINE, CCalcFun2::kSubtract, $1, $3); }
    ;

product
    : primary
    | product "*" product { $$ = new CCalcFun2(LINE, CCalcFun2::kMultiply, $1, $3); }
    | product "/" product { $$ = new CCalcFun2(LINE, CCalcFun2::kDivide, $1, $3); }
    ;

primary
    : STRING { $$ = new CCalcString(LINE, TakeText($1)); }
    | NUMBER { $$ = new CCalcNumber(LINE, $1); }
    | variable { $$ = $1; }
    | "(" expr ")" { $$ = $2; }
    | FUN0 "(" ")" { $$ = new CCalcFun0(LINE, $1); }
    | FUN1 "(" expr ")" { $$ = new CCalcFun1(LINE, $1, $3); }
    | FUN2 "(" expr ")" { $$ = new CCalcFun2(LINE, $1, $3, nullptr); }
    | FUN2 "(" expr "," expr ")" { $$ = new CCalcFun2(LINE, $1, $3, $5); }
    | FUN3 "(" expr "," expr "," expr ")" { $$ = new CCalcFun3(LINE, $1, $3, $5, $7); }
    | COLOR0 "(" ")" { $$ = new CCalcColorFunction0(LINE, $1); }
    | MIX "(" expr "," expr ")" { $$ = new CCalcColorFunction3(LINE, $1, $3, $5); }
    | MIX "(" expr "," expr "," expr ")" { $$ = new CCalcColorFunction3(LINE, $1, $3, $5, $7); }
    | COLOR3 "(" expr "," expr "," expr ")"
        { $$ = new CCalcColorFunction3(LINE, $1, $3, $5, $7); }
    | COLORPART "(" expr ")" { $$ = new CCalcValueOfColor(LINE, $1, $3); }
    | BOOLCONST { $$ = new CCalcBoolFun0(LINE, $1); }
    | NOT "(" expr ")" { $$ = new CCalcBoolFun1(LINE, $1, $3); }
    | ANDOR "(" expr "," expr ")" { $$ = new CCalcBoolFun2(LINE, $1, $3, $5); }
    | SAME "(" expr ")" { $$ = new CCalcBoolFun1R(LINE, $1, $3); }
    | OPTIONSWITCH "(" expr "," option_pairs ")" { $$ = new CCalcFunOptionSwitch(LINE, $3, $5); }
    | "if" "(" expr "," expr "," expr ")" { $$ = new CCalcIF(LINE, $3, $5, $7); }
    | table_function
    ;

option_pairs
    : expr "," expr { $$ = new COptionValueList($1, $3); }
    | option_pairs "," expr "," expr { $$ = $1; $$->Append($3, $5); }
    ;

variable
    : IDENT { $$ = new CCalcVar(LINE, TakeText($1)); }
    | array_element
    | ":" variable { $$ = $2; $$->AddLevel(); }
    | "\\" variable { $$ = $2; $$->SetOutermostLevel(); }
    ;

array_element
    : IDENT "[" expr "]" { $$ = new CCalcArrayVar(LINE, TakeText($1), $3); }
    ;

table_function
    : table_call { $$ = new CCalcGFun(LINE, new CVarTableExpression(LINE), $1); }
    | table_name "." table_call { $$ = new CCalcGFun(LINE, $1, $3); }
    ;

/* The call alone; table_function gives it its table. */
table_call
    : COUNT "(" ")" { $$ = new CCalcGFun(LINE, $1, nullptr, nullptr, nullptr); }
    | COUNT "(" expr ")" { $$ = new CCalcGFun(LINE, $1, $3, nullptr, nullptr); }
    | GFUN1 "(" expr ")" { $$ = new CCalcGFun(LINE, $1, nullptr, $3, nullptr); }
    | GFUN1 "(" expr "," expr ")" { $$ = new CCalcGFun(LINE, $1, $3, $5, nullptr); }
    | GFUN2 "(" expr "," expr ")" { $$ = new CCalcGFun(LINE, $1, nullptr, $3, $5); }
    | GFUN2 "(" expr "," expr "," expr ")" { $$ = new CCalcGFun(LINE, $1, $3, $5, $7); }
    ;

table_name
    : IDENT
        {
            $$ = new CVarTableExpression(TakeText($1), @1.first_line, @1.first_column,
                                         @1.last_column);
        }
    ;

%%
