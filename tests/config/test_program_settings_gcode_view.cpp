// The GCode View page of the program settings editor: its rules without widgets, then
// the page on the offscreen platform with the colour and file requests answered by the
// test.

#include "osColorSwatch.h"
#include "osDialogUtils.h"
#include "osGCodeEditor.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsRules.h"
#include "osProgramSettingsTable.h"
#include "osSpectraFrame.h"
#include "osSynHighlighterCNC.h"

#include "ZcDialogSeam.h"
#include "ZcScreenAudit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------
// Rules.

TEST(GCodeViewRules, PointsPerBlockFollowTheirCheck) {
    // Tests the GCode View page of the program settings editor in two layers. The rule tests need
    // no widgets: ProgramSettingsDisplay maps each control name to its display state (enabled,
    // visible, unit label, item index, colour, missing file) from a TProgramSettings. The Commit
    // functions store an entered text, position, item or colour and report psc_Stored,
    // psc_Unchanged or psc_Refused, and the descriptor table ties each setting to its key, default
    // and control. The page tests build a TProgramSettingsFrame and drive its widgets by object
    // name. In SetUp the fixture replaces the colour and file-name requesters, so that presses
    // record what was asked and get nextColor or nextFile back; TearDown restores the previous
    // requesters.
    TProgramSettings s;
    EXPECT_FALSE(ProgramSettingsDisplay(s, TMessagesManager())["PointsForBlockEdit"].Enabled);
    // The points edit is enabled only while its check is set, and it carries the "pt" unit.
    s.SetPointsForBlock = true;
    const TProgramSettingControlState points =
        ProgramSettingsDisplay(s, TMessagesManager())["PointsForBlockEdit"];
    EXPECT_TRUE(points.Enabled);
    EXPECT_EQ(points.UnitLabel, "pt");
}

TEST(GCodeViewRules, TrackBarsReadInPixels) {
    TProgramSettings s;
    // The track bar position is stored as it is and read in tenths of a pixel: 30 is shown as "3.0
    // px".
    EXPECT_EQ(CommitProgramSettingPosition("PathLineSizeEdit", 30, s), psc_Stored);
    EXPECT_EQ(CommitProgramSettingPosition("ToolTipSizeEdit", 25, s), psc_Stored); // held at 20
    TProgramSettingsDisplay shown = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(s.PathLineSize, 30);
    EXPECT_EQ(shown["PathLineSizeEdit"].UnitLabel, "3.0 px");
    EXPECT_EQ(shown["PathLineSizeEdit"].Position, 30);
    // The tool tip size is shown in whole pixels, so the held value 20 reads "20 px".
    EXPECT_EQ(s.ToolTipSize, 20);
    EXPECT_EQ(shown["ToolTipSizeEdit"].UnitLabel, "20 px");
    // Committing the position already stored reports no change.
    EXPECT_EQ(CommitProgramSettingPosition("PathLineSizeEdit", 30, s), psc_Unchanged);
}

// A stored value that no item shows selects nothing and stays until an item is chosen.
TEST(GCodeViewRules, ACustomViewAndAnUnlistedFontShowNoItemAndStay) {
    TProgramSettings s;
    // Custom view 2 has no combo item, and the font is not in the list.
    s.InitialView = gcvm_CustomView2;
    s.EditorFontName = QStringLiteral("DejaVu Sans Mono");
    TProgramSettingsDisplay shown = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_EQ(shown["InitialViewEdit"].ItemIndex, -1);
    EXPECT_EQ(shown["EditorFontNameEdit"].ItemIndex, -1);
    // Showing no item does not overwrite the stored values.
    EXPECT_EQ(s.InitialView, gcvm_CustomView2);
    EXPECT_EQ(s.EditorFontName, "DejaVu Sans Mono");

    // Item 2 of the font list is Courier New, and after storing it the display selects that item.
    EXPECT_EQ(CommitProgramSettingItem("EditorFontNameEdit", 2, s), psc_Stored);
    EXPECT_EQ(s.EditorFontName, "Courier New");
    EXPECT_EQ(ProgramSettingsDisplay(s, TMessagesManager())["EditorFontNameEdit"].ItemIndex, 2);
    // Item 12 of the anti-aliasing list stores csa16xHQ.
    EXPECT_EQ(CommitProgramSettingItem("SceneAntiAliasingEdit", 12, s), psc_Stored);
    EXPECT_EQ(s.SceneAntiAliasing, csa16xHQ);
}

