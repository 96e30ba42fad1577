// The register code of a compiled program (ProgramCode.h): building the segments from the
// compiled statements, and running them.
//
// A segment's operations work on an accumulator (a number the machine keeps in one of its own
// registers while the operations run) and a file of number registers: an expression's value
// is made in the accumulator, its operands are registers (constants, variables read before,
// values put aside). An operation of two numbers takes the accumulator as its left operand,
// or as its right one (the "reversed" form), or two registers (the "registers" form), so that
// the operands keep their order. An if() whose branches are cheap and whose condition compares
// two plain operands is a choice without a jump (both branches are pure: computing the one not
// chosen changes nothing). A store writes the accumulator into the cell and keeps it in a
// register for later reads of the variable.

#include "calc/lang/statements/ProgramCode.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/functions/PrecompiledArithmetic.h"
#include "calc/lang/logic/PrecompiledLogic.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/PrecompiledStatement.h"
#include "calc/lang/terminals/PrecompiledLValue.h"
#include "calc/lang/terminals/PrecompiledVariables.h"
#include "calc/tables/BoundCells.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace {

template <int32_t TCode>
bool Holds(double a, double b)
{
    return CComparisonOfCode<TCode>()(a, b);
}

// x when chosen, else y, as a choice between bit patterns, which the machine makes without a
// jump (whose guess the data may keep failing).
double Choose(bool chosen, double x, double y)
{
    uint64_t xBits = 0;
    uint64_t yBits = 0;
    std::memcpy(&xBits, &x, sizeof x);
    std::memcpy(&yBits, &y, sizeof y);
    const uint64_t bits = chosen ? xBits : yBits;
    double result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// clang-format off
// The operations of two numbers: name, value of x (left) and y (right). Each comes in three
// forms: x the accumulator and y register a; x register a and y the accumulator (Reversed);
// x register a and y register b (Registers).
#define VX_CODE_BINARY(X)                                              \
    X(Add, x + y)                                                      \
    X(Subtract, x - y)                                                 \
    X(Multiply, x * y)                                                 \
    X(Divide, Divide(x, y))                                            \
    X(Max, Max(x, y))                                                  \
    X(Min, Min(x, y))                                                  \
    X(Modulo, Modulo(x, y))                                            \
    X(Power, Power(x, y))                                              \
    X(Round, Round(x, y))                                              \
    X(RoundDown, RoundDown(x, y))                                      \
    X(RoundUp, RoundUp(x, y))                                          \
    X(Less, Holds<kCompareLess>(x, y) ? 1.0 : 0.0)                     \
    X(LessOrEqual, Holds<kCompareLessOrEqual>(x, y) ? 1.0 : 0.0)       \
    X(Equal, Holds<kCompareEqual>(x, y) ? 1.0 : 0.0)                   \
    X(NotEqual, Holds<kCompareNotEqual>(x, y) ? 1.0 : 0.0)             \
    X(GreaterOrEqual, Holds<kCompareGreaterOrEqual>(x, y) ? 1.0 : 0.0) \
    X(Greater, Holds<kCompareGreater>(x, y) ? 1.0 : 0.0)               \
    X(And, x != 0.0 && y != 0.0 ? 1.0 : 0.0)                           \
    X(Or, x != 0.0 || y != 0.0 ? 1.0 : 0.0)

// The operations of one number, the accumulator x.
#define VX_CODE_UNARY(X)  \
    X(Abs, Absolute(x))   \
    X(Atan, std::atan(x)) \
    X(Cos, std::cos(x))   \
    X(Exp, std::exp(x))   \
    X(Ln, NaturalLog(x))  \
    X(Log, DecimalLog(x)) \
    X(Sin, std::sin(x))   \
    X(Sqrt, std::sqrt(x)) \
    X(Not, x != 0.0 ? 0.0 : 1.0)

// The comparisons, in the order of the codes of EComparison: jumps unless x compared with y
// holds (in the three forms of the operations of two numbers, on at operation c), and choices
// (the accumulator = register c when register a compared with register b holds, else as it
// is).
#define VX_CODE_COMPARISONS(X)                                                \
    X(JumpUnlessLess, SelectLess, kCompareLess)                               \
    X(JumpUnlessLessOrEqual, SelectLessOrEqual, kCompareLessOrEqual)          \
    X(JumpUnlessEqual, SelectEqual, kCompareEqual)                            \
    X(JumpUnlessNotEqual, SelectNotEqual, kCompareNotEqual)                   \
    X(JumpUnlessGreaterOrEqual, SelectGreaterOrEqual, kCompareGreaterOrEqual) \
    X(JumpUnlessGreater, SelectGreater, kCompareGreater)

#define VX_CODE_FORMS_ENUM(name, ...) k##name, k##name##Reversed, k##name##Registers,
#define VX_CODE_ENUM(name, ...) k##name,
#define VX_CODE_SELECT_ENUM(jump, select, ...) k##select,
// clang-format on

// The operations. a, b and c are the operands of an operation: registers, a cell, or (c of a
// jump) the operation to go on at.
enum class EOp : uint16_t {
    kEnd,
    kLoadReal,       // register a = the real cell of cell b at its level's record
    kLoadInt,        // register a = the int cell of cell b at its level's record
    kLoadRealToAcc,  // the accumulator and register a = the real cell of cell b
    kLoadIntToAcc,   // the accumulator and register a = the int cell of cell b
    kLoad,           // the accumulator = register a
    kPutAside,       // register a = the accumulator
    kStore,          // the real cell of cell b and register a = the accumulator
    kJump,           // on at operation c
    kJumpIfFalse,    // on at operation c when the accumulator is 0
    VX_CODE_BINARY(VX_CODE_FORMS_ENUM)        // the accumulator = x op y
    VX_CODE_UNARY(VX_CODE_ENUM)               // the accumulator = f(accumulator)
    VX_CODE_COMPARISONS(VX_CODE_FORMS_ENUM)   // on at operation c unless x compared with y holds
    VX_CODE_COMPARISONS(VX_CODE_SELECT_ENUM)  // a choice
    kCount
};

#undef VX_CODE_FORMS_ENUM
#undef VX_CODE_ENUM
#undef VX_CODE_SELECT_ENUM

EOp Reversed(EOp op) { return EOp(uint16_t(op) + 1); }
EOp WithRegisters(EOp op) { return EOp(uint16_t(op) + 2); }
EOp ComparisonOp(int32_t code) { return EOp(uint16_t(EOp::kLess) + 3 * uint16_t(code)); }
EOp JumpUnlessOp(int32_t code) { return EOp(uint16_t(EOp::kJumpUnlessLess) + 3 * uint16_t(code)); }
EOp SelectOp(int32_t code) { return EOp(uint16_t(EOp::kSelectLess) + uint16_t(code)); }
// The jumps unless a comparison holds leave the accumulator as it is.
bool KeepsAccumulator(EOp op) { return op >= EOp::kJumpUnlessLess && op < EOp::kSelectLess; }

struct COp {
    // Where the operation's code begins in CProgramCode::Segment::Operate (set when the
    // segment is prepared).
    const void* handler = nullptr;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    EOp op = EOp::kEnd;
};

// Registers, cells and operations are numbered in 16 bits.
constexpr size_t kMaxIndex = std::numeric_limits<uint16_t>::max();

}  // namespace

