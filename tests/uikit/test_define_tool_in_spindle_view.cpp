// The tool-in-spindle window over a machine control of the test's own: the entry check, the
// close without a tool change, SET and CANCEL, the keypad. Against the emulated board
// in tests/integration/gui.

#include "osDefineToolInSpindleView.h"

#include "FakeDialogsControl.h"
#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osNumericKeypad.h"
#include "ZcDialogSeam.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// The titles the dialog seam expects when an entry is refused.
const QString kInvalidTool = QStringLiteral("Entered an invalid tool ID");
const QString kInvalidFormat = QStringLiteral("Invalid data format");

class DefineToolInSpindleTest : public ::testing::Test {
protected:
    // Tool change type 1 lets the view open; one test sets 0 to see it close at once.
    void SetUp() override { control.SetToolChangeType(1); }

    // Types a text into the edit as the operator would, then leaves it with Enter.
    static void Enter(TDefineToolInSpindleView& View, const QString& Text) {
        // selectAll followed by insert replaces the whole text, as typing over a selection does;
        // editingFinished is emitted by hand because no focus change happens in the test.
        View.LoadedTool()->selectAll();
        View.LoadedTool()->insert(Text);
        emit View.LoadedTool()->editingFinished();
    }

    TDialogsTestControl control;
};

} // namespace

// The library holds only tools 3 and 12; blank text and "0" both mean no tool and are accepted as
// 0, and surrounding spaces are trimmed.
TEST(ToolEntryCheck, EachKindOfEntry) {
    const auto library = [](int32_t Tool) { return Tool == 3 || Tool == 12; };
    struct TCase {
        const char* Text;
        TToolEntryError Error;
        int16_t Tool;
    };
    // clang-format off
    const TCase cases[] = {
        {"",       teeNone,          0},
        {"   ",    teeNone,          0},
        {"0",      teeNone,          0},
        {"3",      teeNone,          3},
        {" 12 ",   teeNone,          12},
        {"4",      teeInvalidTool,   0},
        {"-3",     teeInvalidTool,   0},
        {"65539",  teeInvalidTool,   0}, // 3 once cut to 16 bits: still refused
        {"abc",    teeInvalidFormat, 0},
        {"1.5",    teeInvalidFormat, 0},
        {"3x",     teeInvalidFormat, 0},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TToolEntry e = CheckToolEntry(QString::fromLatin1(c.Text), library);
        EXPECT_EQ(e.Error, c.Error);
        EXPECT_EQ(e.Tool, c.Tool);
    }
    // With no library given, even a tool number that would otherwise pass is refused.
    EXPECT_EQ(CheckToolEntry(QStringLiteral("3"), nullptr).Error, teeInvalidTool);
}

TEST_F(DefineToolInSpindleTest, ToolChangeTypeZeroClosesAtOnce) {
    control.SetToolChangeType(0);
    TDefineToolInSpindleView view(control);
    // With tool change type 0, exec returns Rejected without the view staying visible and without
    // asking the control anything.
    EXPECT_EQ(view.exec(), QDialog::Rejected);
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(control.Calls.isEmpty());
}

// One view runs through all entries in order, so a refused entry shows and selects the last
// accepted tool, 3 here, while an empty entry is accepted and shown as "0".
TEST_F(DefineToolInSpindleTest, EntriesAreCheckedAndARefusedOneKeepsTheTool) {
    TDefineToolInSpindleView view(control);
    view.show();
    struct TCase {
        const char* Text;
        const QString* Dialog; // the title of the refusal, or none
        int16_t Tool;
        const char* Shown;
    };
    // clang-format off
    const TCase cases[] = {
        {"7",   nullptr,         7, "7"},
        {"",    nullptr,         0, "0"},
        {"3",   nullptr,         3, "3"},
        {"99",  &kInvalidTool,   3, "3"},
        {"abc", &kInvalidFormat, 3, "3"},
        {"1.5", &kInvalidFormat, 3, "3"},
        {"0",   nullptr,         0, "0"},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // A new seam per entry, so Asked holds only this entry's dialog.
        zctest::TDialogSeam seam;
        if (c.Dialog)
            seam.Expect(TaskDialogFirstButtonResult, *c.Dialog);
        Enter(view, QString::fromLatin1(c.Text));
        EXPECT_EQ(view.LoadedToolID(), c.Tool);
        EXPECT_EQ(view.LoadedTool()->text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(view.LoadedTool()->selectedText(), QString::fromLatin1(c.Shown));
        if (c.Dialog) {
            ASSERT_EQ(seam.Asked().size(), 1u);
            // The refusal text quotes the typed entry between "' " and " '".
            EXPECT_TRUE(
                seam.Asked()[0].Content.contains(QStringLiteral("' %1 '").arg(QString::fromLatin1(c.Text))));
        }
    }
}

// The text is set directly, so no entry check has run before SET; SET checks it, refuses tool 42,
// declares nothing, stays open and resets the edit to "0".
TEST_F(DefineToolInSpindleTest, AnEntryRefusedBeforeSetCancelsIt) {
    TDefineToolInSpindleView view(control);
    view.show();
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, kInvalidTool);
    view.LoadedTool()->setText(QStringLiteral("42"));
    view.SetButton()->click();
    EXPECT_TRUE(control.Calls.isEmpty());
    EXPECT_TRUE(view.isVisible());
    EXPECT_FALSE(view.CloseTimer()->isActive());
    EXPECT_EQ(view.LoadedTool()->text(), QStringLiteral("0"));
}

