// The UI style designer: colour entry, the grid and the wheel over the running style.

#include "osColorPicker.h"
#include "osUIStyleDesignerFrame.h"
#include "osUIStyleDesignerView.h"
#include "osUIStyleManager.h"

#include "ZcStubDesktopManager.h"
#include "ZcTestFiles.h"

#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr TColor kRed = 0x0000FF; // our colours hold red in the low byte

// Six hex digits are read bare, after '#' or after '$', with spaces trimmed. '#FF0000' and
// '$0000FF' both give kRed, so the '$' form is read in stored byte order. Empty text reads as
// 0x1FFFFFFF. Too few or too many digits fail.
TEST(StyleColorEntry, ReadsTheForms) {
    struct TCase {
        const char* Text;
        bool Read;
        TColor Color;
    };
    // clang-format off
    const TCase cases[] = {
        {"ff0000", true, kRed}, {"#FF0000", true, kRed}, {"$0000FF", true, kRed}, {" #00ff00 ", true, 0x00FF00},
        {"", true, 0x1FFFFFFF},
        {"xyz", false, 0}, {"#", false, 0}, {"$12345678901", false, 0}, {"#1000000", false, 0},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // Seeded with 0x123456 so the check below can prove that a failed parse leaves the colour
        // untouched.
        TColor color = 0x123456;
        EXPECT_EQ(ParseStyleColorEntry(QString::fromLatin1(c.Text), color), c.Read) << c.Text;
        EXPECT_EQ(color, c.Read ? c.Color : 0x123456) << c.Text;
    }
}

TEST(StyleColorEntry, TextOfPlainColoursOnly) {
    // Turns the stored value back into #RRGGBB, so 0x563412 reads as #123456.
    EXPECT_EQ(StyleColorText(kRed), "#FF0000");
    EXPECT_EQ(StyleColorText(0x563412), "#123456");
    EXPECT_EQ(StyleColorText(0x1FFFFFFF), "NONE");
    EXPECT_EQ(StyleColorText(TColor(0x80000005)), "NONE"); // a system colour
}

TEST(StyleColorRegistry, EveryColourOnceInDeclarationOrder) {
    // Reads the class text from the header and keeps only the part before "private:". It then
    // collects each TColor member declared with an initialiser, in declaration order.
    const QString header = zctest::ReadFileText(QStringLiteral(ZC_UI_STYLE_HEADER));
    const QString body = header.section(QStringLiteral("class TUIStyleManager {"), 1)
                             .section(QStringLiteral("private:"), 0, 0);
    QStringList declared;
    const QRegularExpression member(QStringLiteral(R"(^\s*TColor\s+(\w+)\s*=)"),
                                    QRegularExpression::MultilineOption);
    for (auto it = member.globalMatch(body); it.hasNext();)
        declared << it.next().captured(1);
    // Guards against a regex that silently matches too few members.
    ASSERT_GT(declared.size(), 50);
    QStringList registry;
    for (const TUIStyleColorField& f : UIStyleColorFields())
        registry << f.Name;
    // The registry must list exactly the declared members, in the same order and with no repeats.
    EXPECT_EQ(registry, declared);
}