struct CProgramCode::Segment {
    // A cell the segment reads or writes: its own copy of the binding and column.
    struct Cell {
        CPrecompiledCell cell;
        int level = 0;  // in levels
        bool stored = false;
        CChangeMark mark;  // of the stores
    };
    // What the operations use of a cell: found when the segment is prepared.
    struct HotCell {
        const void* cells;  // the real or int cells of the column
        CVarTable* table;
        // Where the column counts its writes (for a cell that the segment writes).
        CVarTable::ColumnVersion* version;
        int32_t level;
    };
    // A store's change mark, in a group of stores into one table at one level, whose changes
    // are recorded after the operations in the order of the stores (nothing looks at them in
    // between). A group notes the round of the change entry in which every store of the group
    // had its variable listed: while that round lasts, recording a run's changes is listing
    // its record once.
    struct StoreMark {
        CChangeMark* mark;
        int32_t column;
    };
    struct MarkGroup {
        EEXDBChangeInfo* entry;
        int32_t level;
        uint32_t end;  // in storeMarks, after the group's marks
        uint64_t listedRound;
    };

    int first = 0;
    int end = 0;
    std::vector<COp> ops;
    std::vector<Cell> cells;
    std::vector<HotCell> hot;  // one per cell
    // The cells of the stores in the order of the operations (each store runs once per run:
    // branches are inside expressions only).
    std::vector<uint16_t> stores;
    std::vector<StoreMark> storeMarks;  // one per store
    std::vector<MarkGroup> markGroups;
    // The context indices of the levels the cells stand on.
    int32_t levels[CPrecompiledRunBinding::kMaxLevels] = {};
    int levelCount = 0;
    // The registers; the constants' ones hold their numbers from the start.
    std::vector<double> registers;
    // The bound run (key and set) whose active key lets the operations run, and the one in
    // which the cells could not all be taken in.
    uint64_t preparedKey = 0;
    const CMultiVarTable* preparedSet = nullptr;
    uint64_t failedKey = 0;
    const CMultiVarTable* failedSet = nullptr;

