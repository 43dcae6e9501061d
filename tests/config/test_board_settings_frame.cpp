// The board settings editor's widgets on the offscreen platform: the phased start, the
// handlers storing into the set, retranslation, the macro file and leaving the page.

#include "osAnsiText.h"
#include "osControllerSettings.h"
#include "osControllerSettingsControls.h"
#include "osControllerSettingsFrame.h"
#include "osControllerSettingsRules.h"
#include "osGCodeEditor.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osSwitchToggle.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include "ZcDialogSeam.h"
#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Creating the frame is kept out of SetUp, so tests can change the set before the frame is made
// (for example JogControllerType or MistInputNum). The macros folder is passed as the frame's
// folder, where the macro tests place tool_change.ngc.
class BoardSettingsFrameTest : public ::testing::Test {
public:
    void SetUp() override { macros = zctest::MakeSubDir(QStringLiteral("macros")); }

    void Create() {
        window = std::make_unique<QWidget>();
        window->resize(1600, 1000);
        frame = new TControllerSettingsFrame(&messages, &settings, nullptr, macros, window.get());
        // Technician mode is turned off before the frame is shown.
        frame->SetTechnicianMode(false);
        frame->resize(window->size());
        window->show();
    }
    // Turns the event loop until the start has run through (each phase is one tick).
    void Live() {
        for (int i = 0; i < 50 && frame->InInit(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(frame->InInit());
    }
    // qobject_cast gives null for a missing name or a wrong type. EXPECT_NE only records that with
    // the name, so callers still guard with ASSERT before use.
    template <typename T> T* Control(const char* name) {
        T* c = qobject_cast<T*>(frame->FindControl(QLatin1String(name)));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Return commits the text, just as a user confirming the box would.
    static void Enter(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    int32_t Get(const char* key) const { return settings.GetValueByName(std::string_view(key)); }

    QString macros;
    TControllerSettings settings;
    TMessagesManager messages;
    std::unique_ptr<QWidget> window;
    TControllerSettingsFrame* frame = nullptr;
};

// The frame is shown without waiting for its start, so the title "Recovering Data..." is still up.
TEST_F(BoardSettingsFrameTest, RecoveringDataUntilTheLastPhase) {
    Create();
    auto* title = frame->findChild<QLabel*>(QStringLiteral("TitleLabel"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Recovering Data..."));
    // Up to phase 4 the start is not finished. The check below shows that the controls are built
    // and bound there but neither filled from the set nor storing into it.
    for (int i = 0; i < 50 && frame->InitPhase() < 4; ++i)
        QApplication::processEvents();
    ASSERT_EQ(frame->InitPhase(), 4);
    ASSERT_TRUE(frame->InInit());
    EXPECT_TRUE(title->isVisible());
    // Built and bound, but nothing read or stored yet.
    frame->SelectSection(1);
    frame->RefreshSection();
    auto* pulse = Control<QLineEdit>("XPulse");
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->text().isEmpty());
    // The entry is ignored during the start, so XPulse keeps its default 400. Once the start
    // finishes, the box shows that value and the title is hidden.
    Enter(pulse, QStringLiteral("777"));
    EXPECT_EQ(Get("XPulse"), 400);
    Live();
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(pulse->text(), QStringLiteral("400"));
}

TEST_F(BoardSettingsFrameTest, EditStoresOnEnterAndRefusesOutOfBounds) {
    Create();
    Live();
    frame->SelectSection(1);
    auto* pulse = Control<QLineEdit>("XPulse");
    ASSERT_NE(pulse, nullptr);
    // The box takes an expression: "10*2" is stored as 20, and the box then shows the result.
    Enter(pulse, QStringLiteral("10*2"));
    EXPECT_EQ(Get("XPulse"), 20);
    EXPECT_EQ(pulse->text(), QStringLiteral("20"));
    {
        // The seam lives only in this block. It expects the one out-of-bounds dialog caused by "0"
        // and answers it with the first button.
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Entered value out of bounds"));
        Enter(pulse, QStringLiteral("0"));
    }
    // After the refusal, both the stored value and the box go back to 20.
    EXPECT_EQ(Get("XPulse"), 20);
    EXPECT_EQ(pulse->text(), QStringLiteral("20"));
    // The derived figures follow the stored value.
    EXPECT_EQ(Control<QLabel>("XMinMovement")->text(), QStringLiteral("0.05  "));
}

TEST_F(BoardSettingsFrameTest, LeavingABoxStoresAsEnterDoes) {
    Create();
    Live();
    frame->SelectSection(1);
    // On the offscreen platform, focus changes only count once the window is active, so the test
    // waits for that first.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* pulse = Control<QLineEdit>("XPulse");
    auto* measure = Control<QLineEdit>("XMeasure");
    ASSERT_TRUE(pulse && measure);
    pulse->setFocus();
    pulse->setText(QStringLiteral("500"));
    // Moving focus away stores the typed 500 with no Return key.
    measure->setFocus();
    EXPECT_EQ(Get("XPulse"), 500);
}

TEST_F(BoardSettingsFrameTest, RefusedGridEntryKeepsTheCellOpen) {
    Create();
    Live();
    frame->SelectSection(16);
    QTableView* grid = frame->GridView(bgrdAdvanced);
    ASSERT_NE(grid, nullptr);
    // Row 4, column 1 is the value cell of advanced parameter 4, which starts at 0.
    const QModelIndex cell = grid->model()->index(4, 1);
    // Events are processed first so a newly opened or closed editor is settled. Then the only
    // visible line edit in the viewport is taken as the open cell editor.
    const auto openEditor = [&]() -> QLineEdit* {
        QApplication::processEvents();
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    // clang-format off
    const struct { Qt::Key Key; const char* Entry; bool StaysOpen; double Stored; } cases[] = {
        {Qt::Key_Return, "12,5", true,  0.0},
        {Qt::Key_Tab,    "abc",  true,  0.0},
        {Qt::Key_Enter,  "NAN",  true,  0.0},
        {Qt::Key_Return, "12.5", false, 12.5},
        {Qt::Key_Tab,    "7",    false, 7.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(QLatin1String(c.Entry));
        QTest::keyClick(editor, c.Key);
        QLineEdit* after = openEditor();
        // An accepted Tab opens the next cell's editor, not this one again.
        EXPECT_EQ(after == editor, c.StaysOpen);
        if (c.StaysOpen) {
            EXPECT_EQ(after->text(), QLatin1String(c.Entry));
        }
        if (after) {
            // Leaving the cell another way closes it with the old value.
            QTest::keyClick(after, Qt::Key_Escape);
            EXPECT_EQ(openEditor(), nullptr);
        }
        EXPECT_EQ(settings.GetAdvancedParameters(4), c.Stored);
    }
}

TEST_F(BoardSettingsFrameTest, ListsStoreTheirValues) {
    Create();
    Live();
    frame->SelectSection(1);
    auto* index = Control<QComboBox>("XHomingIndexInputNum");
    ASSERT_NE(index, nullptr);
    // The 129 items are "None" at index 0 followed by the numbers 1 to 128, so the item index
    // equals the stored number.
    ASSERT_EQ(index->count(), 129);
    // Emitting activated directly stands for the user picking that item.
    emit index->activated(128);
    EXPECT_EQ(Get("XHomingIndexInputNum"), 128);
    emit index->activated(0);
    EXPECT_EQ(Get("XHomingIndexInputNum"), 0);
    EXPECT_EQ(index->itemText(0), QStringLiteral("None"));

    // The axis types carry their value: the item index is not the stored value.
    settings.SetValueByName(QStringLiteral("KinematicsModel"), 1);
    frame->RefreshSection();
    auto* aType = Control<QComboBox>("AAxisType_IDX");
    ASSERT_NE(aType, nullptr);
    // The item is found by its data, 4, because its position in the list is not the value that
    // gets stored.
    const int table = aType->findData(4);
    ASSERT_GE(table, 0);
    emit aType->activated(table);
    EXPECT_EQ(Get("AAxisType"), 4);
    EXPECT_TRUE(Control<QTabWidget>("AxesPageControl")->isTabVisible(4));

    // Every combo box in the frame with exactly 129 items is counted. 146 of them are expected.
    int numberLists = 0;
    for (QComboBox* c : frame->findChildren<QComboBox*>())
        numberLists += c->count() == 129;
    EXPECT_EQ(numberLists, 146);
}

TEST_F(BoardSettingsFrameTest, AliasWritesItsTwinAndBothShowIt) {
    Create();
    Live();
    frame->SelectSection(3);
    // Typing into the alias box stores into SpindleMaxSpeed, and both boxes then show the new
    // value.
    Enter(Control<QLineEdit>("SpindleMaxSpeed_ALIAS"), QStringLiteral("4000"));
    EXPECT_EQ(Get("SpindleMaxSpeed"), 4000);
    EXPECT_EQ(Control<QLineEdit>("SpindleMaxSpeed")->text(), QStringLiteral("4000"));
    EXPECT_EQ(Control<QLineEdit>("SpindleMaxSpeed_ALIAS")->text(), QStringLiteral("4000"));
}

TEST_F(BoardSettingsFrameTest, HandwheelEnablesControllerZeroAtOnce) {
    // With JogControllerType at 0, the zero checkbox starts disabled.
    settings.SetValueByName(QStringLiteral("JogControllerType"), 0);
    Create();
    Live();
    frame->SelectSection(5);
    auto* zero = Control<QCheckBox>("EnableJogControllerZero");
    ASSERT_NE(zero, nullptr);
    EXPECT_FALSE(zero->isEnabled());
    auto* type = Control<QComboBox>("JogControllerType");
    // Picking "Handwheel A/B" stores 1 and enables the checkbox at once, with no call to
    // RefreshSection in between.
    emit type->activated(type->findText(QStringLiteral("Handwheel A/B")));
    EXPECT_EQ(Get("JogControllerType"), 1);
    EXPECT_TRUE(zero->isEnabled());
    zero->click();
    EXPECT_EQ(Get("EnableJogControllerZero"), 1);
}

TEST_F(BoardSettingsFrameTest, LogicToggleStoresOnlyUserChanges) {
    // An input number of 2 makes the logic toggle enabled with the Base background.
    settings.SetValueByName(QStringLiteral("MistInputNum"), 2);
    Create();
    Live();
    frame->SelectSection(8);
    auto* logic = Control<TSwitchToggle>("MistInputLogic");
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(logic->isEnabled());
    EXPECT_EQ(logic->BackgroundRole(), QPalette::Base);
    QTest::mouseClick(logic, Qt::LeftButton);
    EXPECT_EQ(Get("MistInputLogic"), 1);
    // Once the input number is set back to 0 and the section is refreshed, the toggle is disabled
    // and uses the Button background.
    settings.SetValueByName(QStringLiteral("MistInputNum"), 0);
    frame->RefreshSection();
    EXPECT_FALSE(logic->isEnabled());
    EXPECT_EQ(logic->BackgroundRole(), QPalette::Button);
}

TEST_F(BoardSettingsFrameTest, LinearizationElementsAreChecked) {
    // With 5 points set, the boxes ARRAY_01 to ARRAY_05 are in use. ARRAY_01 maps to element 0,
    // and ARRAY_06 is disabled.
    settings.SetValueByName(QStringLiteral("ScanLaserLinearizationPoints"), 5);
    Create();
    Live();
    frame->SelectSection(11);
    auto* p = Control<QLineEdit>("ScanLaserLinearizationPs_ARRAY_01");
    auto* m = Control<QLineEdit>("ScanLaserLinearizationMs_ARRAY_01");
    ASSERT_TRUE(p && m);
    {
        // Both entries are over their bound (2000.001 and 4097), so each one opens an
        // out-of-bounds dialog and stores nothing.
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Entered value out of bounds"));
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Entered value out of bounds"));
        Enter(p, QStringLiteral("2000.001"));
        Enter(m, QStringLiteral("4097"));
    }
    EXPECT_EQ(settings.GetScanLaserLinearizationPs(0), 0);
    EXPECT_EQ(settings.GetScanLaserLinearizationMs(0), 0);
    // Ps is stored at 1000 times the typed figure, so 1.5 becomes 1500. Ms takes 4096, which is
    // exactly at its bound.
    Enter(p, QStringLiteral("1.5"));
    Enter(m, QStringLiteral("4096"));
    EXPECT_EQ(settings.GetScanLaserLinearizationPs(0), 1500);
    EXPECT_EQ(settings.GetScanLaserLinearizationMs(0), 4096);
    EXPECT_FALSE(Control<QLineEdit>("ScanLaserLinearizationPs_ARRAY_06")->isEnabled());
}

TEST_F(BoardSettingsFrameTest, MillimetresEvenInInchMode) {
    // Even when the units provider reports inches, the limit is shown as 1000.0 with the unit mm.
    // The provider is cleared at the end so other tests are unaffected.
    SetUnitsModeProvider([] { return unmdINCH; });
    Create();
    Live();
    frame->SelectSection(1);
    EXPECT_EQ(Control<QLineEdit>("XMaxLimit")->text(), QStringLiteral("1000.0"));
    EXPECT_EQ(Control<QLabel>("XMaxLimitUnit")->text(), QStringLiteral("mm"));
    SetUnitsModeProvider({});
}

TEST_F(BoardSettingsFrameTest, MacroReadsBackByteForByte) {
    // The macro holds bytes above 0x7F. After conversion back to bytes, the editor text must match
    // the file exactly.
    const QByteArray bytes = "; tool change \xB0 r\xE9gl\xE9\nM6\n";
    zctest::WriteFileBytes(macros + QStringLiteral("/tool_change.ngc"), bytes);
    Create();
    Live();
    QByteArray back;
    ASSERT_TRUE(AnsiTextToBytes(frame->MacroText(), back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(frame->MacroFileUnreadable());
}

// SAVE leaves a missing macro missing (an M6 then names it) unless one was typed.
TEST_F(BoardSettingsFrameTest, MissingMacroGivesAnEmptyEditorAndStaysMissing) {
    // With no macro file, the editor is empty and not marked unreadable. MacroTextForSave is null
    // rather than just empty, which is how a save knows to leave the file missing.
    Create();
    Live();
    EXPECT_TRUE(frame->MacroText().isEmpty());
    EXPECT_FALSE(frame->MacroFileUnreadable());
    EXPECT_TRUE(frame->MacroTextForSave().isNull());
    frame->CustomMacroEditor()->setFocus();
    // Once text has been typed, the save text is exactly what was typed.
    QTest::keyClicks(frame->CustomMacroEditor(), QStringLiteral("M6"));
    EXPECT_EQ(frame->MacroTextForSave(), QStringLiteral("M6"));
}

TEST_F(BoardSettingsFrameTest, LeavingWithRefusedTextAsksAndStoresNothing) {
    Create();
    Live();
    frame->SelectSection(1);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* pulse = Control<QLineEdit>("XPulse");
    pulse->setFocus();
    ASSERT_TRUE(pulse->hasFocus());
    // The "0" is typed but never committed. Deleting the frame while the box has focus must
    // neither ask anything nor store the value.
    pulse->setText(QStringLiteral("0"));
    // No dialog is expected: the seam fails the test on any.
    zctest::TDialogSeam seam;
    frame->hide();
    // Deleting the child also removes it from the window's children. Clearing the pointer keeps
    // the fixture from holding a dangling address.
    delete frame;
    frame = nullptr;
    EXPECT_TRUE(seam.Asked().empty());
    EXPECT_EQ(Get("XPulse"), 400);
}

TEST_F(BoardSettingsFrameTest, EveryAddressedNameIsInTheFrame) {
    // A kinematics model and an enabled torch are set before the frame is made, and then every
    // section's rules are evaluated.
    settings.SetValueByName(QStringLiteral("KinematicsModel"), 4);
    settings.SetValueByName(QStringLiteral("PTorchEnabled"), 1);
    Create();
    Live();
    for (int section = 0; section < BoardSettingsSectionCount; ++section) {
        // Each control name the rules address for a section, and each name in
        // BoardControlObjectNames, must resolve in the built frame.
        const TBoardSettingsSectionDisplay d = RefreshSectionRules(section, settings, {});
        for (auto it = d.Controls.cbegin(); it != d.Controls.cend(); ++it)
            EXPECT_NE(frame->FindControl(it.key()), nullptr) << it.key().toStdString();
    }
    for (const QString& name : BoardControlObjectNames())
        EXPECT_NE(frame->FindControl(name), nullptr) << name.toStdString();
}

class BoardSettingsFrameGermanTest : public BoardSettingsFrameTest {
public:
    // A small catalog is written into a temporary locale folder. The entry with an empty key
    // carries the header with the charset, and four strings get German texts. The language starts
    // as "en".
    void SetUp() override {
        BoardSettingsFrameTest::SetUp();
        oldFolder = GetTranslationLocaleFolder();
        const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
        zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                               zctest::BuildMoCatalog({
                                   {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                                   {"Axes", "Achsen"},
                                   {"Lathe", "Drehmaschine"},
                                   {"Machine", "Maschine"},
                                   {"None", "Keiner"},
                               }));
        SetTranslationLocaleFolder(folder);
        SetTranslationLanguage(QStringLiteral("en"));
    }
    // English and the old locale folder are put back, so the German texts cannot leak into later
    // tests.
    void TearDown() override {
        SetTranslationLanguage(QStringLiteral("en"));
        SetTranslationLocaleFolder(oldFolder);
    }
    QString oldFolder;
    TGNURetranslateManager retranslate;
};

TEST_F(BoardSettingsFrameGermanTest, LanguageChangeKeepsSectionAndSelections) {
    settings.SetValueByName(QStringLiteral("MachineType"), 1);
    Create();
    Live();
    frame->SelectSection(1);
    auto* type = Control<QComboBox>("MachineType");
    ASSERT_EQ(type->currentIndex(), 1);
    // As the desktop changes the language.
    TGNURetranslateManager::ChangeCurrentLanguage(QStringLiteral("de"));
    retranslate.Retranslate();
    // The new texts must appear in the section tree, the list items, the tab (padded with a space
    // on each side) and the "None" items. The current section and the list selection must stay the
    // same.
    EXPECT_EQ(frame->PanelsView()->topLevelItem(1)->text(0), QStringLiteral("Achsen"));
    EXPECT_EQ(type->itemText(1), QStringLiteral("Drehmaschine"));
    EXPECT_EQ(type->currentIndex(), 1);
    EXPECT_EQ(Control<QTabWidget>("AxesPageControl")->tabText(0), QStringLiteral(" Maschine "));
    EXPECT_EQ(Control<QComboBox>("XHomingIndexInputNum")->itemText(0), QStringLiteral("Keiner"));
    EXPECT_EQ(frame->NodeIndex(), 1);
    EXPECT_EQ(frame->PanelsView()->currentItem(), frame->PanelsView()->topLevelItem(1));
}

} // namespace
