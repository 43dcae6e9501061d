// The completion popup on a plain QScintilla editor offscreen: opening by Ctrl+Space
// and after a "." on the program clock, filtering as the operator types, the keys
// that complete or close it, its width and its colours.

#include "osClock.h"
#include "osGCodeCompletionProposalUtils.h"
#include "osStyledWidgets.h"
#include "ZcShippedStyle.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the popup through a shown editor on a manual clock, so the trigger delay passes only when
// AdvanceManualClock is called and takes effect only at the following TimerTick.
class GCodeCompletionPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseManualClock();
        Editor.setUtf8(true);
        Editor.resize(600, 400);
        Editor.show();
        Popup.Install(&Editor);
    }
    // Puts the real clock back so that later tests don't run on the manual one.
    void TearDown() override { UseRealClock(); }

    void Type(const char* Text) { QTest::keyClicks(&Editor, QString::fromUtf8(Text)); }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(&Editor, K, M); }
    void CtrlSpace() { Key(Qt::Key_Space, Qt::ControlModifier); }

    QsciScintilla Editor;
    TGCodeCompletionProposal Popup;
};

} // namespace

TEST_F(GCodeCompletionPopupTest, APointOpensAfterTheDelayAndEnterCompletes) {
    Type("G1 #<sys.");
    EXPECT_TRUE(Popup.TriggerPending());
    EXPECT_FALSE(Popup.IsOpen());
    // With no time passed, a tick leaves the trigger pending.
    Popup.TimerTick();
    // With delay D, a tick at D - 1 leaves the popup closed and the tick after one more
    // millisecond opens it, so the wait ends at exactly D.
    AdvanceManualClock(TGCodeCompletionProposal::TriggerDelayMilliseconds - 1);
    Popup.TimerTick();
    EXPECT_FALSE(Popup.IsOpen());
    AdvanceManualClock(1);
    Popup.TimerTick();
    ASSERT_TRUE(Popup.IsOpen());
    EXPECT_TRUE(Popup.isVisible());
    EXPECT_FALSE(Popup.TriggerPending());
    // The input starts at "#"; the "G1 " before it is not part of what gets completed.
    EXPECT_EQ(Popup.Input(), u"#<sys.");
    EXPECT_EQ(Popup.ShownInserts().size(), 7);

    // Typing narrows, erasing widens again.
    Type("v");
    EXPECT_EQ(Popup.Input(), u"#<sys.v");
    EXPECT_EQ(Popup.ShownInserts().size(), 4);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Popup.ShownInserts().size(), 7);
    // Down moves the selection from the first row to the second, and Return puts that entry in
    // place of the typed input without adding a line break.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(Popup.IsOpen());
    EXPECT_EQ(Editor.text(), u"G1 #<sys.version.minor>");
    EXPECT_EQ(Editor.lines(), 1);
}

// The "v" typed after the point cancels the pending trigger, so even a full delay and a tick open
// nothing.
TEST_F(GCodeCompletionPopupTest, AnotherCharacterBeforeTheDelayCancelsThePoint) {
    Type("#<sys.v");
    AdvanceManualClock(TGCodeCompletionProposal::TriggerDelayMilliseconds);
    Popup.TimerTick();
    EXPECT_FALSE(Popup.IsOpen());
}

TEST_F(GCodeCompletionPopupTest, CtrlSpaceOpensAtOnceAndTabCompletes) {
    Type("X1 m1");
    // The lowercase "m1" still matches the uppercase codes.
    CtrlSpace();
    ASSERT_TRUE(Popup.IsOpen());
    EXPECT_EQ(Popup.ShownInserts().join(u','), u"M17,M18,M19,M102,M106,M107,M108,M109,M120,M166,M167");
    EXPECT_EQ(Editor.text(), u"X1 m1"); // Ctrl+Space types nothing
    Key(Qt::Key_Down);
    // Down selects the second row, M18, and Tab replaces "m1" with it.
    Key(Qt::Key_Tab);
    EXPECT_FALSE(Popup.IsOpen());
    EXPECT_EQ(Editor.text(), u"X1 M18");
}

// Downs counts moves from the first row; for example, "M0" with 9 downs takes the tenth entry,
// M09. The text typed before the input, such as "abc", "X[" or the non-ASCII "°", has to stay in
// front of the inserted entry.
TEST_F(GCodeCompletionPopupTest, ChoicesInsertTheirInsertText) {
    // clang-format off
    const struct { const char* Typed; int Downs; const char16_t* Text; } kRows[] = {
        {"M0", 9, u"M09"},
        {"#",  1, u"#<sys."},
        {"X[#<_a", 23, u"X[#<_args.Z>"},
        {"abc#<_a", 0, u"abc#<_args.A>"},
        {"°#<to", 1, u"°#<tool.type.flat_end_mill>"},
        {"G38.", 1, u"G38.3"},
    };
    // clang-format on
    for (const auto& Row : kRows) {
        SCOPED_TRACE(Row.Typed);
        Editor.clear();
        Type(Row.Typed);
        CtrlSpace();
        ASSERT_TRUE(Popup.IsOpen());
        for (int I = 0; I < Row.Downs; ++I)
            Key(Qt::Key_Down);
        Key(Qt::Key_Tab);
        EXPECT_EQ(Editor.text(), QString::fromUtf16(Row.Text));
    }
}