    // Whether the operations may run now: the cells are all taken into the active bound run.
    bool Prepare(CMultiVarTable& tables)
    {
        return (CurrentBoundRunKey() == preparedKey && &tables == preparedSet) ||
               PrepareAnew(tables);
    }
    // Runs the operations (the segment prepared for the active bound run), then counts the
    // writes and records the changes.
    void Run(CMultiVarTable& tables)
    {
        int32_t records[CPrecompiledRunBinding::kMaxLevels];
        for (int i = 0; i < levelCount; ++i)
            records[i] = tables.GetLevelRecord(levels[i]);
        Operate(this, records, nullptr);
        const StoreMark* mark = storeMarks.data();
        for (MarkGroup& group : markGroups) {
            const StoreMark* const end = storeMarks.data() + group.end;
            RecordChanges(group, mark, end, records[group.level]);
            mark = end;
        }
    }
    // Records the changes of a group's stores into the record, as the stores one by one
    // would (MarkStoreInBoundRun).
    static void RecordChanges(MarkGroup& group, const StoreMark* mark, const StoreMark* end,
                              int32_t record)
    {
        EEXDBChangeInfo& entry = *group.entry;
        if (group.listedRound == entry.GetRound()) {
            // Every store's variable is listed: the first store lists the record, the others
            // then find it listed.
            MarkStoreInBoundRun(entry, *mark->mark, mark->column, record);
            return;
        }
        bool listed = true;
        for (; mark != end; ++mark) {
            MarkStoreInBoundRun(entry, *mark->mark, mark->column, record);
            listed = listed && mark->mark->m_listedRound == entry.GetRound();
        }
        if (listed)
            group.listedRound = entry.GetRound();
    }

private:
    bool PrepareAnew(CMultiVarTable& tables);
    // Runs the segment's operations on the levels' records, or only gives the handlers when
    // handlers is not null.
    static void Operate(Segment* segment, const int32_t* records, const void* const** handlers);
};

namespace {

// ---- Building a segment ---------------------------------------------------------------------

using CSegment = CProgramCode::Segment;

// The operation of a compiled node of numbers, by its class.
const std::unordered_map<std::type_index, EOp>& NumberOperations()
{
    static const std::unordered_map<std::type_index, EOp> s_operations = {
        {typeid(CPrecompiledRealExpressionAddi), EOp::kAdd},
        {typeid(CPrecompiledRealExpressionSubt), EOp::kSubtract},
        {typeid(CPrecompiledRealExpressionMult), EOp::kMultiply},
        {typeid(CPrecompiledRealExpressionDivi), EOp::kDivide},
        {typeid(CPrecompiledRealExpressionMax), EOp::kMax},
        {typeid(CPrecompiledRealExpressionMin), EOp::kMin},
        {typeid(CPrecompiledRealExpressionMod), EOp::kModulo},
        {typeid(CPrecompiledRealExpressionPower), EOp::kPower},
        {typeid(CPrecompiledRealExpressionRound), EOp::kRound},
        {typeid(CPrecompiledRealExpressionRounddown), EOp::kRoundDown},
        {typeid(CPrecompiledRealExpressionRoundup), EOp::kRoundUp},
        {typeid(CPrecompiledRealExpressionAbs), EOp::kAbs},
        {typeid(CPrecompiledRealExpressionAtan), EOp::kAtan},
        {typeid(CPrecompiledRealExpressionCos), EOp::kCos},
        {typeid(CPrecompiledRealExpressionExp), EOp::kExp},
        {typeid(CPrecompiledRealExpressionLn), EOp::kLn},
        {typeid(CPrecompiledRealExpressionLog), EOp::kLog},
        {typeid(CPrecompiledRealExpressionSin), EOp::kSin},
        {typeid(CPrecompiledRealExpressionSqrt), EOp::kSqrt},
    };
    return s_operations;
}

// The operation of a node of numbers, EOp::kCount for a node that is none.
EOp NumberOperation(const CPrecompiledRealExpression& node)
{
    const auto found = NumberOperations().find(typeid(node));
    return found == NumberOperations().end() ? EOp::kCount : found->second;
}

// Whether two cells are the same cell: the same binding and column.
bool SameCell(const CPrecompiledCell& a, const CPrecompiledCell& b)
{
    const CPrecompiledBinding& x = a.m_binding;
    const CPrecompiledBinding& y = b.m_binding;
    return a.m_column == b.m_column && x.m_table == y.m_table &&
           x.m_contextIndex == y.m_contextIndex && x.m_setGeneration == y.m_setGeneration &&
           x.m_tableGeneration == y.m_tableGeneration && x.m_iteratorLevel == y.m_iteratorLevel;
}

// Whether a store through the cell can be a store of the code: a level's own table (not an
// iterator's), still of the structure it was bound in, at a real column. The table is alive: the
// program runs in the set of the structure generation it was compiled in, which no table bound
// at a level has left since.
bool IsCodeStoreCell(const CPrecompiledCell& cell)
{
    const CPrecompiledBinding& binding = cell.m_binding;
    const CVarTable* table = binding.m_table;
    return table && !binding.m_iteratorLevel && binding.m_contextIndex >= 0 &&
           table->GetStructureGeneration() == binding.m_tableGeneration && cell.m_column >= 0 &&
           cell.m_column < table->GetColumnCount() &&
           table->GetColumn(cell.m_column).GetKind() == CVarColumn::Kind::kReal;
}

// A number's node that needs no operation but a load: a number, a variable, or none (0).
bool IsLeaf(const CPrecompiledRealExpression* node)
{
    return !node || dynamic_cast<const CPrecompiledRealExpressionNumber*>(node) ||
           dynamic_cast<const CPrecompiledRealExpressionVariable*>(node);
}

// A truth value's node that is a constant: true, false or none (false).
bool IsLeaf(const CPrecompiledBooleanExpression* node)
{
    return !node || dynamic_cast<const CPrecompiledBooleanExpressionTrue*>(node) ||
           dynamic_cast<const CPrecompiledBooleanExpressionFalse*>(node);
}

// A branch of an if() that is cheap enough to be computed when not chosen: a leaf, or one
// arithmetic operation of leaves.
bool IsCheapBranch(const CPrecompiledRealExpression* node)
{
    if (IsLeaf(node))
        return true;
    switch (NumberOperation(*node)) {
    case EOp::kAdd:
    case EOp::kSubtract:
    case EOp::kMultiply:
    case EOp::kMax:
    case EOp::kMin: {
        const auto& binary = static_cast<const CPrecompiledRealOfReals&>(*node);
        return IsLeaf(binary.GetLeft()) && IsLeaf(binary.GetRight());
    }
    case EOp::kAbs: return IsLeaf(static_cast<const CPrecompiledRealOfReal&>(*node).GetOperand());
    default: return false;
    }
}

class CSegmentBuilder {
public:
    explicit CSegmentBuilder(CSegment& segment) : m_segment(segment) {}

