// The Group Type and Matching Transformation forms on the real FormDialog under the offscreen
// platform, and the parameter table window running Transform and Typed Perfect Stranger
// through them: the user clicks and types in the dialogs the window opens.

#include "core/messages/Message.h"
#include "dialogs/MatchingTestSupport.h"
#include "dialogs/MatchingForms.h"
#include "session/documents/DocumentCommandsMatching.h"
#include "session/documents/ServerDoc.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/Params.h"
#include "AltKeys.h"
#include "FormControls.h"
#include "ui/FormDialog.h"
#include "ui/GridWidget.h"
#include "ui/ParamTableWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Drives modal matching dialogs from inside the event loop that runs them. A test queues steps in
// the script, starts it and then runs a window command; the command blocks in its dialog, whose
// loop fires the script's timer, and the step types and clicks until the dialog closes. Only then
// does the command return and the test compare cells, messages and the modified flag. The steps
// must therefore be queued and started before the command. Messages go to a recorder, so they need
// no clicks.
void TypeInto(QWidget& dialog, int32_t id, const char* text)
{
    auto* edit = Control<QLineEdit>(dialog, id);
    ASSERT_NE(edit, nullptr);
    // Typed keys replace a selection, so a second entry overwrites the first: "2+x" followed by
    // "1+1" leaves "1+1", not both.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// Plays the user's part in the modal dialogs the next command opens: each step gets the open
// dialog; the steps run in turn, each when a dialog is open. Its timers go with it.
class CDialogScript {
public:
    using Step = std::function<void(FormDialog&)>;
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    void Start() { Later(0); }
    // Counts the steps begun and doubles as the index of the next one. A test that expects 1 thus
    // notices a dialog that did not open.
    size_t m_done = 0;

private:
    void Later(int milliseconds)
    {
        // Past the last step nothing is scheduled, which ends the chain.
        if (m_done < m_steps.size())
            QTimer::singleShot(milliseconds, &m_timers, [this] { Next(); });
    }
    void Next()
    {
        auto* dialog = dynamic_cast<FormDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // No form dialog is the active modal window yet: look again in 10 ms without using up
            // the step.
            Later(10);
            return;
        }
        // The reference points into m_steps, so a running step must not call Then: a growing
        // vector could move its elements.
        Step& step = m_steps[m_done++];
        step(*dialog);
        Later(0);
    }
    std::vector<Step> m_steps;
    // Context object of the timers: Qt drops pending shots when it is destroyed. Being declared
    // last, it goes before m_steps, so no shot can reach steps already gone.
    QObject m_timers;
};

TEST(MatchingFormsDialog, EachFormOpensWithItsControls)
{
    std::vector<int32_t> sizes;
    CGroupPartitionForm groupType(6, sizes);
    FormDialog groupDialog(groupType);
    EXPECT_EQ(groupDialog.windowTitle(), QStringLiteral("Group Type"));
    auto* type = Control<QLineEdit>(groupDialog, CGroupPartitionForm::idType);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->text(), QString());
    EXPECT_NE(Control(groupDialog, 1), nullptr);
    EXPECT_NE(Control(groupDialog, 2), nullptr);

    CMatchingTransformationForm transformation;
    FormDialog transformationDialog(transformation);
    EXPECT_EQ(transformationDialog.windowTitle(), QStringLiteral("Matching Transformation"));
    const std::map<int32_t, QString> radios = {
        {CMatchingTransformationForm::idAdd, QStringLiteral("Add")},
        {CMatchingTransformationForm::idMultiply, QStringLiteral("Multiply")},
        {CMatchingTransformationForm::idShuffle, QStringLiteral("Shuffle")}};
    for (const auto& [id, caption] : radios) {
        auto* radio = Control<QRadioButton>(transformationDialog, id);
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_EQ(WithoutAltKey(radio->text()), caption);
        // No operation is preselected, which is why the Transform test clicks Add before it
        // presses button 1.
        EXPECT_FALSE(radio->isChecked());
    }
    auto* value = Control<QLineEdit>(transformationDialog, CMatchingTransformationForm::idValue);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    ExpectAltKeys(groupDialog);
    ExpectAltKeys(transformationDialog);
}

class ParamTableFormsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        MakeMatchingTreatment(m_doc);
        m_window = std::make_unique<CPGXTableView>(m_doc);
        m_window->OnInitialUpdate(12);
        // Cleared after the set-up, so that a modified document in a test comes from the command
        // it ran.
        m_doc.SetModifiedFlag(false);
        m_window->GetWidget()->resize(800, 300);
        m_window->GetWidget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window->GetWidget()));
    }
    CSubjectParam& Cell(int r, int c)
    {
        return *m_doc.GetTreatment().GetParamTable().GetCell(r, c);
    }

    // The order of these members matters: the recorder outlives the scope that installs it, and
    // the document outlives the window built on it.
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    CServerDoc m_doc;
    std::unique_ptr<CPGXTableView> m_window;
    CDialogScript m_script;
};

TEST_F(ParamTableFormsWindow, TransformAddsTheValueTypedInItsDialog)
{
    m_script.Then([](FormDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Matching Transformation"));
        Click(Control(dialog, CMatchingTransformationForm::idAdd));
        TypeInto(dialog, CMatchingTransformationForm::idValue, "10");
        QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    });
    // Only arms a zero timer; the step runs later, once the command's dialog spins the event loop.
    m_script.Start();
    EXPECT_TRUE(m_window->RunCommand(cmdTransformMatching, "Transform"));
    EXPECT_EQ(m_script.m_done, 1u);
    // Columns share a group in pairs: 0 and 1 get 11, 6 and 7 get 14, each 10 above the groups 1
    // to 4.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(Cell(r, c).GetGroup(), c / 2 + 11);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ParamTableFormsWindow, TypedPerfectStrangerKeepsItsDialogOpenUntilTheEntryIsRight)
{
    // Both attempts belong to one step because they use the same open dialog, so m_done ends at 1.
    m_script.Then([](FormDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Group Type"));
        TypeInto(dialog, CGroupPartitionForm::idType, "2+x");
        QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
        // Refused: the dialog stays open with its text.
        EXPECT_TRUE(dialog.isVisible());
        TypeInto(dialog, CGroupPartitionForm::idType, "1+1");
        QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    });
    // Queued up front, since the test gets no control back while the command runs.
    m_ui.QueueAnswer(true);  // "YES, calculate"
    m_script.Start();
    EXPECT_TRUE(m_window->RunCommand(cmdTypedPerfectStranger, "Typed Perfect Stranger"));
    EXPECT_EQ(m_script.m_done, 1u);
    // Exactly one message: the refusal of "2+x". The valid entry adds none, and the question
    // answered above is not in this list.
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{kTypeSizesSyntaxMessage});
    ExpectOneOfEachType(m_doc.GetTreatment());
    EXPECT_TRUE(m_doc.IsModified());
}

}  // namespace