TEST(GCodeViewRules, EditorColorItemsEditTheirSettings) {
    TProgramSettings s;
    // Seventeen colour items; item 7, "Reserved Word", is tied to the keyword colour.
    ASSERT_EQ(EditorColorItems().size(), 17u);
    EXPECT_STREQ(EditorColorItems()[7].Caption, "Reserved Word");
    EXPECT_EQ(CommitEditorItemColor(7, 0x123456, s), psc_Stored);
    EXPECT_EQ(s.EditorKeywordColor, 0x123456);
    EXPECT_EQ(EditorItemColor(s, 7), 0x123456);
    // Indices outside 0 to 16 store nothing.
    EXPECT_EQ(CommitEditorItemColor(17, 0x654321, s), psc_Unchanged);
    EXPECT_EQ(CommitEditorItemColor(-1, 0x654321, s), psc_Unchanged);
    // Each item its own setting.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(CommitEditorItemColor(i, 0x100 + i, s), psc_Stored);
    // Each item i got 0x100 + i: item 0 is the edit background, item 2 the active line, item 14
    // (0x10E) the variable colour and item 16 (0x110) the start/resume icon.
    EXPECT_EQ(s.EditorBackgroundInEditColor, 0x100);
    EXPECT_EQ(s.EditorActiveLineEditColor, 0x102);
    EXPECT_EQ(s.EditorVariableColor, 0x10E);
    EXPECT_EQ(s.EditorStartResumePointIconColor, 0x110);
}

TEST(GCodeViewRules, ColourModesShowTheirPanels) {
    TProgramSettings s;
    s.RVColorMode = rvcmSpectral;
    s.RZColorMode = rzcmGradient;
    TProgramSettingsDisplay shown = ProgramSettingsDisplay(s, TMessagesManager());
    // Spectral mode shows only the spectrum frame, and gradient mode shows only the two gradient
    // swatches.
    EXPECT_TRUE(shown["RVSpectraFrame"].Visible);
    EXPECT_FALSE(shown["RVGradientColorMin"].Visible);
    EXPECT_FALSE(shown["RVGradientColorMax"].Visible);
    EXPECT_FALSE(shown["RZSpectraFrame"].Visible);
    EXPECT_TRUE(shown["RZGradientColorMin"].Visible);
    // Item 1 of the mode list is the gradient mode, so the RV panels swap.
    EXPECT_EQ(CommitProgramSettingItem("RVColorMode", 1, s), psc_Stored);
    shown = ProgramSettingsDisplay(s, TMessagesManager());
    EXPECT_FALSE(shown["RVSpectraFrame"].Visible);
    EXPECT_TRUE(shown["RVGradientColorMax"].Visible);
    EXPECT_EQ(shown["RVGradientColorMax"].Color, s.RVGradientColorMax);
}

