// Compiled forms of elements: built for a run, released through the tree, never copied.

#include "treatment/elements/ElementFields.h"
#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

// No defaulted copy can take a compiled form along: the holders are move-only.
static_assert(!std::is_copy_constructible_v<std::unique_ptr<CPrecompiledBooleanExpression>>);
// The assert above holds for a unique_ptr to any type, so alone it would still let someone copy
// the object a holder points to. Here the expression itself is shown to have no copy constructor
// either.
static_assert(!std::is_copy_constructible_v<CPrecompiledBooleanExpression>);
static_assert(!std::is_copy_constructible_v<EEXOnOffTrigger>);
static_assert(!std::is_copy_assignable_v<EEXPlotGraph>);

namespace {
// The names of the fields that say "compiled", with their values.
std::vector<std::string> CompiledMarks(const EEXObject& element)
{
    // The description of an element reaches down its whole tree, so matching the end of the field
    // names finds marks at any depth. A flag counts when it is "1", a condition when it is not
    // "<null>". No name can end in both words, so an element with both fields set gives two marks.
    std::vector<std::string> marks;
    for (const auto& [name, value] : DescribeElement(element))
        if ((name.ends_with("precompiled") && value == "1") ||
            (name.ends_with("precompiledCondition") && value != "<null>"))
            marks.push_back(name);
    return marks;
}

// A program with a condition, compiled in the set.
std::unique_ptr<EEXProgram> CompiledProgram(CMultiVarTable& set, std::vector<EEXProgram*>& all)
{
    // Condition and text are set before the compile because setting either one later makes
    // IsPrecompiled false again, as the last test shows. The helper returns a value and therefore
    // uses EXPECT: a gtest ASSERT needs a void function.
    auto program = std::make_unique<EEXProgram>();
    program->SetCondition("x > 1");
    program->SetProgramText("x = 2;");
    program->Precompile(set, 0);
    EXPECT_TRUE(program->IsPrecompiled());
    EXPECT_TRUE(program->GetParsedProgram()->IsCompiled());
    // The caller gets a plain pointer beside the owner. It stays good after the unique_ptr is
    // moved into a tree, for as long as that tree keeps the program.
    all.push_back(program.get());
    return program;
}

std::unique_ptr<EEXOnOffTrigger> CompiledTrigger(CMultiVarTable& set, std::vector<EEXProgram*>& all)
{
    auto trigger = std::make_unique<EEXOnOffTrigger>();
    // A compiled trigger adds three marks to a tree: its own flag, its own condition and the flag
    // of the program it holds. That program also lands in the caller's list.
    trigger->SetCondition("x > 5");
    trigger->m_checkers.Add(std::make_unique<EEXChecker>());
    trigger->m_programs.Add(CompiledProgram(set, all));
    trigger->Precompile(set, 0);
    EXPECT_TRUE(trigger->IsPrecompiled());
    EXPECT_NE(trigger->GetPrecompiledCondition(), nullptr);
    return trigger;
}

// A stage with compiled programs and triggers wherever the tree holds them.
std::unique_ptr<EEXStage> CompiledStage(CMultiVarTable& set, std::vector<EEXProgram*>& all)
{
    // Eight programs end up in the list: one each in the stage, the inlet, the item, the button,
    // the chat box and the plot input, and one in each of the two triggers. With two marks of
    // their own per trigger, the tree gives 8 + 4 = 12 marks.
    auto stage = std::make_unique<EEXStage>();
    stage->m_programs.Add(CompiledProgram(set, all));
    auto connector = std::make_unique<EEXConnector>();
    auto inlet = std::make_unique<EEXConnectorIn>();
    inlet->m_programs.Add(CompiledProgram(set, all));
    connector->m_inlets.Add(std::move(inlet));
    stage->m_connectors.Add(std::move(connector));

    auto container = std::make_unique<EEXContainerWindow>();
    auto inner = std::make_unique<EEXDialogWindow>();
    auto item = std::make_unique<EEXInfoItem>();
    item->m_programs.Add(CompiledProgram(set, all));
    inner->m_items.Add(std::move(item));
    auto button = std::make_unique<EEXContractButton>();
    button->m_programs.Add(CompiledProgram(set, all));
    inner->m_buttons.Add(std::move(button));
    inner->m_triggers.Add(CompiledTrigger(set, all));
    container->m_boxes.Add(std::move(inner));
    stage->m_activeScreen.AddBox(std::move(container));

    auto chat = std::make_unique<EEXChatterbox>();
    chat->m_programs.Add(CompiledProgram(set, all));
    stage->m_activeScreen.AddBox(std::move(chat));
    auto list = std::make_unique<EEXShowContractWindow>();
    list->m_triggers.Add(CompiledTrigger(set, all));
    // The boxes of the active screen now stand in the order container 0, chat 1, contract list 2.
    // The copy test fetches the list by index 2, so a box added before it would break that lookup.
    stage->m_activeScreen.AddBox(std::move(list));

    auto plot = std::make_unique<EEXPlotWindow>();
    auto input = std::make_unique<EEXPlotInput>();
    input->m_programs.Add(CompiledProgram(set, all));
    auto graph = std::make_unique<EEXPlotGraph>();
    // The deepest branch is built from the inside out: show, sequence, slide, plot box, graph,
    // input, program. A release or a copy that skipped one of these child lists would leave a mark
    // here.
    graph->m_children.Add(std::move(input));
    plot->m_plotItems.Add(std::move(graph));
    auto slide = std::make_unique<EEXSlide>();
    slide->m_boxes.Add(std::move(plot));
    auto sequence = std::make_unique<EEXSlideSequence>();
    sequence->m_members.Add(std::move(slide));
    auto show = std::make_unique<EEXSlideShowWindow>();
    show->m_slides.Add(std::move(sequence));
    stage->m_waitingScreen.AddBox(std::move(show));
    return stage;
}
}  // namespace

