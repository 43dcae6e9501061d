// The Connection, Service Servers and Access Levels pages of the program settings
// editor on the offscreen platform: entry through the real widgets, the board IP set-up
// through its seams, and the master password through the real access level window.

#include "osAccessLevelManager.h"
#include "osAccessLevelView.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsDescriptions.h"
#include "osProgramSettingsFrame.h"
#include "osProgramSettingsPages.h"
#include "osTranslate.h"

#include "ZcDialogSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Tests the program settings editor's Connection, Service Servers, Access Levels, DRO View and
// Custom Descriptions pages by driving the frame's real child widgets, found by object name. After
// each action they check both the widget state and the TProgramSettings, TMessagesManager or
// TAccessLevelManager behind it. The fixture owns the settings, messages and retranslate objects
// that each frame is built over. Its Machine helper builds a TProgramSettingsMachine whose
// callbacks count disconnections and create board IP dialogs that reject themselves on the next
// event loop turn. Questions are answered through a zctest::TDialogSeam scoped around the click
// that should ask. The master password window is answered by a zero-delay timer, queued before the
// click that opens it, which finds the modal TAccessLevelView and fills it in.
const QString kConnectionActive = QStringLiteral("Connection already active");

// Finds a descendant by type and object name. A missing one records a non-fatal failure naming it
// and returns null, so tests that go on to dereference the widget add ASSERT_NE on the result
// first.
template <class W> W* Child(QWidget& Parent, const char* Name) {
    W* w = Parent.findChild<W*>(QLatin1String(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

// Selects the whole text first so the typed keys replace the old value instead of being appended.
// Nothing here finishes the edit: callers press Return or emit editingFinished themselves.
void Type(QLineEdit* Edit, const QString& Text) {
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

// The fixture members are built before the test body's local frame and outlive it. The Machine
// callbacks capture this, so they write into these counters.
class ProgramSettingsPagesTest : public ::testing::Test {
protected:
    // A board IP set-up that closes at once and records what it saw.
    TProgramSettingsMachine Machine(TConnectionState State, bool DisconnectAnswer) {
        TProgramSettingsMachine machine;
        // The connection state is fixed for the whole test by the value captured here.
        machine.ConnectionState = [State] { return State; };
        // Counts every disconnection request and returns the case's answer. False stands for the
        // disconnection being declined, so the set-up must not go on to the dialog.
        machine.DisconnectBoard = [this, DisconnectAnswer] {
            ++disconnects;
            return DisconnectAnswer;
        };
        // Ownership of the dialog goes to the caller through the unique_ptr. Only a QPointer is
        // kept, which turns null once the caller frees the dialog;
        // ChangeIPWhileDisconnectedAsksNothing checks this.
        machine.BoardIPDialog = [this](QWidget* Parent) {
            auto dialog = std::make_unique<QDialog>(Parent);
            dialogs.push_back(dialog.get());
            // The zero-delay timer fires only once an event loop runs while the dialog exists. It
            // records whether the editor frame was visible at that moment, then rejects the dialog
            // so it ends without input. Because the timer's context is the dialog, it is dropped
            // if the dialog is destroyed before firing.
            QTimer::singleShot(0, dialog.get(), [this, d = dialog.get()] {
                editorVisibleMeanwhile = frameUnderTest && frameUnderTest->isVisible();
                d->reject();
            });
            return dialog;
        };
        return machine;
    }

    TGNURetranslateManager retranslate;
    TProgramSettings settings;
    TMessagesManager messages;
    int disconnects = 0;
    std::vector<QPointer<QDialog>> dialogs;
    // Set only by tests that care about visibility; while it is null, the callback records false.
    QPointer<TProgramSettingsFrame> frameUnderTest;
    // Starts true, so an expectation of false holds only if the dialog callback actually ran and
    // saw the frame hidden.
    bool editorVisibleMeanwhile = true;
};

TEST_F(ProgramSettingsPagesTest, TheTreeListsThePagesInTheirOrder) {
    TProgramSettingsFrame frame(messages, settings);
    QTreeWidget* tree = frame.PanelsView();
    QStringList captions;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        captions << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(captions,
              (QStringList{"General", "Controls", "Compiler", "Language", "Connection", "Service Servers",
                           "DRO View", "GCode View", "Top Toolbar", "Left Toolbar", "Overrides View",
                           "Access Levels", "Custom Alarms", "Custom Descriptions"}));
    // Index 11 is "Access Levels" in the list above. isVisibleTo is relative to the frame, so the
    // check works without the frame ever being shown.
    tree->setCurrentItem(tree->topLevelItem(11));
    EXPECT_TRUE(frame.Panel(pspAccessLevels)->isVisibleTo(&frame));
    EXPECT_FALSE(frame.Panel(pspConnection)->isVisibleTo(&frame));
}

TEST_F(ProgramSettingsPagesTest, TheAddressIsStoredWithItsPortOrRefused) {
    TProgramSettingsFrame frame(messages, settings);
    auto* ip = Child<QLineEdit>(frame, "ResourceIPEdit");
    // The address shown before any edit is the settings' default.
    EXPECT_EQ(ip->text(), "192.168.0.253");
    // An address with a port suffix is accepted and stored exactly as typed.
    Type(ip, QStringLiteral("10.0.0.1:5001"));
    QTest::keyClick(ip, Qt::Key_Return);
    EXPECT_EQ(settings.ResourceIP, "10.0.0.1:5001");

    // The seam starts only here, after the valid entry, which was not expected to ask anything.
    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Invalid data format"));
    // 256 does not fit in one address octet, so the entry must be refused with one question.
    Type(ip, QStringLiteral("256.1.1.1"));
    QTest::keyClick(ip, Qt::Key_Return);
    emit ip->editingFinished(); // the focus leaving after the dialog asks nothing more
    EXPECT_EQ(seam.Asked().size(), 1u);
    // A refused entry leaves the stored address as it was and puts the previous text back in the
    // field.
    EXPECT_EQ(settings.ResourceIP, "10.0.0.1:5001");
    EXPECT_EQ(ip->text(), "10.0.0.1:5001");
}

TEST_F(ProgramSettingsPagesTest, TheAdapterListShowsTheLocalAdapters) {
    TProgramSettingsFrame frame(messages, settings);
    auto* list = Child<QTreeWidget>(frame, "NetworkAdapters");
    // The expected list comes from calling GetLocalNetworkAdapters directly, so the count depends
    // on the host running the test.
    const TNetworkAdapterArray adapters = GetLocalNetworkAdapters();
    ASSERT_EQ(list->topLevelItemCount(), adapters.size());
    ASSERT_EQ(list->columnCount(), 3);
    bool loopback = false;
    // Column 0 holds the address, and a loopback adapter is assumed to exist on any host.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        loopback = loopback || list->topLevelItem(i)->text(0) == "127.0.0.1";
    EXPECT_TRUE(loopback);
    // Refreshing the list rebuilds it rather than appending, so the count is unchanged.
    Child<QPushButton>(frame, "UpdateListButton")->click();
    EXPECT_EQ(list->topLevelItemCount(), adapters.size());
}

TEST_F(ProgramSettingsPagesTest, ChangeIPWhileDisconnectedAsksNothing) {
    TProgramSettingsFrame frame(messages, settings);
    frameUnderTest = &frame;
    frame.show();
    // The machine is set after show() so that the set-up's hiding and re-showing of the frame can
    // be observed.
    frame.SetMachine(Machine(cncs_Disconnected, true));
    zctest::TDialogSeam seam; // any question fails the test
    Child<QPushButton>(frame, "ChangeCNCBoardIPLabelButton")->click();
    // The disconnection is requested even when the state is already disconnected.
    EXPECT_EQ(disconnects, 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs.front().isNull()); // freed
    // The frame was hidden while the board IP dialog ran and is shown again afterwards.
    EXPECT_FALSE(editorVisibleMeanwhile);
    EXPECT_TRUE(frame.isVisible());
}

struct TChangeIPCase {
    const char* Name;
    // The seam's result value; TaskDialogFirstButtonResult is "Continue", the next value "Abort".
    int Answer;            // to "Connection already active"
    bool DisconnectAnswer; // the desktop's disconnection (false: the job question said NO)
    // Expected count of DisconnectBoard calls, and below it the expected count of board IP dialogs
    // built.
    int Disconnects;
    size_t Dialogs;
};

class ChangeIPTest : public ProgramSettingsPagesTest, public ::testing::WithParamInterface<TChangeIPCase> {};

TEST_P(ChangeIPTest, ConnectedAsksFirst) {
    const TChangeIPCase& c = GetParam();
    TProgramSettingsFrame frame(messages, settings);
    frameUnderTest = &frame;
    frame.show();
    frame.SetMachine(Machine(cncs_Connected, c.DisconnectAnswer));
    zctest::TDialogSeam seam;
    seam.Expect(c.Answer, kConnectionActive);
    Child<QPushButton>(frame, "ChangeCNCBoardIPLabelButton")->click();
    // Exactly one question is asked in every row, whatever it is answered.
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked().front().Buttons, (QStringList{"Continue", "Abort"}));
    EXPECT_EQ(seam.Asked().front().Content,
              "Found an already active connection with a CNC Board which need to be closed.");
    // Abort and Closed expect no disconnection and no dialog. Continue expects one of each.
    // ContinueJobKept still disconnects once, but the false answer stops the dialog from being
    // built.
    EXPECT_EQ(disconnects, c.Disconnects);
    EXPECT_EQ(dialogs.size(), c.Dialogs);
    EXPECT_TRUE(frame.isVisible());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ChangeIPTest, ::testing::Values(
    TChangeIPCase{"Abort",          TaskDialogFirstButtonResult + 1, true,  0, 0},
    TChangeIPCase{"Closed",         TaskDialogCancelled,             true,  0, 0},
    TChangeIPCase{"Continue",       TaskDialogFirstButtonResult,     true,  1, 1},
    TChangeIPCase{"ContinueJobKept", TaskDialogFirstButtonResult,    false, 1, 0}),
    [](const ::testing::TestParamInfo<TChangeIPCase>& info) { return std::string(info.param.Name); });
// clang-format on

TEST_F(ProgramSettingsPagesTest, ChangeIPFollowsFeatureFour) {
    // The master password is set so that access levels apply; it is never entered here, so the
    // page stays locked.
    settings.AccessLevelManager->ChangeMasterPassowrd(QStringLiteral("m1"));
    // Raising the change-board-IP feature to the technical level disables only the button and its
    // label. The IP field itself stays editable.
    settings.AccessLevelManager->GetInfoFromID(ChangeBoardIPFeature)->Level = alvl_Technical;
    TProgramSettingsFrame frame(messages, settings);
    EXPECT_FALSE(Child<QPushButton>(frame, "ChangeCNCBoardIPLabelButton")->isEnabled());
    EXPECT_FALSE(Child<QLabel>(frame, "ChangeCNCBoardIPLabel")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(frame, "ResourceIPEdit")->isEnabled());
}

TEST_F(ProgramSettingsPagesTest, DROGroupsThroughTheWidgets) {
    TProgramSettingsFrame frame(messages, settings);
    auto* visible = Child<QCheckBox>(frame, "TargetFeedVisibleEdit");
    auto* customized = Child<QCheckBox>(frame, "TargetFeedCustomizedEdit");
    auto* factor = Child<QLineEdit>(frame, "TargetFeedFactorEdit");
    auto* description = Child<QLineEdit>(frame, "TargetFeedCustomDescriptionEdit");
    // The formula "[ CNC Value * " factor "+" offset " ]", closed after the offset.
    auto* closing = Child<QLabel>(frame, "TargetFeedOffsetAfterLabel");
    // Asserted because the label is dereferenced on the next line.
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->text(), " ]");
    EXPECT_EQ(Child<QLabel>(frame, "TargetFeedFactorLabel")->text(), "[ CNC Value * ");
    EXPECT_FALSE(customized->isEnabled()); // "Target Feed" is hidden by default
    // Making the field visible enables only the customise check; the factor and the closing label
    // still wait for that check.
    visible->click();
    EXPECT_TRUE(customized->isEnabled());
    EXPECT_FALSE(factor->isEnabled());
    EXPECT_FALSE(closing->isEnabled());
    customized->click();
    EXPECT_TRUE(factor->isEnabled());
    EXPECT_TRUE(closing->isEnabled());
    // "1/3" is evaluated as an expression; the exact quotient is stored and shown back with twelve
    // decimals.
    Type(factor, QStringLiteral("1/3"));
    QTest::keyClick(factor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(settings.TargetFeedFactor, 1.0 / 3);
    EXPECT_EQ(factor->text(), "0.333333333333");
    // Surrounding spaces are trimmed, and the text is stored in the messages under the
    // DRO_TargetFeed_Description key for the current language.
    Type(description, QStringLiteral("  Feed at tip "));
    QTest::keyClick(description, Qt::Key_Return);
    EXPECT_EQ(messages.GetValue(GetTranslationLanguage(), "DRO_TargetFeed_Description"), "Feed at tip");
    // Hiding the field again disables the customise check but keeps it checked, and the
    // description follows it into the disabled state.
    visible->click();
    EXPECT_FALSE(customized->isEnabled());
    EXPECT_TRUE(customized->isChecked());
    EXPECT_FALSE(description->isEnabled());
    auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("DROViewPageControl"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(Child<QLabel>(frame, "DROViewNoteLabel1")->text(),
              "PS: The custom fields \"Description & Units\" will use the current selected language.");
}

TEST_F(ProgramSettingsPagesTest, CustomDescriptionsReadAndWriteTheirTexts) {
    const QString before = GetTranslationLanguage();
    // The grids read and write the current language, so it is fixed to "en" here and put back at
    // the end.
    SetTranslationLanguage(QStringLiteral("en"));
    messages.SetValue("en", "UserInput1", "Door switch");
    // Stored only for Italian, so the English grid must show this row empty.
    messages.SetValue("it", "UserInput2", "Interruttore");
    TProgramSettingsFrame frame(messages, settings);
    int changes = 0;
    // Counts the frame's SettingsChanged signal, once per accepted grid edit.
    QObject::connect(&frame, &TProgramSettingsFrame::SettingsChanged, [&] { ++changes; });
    const struct {
        const char* Grid;
        int Rows;
        const char* Last;
    } grids[] = {{"UserInputDescriptions", 128, "UserInput128"},
                 {"UserOutputDescriptions", 128, "UserOutput128"},
                 {"AnalogInputDescriptions", 16, "AnalogInput16"},
                 {"AnalogOutputDescriptions", 16, "AnalogOutput16"}};
    for (const auto& g : grids) {
        auto* view = Child<QTableView>(frame, g.Grid);
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* model = view->model();
        ASSERT_EQ(model->rowCount(), g.Rows) << g.Grid;
        // Column 0 shows the 1-based row number: the last row, at index Rows - 1, shows Rows, for
        // example 127 shows "128".
        EXPECT_EQ(model->data(model->index(g.Rows - 1, 0)).toString(), QString::number(g.Rows));
        // Unlike the DRO description field, grid text is stored untrimmed.
        EXPECT_TRUE(model->setData(model->index(g.Rows - 1, 1), QStringLiteral(" Last ")));
        EXPECT_EQ(messages.GetValue("en", QLatin1String(g.Last)), " Last ") << g.Grid; // as typed
        EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    }
    // One signal for each of the four grid edits above.
    EXPECT_EQ(changes, 4);
    QAbstractItemModel* inputs = Child<QTableView>(frame, "UserInputDescriptions")->model();
    EXPECT_EQ(inputs->data(inputs->index(0, 1)).toString(), "Door switch");
    EXPECT_TRUE(inputs->data(inputs->index(1, 1)).toString().isEmpty()); // Italian only
    EXPECT_EQ(inputs->headerData(1, Qt::Horizontal).toString(), "Description");
    SetTranslationLanguage(before);
}

// WholeRowsGridHeight returns Fixed plus as many whole rows as fit in Available minus Fixed. With
// 400, 30 and 24: 370 / 24 gives 15 rows, 15 × 24 = 360, and 30 + 360 = 390. The result never
// drops below Fixed, and a Row of 0 returns Available unchanged.
TEST(CustomDescriptionsGrids, HeightTakesWholeRowsOnly) {
    struct TCase {
        int Available, Fixed, Row, Height;
    };
    // clang-format off
    const TCase cases[] = {
        {400, 30, 24, 390},  // 15 rows and 10 pixels left over
        {414, 30, 24, 414},  // 16 rows exactly
        {413, 30, 24, 390},  // one pixel short of the 16th row
        {40,  30, 24, 30},   // no whole row: the header alone
        {10,  30, 24, 30},   // less than the header
        {400, 30, 0,  400},  // no row height known yet
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(WholeRowsGridHeight(c.Available, c.Fixed, c.Row), c.Height)
            << c.Available << " " << c.Fixed << " " << c.Row;
}

// Whatever the frame's height, the grids end on a row's edge above the note, all four
// equally high, also the ones on sheets that were hidden during the resize.
TEST_F(ProgramSettingsPagesTest, DescriptionGridsSnapToWholeRowsOnResize) {
    TProgramSettingsFrame frame(messages, settings);
    frame.resize(1000, 700);
    frame.show();
    QTreeWidget* tree = frame.PanelsView();
    // The last node, at index 13, opens the Custom Descriptions page.
    ASSERT_EQ(tree->topLevelItem(13)->text(0), "Custom Descriptions");
    tree->setCurrentItem(tree->topLevelItem(13));
    auto* tabs = Child<QTabWidget>(frame, "CustomDescriptionsPageControl");
    auto* note = Child<QLabel>(frame, "CustomDescriptionsNoteLabel");
    auto* inputs = Child<QTableView>(frame, "UserInputDescriptions");
    ASSERT_TRUE(tabs && note && inputs);
    // The default section size is the row height that the snapped heights must be multiples of.
    const int row = inputs->verticalHeader()->defaultSectionSize();
    ASSERT_GT(row, 0);
    const auto check = [&](int FrameHeight, QTableView* Shown) {
        // The viewport must show more than one row and end exactly on a row edge.
        const int viewport = Shown->viewport()->height();
        EXPECT_GT(viewport, row) << FrameHeight;
        EXPECT_EQ(viewport % row, 0) << FrameHeight << " viewport " << viewport;
        // Not one row more would fit above the note.
        const int bottom = Shown->mapTo(&frame, QPoint(0, Shown->height())).y();
        // The room is measured from the grid's bottom to the note's top, less a 16-pixel gap.
        // Between 0 and one row height means no further row would fit.
        const int room = note->mapTo(&frame, QPoint(0, 0)).y() - 16 - bottom;
        EXPECT_GE(room, 0) << FrameHeight;
        EXPECT_LT(room, row) << FrameHeight;
        // Every grid, including those on hidden tabs, must end up as tall as the shown one.
        for (const char* name : {"UserInputDescriptions", "UserOutputDescriptions", "AnalogInputDescriptions",
                                 "AnalogOutputDescriptions"})
            EXPECT_EQ(Child<QTableView>(frame, name)->height(), Shown->height())
                << name << " " << FrameHeight;
    };
    for (int h : {700, 707, 713, 726, 800}) {
        frame.resize(1000, h);
        // Lets the layout and the frame's resize handling run before the heights are read.
        QApplication::processEvents();
        check(h, inputs);
    }
    // Resized while the analog outputs show, then back on the user inputs.
    tabs->setCurrentIndex(3);
    frame.resize(1000, 745);
    QApplication::processEvents();
    check(745, Child<QTableView>(frame, "AnalogOutputDescriptions"));
    // Going back to the user inputs after a resize they did not see must still give the snapped
    // height.
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    check(745, inputs);
}

TEST_F(ProgramSettingsPagesTest, APIServerFieldsFollowTheSwitch) {
    TProgramSettingsFrame frame(messages, settings);
    auto* enable = Child<QCheckBox>(frame, "APIServerEnabledEdit");
    auto* port = Child<QLineEdit>(frame, "APIServerListenPortEdit");
    auto* cmd = Child<QCheckBox>(frame, "APIServerCmdCommandsGroupEnabledEdit");
    // The port, the command group and TLS are all disabled until the server is switched on.
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(cmd->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(frame, "APIServerTLSEnabledEdit")->isEnabled());
    enable->click();
    EXPECT_TRUE(settings.APIServerEnabled);
    EXPECT_TRUE(port->isEnabled());
    // The port text is stored as an integer on Return.
    Type(port, QStringLiteral("8123"));
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(settings.APIServerListenPort, 8123);
    cmd->click();
    EXPECT_TRUE(settings.APIServerCmdCommandsGroupEnabled);
    // TLS stays disabled even with the server and the command group enabled.
    EXPECT_FALSE(Child<QCheckBox>(frame, "APIServerTLSEnabledEdit")->isEnabled());
    EXPECT_NE(frame.findChild<QWidget*>(QStringLiteral("ServiceServersPageControl")), nullptr);
}

// With a master password: locked until it is entered through the real window.
TEST_F(ProgramSettingsPagesTest, TheMasterPasswordUnlocksThePage) {
    TAccessLevelManager& levels = *settings.AccessLevelManager;
    levels.ChangeMasterPassowrd(QStringLiteral("m1"));
    // Putting the API server feature at the installer level makes its page's fields lock while the
    // master password is not entered.
    levels.GetInfoFromID(APIServerSettingsFeature)->Level = alvl_Installer;
    TProgramSettingsFrame frame(messages, settings);
    frame.show();
    auto* button = Child<QPushButton>(frame, "MasterPasswordButton");
    auto* l2 = Child<QLineEdit>(frame, "PasswordL2");
    auto* l3 = Child<QLineEdit>(frame, "PasswordL3");
    auto* grid = Child<QTableWidget>(frame, "AccessLevelsGrid");
    EXPECT_EQ(frame.AccessLevelsState(), alst_MasterLocked);
    EXPECT_EQ(button->text(), "Enter Master Password");
    EXPECT_FALSE(l2->isEnabled());
    EXPECT_EQ(l2->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Child<QCheckBox>(frame, "APIServerEnabledEdit")->isEnabled());
    // The grid has one row per access level entry in the manager.
    ASSERT_EQ(grid->rowCount(), levels.GetCount());
    // Row 7 is the API server feature: column 2 carries the lock state in UserRole, and column 3
    // carries the caption.
    EXPECT_EQ(grid->item(7, 2)->data(Qt::UserRole).toInt(), ali_Open);
    EXPECT_EQ(grid->item(7, 3)->text(), "Edit of API Server Settings");
    emit grid->cellClicked(0, 2); // locked: nothing
    EXPECT_EQ(levels.GetInfo(0)->Level, alvl_EndUser);

    // Starts at a value other than the expected one, so the check shows the timer actually read
    // the window.
    TAccessLevelEditMode mode = alem_ChangeAccessLevel;
    bool keyboard = false;
    // Queued before the click: the modal window's event loop fires it, and it records the window's
    // mode and keyboard state, types the password and presses OK.
    QTimer::singleShot(0, [&] {
        auto* view = qobject_cast<TAccessLevelView*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        mode = view->AccessLevelEditMode();
        keyboard = view->TouchKeyboardVisible();
        QTest::keyClicks(view->EMPPassword(), QStringLiteral("m1"));
        view->EMPOK()->click();
    });
    button->click();
    EXPECT_EQ(mode, alem_EnterMasterPassword);
    EXPECT_TRUE(keyboard);
    EXPECT_EQ(frame.AccessLevelsState(), alst_MasterUnlocked);
    EXPECT_EQ(button->text(), "Change Master Password");
    EXPECT_TRUE(l2->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(frame, "APIServerEnabledEdit")->isEnabled());
    // Once unlocked, the API server row becomes editable.
    EXPECT_EQ(grid->item(7, 2)->data(Qt::UserRole).toInt(), ali_Editable);
    emit grid->cellClicked(0, 2);
    // A click on column 2 of row 0 now moves that entry from the end user to the installer level.
    EXPECT_EQ(levels.GetInfo(0)->Level, alvl_Installer);
    EXPECT_EQ(grid->item(0, 2)->data(Qt::UserRole).toInt(), ali_Editable);
    EXPECT_EQ(grid->item(0, 0)->data(Qt::UserRole).toInt(), ali_None);

    {
        // An empty field passed through asks nothing.
        zctest::TDialogSeam seam;
        // With focus given and nothing typed, finishing the edit must not ask a question.
        l2->setFocus();
        emit l2->editingFinished();
        EXPECT_TRUE(seam.Asked().empty());
        // The spaces around the L3 password are trimmed before it is stored.
        Type(l3, QStringLiteral(" abc "));
        QTest::keyClick(l3, Qt::Key_Return);
        EXPECT_EQ(levels.L3Password(), "abc");
        // One equal to L3 is refused with the manager's message.
        seam.Expect(0, QStringLiteral("Invalid Password"));
        Type(l2, QStringLiteral("abc"));
        QTest::keyClick(l2, Qt::Key_Return);
        EXPECT_EQ(seam.Asked().size(), 1u);
        // The refused L2 password is not stored, and the field is cleared.
        EXPECT_TRUE(levels.L2Password().isEmpty());
        EXPECT_TRUE(l2->text().isEmpty());
    }

    // Deleting the master password turns the page to the no-master state at once.
    QTimer::singleShot(0, [&] {
        auto* view = qobject_cast<TAccessLevelView*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        mode = view->AccessLevelEditMode();
        QTest::keyClicks(view->CMPCurrentPassword(), QStringLiteral("m1"));
        view->CMPOK()->click();
    });
    button->click();
    EXPECT_EQ(mode, alem_ChangeMasterPassword);
    EXPECT_EQ(frame.AccessLevelsState(), alst_NoMaster);
    EXPECT_EQ(button->text(), "Set Master Password");
    EXPECT_FALSE(l2->isEnabled());
    // Without a master password, column 0 of row 0 turns open and column 2 shows no state.
    EXPECT_EQ(grid->item(0, 0)->data(Qt::UserRole).toInt(), ali_Open);
    EXPECT_EQ(grid->item(0, 2)->data(Qt::UserRole).toInt(), ali_None);
}

TEST_F(ProgramSettingsPagesTest, ACancelledMasterWindowChangesNothing) {
    settings.AccessLevelManager->ChangeMasterPassowrd(QStringLiteral("m1"));
    TProgramSettingsFrame frame(messages, settings);
    frame.show();
    // A wrong password followed by Cancel must leave the page locked.
    QTimer::singleShot(0, [] {
        auto* view = qobject_cast<TAccessLevelView*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        QTest::keyClicks(view->EMPPassword(), QStringLiteral("wrong"));
        view->EMPCancel()->click();
    });
    Child<QPushButton>(frame, "MasterPasswordButton")->click();
    EXPECT_EQ(frame.AccessLevelsState(), alst_MasterLocked);
    EXPECT_FALSE(Child<QLineEdit>(frame, "PasswordL2")->isEnabled());
}

} // namespace