    // Appends the operations of the compiled statement; false, with the segment as it was,
    // when the statement cannot be part of it.
    bool AddStatement(const CPrecompiledStatement& compiled)
    {
        const State before = Save();
        if (Assignment(compiled) && !m_full)
            return true;
        Restore(before);
        return false;
    }
    // Ends the operations.
    void Finish() { Emit(EOp::kEnd); }

private:
    // What AddStatement restores.
    struct State {
        size_t ops, cells, registers, constants, stores;
        int levelCount;
        std::vector<int> current;
        int accumulator;
    };
    State Save() const
    {
        return {m_segment.ops.size(),
                m_segment.cells.size(),
                m_segment.registers.size(),
                m_constants.size(),
                m_segment.stores.size(),
                m_segment.levelCount,
                m_current,
                m_accumulator};
    }
    void Restore(const State& state)
    {
        m_segment.ops.resize(state.ops);
        m_segment.cells.resize(state.cells);
        m_segment.registers.resize(state.registers);
        m_constants.resize(state.constants);
        m_segment.stores.resize(state.stores);
        m_segment.levelCount = state.levelCount;
        m_current = state.current;
        m_accumulator = state.accumulator;
        m_full = false;
    }

    bool Assignment(const CPrecompiledStatement& compiled)
    {
        const auto* assignment =
            dynamic_cast<const CPrecompiledStatementAssignment<CPrecompiledRealExpression>*>(
                &compiled);
        const auto* target =
            assignment ? dynamic_cast<const CPrecompiledLValueSimple*>(assignment->GetTarget())
                       : nullptr;
        if (!target || !assignment->GetExpression() || !IsCodeStoreCell(target->GetCell()) ||
            !ToAccumulator(assignment->GetExpression()))
            return false;
        const int cell = CellOf(target->GetCell());
        const int kept = NewRegister();
        if (cell < 0 || !Emit(EOp::kStore, kept, cell))
            return false;
        m_segment.cells[size_t(cell)].stored = true;
        m_segment.stores.push_back(uint16_t(cell));
        m_accumulator = kept;
        // The cell holds the value now; a cell of the same column at another level may be the
        // same cell: it is read again.
        const CPrecompiledCell& stored = m_segment.cells[size_t(cell)].cell;
        for (size_t k = 0; k < m_segment.cells.size(); ++k) {
            const CPrecompiledCell& other = m_segment.cells[k].cell;
            if (other.m_binding.m_table == stored.m_binding.m_table &&
                other.m_column == stored.m_column)
                m_current[k] = -1;
        }
        m_current[size_t(cell)] = kept;
        return true;
    }

    // ---- Numbers

    // Puts the node's value in the accumulator; false when the node cannot be code.
    bool ToAccumulator(const CPrecompiledRealExpression* node)
    {
        if (const auto* variable = dynamic_cast<const CPrecompiledRealExpressionVariable*>(node)) {
            const int cell = CellOf(variable->GetCell());
            if (cell < 0)
                return false;
            if (m_current[size_t(cell)] >= 0)
                return Load(m_current[size_t(cell)]);
            const int reg = NewRegister();
            if (!Emit(EOp::kLoadRealToAcc, reg, cell))
                return false;
            m_current[size_t(cell)] = reg;
            m_accumulator = reg;
            return true;
        }
        if (IsLeaf(node))
            return Load(ToRegister(node));
        if (const auto* conditional = dynamic_cast<const CPrecompiledRealConditional*>(node)) {
            if (typeid(*node) != typeid(CPrecompiledRealExpressionIf))
                return false;
            if (IsCheapBranch(conditional->GetSecond()) && IsCheapBranch(conditional->GetThird()))
                if (const std::optional<bool> chosen = Select(*conditional))
                    return *chosen;
            return Choice(conditional->GetFirst(), [&](int branch) {
                return ToAccumulator(branch == 0 ? conditional->GetSecond()
                                                 : conditional->GetThird());
            });
        }
        const EOp op = NumberOperation(*node);
        if (op == EOp::kCount)
            return false;
        if (const auto* binary = dynamic_cast<const CPrecompiledRealOfReals*>(node))
            return Binary(op, binary->GetLeft(), binary->GetRight());
        if (const auto* unary = dynamic_cast<const CPrecompiledRealOfReal*>(node))
            return ToAccumulator(unary->GetOperand()) && Operate(op);
        return false;
    }