// The designer goes beside the main window, off the pages it recolours, where a screen has
// room; else over the main window in view, never beyond every screen.
TEST(UIStyleDesignerPlace, BesideTheMainWindowWhereAScreenHasRoom) {
    const QRect fullHD(0, 0, 1920, 1080);
    const QSize size(600, 800);
    struct TCase {
        const char* Name;
        QRect Main;
        QList<QRect> Screens;
        QPoint At;
        bool Beside;
    };
    const TCase cases[] = {
        {"a second monitor on the right", fullHD, {fullHD, QRect(1920, 0, 1280, 1024)}, {1920, 140}, true},
        {"a second monitor on the left", fullHD, {fullHD, QRect(-1280, 0, 1280, 1024)}, {-600, 140}, true},
        {"a second monitor below", fullHD, {fullHD, QRect(0, 1080, 1920, 1080)}, {660, 1220}, true},
        {"room on the main window's own screen", fullHD, {QRect(0, 0, 2560, 1440)}, {1920, 140}, true},
        {"a short monitor on the right", fullHD, {fullHD, QRect(1920, 200, 800, 900)}, {1920, 200}, true},
        {"the one screen is the main window's", fullHD, {fullHD}, {0, 280}, false},
        {"the one screen lies away from the origin",
         QRect(1920, 0, 1280, 1024),
         {QRect(1920, 0, 1280, 1024)},
         {1920, 224},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts opposite to the expected value so the check proves the call writes it.
        bool beside = !c.Beside;
        const QPoint at = PlaceBesideMainWindow(c.Main, c.Screens, size, beside);
        EXPECT_EQ(at, c.At);
        EXPECT_EQ(beside, c.Beside);
        // Beside means no overlap with the main window; otherwise the designer lies over it.
        EXPECT_EQ(QRect(at, size).intersects(c.Main), !c.Beside);
        // Always within one screen, where it can be seen and moved.
        EXPECT_TRUE(std::any_of(c.Screens.begin(), c.Screens.end(),
                                [&](const QRect& Screen) { return Screen.contains(QRect(at, size)); }));
    }
}

class TStyleDesktop : public TStubDesktopManager {
public:
    // Records every retheme request, so tests can count how many edits triggered one.
    void SetStyleMode(TUIStyleMode Mode) override { modes.push_back(Mode); }
    std::vector<TUIStyleMode> modes;
};

class UIStyleDesignerTest : public ::testing::Test {
protected:
    // Each test gets a fresh style manager that the frame works on. It is reset after the test, so
    // changed fields never reach the next test.
    void SetUp() override { UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString()); }
    void TearDown() override { UIStyleManager.reset(); }
    // Reaches the style member through the registry's member pointer; the index is the same as the
    // grid row.
    TColor& Field(int Index) { return (*UIStyleManager).*(UIStyleColorFields()[size_t(Index)].Member); }
    TStyleDesktop desktop;
};

TEST_F(UIStyleDesignerTest, ATypedValuePaintsTheFieldAndRethemes) {
    TUIStyleDesignerFrame frame(desktop);
    QTableWidget* grid = frame.FieldsGrid();
    ASSERT_EQ(grid->rowCount(), frame.FieldCount());
    const int row = 3;
    // Editing column 2 parses the text, writes the field and rewrites the cell in #RRGGBB form. It
    // also requests the designer style once.
    grid->item(row, 2)->setText(QStringLiteral("ff0000"));
    EXPECT_EQ(Field(row), kRed);
    EXPECT_EQ(grid->item(row, 2)->text(), "#FF0000");
    EXPECT_EQ(desktop.modes, std::vector<TUIStyleMode>{uism_Designer});

    // Unreadable text puts the previous text back and triggers no retheme.
    grid->item(row, 2)->setText(QStringLiteral("xyz"));
    EXPECT_EQ(Field(row), kRed);
    EXPECT_EQ(grid->item(row, 2)->text(), "#FF0000");
    EXPECT_EQ(desktop.modes.size(), 1u);

    // Empty text sets the field to 0x1FFFFFFF, shown as NONE, and rethemes a second time.
    grid->item(row, 2)->setText(QString());
    EXPECT_EQ(Field(row), 0x1FFFFFFF);
    EXPECT_EQ(grid->item(row, 2)->text(), "NONE");
    // Rows outside the list are never written.
    frame.SetFieldColor(frame.FieldCount(), kRed);
    frame.SetFieldColor(-1, kRed);
    EXPECT_EQ(desktop.modes.size(), 2u);
}

TEST_F(UIStyleDesignerTest, SelectingMovesTheWheelWhichWritesTheRow) {
    // Set before the frame is built, so the grid and the picker read the new value.
    Field(5) = 0x00FF00;
    const TColor before6 = Field(6);
    TUIStyleDesignerFrame frame(desktop);
    // Selecting a row only moves the picker: no field write and no retheme.
    frame.FieldsGrid()->setCurrentCell(5, 0);
    EXPECT_EQ(frame.ColorPicker()->CurrentColor(), QColor(0, 255, 0));
    EXPECT_TRUE(desktop.modes.empty());
    EXPECT_EQ(Field(5), 0x00FF00);

    // A picker change writes the selected row only. Blue is stored as 0xFF0000 and shown as
    // #0000FF.
    frame.ColorPicker()->SetCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(Field(5), TColor(0xFF0000));
    EXPECT_EQ(frame.FieldsGrid()->item(5, 2)->text(), "#0000FF");
    EXPECT_EQ(Field(6), before6);
    EXPECT_EQ(desktop.modes, std::vector<TUIStyleMode>{uism_Designer});
}

} // namespace