TEST(GCodeViewRules, AMissingBackgroundImageReadsRedAndIsStored) {
    // An empty file is created so that "present" really exists on disk.
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("bg.png"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TProgramSettings s;
    EXPECT_FALSE(ProgramSettingsDisplay(s, TMessagesManager())["BackgroundFileNameEdit"].Missing);
    const QString missing = dir.filePath(QStringLiteral("gone.png"));
    // The leading space is trimmed, and the path is stored although no such file exists; the
    // display then flags it as missing.
    EXPECT_EQ(CommitProgramSetting("BackgroundFileNameEdit", QStringLiteral(" ") + missing, QString(), s),
              psc_Stored);
    EXPECT_EQ(s.BackgroundFileName, missing);
    EXPECT_TRUE(ProgramSettingsDisplay(s, TMessagesManager())["BackgroundFileNameEdit"].Missing);
    s.BackgroundFileName = present;
    EXPECT_FALSE(ProgramSettingsDisplay(s, TMessagesManager())["BackgroundFileNameEdit"].Missing);
}

struct TWholeCase {
    const char* Control;
    const char* Text;
    bool Stored;
};

class GCodeViewWholeTest : public ::testing::TestWithParam<TWholeCase> {};

TEST_P(GCodeViewWholeTest, WholeNumbersWithinTheirRanges) {
    const TWholeCase& c = GetParam();
    TProgramSettings s;
    const TProgramSettingDescriptor& d = *FindProgramSettingByControl(QLatin1String(c.Control));
    // Read before the commit so that a refused entry can be checked to leave the value unchanged.
    const int32_t before = GetDescriptorInteger(d, s);
    zctest::TDialogSeam seam;
    // Only refused entries expect the "Entered value out of bounds" question; stored ones set no
    // expectation.
    if (!c.Stored)
        seam.Expect(0, QStringLiteral("Entered value out of bounds"));
    const TProgramSettingCommit r =
        CommitProgramSetting(QLatin1String(c.Control), QLatin1String(c.Text), QString(), s);
    EXPECT_EQ(r, c.Stored ? psc_Stored : psc_Refused);
    // The table probes range edges: PointsForBlock takes 10 to 100, so 9 and 101 are refused.
    EXPECT_EQ(GetDescriptorInteger(d, s), c.Stored ? QString::fromLatin1(c.Text).toInt() : before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, GCodeViewWholeTest, ::testing::Values(
    TWholeCase{"PointsForBlockEdit", "9", false},
    TWholeCase{"PointsForBlockEdit", "10", true},
    TWholeCase{"PointsForBlockEdit", "100", true},
    TWholeCase{"PointsForBlockEdit", "101", false},
    TWholeCase{"EditorFontSizeEdit", "6", false},
    TWholeCase{"EditorFontSizeEdit", "32", true},
    TWholeCase{"EditorTabSizeEdit", "17", false},
    TWholeCase{"RFThresholdEdit", "0", false},
    TWholeCase{"RFThresholdEdit", "100", true}));
// clang-format on

TEST(GCodeViewRules, KeysAndDefaults) {
    struct TKeyCase {
        const char* Field;
        const char* Key;
        // Declared double so that both the integer and the double defaults, enum values included,
        // compare through one field.
        double Default;
    };
    // clang-format off
    const TKeyCase cases[] = {
        {"GridSize", "grid_size", 10},
        {"InitialView", "initial_view", gcvm_ISO_1},
        {"SceneAntiAliasing", "scene_anti_aliasing", aa4xHQ},
        {"PathLineSize", "path_line_size", 19},
        {"ToolTipSize", "tool_tip_size", 8},
        {"ToolPathPreviewResolution", "toolpath_preview_resolution", 0.2},
        {"PointsForBlock", "points_for_block", 100},
        {"EditorFontSize", "editor_font_size", 10},
        {"EditorTabSize", "editor_tab_size", 4},
        {"RFThreshold", "rf_threshold", 50},
        {"RVColorMode", "rv_color_mode", rvcmSpectral},
        {"RZColorMode", "rz_color_mode", rzcmGradient},
        {"ScanAreaBlockColor", "scan_area_block_color", 0xFF0000},
    };
    // clang-format on
    for (const TKeyCase& c : cases) {
        const TProgramSettingDescriptor* d = FindProgramSettingDescriptor(QLatin1String(c.Field));
        ASSERT_NE(d, nullptr) << c.Field;
        EXPECT_STREQ(d->Key, c.Key);
        // Every setting listed has some entry editor.
        EXPECT_NE(d->Editing.Entry, pse_None) << c.Field;
        // An integer default is widened to double, so 10 and 0.2 compare in the same way.
        const double value = d->Kind == pskDouble ? d->DefaultDouble : double(d->DefaultInteger);
        EXPECT_EQ(value, c.Default) << c.Field;
    }
    // The names that break the control rule.
    for (const char* control : {"RFThresholdColorLower", "RVColorMode", "RZGradientColorMax"})
        EXPECT_NE(FindProgramSettingByControl(QLatin1String(control)), nullptr) << control;
}

// ---------------------------------------------------------------------------------------
// The page.

template <class W> W* Child(QWidget& Parent, const char* Name) {
    // A missing widget records a non-fatal failure naming it and yields null.
    W* w = Parent.findChild<W*>(QLatin1String(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

// A left press on a swatch, wherever its page is.
void Press(TColorSwatch* Swatch) {
    // Presses the swatch's centre.
    const QPointF at(Swatch->width() / 2.0, Swatch->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, Swatch->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event is sent straight to the swatch, so the press works even when its page is not
    // visible.
    QCoreApplication::sendEvent(Swatch, &press);
}

class GCodeViewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records the colour each request starts from, answers with nextColor and always accepts.
        previousColor = SetColorAnswerer([this](const QString&, TColor& Color) {
            colorInitials.push_back(ColorToQColor(Color));
            Color = ColorFromQColor(nextColor);
            return true;
        });
        // Records each request and answers with nextFile. An empty nextFile stands for a cancelled
        // chooser.
        previousFile = SetFileNameAnswerer([this](const TFileNameRequest& Request, QString& FileName) {
            requests.push_back(Request);
            FileName = nextFile;
            return !nextFile.isEmpty();
        });
    }
    // Restores the requesters saved in SetUp, so later tests see the previous ones.
    void TearDown() override {
        SetColorAnswerer(previousColor);
        SetFileNameAnswerer(previousFile);
    }

    TGNURetranslateManager retranslate;
    TProgramSettings settings;
    TMessagesManager messages;
    TColorRequester previousColor;
    TFileNameRequester previousFile;
    QColor nextColor;
    QString nextFile;
    std::vector<QColor> colorInitials;
    std::vector<TFileNameRequest> requests;
};

TEST_F(GCodeViewPageTest, TheNodeFollowsDROViewAndShowsThePage) {
    TProgramSettingsFrame frame(messages, settings);
    QTreeWidget* tree = frame.PanelsView();
    // Node 7, the one after DRO View, is GCode View.
    ASSERT_EQ(tree->topLevelItemCount(), 14);
    EXPECT_EQ(tree->topLevelItem(7)->text(0), "GCode View");
    tree->setCurrentItem(tree->topLevelItem(7));
    EXPECT_TRUE(frame.Panel(pspGCodeView)->isVisibleTo(&frame));
    auto* views = Child<QComboBox>(frame, "InitialViewEdit");
    // All 14 views fit the drop-down without scrolling, as do the 13 anti-aliasing entries below.
    EXPECT_EQ(views->count(), 14);
    EXPECT_EQ(views->maxVisibleItems(), 14);
    EXPECT_EQ(views->currentText(), "ISO 1");
    auto* aa = Child<QComboBox>(frame, "SceneAntiAliasingEdit");
    EXPECT_EQ(aa->maxVisibleItems(), 13);
    // The caption of the default anti-aliasing, aa4xHQ.
    EXPECT_EQ(aa->currentText(), "(MSAA): 4xHQ");
    EXPECT_EQ(Child<QComboBox>(frame, "EditorFontNameEdit")->currentText(), "Consolas");
}

// Choosing "Reserved Word" and a colour recolours the preview's keywords at once.
TEST_F(GCodeViewPageTest, ItemSevenRecoloursThePreviewKeywords) {
    TProgramSettingsFrame frame(messages, settings);
    frame.show();
    auto* list = Child<QComboBox>(frame, "EditComboBox");
    ASSERT_EQ(list->count(), 17);
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(7);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand.
    emit list->activated(7);
    auto* swatch = Child<TColorSwatch>(frame, "EditorDefineColorEdit");
    // The shared swatch shows the colour of the chosen item, here the keyword colour.
    EXPECT_EQ(swatch->Color(), settings.EditorKeywordColor);
    nextColor = QColor(0x12, 0x34, 0x56);
    Press(swatch);
    ASSERT_EQ(colorInitials.size(), 1u);
    EXPECT_EQ(colorInitials.front(), ColorToQColor(0x800000)); // the default keyword colour
    // QColor(0x12, 0x34, 0x56) is stored as 0x563412: TColor keeps red in the low byte, so the
    // byte order is reversed from RGB.
    EXPECT_EQ(settings.EditorKeywordColor, 0x563412);
    EXPECT_EQ(swatch->Color(), 0x563412);
    // The combo item's colour role is updated along with the setting.
    EXPECT_EQ(list->itemData(7, EditColorRole).toInt(), 0x563412);
    TGCodeEditor* preview = frame.GCodeEditor();
    ASSERT_NE(preview, nullptr);
    // The preview's highlighter takes the new keyword colour without any further step.
    EXPECT_EQ(preview->Highlighter()->color(saKey), nextColor);
    EXPECT_TRUE(preview->GetText().startsWith(
        QStringLiteral("G17 G21 G40 G49 G54 G80 G90 F1000\r\nG64 P0.2 Q0\r\n")));
}

TEST_F(GCodeViewPageTest, SwatchesTrackBarsAndSpectrumBarsStoreAtOnce) {
    TProgramSettingsFrame frame(messages, settings);
    nextColor = QColor(Qt::blue);
    // Blue is stored as 0xFF0000 because of TColor's reversed byte order.
    Press(Child<TColorSwatch>(frame, "GridColorEdit"));
    EXPECT_EQ(settings.GridColor, 0xFF0000);

    auto* slider = Child<QSlider>(frame, "PathLineSizeEdit");
    // Moving the slider stores the value at once, with no edit to finish.
    slider->setValue(30);
    EXPECT_EQ(settings.PathLineSize, 30);
    EXPECT_EQ(Child<QLabel>(frame, "PathLineSizeUnitLabel")->text(), "3.0 px");

    auto* bar = Child<TSpectraFrame>(frame, "RVSpectraFrame");
    EXPECT_EQ(bar->WavelengthMin(), 520);
    // Raising the minimum to 600 stores it and leaves the maximum at 700.
    bar->WavelengthMinEdit()->setValue(600);
    EXPECT_EQ(settings.RVWavelengthMin, 600);
    EXPECT_EQ(settings.RVWavelengthMax, 700);

    // Gradient: the swatches instead of the bar.
    auto* mode = Child<QComboBox>(frame, "RVColorMode");
    // Item 1 is the gradient mode, which hides the spectrum panel and shows the gradient swatches.
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    EXPECT_EQ(settings.RVColorMode, rvcmGradient);
    EXPECT_TRUE(Child<QWidget>(frame, "RVSpectrumPanel")->isHidden());
    EXPECT_FALSE(Child<QWidget>(frame, "RVGradientColorMin")->isHidden());
    EXPECT_FALSE(Child<QWidget>(frame, "RVGradientColorMinLabel")->isHidden());
    EXPECT_TRUE(Child<QWidget>(frame, "RZSpectrumPanel")->isHidden());
    EXPECT_FALSE(Child<QWidget>(frame, "RZGradientColorMax")->isHidden()); // RZ keeps its gradient
}

TEST_F(GCodeViewPageTest, TheBackgroundImageComesFromTheFileChooser) {
    QTemporaryDir dir;
    TProgramSettingsMachine machine;
    // The customise path becomes the chooser's starting folder.
    machine.MachineCustomizePath = dir.path();
    TProgramSettingsFrame frame(messages, settings);
    frame.SetMachine(machine);
    // This file is never created, so the field must show it as missing.
    nextFile = dir.filePath(QStringLiteral("none.png"));
    Child<QPushButton>(frame, "BackgroundFileNameButton")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests.front().Save);
    EXPECT_EQ(requests.front().Start, dir.path());
    EXPECT_EQ(requests.front().DefaultSuffix, "png");
    EXPECT_EQ(requests.front().Filters.value(0), "Background Image (*.png *.PNG)");
    // The chosen path is stored even though the file does not exist.
    EXPECT_EQ(settings.BackgroundFileName, nextFile);
    auto* edit = Child<QLineEdit>(frame, "BackgroundFileNameEdit");
    EXPECT_EQ(edit->text(), nextFile);
    // A missing file reads red, as red as reads on the field.
    const QColor text = edit->palette().color(QPalette::Text);
    // Hue 0 is red, and 4.5 is the minimum contrast against the field's base colour.
    EXPECT_EQ(text.hslHue(), 0);
    EXPECT_GE(zctest::ContrastRatio(text, edit->palette().color(QPalette::Base)), 4.5);
}

TEST_F(GCodeViewPageTest, ASavedThemeLoadsBackAfterChanges) {
    QTemporaryDir dir;
    TProgramSettingsFrame frame(messages, settings);
    // The settings are changed after the frame is built, so the save reads the current settings
    // rather than the page.
    settings.GridColor = 0x010203;
    settings.EditorKeywordColor = 0x040506;
    settings.PathLineSize = 25;
    nextFile = dir.filePath(QStringLiteral("look.zth"));
    Child<QPushButton>(frame, "SaveThemeButton")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests.front().Save);
    EXPECT_EQ(requests.front().Title, "Theme Save");
    EXPECT_EQ(requests.front().DefaultSuffix, "zth");
    ASSERT_TRUE(QFile::exists(nextFile));

    nextColor = QColor(Qt::green);
    Press(Child<TColorSwatch>(frame, "GridColorEdit"));
    // Green is stored as 0x00FF00, since it sits in the middle byte either way.
    EXPECT_EQ(settings.GridColor, 0x00FF00);
    settings.EditorKeywordColor = 0;
    settings.PathLineSize = 2;

    Child<QPushButton>(frame, "LoadThemeButton")->click();
    EXPECT_EQ(requests.back().Title, "Theme Load");
    EXPECT_FALSE(requests.back().Save);
    // Loading restores all three values and refreshes the swatch.
    EXPECT_EQ(settings.GridColor, 0x010203);
    EXPECT_EQ(settings.EditorKeywordColor, 0x040506);
    EXPECT_EQ(settings.PathLineSize, 25);
    EXPECT_EQ(Child<TColorSwatch>(frame, "GridColorEdit")->Color(), 0x010203);

    // A file that is no theme changes nothing and says nothing.
    nextFile = dir.filePath(QStringLiteral("broken.zth"));
    QFile broken(nextFile);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a theme");
    broken.close();
    // Set just before loading the broken file, so that an unchanged value shows nothing was
    // applied.
    settings.GridColor = 0x0A0B0C;
    Child<QPushButton>(frame, "LoadThemeButton")->click();
    EXPECT_EQ(settings.GridColor, 0x0A0B0C);
}

TEST_F(GCodeViewPageTest, AFailedThemeSaveSaysSo) {
    QTemporaryDir dir;
    TProgramSettingsFrame frame(messages, settings);
    // The folder does not exist, so saving fails and one question titled "Theme Save" must be
    // asked.
    nextFile = dir.filePath(QStringLiteral("no/such/folder/look.zth"));
    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Theme Save"));
    Child<QPushButton>(frame, "SaveThemeButton")->click();
    ASSERT_EQ(seam.Asked().size(), 1u);
    // The message names the path that failed.
    EXPECT_EQ(seam.Asked().front().Content,
              QStringLiteral("The file ' %1 ' could not be saved.").arg(nextFile));
}

} // namespace