TEST(CompiledForms, CopiesHoldNoCompiledForm)
{
    CMessageCollector quiet;
    CMultiVarTable set;
    tableset_test::MakeSubjectInput(set);
    std::vector<EEXProgram*> programs;
    auto stage = CompiledStage(set, programs);
    const std::vector<std::string> marks = CompiledMarks(*stage);
    // Every program, and both triggers with their conditions.
    EXPECT_EQ(marks.size(), programs.size() + 4);

    auto copy = CloneElement(*stage);
    EXPECT_EQ(CompiledMarks(*copy), std::vector<std::string>());
    // The programs' statements are not compiled either.
    const auto& copiedProgram = dynamic_cast<const EEXProgram&>(*copy->m_programs.GetItem(0));
    EXPECT_FALSE(copiedProgram.GetParsedProgram()->IsCompiled());
    // The source keeps its compiled forms.
    EXPECT_EQ(CompiledMarks(*stage), marks);

    // Copies without children and assignments onto another element hold none either.
    const auto& box = *stage->m_activeScreen.m_boxes.GetItem(2);
    const auto& trigger = dynamic_cast<const EEXWindow&>(box).m_triggers.GetItem(0);
    EXPECT_EQ(CompiledMarks(*std::unique_ptr<EEXObject>(trigger->CloneWithoutChildren())),
              std::vector<std::string>());
    std::vector<EEXProgram*> more;
    // The target starts compiled on purpose. A fresh trigger would have no marks anyway, while
    // here CopyFrom has to drop the forms the target already had.
    auto target = CompiledTrigger(set, more);
    target->CopyFrom(dynamic_cast<const EEXOnOffTrigger&>(*trigger), false);
    EXPECT_EQ(CompiledMarks(*target), std::vector<std::string>());
    auto program = CompiledProgram(set, more);
    program->CopyFrom(*programs.front());
    EXPECT_FALSE(program->IsPrecompiled());
    EXPECT_FALSE(program->GetParsedProgram()->IsCompiled());
    // Assigning an element to itself keeps its compiled forms.
    auto self = CompiledTrigger(set, more);
    // Source and target are one object, so a CopyFrom that cleared the target first would lose the
    // forms before it could keep them.
    self->CopyFrom(*self, false);
    EXPECT_TRUE(self->IsPrecompiled());
    EXPECT_NE(self->GetPrecompiledCondition(), nullptr);
    EXPECT_EQ(quiet.GetMessages(), "");
}

TEST(CompiledForms, ReleasingAStageReleasesEveryElementBelowIt)
{
    CMessageCollector quiet;
    CMultiVarTable set;
    tableset_test::MakeSubjectInput(set);
    std::vector<EEXProgram*> programs;
    auto stage = CompiledStage(set, programs);
    stage->ReleasePrecompiled();
    EXPECT_EQ(CompiledMarks(*stage), std::vector<std::string>());
    // The marks show the flags of the elements but not the state of the parsed statements, so the
    // programs are asked through their pointers, which the living stage keeps good.
    for (const EEXProgram* program : programs)
        EXPECT_FALSE(program->GetParsedProgram()->IsCompiled());
    // Released elements compile again.
    programs.front()->Precompile(set, 0);
    EXPECT_TRUE(programs.front()->IsPrecompiled());
    // Releasing twice, or what was never compiled, is harmless.
    stage->ReleasePrecompiled();
    stage->ReleasePrecompiled();
    EXPECT_EQ(CompiledMarks(*stage), std::vector<std::string>());
    EXPECT_EQ(quiet.GetMessages(), "");
}

TEST(CompiledForms, ConditionsCompileToTheirValueOrToTrue)
{
    CMessageCollector quiet;
    CMultiVarTable set;
    tableset_test::MakeSubjectInput(set);
    // The conditions are evaluated here, so a context on record 0 of both tables is set first; the
    // other two tests only compile.
    set.SetContext2("globals", 0, "subjects", 0);
    EEXOnOffTrigger trigger;
    trigger.Precompile(set, 0);
    ASSERT_NE(trigger.GetPrecompiledCondition(), nullptr);
    // No condition was set, and yet the compiled form is an expression, one that yields 1, so a
    // caller can evaluate it without a special case.
    EXPECT_EQ(trigger.GetPrecompiledCondition()->Evaluate(set), 1);
    EEXOnOffTrigger never;
    never.SetCondition("x > 1000");
    never.Precompile(set, 0);
    ASSERT_NE(never.GetPrecompiledCondition(), nullptr);
    EXPECT_EQ(never.GetPrecompiledCondition()->Evaluate(set), 0);
    // Compiling twice compiles once; changing the condition asks for a new compile.
    const CPrecompiledBooleanExpression* first = never.GetPrecompiledCondition();
    never.Precompile(set, 0);
    EXPECT_EQ(never.GetPrecompiledCondition(), first);
    EEXProgram program;
    program.Precompile(set, 0);
    EXPECT_TRUE(program.IsPrecompiled());
    program.SetCondition("x > 1");
    EXPECT_FALSE(program.IsPrecompiled());
    // So does a new program text: the next compile compiles the new program.
    program.Precompile(set, 0);
    program.SetProgramText("x = 3;");
    EXPECT_FALSE(program.IsPrecompiled());
    program.Precompile(set, 0);
    EXPECT_TRUE(program.GetParsedProgram()->IsCompiled());
    EXPECT_EQ(quiet.GetMessages(), "");
}