    // The register that holds the node's value: a constant's, a variable's read before, a load,
    // or the accumulator's put aside. -1 when the node cannot be code.
    int ToRegister(const CPrecompiledRealExpression* node)
    {
        if (!node)
            return Constant(0.0);
        if (const auto* number = dynamic_cast<const CPrecompiledRealExpressionNumber*>(node))
            return Constant(number->GetValue());
        if (const auto* variable = dynamic_cast<const CPrecompiledRealExpressionVariable*>(node)) {
            const int cell = CellOf(variable->GetCell());
            if (cell < 0)
                return -1;
            if (m_current[size_t(cell)] < 0) {
                const int reg = NewRegister();
                if (!Emit(EOp::kLoadReal, reg, cell))
                    return -1;
                m_current[size_t(cell)] = reg;
            }
            return m_current[size_t(cell)];
        }
        return ToAccumulator(node) ? PutAside() : -1;
    }

    // left op right into the accumulator (op the form with the accumulator on the left). Two
    // leaves are taken from their registers; otherwise one operand is made in the accumulator
    // and the other taken from a register: a leaf on the right is read after the left is made,
    // a leaf on the left after the right; two operations make the right first and put it aside.
    template <class TNode>
    bool Binary(EOp op, const TNode* left, const TNode* right)
    {
        if (IsLeaf(left) && IsLeaf(right)) {
            const int a = ToRegister(left);
            const int b = ToRegister(right);
            if (a < 0 || b < 0)
                return false;
            if (a == m_accumulator)
                return Operate(op, b);
            if (b == m_accumulator)
                return Operate(Reversed(op), a);
            return Operate(WithRegisters(op), a, b);
        }
        if (IsLeaf(right))
            return ToAccumulator(left) && Operate(op, ToRegister(right));
        if (IsLeaf(left))
            return ToAccumulator(right) && Operate(Reversed(op), ToRegister(left));
        const int aside = ToRegister(right);
        return aside >= 0 && ToAccumulator(left) && Operate(op, aside);
    }

    // ---- Truth values (1 or 0)

    bool ToAccumulator(const CPrecompiledBooleanExpression* node)
    {
        if (IsLeaf(node))
            return Load(ToRegister(node));
        int32_t code = 0;
        const CPrecompiledRealExpression* left = nullptr;
        const CPrecompiledRealExpression* right = nullptr;
        if (GetRealComparison(*node, code, left, right))
            return Binary(ComparisonOp(code), left, right);
        if (const auto* conditional = dynamic_cast<const CPrecompiledBooleanConditional*>(node)) {
            return typeid(*node) == typeid(CPrecompiledBooleanExpressionIf) &&
                   Choice(conditional->GetFirst(), [&](int branch) {
                       return ToAccumulator(branch == 0 ? conditional->GetSecond()
                                                        : conditional->GetThird());
                   });
        }
        if (const auto* negation = dynamic_cast<const CPrecompiledBooleanExpressionNot*>(node))
            return ToAccumulator(negation->GetOperand()) && Operate(EOp::kNot);
        const bool isAnd = dynamic_cast<const CPrecompiledBooleanExpressionAnd*>(node) != nullptr;
        if (isAnd || dynamic_cast<const CPrecompiledBooleanExpressionOr*>(node)) {
            // Both operands are pure: evaluating the right one when the left one decides
            // changes nothing.
            const auto& logic = static_cast<const CPrecompiledBooleanOfBooleans&>(*node);
            return Binary(isAnd ? EOp::kAnd : EOp::kOr, logic.GetLeft(), logic.GetRight());
        }
        return false;
    }

    int ToRegister(const CPrecompiledBooleanExpression* node)
    {
        if (!node || dynamic_cast<const CPrecompiledBooleanExpressionFalse*>(node))
            return Constant(0.0);
        if (dynamic_cast<const CPrecompiledBooleanExpressionTrue*>(node))
            return Constant(1.0);
        return ToAccumulator(node) ? PutAside() : -1;
    }

    // ---- Conditionals

    // if(condition, x, y) as a choice: when the condition compares two leaves, x in a register,
    // y in the accumulator, then the accumulator = x when the comparison holds. No value when
    // the condition is of another form.
    std::optional<bool> Select(const CPrecompiledRealConditional& conditional)
    {
        int32_t code = 0;
        const CPrecompiledRealExpression* left = nullptr;
        const CPrecompiledRealExpression* right = nullptr;
        if (!conditional.GetFirst() ||
            !GetRealComparison(*conditional.GetFirst(), code, left, right) || !IsLeaf(left) ||
            !IsLeaf(right))
            return std::nullopt;
        const int a = ToRegister(left);
        const int b = ToRegister(right);
        const int chosen = a < 0 || b < 0 ? -1 : ToRegister(conditional.GetSecond());
        if (chosen < 0 || !ToAccumulator(conditional.GetThird()))
            return false;
        return Operate(SelectOp(code), a, b, chosen);
    }