// SET is enabled only while the control reports the feature, and the view reads that again only on
// UpdateActions.
TEST_F(DefineToolInSpindleTest, SetNeedsItsFeature) {
    TDefineToolInSpindleView view(control);
    control.Record.DefineToolInSpindleAvailable = false;
    view.show();
    EXPECT_FALSE(view.SetButton()->isEnabled());
    EXPECT_TRUE(view.CancelButton()->isEnabled());
    control.Record.DefineToolInSpindleAvailable = true;
    view.UpdateActions();
    EXPECT_TRUE(view.SetButton()->isEnabled());
}

TEST_F(DefineToolInSpindleTest, SetDeclaresTheToolAndClosesAfterItsPause) {
    struct TCase {
        const char* Name;
        bool G43;
        bool Result;
        int Closed;
    };
    const TCase cases[] = {{"with G43, taken", true, true, QDialog::Accepted},
                           {"without G43, taken", false, true, QDialog::Accepted},
                           {"refused by the control", true, false, QDialog::Rejected}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        control.Calls.clear();
        control.Answer = c.Result;
        TDefineToolInSpindleView view(control);
        view.SetEnableG43Compensation(c.G43);
        bool pausing = false;
        // The single shot runs inside the event loop that exec starts, so the view is shown when
        // SET is pressed.
        QTimer::singleShot(0, &view, [&] {
            EXPECT_EQ(view.EnableG43CompensationFrame()->Checked(), c.G43);
            Enter(view, QStringLiteral("7"));
            view.SetButton()->click();
            // Pausing is true only when SET left the view open with its close timer running; a
            // control that refuses the call closes the view at once as Rejected.
            pausing = view.isVisible() && view.CloseTimer()->isActive();
            // A second SET or a CANCEL during the pause changes nothing.
            view.SetButton()->click();
            view.CancelButton()->click();
        });
        EXPECT_EQ(view.exec(), c.Closed);
        EXPECT_EQ(pausing, c.Result);
        EXPECT_EQ(view.CloseTimer()->interval(), 300);
        // Exactly one declaration is recorded, whatever the second SET and the CANCEL did during
        // the pause.
        EXPECT_EQ(control.Calls,
                  QStringList{QStringLiteral("DefineToolInSpindle 7 %1")
                                  .arg(c.G43 ? QStringLiteral("true") : QStringLiteral("false"))});
    }
}

TEST_F(DefineToolInSpindleTest, CancelClosesWithoutDeclaring) {
    TDefineToolInSpindleView view(control);
    QTimer::singleShot(0, &view, [&] { view.CancelButton()->click(); });
    EXPECT_EQ(view.exec(), QDialog::Rejected);
    EXPECT_TRUE(control.Calls.isEmpty());
}

TEST_F(DefineToolInSpindleTest, TheKeypadTypesIntoTheEdit) {
    TDefineToolInSpindleView hidden(control);
    hidden.show();
    EXPECT_EQ(hidden.TouchKeyboard(), nullptr);
    // Without the keypad the view is 203 high; with it, 236 more, of which the keypad area takes
    // 230.
    EXPECT_EQ(hidden.height(), 203);

    TDefineToolInSpindleView view(control);
    view.SetTouchKeyboardVisible(true);
    view.show();
    ASSERT_NE(view.TouchKeyboard(), nullptr);
    EXPECT_EQ(view.height(), 203 + 236);
    EXPECT_EQ(view.TouchKeyboardArea()->height(), 230);
    EXPECT_TRUE(view.TouchKeyboard()->isVisible());
    zctest::TDialogSeam seam;
    for (const char* key : {"Clear", "1", "2", "Back", "7"})
        view.TouchKeyboard()->Press(QString::fromLatin1(key));
    EXPECT_EQ(view.LoadedTool()->text(), QStringLiteral("17"));
    // OK checks the entry: 17 is not in the library.
    seam.Expect(TaskDialogFirstButtonResult, kInvalidTool);
    // The keypad's OK runs the same entry check: 17 is refused and the tool stays 0.
    view.TouchKeyboard()->Press(QStringLiteral("OK"));
    EXPECT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(view.LoadedToolID(), 0);
    for (const char* key : {"Clear", "3", "OK"})
        view.TouchKeyboard()->Press(QString::fromLatin1(key));
    EXPECT_EQ(view.LoadedToolID(), 3);
}