TEST_F(GCodeCompletionPopupTest, EndCharactersCompleteAndAreTyped) {
    // Each of these characters completes the selected first row, G00, and is then typed after it.
    for (const char End : {'(', ')', '[', ']'}) {
        SCOPED_TRACE(End);
        Editor.clear();
        Type("g0");
        CtrlSpace();
        ASSERT_TRUE(Popup.IsOpen());
        Type(QByteArray(1, End).constData());
        EXPECT_FALSE(Popup.IsOpen());
        EXPECT_EQ(Editor.text(), QStringLiteral("G00") + QChar::fromLatin1(End));
    }
}

TEST_F(GCodeCompletionPopupTest, EscClosesAndLeavesTheText) {
    Type("#");
    CtrlSpace();
    ASSERT_TRUE(Popup.IsOpen());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Popup.IsOpen());
    EXPECT_FALSE(Popup.isVisible());
    EXPECT_EQ(Editor.text(), u"#");
    // Moving the caret before the typed input closes it too.
    CtrlSpace();
    ASSERT_TRUE(Popup.IsOpen());
    // Left leaves the caret inside the input, so the list stays open with an empty input, and
    // Right restores it; only typing before the input closes the list.
    Key(Qt::Key_Left);
    EXPECT_TRUE(Popup.IsOpen());
    EXPECT_EQ(Popup.Input(), u"");
    Key(Qt::Key_Right);
    EXPECT_EQ(Popup.Input(), u"#");
    Editor.setCursorPosition(0, 0);
    Type(" ");
    EXPECT_FALSE(Popup.IsOpen());
    EXPECT_EQ(Editor.text(), u" #");
    // So does the editor losing the focus.
    Editor.setCursorPosition(0, 2);
    CtrlSpace();
    ASSERT_TRUE(Popup.IsOpen());
    QFocusEvent FocusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(&Editor, &FocusOut);
    EXPECT_FALSE(Popup.IsOpen());
}

// The list is white in every theme, its codes in a red that reads on white and its
// descriptions in black; the first row is selected in the list's own blue.
TEST_F(GCodeCompletionPopupTest, TheListIsWhiteWithRedCodesInEveryTheme) {
    zctest::TStyleScope style;
    Type("G");
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        CtrlSpace();
        ASSERT_TRUE(Popup.IsOpen());
        const QImage picture = Popup.grab().toImage();
        EXPECT_EQ(zctest::DominantColor(picture), QColor(Qt::white));
        // Below the selected first row: the codes' red (the most coloured reddish pixels) and
        // the descriptions' black.
        const QImage rows = picture.copy(0, 2 * TGCodeCompletionProposal::RowHeight, picture.width(),
                                         picture.height() - 2 * TGCodeCompletionProposal::RowHeight);
        // Starts from white, whose saturation is 0, so any reddish pixel with colour beats it;
        // greys, whose hue reads as -1, pass the hue test but never the saturation test.
        QColor code = Qt::white;
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x)
                if (const QColor c = rows.pixelColor(x, y);
                    c.hsvSaturation() > code.hsvSaturation() && (c.hsvHue() < 20 || c.hsvHue() > 340))
                    code = c;
        EXPECT_EQ(code, QColor(0xC0, 0, 0));
        EXPECT_LE(zctest::DarkestColor(rows).value(), 16);
        // Closes the list so the next theme's Ctrl+Space opens it anew.
        Key(Qt::Key_Escape);
        ASSERT_FALSE(Popup.IsOpen());
    }
}

TEST_F(GCodeCompletionPopupTest, NothingToProposeStaysClosed) {
    // Inputs with no matching entry: Ctrl+Space leaves the list closed and hidden.
    for (const char* Typed : {"X", "12", "g05"}) {
        SCOPED_TRACE(Typed);
        Editor.clear();
        Type(Typed);
        CtrlSpace();
        EXPECT_FALSE(Popup.IsOpen());
        EXPECT_FALSE(Popup.isVisible());
    }
    // Typing away every match closes an open list.
    Editor.clear();
    Type("g4");
    CtrlSpace();
    ASSERT_TRUE(Popup.IsOpen());
    // "g47" matches no entry.
    Type("7");
    EXPECT_FALSE(Popup.IsOpen());
}