    // if(condition, x, y): the condition, then branch(0) or branch(1), each making its value in
    // the accumulator. A variable read in one branch is not known after them.
    template <class TBranch>
    bool Choice(const CPrecompiledBooleanExpression* condition, TBranch branch)
    {
        std::vector<size_t> toElse;
        if (!Condition(condition, toElse))
            return false;
        const std::vector<int> known = m_current;
        const int accumulator = m_accumulator;
        if (!branch(0))
            return false;
        const int thenAccumulator = m_accumulator;
        const size_t toEnd = m_segment.ops.size();
        if (!Emit(EOp::kJump))
            return false;
        m_current = known;
        m_accumulator = accumulator;
        for (const size_t jump : toElse)
            m_segment.ops[jump].c = uint16_t(m_segment.ops.size());
        if (!branch(1))
            return false;
        m_segment.ops[toEnd].c = uint16_t(m_segment.ops.size());
        m_current = known;
        if (m_accumulator != thenAccumulator)
            m_accumulator = -1;
        return !m_full;
    }

    // The jump to the other branch when the condition does not hold (appended to toElse).
    bool Condition(const CPrecompiledBooleanExpression* condition, std::vector<size_t>& toElse)
    {
        int32_t code = 0;
        const CPrecompiledRealExpression* left = nullptr;
        const CPrecompiledRealExpression* right = nullptr;
        const bool compared = condition && GetRealComparison(*condition, code, left, right);
        if (compared ? !Binary(JumpUnlessOp(code), left, right) : !ToAccumulator(condition))
            return false;
        if (!compared && !Operate(EOp::kJumpIfFalse))
            return false;
        toElse.push_back(m_segment.ops.size() - 1);
        return true;
    }

    // ---- Operations, registers and cells

    // The accumulator = register reg (nothing when it holds that register's value).
    bool Load(int reg)
    {
        if (reg < 0)
            return false;
        if (reg != m_accumulator && !Emit(EOp::kLoad, reg))
            return false;
        m_accumulator = reg;
        return true;
    }
    // The accumulator in a new register.
    int PutAside()
    {
        const int reg = NewRegister();
        if (!Emit(EOp::kPutAside, reg))
            return -1;
        m_accumulator = reg;
        return reg;
    }
    // An operation on the accumulator with registers a, b, c (as far as it takes them).
    bool Operate(EOp op, int a = 0, int b = 0, int c = 0)
    {
        if (!Emit(op, a, b, c))
            return false;
        if (!KeepsAccumulator(op) && op != EOp::kJumpIfFalse)
            m_accumulator = -1;
        return true;
    }

    // The segment's cell of the binding and column, added when it has none; -1 when it cannot
    // have one (not a level's own table, or a fifth level).
    int CellOf(const CPrecompiledCell& cell)
    {
        const CPrecompiledBinding& binding = cell.m_binding;
        if (!binding.m_table || binding.m_iteratorLevel || binding.m_contextIndex < 0)
            return -1;
        for (size_t k = 0; k < m_segment.cells.size(); ++k)
            if (SameCell(m_segment.cells[k].cell, cell))
                return int(k);
        if (m_segment.cells.size() >= kMaxIndex)
            return -1;
        int level = 0;
        while (level < m_segment.levelCount && m_segment.levels[level] != binding.m_contextIndex)
            ++level;
        if (level == m_segment.levelCount) {
            if (level == CPrecompiledRunBinding::kMaxLevels)
                return -1;
            m_segment.levels[level] = binding.m_contextIndex;
            ++m_segment.levelCount;
        }
        CSegment::Cell& added = m_segment.cells.emplace_back();
        added.cell.m_binding = binding;
        added.cell.m_column = cell.m_column;
        added.level = level;
        m_current.push_back(-1);
        return int(m_segment.cells.size() - 1);
    }

    // The register of the constant (one per number, by its bits).
    int Constant(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (const auto& [constantBits, reg] : m_constants)
            if (constantBits == bits)
                return reg;
        const int reg = NewRegister();
        if (reg >= 0) {
            m_segment.registers[size_t(reg)] = value;
            m_constants.emplace_back(bits, reg);
        }
        return reg;
    }

    int NewRegister()
    {
        if (m_segment.registers.size() >= kMaxIndex) {
            m_full = true;
            return -1;
        }
        m_segment.registers.push_back(0.0);
        return int(m_segment.registers.size() - 1);
    }

    // Appends the operation; false when an operand is missing or the segment is full.
    bool Emit(EOp op, int a = 0, int b = 0, int c = 0)
    {
        if (a < 0 || b < 0 || c < 0 || m_segment.ops.size() >= kMaxIndex) {
            m_full = m_full || m_segment.ops.size() >= kMaxIndex;
            return false;
        }
        m_segment.ops.push_back(COp{nullptr, uint16_t(a), uint16_t(b), uint16_t(c), op});
        return true;
    }

    CSegment& m_segment;
    // For each cell, the register that holds its value at this point of the operations, -1
    // when none does.
    std::vector<int> m_current;
    // The register whose value the accumulator holds at this point, -1 when none's.
    int m_accumulator = -1;
    std::vector<std::pair<uint64_t, int>> m_constants;  // the bits of a number, its register
    bool m_full = false;
};

// Runs the statement's compiled form as CCalcProgram::ExecuteCompiled does.
void RunStatement(const CCalcProgram& program, int index, CMultiVarTable& tables)
{
    const CCalcStatement* statement = program.GetStatement(index);
    if (const CPrecompiledStatement* compiled = statement->GetDirectCompiled())
        compiled->Execute(tables);
    else
        statement->ExecuteCompiled(tables);
}

}  // namespace

// ---- Running a segment ----------------------------------------------------------------------

bool CProgramCode::Segment::PrepareAnew(CMultiVarTable& tables)
{
    const uint64_t key = CurrentBoundRunKey();
    if (key == kNoBoundRun || (key == failedKey && &tables == failedSet))
        return false;
    for (Cell& c : cells) {
        if (!tables.TakeIntoBoundRunUnread(c.cell, c.stored ? &c.mark : nullptr)) {
            failedKey = key;
            failedSet = &tables;
            return false;
        }
    }
    hot.resize(cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        const CPrecompiledCell& cell = cells[k].cell;
        CVarTable* table = cell.m_binding.m_table;
        const CPrecompiledCellCache& cache = cell.m_cache;
        hot[k] = {cache.m_reals ? static_cast<const void*>(cache.m_reals) : cache.m_ints, table,
                  cells[k].stored ? &table->GetColumnWrites(cell.m_column) : nullptr,
                  cells[k].level};
    }
    storeMarks.clear();
    markGroups.clear();
    for (const uint16_t k : stores) {
        Cell& c = cells[k];
        if (markGroups.empty() || markGroups.back().entry != c.mark.m_entry ||
            markGroups.back().level != c.level)
            markGroups.push_back({c.mark.m_entry, c.level, 0, 0});
        storeMarks.push_back({&c.mark, c.cell.m_column});
        markGroups.back().end = uint32_t(storeMarks.size());
    }
    const void* const* handlers = nullptr;
    Operate(nullptr, nullptr, &handlers);
    for (COp& op : ops) {
        const bool reals =
            op.op > EOp::kEnd && op.op < EOp::kLoad && cells[op.b].cell.m_cache.m_reals != nullptr;
        if (op.op == EOp::kLoadReal || op.op == EOp::kLoadInt)
            op.op = reals ? EOp::kLoadReal : EOp::kLoadInt;
        else if (op.op == EOp::kLoadRealToAcc || op.op == EOp::kLoadIntToAcc)
            op.op = reals ? EOp::kLoadRealToAcc : EOp::kLoadIntToAcc;
        op.handler = handlers[size_t(op.op)];
    }
    preparedKey = key;
    preparedSet = &tables;
    return true;
}