TEST_F(GCodeCompletionPopupTest, WidthFollowsTheWidestEntry) {
    EXPECT_EQ(Popup.height() >= TGCodeCompletionProposal::VisibleRows * TGCodeCompletionProposal::RowHeight,
              true);
    for (const char* Typed : {"G", "M", "#", "#<_", "#<sys."}) {
        SCOPED_TRACE(Typed);
        QString Input = QString::fromLatin1(Typed);
        int X = 0, Y = 0;
        bool CanExecute = false;
        // Calls the completion step directly, outside the key handling, with the input and the
        // window position passed by reference.
        GCodeCompletionProposalExecute(Popup, Input, X, Y, CanExecute);
        EXPECT_TRUE(CanExecute);
        int Widest = 0;
        for (const TGCodeCompletionEntry& E : Popup.Entries())
            Widest = std::max(Widest, Popup.EntryWidth(E));
        EXPECT_GE(Popup.width(), 150);
        // The width is the widest entry, raised to at least 120, plus 30; for example, a widest
        // entry of 200 gives 230 and one of 90 gives 150.
        EXPECT_EQ(Popup.width(), std::max(Widest, 120) + 30);
    }
    // The code column is as wide as its sample; a description starts after it.
    QString Input = QStringLiteral("G");
    int X = 0, Y = 0;
    bool CanExecute = false;
    GCodeCompletionProposalExecute(Popup, Input, X, Y, CanExecute);
    EXPECT_EQ(Popup.CodeColumnWidth(),
              QFontMetrics(Popup.ListFont()).horizontalAdvance(QStringLiteral("XXXXXXXXXX  ")));
    EXPECT_GE(Popup.EntryWidth(Popup.Entries()[0]),
              Popup.CodeColumnWidth() +
                  QFontMetrics(Popup.ListFont()).horizontalAdvance(Popup.Entries()[0].Text));
    // An empty list keeps the least width.
    Input = QStringLiteral("X");
    GCodeCompletionProposalExecute(Popup, Input, X, Y, CanExecute);
    EXPECT_EQ(Popup.width(), 150);
}

TEST_F(GCodeCompletionPopupTest, RulesCAndDCutTheInputAndMoveTheWindow) {
    QString Input = QStringLiteral("abc#<sys.");
    int X = 100, Y = 7;
    bool CanExecute = false;
    // The leading "abc" is cut from the input, and X moves from 100 to 104 while Y keeps its
    // value.
    GCodeCompletionProposalExecute(Popup, Input, X, Y, CanExecute);
    EXPECT_EQ(Input, u"#<sys.");
    EXPECT_EQ(X, 104);
    EXPECT_EQ(Y, 7);
    Input = QStringLiteral("g4");
    X = 100;
    GCodeCompletionProposalExecute(Popup, Input, X, Y, CanExecute);
    EXPECT_EQ(Input, u"g4");
    EXPECT_EQ(X, 100);
}

// A family of the settings that nobody installed draws with the read-outs' monospaced face
// (its stand-in), never with whatever the system prefers.
TEST(GCodeEditorFont, AMissingFamilyFallsBackToTheReadOutsFace) {
    const QFont Font = GCodeEditorFont(QStringLiteral("No Such Family 12345"), 13, true);
    EXPECT_EQ(QFontInfo(Font).family(), QFontInfo(QFont(QStringLiteral("Klartext Mono"))).family());
    EXPECT_TRUE(QFontInfo(Font).fixedPitch());
    EXPECT_EQ(Font.pixelSize(), 13);
    EXPECT_TRUE(Font.bold());
    // Takes the first installed family, if there is one, and expects it to be kept by name; with
    // no fonts installed this check is skipped.
    const QString Installed = QFontDatabase::families().value(0);
    if (!Installed.isEmpty()) {
        EXPECT_EQ(GCodeEditorFont(Installed, 11).family(), Installed);
    }
}

TEST(GCodeCompletionPopupOwner, AnEditorOwningItsPopupIsDestroyedCleanly) {
    auto* Editor = new QsciScintilla;
    // The popup is created with the editor as its parent, so deleting the editor also deletes the
    // popup.
    auto* Popup = new TGCodeCompletionProposal(Editor);
    Popup->Install(Editor);
    QTest::keyClicks(Editor, QStringLiteral("g1"));
    QTest::keyClick(Editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(Popup->IsOpen());
    delete Editor;
    // And a popup outliving its editor forgets it.
    auto* Other = new QsciScintilla;
    // This popup lives on the stack and outlives its heap editor; after the editor is deleted it
    // reports no editor and no open list.
    TGCodeCompletionProposal Outliving;
    Outliving.Install(Other);
    delete Other;
    EXPECT_EQ(Outliving.Editor(), nullptr);
    EXPECT_FALSE(Outliving.Open());
}