// The operations, each of which goes on at the handler of the next (direct threading: a jump
// per operation and no test of the operation's code); the accumulator stays in a register of
// the machine.
void CProgramCode::Segment::Operate(Segment* segment, const int32_t* records,
                                    const void* const** handlers)
{
    // clang-format off
#define VX_CODE_FORMS_LABELS(name, ...) &&name, &&name##Reversed, &&name##Registers,
#define VX_CODE_LABEL(name, ...) &&name,
#define VX_CODE_SELECT_LABEL(jump, select, ...) &&select,
    static const void* const s_handlers[] = {
        &&End, &&LoadReal, &&LoadInt, &&LoadRealToAcc, &&LoadIntToAcc, &&Load, &&PutAside,
        &&Store, &&Jump, &&JumpIfFalse,
        VX_CODE_BINARY(VX_CODE_FORMS_LABELS)
        VX_CODE_UNARY(VX_CODE_LABEL)
        VX_CODE_COMPARISONS(VX_CODE_FORMS_LABELS)
        VX_CODE_COMPARISONS(VX_CODE_SELECT_LABEL)
    };
#undef VX_CODE_FORMS_LABELS
#undef VX_CODE_LABEL
#undef VX_CODE_SELECT_LABEL
    // clang-format on
    static_assert(std::size(s_handlers) == size_t(EOp::kCount));
    if (handlers) {
        *handlers = s_handlers;
        return;
    }
    double* const r = segment->registers.data();
    const HotCell* const cell = segment->hot.data();
    const COp* const start = segment->ops.data();
    const COp* op = start;
    double acc = 0.0;

    // clang-format off
#define VX_NEXT() do { ++op; goto *op->handler; } while (false)
#define VX_JUMP() do { op = start + op->c; goto *op->handler; } while (false)
#define VX_CODE_BINARY_HANDLERS(name, value)                                                   \
    name:             { const double x = acc;      const double y = r[op->a]; acc = (value); } \
                      VX_NEXT();                                                               \
    name##Reversed:   { const double x = r[op->a]; const double y = acc;      acc = (value); } \
                      VX_NEXT();                                                               \
    name##Registers:  { const double x = r[op->a]; const double y = r[op->b]; acc = (value); } \
                      VX_NEXT();
#define VX_CODE_UNARY_HANDLER(name, value) \
    name: { const double x = acc; acc = (value); } VX_NEXT();
#define VX_CODE_JUMP_HANDLERS(name, select, code)                                \
    name:            if (!Holds<code>(acc, r[op->a]))      VX_JUMP(); VX_NEXT(); \
    name##Reversed:  if (!Holds<code>(r[op->a], acc))      VX_JUMP(); VX_NEXT(); \
    name##Registers: if (!Holds<code>(r[op->a], r[op->b])) VX_JUMP(); VX_NEXT();
#define VX_CODE_SELECT_HANDLER(jump, name, code) \
    name: acc = Choose(Holds<code>(r[op->a], r[op->b]), r[op->c], acc); VX_NEXT();
#define VX_CODE_CELL(type) static_cast<type*>(const_cast<void*>(cell[op->b].cells))
#define VX_CODE_RECORD records[cell[op->b].level]

    goto *op->handler;
End:           return;
LoadReal:      r[op->a] = VX_CODE_CELL(double)[VX_CODE_RECORD];                VX_NEXT();
LoadInt:       r[op->a] = double(VX_CODE_CELL(int32_t)[VX_CODE_RECORD]);       VX_NEXT();
LoadRealToAcc: acc = r[op->a] = VX_CODE_CELL(double)[VX_CODE_RECORD];          VX_NEXT();
LoadIntToAcc:  acc = r[op->a] = double(VX_CODE_CELL(int32_t)[VX_CODE_RECORD]); VX_NEXT();
Load:          acc = r[op->a];                                                 VX_NEXT();
PutAside:      r[op->a] = acc;                                                 VX_NEXT();
Store: {
    const int32_t record = VX_CODE_RECORD;
    r[op->a] = VX_CODE_CELL(double)[record] = acc;
    cell[op->b].table->NoteCellWritten(*cell[op->b].version, record);
    VX_NEXT();
}
Jump:          VX_JUMP();
JumpIfFalse:   if (acc == 0.0) VX_JUMP(); VX_NEXT();
    VX_CODE_BINARY(VX_CODE_BINARY_HANDLERS)
    VX_CODE_UNARY(VX_CODE_UNARY_HANDLER)
    VX_CODE_COMPARISONS(VX_CODE_JUMP_HANDLERS)
    VX_CODE_COMPARISONS(VX_CODE_SELECT_HANDLER)

#undef VX_NEXT
#undef VX_JUMP
#undef VX_CODE_BINARY_HANDLERS
#undef VX_CODE_UNARY_HANDLER
#undef VX_CODE_JUMP_HANDLERS
#undef VX_CODE_SELECT_HANDLER
#undef VX_CODE_CELL
#undef VX_CODE_RECORD
    // clang-format on
}

// ---- The program's code -----------------------------------------------------------------------

CProgramCode::CProgramCode(const CCalcProgram& program)
    : m_compiledFormChanges(CStatementAssignment::GetCompiledFormChanges())
{
    std::unique_ptr<Segment> segment;
    std::unique_ptr<CSegmentBuilder> builder;
    // The segment becomes a step when it holds a statement.
    const auto closeSegment = [&] {
        if (segment && segment->end > segment->first) {
            builder->Finish();
            const int first = segment->first;
            const int end = segment->end;
            m_steps.push_back(Step{first, end, std::move(segment)});
        }
        segment.reset();
        builder.reset();
    };
    for (int i = 0; i < program.GetSize(); ++i) {
        const CCalcStatement* statement = program.GetStatement(i);
        m_statements.push_back(statement);
        if (const CPrecompiledStatement* compiled =
                statement ? statement->GetDirectCompiled() : nullptr) {
            if (!segment) {
                segment = std::make_unique<Segment>();
                segment->first = i;
                segment->end = i;
                builder = std::make_unique<CSegmentBuilder>(*segment);
            }
            if (builder->AddStatement(*compiled)) {
                segment->end = i + 1;
                continue;
            }
        }
        closeSegment();
        m_steps.push_back(Step{i, i + 1, nullptr});
    }
    closeSegment();
}

CProgramCode::~CProgramCode() = default;

bool CProgramCode::Fits(const CCalcProgram& program) const
{
    if (m_compiledFormChanges != CStatementAssignment::GetCompiledFormChanges() ||
        size_t(program.GetSize()) != m_statements.size())
        return false;
    // Compared as a whole, without a call and without a test per statement.
    const EEXObject* const* statements = program.GetData();
    uintptr_t differences = 0;
    for (size_t i = 0; i < m_statements.size(); ++i)
        differences |= uintptr_t(statements[i]) ^ uintptr_t(m_statements[i]);
    return differences == 0;
}

void CProgramCode::Execute(const CCalcProgram& program, CMultiVarTable& tables,
                           CBoundRunScope& run) const
{
    for (const Step& step : m_steps) {
        run.Resume();
        if (step.segment && step.segment->Prepare(tables)) {
            step.segment->Run(tables);
            ++m_codeRuns;
            continue;
        }
        for (int i = step.first; i < step.end; ++i) {
            if (i > step.first)
                run.Resume();
            RunStatement(program, i, tables);
        }
    }
}

int CProgramCode::GetSegmentStatementCount() const
{
    int count = 0;
    for (const Step& step : m_steps)
        if (step.segment)
            count += step.end - step.first;
    return count;
}
