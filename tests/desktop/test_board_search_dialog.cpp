// The "Change Board IP" dialog against the emulator's discovery listener: destination
// 127.255.255.255 (from the installation settings), the loopback adapter chosen. Each
// test's listener and search use free ports of their own instead of the program's 1460
// and 5001, so a test hears only its own boards, also beside the demo's emulator or
// another test. Only the busy-port test holds the program's local port, under a lock
// shared by every test process.

#include "osBoardSearchDialog.h"
#include "osClock.h"
#include "osDialogUtils.h"
#include "osInstallationSettings.h"
#include "osNumericKeypad.h"
#include "osTranslate.h"

#include "ZcDialogSeam.h"
#include "ZcDiscoveryPortsLock.h"
#include "ZcMoCatalog.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"

#include <BsDiscovery.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

boardsim::DiscoveryBoard Board(int32_t serial, uint8_t macLast) {
    boardsim::DiscoveryBoard b;
    b.serialNumber = serial;
    b.mac[5] = macLast;
    return b;
}

class BoardSearchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSettingsBefore = CurrentInstallationSettings();
        TInstallationSettings settings;
        ASSERT_TRUE(settings.ParseText(QStringLiteral("[discovery]\ndestination_address=127.255.255.255\n")));
        SetCurrentInstallationSettings(settings);
        UseManualClock();
        Listener = std::make_unique<boardsim::Discovery>("127.255.255.255", 0);
        std::string error;
        ASSERT_TRUE(Listener->Start(&error)) << error;
    }
    void TearDown() override {
        Dialog.reset();
        if (Listener)
            Listener->Stop();
        UseRealClock();
        SetCurrentInstallationSettings(FSettingsBefore);
    }

    // The dialog with the loopback adapter selected, searching this test's listener from
    // a free local port (ownPorts false: the program's ports).
    void Open(bool technicianDetails, bool ownPorts = true) {
        Dialog = std::make_unique<TConfiguratorView>(technicianDetails);
        // Never the limited broadcast: the destination comes from the settings above.
        ASSERT_EQ(Dialog->Search().Destination(), QHostAddress(QStringLiteral("127.255.255.255")));
        ASSERT_EQ(Dialog->Search().DestinationPort(), 1460);
        if (ownPorts) {
            Dialog->Search().SetDestination(Dialog->Search().Destination(), quint16(Listener->Port()));
            Dialog->Search().SetLocalPort(0);
        }
        auto* adapters = Child<QTreeWidget>("NetworkAdapters");
        QTreeWidgetItem* loopback = nullptr;
        for (int i = 0; i < adapters->topLevelItemCount(); ++i)
            if (adapters->topLevelItem(i)->text(0) == QStringLiteral("127.0.0.1"))
                loopback = adapters->topLevelItem(i);
        ASSERT_NE(loopback, nullptr);
        EXPECT_EQ(loopback->text(1), QStringLiteral("255.0.0.0"));
        adapters->setCurrentItem(loopback);
    }

    template <typename T> T* Child(const char* name) {
        T* child = Dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* name) {
        if (auto* label = Dialog->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
        return Child<QLineEdit>(name)->text();
    }
    QStringList ListLines() {
        QStringList lines;
        auto* list = Child<QListWidget>("KavroList");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    bool Listed(int32_t serial) {
        for (const TKavroInfo& b : Dialog->Search().Boards())
            if (b.SerialNumber == serial)
                return true;
        return false;
    }
    // Clicks Search; without "/dt" the question comes first and gets `answer`.
    void ClickSearch(bool technicianDetails, int answer = TaskDialogFirstButtonResult) {
        zctest::TDialogSeam seam;
        if (!technicianDetails)
            seam.Expect(answer, QStringLiteral("Info About Search"));
        Child<QPushButton>("Search")->click();
        if (!technicianDetails) {
            ASSERT_EQ(seam.Asked().size(), 1u);
            EXPECT_EQ(seam.Asked()[0].Buttons,
                      QStringList({QStringLiteral("Continue"), QStringLiteral("Abort")}));
        }
    }
    // Waits for the answer of the board with this serial number (the emulator answers
    // in the order of its boards, so every board before it has answered too), then
    // lets the search time run out.
    void FinishSearchAfter(int32_t lastSerial) {
        ASSERT_TRUE(zctest::WaitUntil([&] { return Listed(lastSerial); }, 10000));
        EndSearch();
    }
    void EndSearch() {
        ASSERT_TRUE(Dialog->Search().Searching());
        AdvanceManualClock(KavroSearchTimeoutMs);
        Dialog->Search().CheckTimeout();
        ASSERT_FALSE(Dialog->Search().Searching());
    }
    int RequestCount(const std::string& kind) {
        int n = 0;
        for (const auto& r : Listener->Requests())
            n += r.kind == kind;
        return n;
    }

    TInstallationSettings FSettingsBefore;
    std::unique_ptr<boardsim::Discovery> Listener;
    std::unique_ptr<TConfiguratorView> Dialog;
};

TEST_F(BoardSearchDialogTest, SearchListsTheEmulatorWithItsFields) {
    boardsim::DiscoveryBoard first = Board(100001, 0x3C);
    first.sockets = {1460, 5001, 40000, 65535, 32768, 6, 7, 8};
    boardsim::DiscoveryBoard second = Board(7, 0x07);
    second.firmwareName = "Other";
    second.firmwareMinorRelease = -3;
    second.ip = {127, 0, 0, 7};
    Listener->SetBoards({first, second});
    Open(false);

    // "Abort" in the question sends nothing.
    ClickSearch(false, TaskDialogFirstButtonResult + 1);
    EXPECT_FALSE(Dialog->Search().Searching());
    EXPECT_TRUE(Listener->Requests().empty());

    ClickSearch(false);
    ASSERT_TRUE(Dialog->Search().Searching());
    EXPECT_FALSE(Child<QPushButton>("Search")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("Write")->isEnabled());
    EXPECT_FALSE(Child<QTreeWidget>("NetworkAdapters")->isEnabled());
    FinishSearchAfter(7);
    // The request left through the loopback adapter from the search's port.
    const auto requests = Listener->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "search");
    ASSERT_NE(Dialog->Search().BoundPort(), 0);
    EXPECT_EQ(requests[0].from, "127.0.0.1:" + std::to_string(Dialog->Search().BoundPort()));

    EXPECT_EQ(ListLines(),
              QStringList({QStringLiteral("0050C21A2B3C :: 100001"), QStringLiteral("0050C21A2B07 :: 7")}));
    EXPECT_EQ(Child<QListWidget>("KavroList")->currentRow(), 0);
    EXPECT_TRUE(Child<QPushButton>("Search")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("Write")->isEnabled());
    EXPECT_EQ(Text("MACValue"), QStringLiteral("00 50 C2 1A 2B 3C"));
    EXPECT_EQ(Text("SerialNumberValue"), QStringLiteral("100001"));
    EXPECT_EQ(Text("FirmwareValue"), QStringLiteral("ZelvOS-2.4.7"));
    EXPECT_EQ(Text("IPAddressEdit"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Text("NetmaskEdit"), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(Text("GatewayEdit"), QStringLiteral("127.0.0.254"));
    // Socket values 2 to 5, above 32767 unsigned.
    EXPECT_EQ(Text("Socket1Edit"), QStringLiteral("5001"));
    EXPECT_EQ(Text("Socket2Edit"), QStringLiteral("40000"));
    EXPECT_EQ(Text("Socket3Edit"), QStringLiteral("65535"));
    EXPECT_EQ(Text("Socket4Edit"), QStringLiteral("32768"));
    // Without "/dt" only the IP address and the netmask can be changed.
    EXPECT_TRUE(Child<QLineEdit>("IPAddressEdit")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>("NetmaskEdit")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>("GatewayEdit")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>("Socket2Edit")->isEnabled());

    Child<QListWidget>("KavroList")->setCurrentRow(1);
    EXPECT_EQ(Text("SerialNumberValue"), QStringLiteral("7"));
    EXPECT_EQ(Text("FirmwareValue"), QStringLiteral("Other-2.4.-3"));
    EXPECT_EQ(Text("IPAddressEdit"), QStringLiteral("127.0.0.7"));

    // Another adapter: the boards found through this one are no longer listed.
    auto* adapters = Child<QTreeWidget>("NetworkAdapters");
    if (adapters->topLevelItemCount() > 1) {
        const int other = adapters->indexOfTopLevelItem(adapters->currentItem()) == 0 ? 1 : 0;
        adapters->setCurrentItem(adapters->topLevelItem(other));
        EXPECT_TRUE(ListLines().isEmpty());
        EXPECT_FALSE(Child<QPushButton>("Write")->isEnabled());
    }
}

TEST_F(BoardSearchDialogTest, AddressWriteChangesTheNextAnswer) {
    boardsim::DiscoveryBoard other = Board(5, 0x05);
    boardsim::DiscoveryBoard target = Board(6, 0x06);
    target.sockets = {1460, 5001, 40000, 0, 0, 0, 0, 9};
    Listener->SetBoards({other, target});
    Open(true); // "/dt": no question, gateway and sockets editable
    Dialog->SetTouchKeyboardVisible(true);
    Dialog->show();
    QApplication::setActiveWindow(Dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));

    ClickSearch(true);
    FinishSearchAfter(6);
    Child<QListWidget>("KavroList")->setCurrentRow(1);
    ASSERT_EQ(Text("SerialNumberValue"), QStringLiteral("6"));

    // The IP address typed on the keypad; OK finishes the edit and nothing else.
    auto* keypad = Dialog->findChild<TNumericKeypad*>();
    ASSERT_NE(keypad, nullptr);
    ASSERT_TRUE(keypad->isVisible());
    auto* ip = Child<QLineEdit>("IPAddressEdit");
    ip->setFocus();
    ASSERT_TRUE(zctest::WaitUntil([&] { return keypad->Target() == ip; }));
    keypad->Press(QStringLiteral("Clear"));
    for (QChar c : QStringLiteral("127.0.0.009"))
        keypad->Press(QString(c));
    keypad->Press(QStringLiteral("OK"));
    EXPECT_EQ(ip->text(), QStringLiteral("127.0.0.9")); // shown as stored
    // A socket above 32767 and a gateway typed with Return.
    auto* socket3 = Child<QLineEdit>("Socket3Edit");
    socket3->setFocus();
    socket3->setText(QStringLiteral("50000"));
    QTest::keyClick(socket3, Qt::Key_Return);
    auto* gateway = Child<QLineEdit>("GatewayEdit");
    gateway->setFocus();
    gateway->setText(QStringLiteral("127.0.0.200"));
    QTest::keyClick(gateway, Qt::Key_Return);
    // A refused entry keeps the stored value.
    auto* socket1 = Child<QLineEdit>("Socket1Edit");
    socket1->setFocus();
    socket1->setText(QStringLiteral("65536"));
    QTest::keyClick(socket1, Qt::Key_Return);
    EXPECT_EQ(socket1->text(), QStringLiteral("5001"));
    // Return pressed neither button: nothing was sent, no search runs.
    EXPECT_EQ(Listener->Requests().size(), 1u);
    EXPECT_FALSE(Dialog->Search().Searching());
    // Nothing reaches the board before Write.
    EXPECT_EQ(Listener->Boards()[1].ip, (std::array<uint8_t, 4>{127, 0, 0, 1}));

    QTest::mouseClick(Child<QPushButton>("Write"), Qt::LeftButton);
    ASSERT_TRUE(Dialog->Search().Searching());
    FinishSearchAfter(6);
    EXPECT_EQ(RequestCount("write"), 1);
    EXPECT_EQ(RequestCount("search"), 2);

    // The emulator took the addresses; the other board kept its own.
    const auto boards = Listener->Boards();
    EXPECT_EQ(boards[1].ip, (std::array<uint8_t, 4>{127, 0, 0, 9}));
    EXPECT_EQ(boards[1].gateway, (std::array<uint8_t, 4>{127, 0, 0, 200}));
    EXPECT_EQ(boards[1].sockets, (std::array<uint16_t, 8>{1460, 5001, 40000, 50000, 0, 0, 0, 9}));
    EXPECT_EQ(boards[0].ip, (std::array<uint8_t, 4>{127, 0, 0, 1}));

    // Its next answer is listed, with the same board selected again.
    EXPECT_EQ(ListLines().size(), 2);
    EXPECT_EQ(Text("SerialNumberValue"), QStringLiteral("6"));
    EXPECT_EQ(Text("IPAddressEdit"), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(Text("GatewayEdit"), QStringLiteral("127.0.0.200"));
    EXPECT_EQ(Text("Socket2Edit"), QStringLiteral("40000"));
    EXPECT_EQ(Text("Socket3Edit"), QStringLiteral("50000"));
}

TEST_F(BoardSearchDialogTest, OddAnswersHandled) {
    boardsim::DiscoveryBoard shortAnswer = Board(1, 0x01);
    shortAnswer.shortAnswer = 63;
    boardsim::DiscoveryBoard version2 = Board(2, 0x02);
    version2.protocolVersion = 2;
    boardsim::DiscoveryBoard endInFields = Board(3, 0x03);
    boardsim::PutEndInFields(endInFields);
    boardsim::DiscoveryBoard duplicate = Board(4, 0x04);
    duplicate.duplicate = true;
    boardsim::DiscoveryBoard late = Board(5, 0x05);
    late.lateMs = 1500;
    boardsim::DiscoveryBoard marker = Board(6, 0x06);
    Listener->SetBoards({shortAnswer, version2, endInFields, duplicate, late, marker});
    Open(true);

    // An answer that comes late but while the search runs is listed.
    ClickSearch(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Listed(6) && Listed(5); }, 10000));
    EXPECT_EQ(Dialog->Search().DatagramsReceived(), 7); // the duplicate twice
    EndSearch();
    EXPECT_EQ(ListLines(),
              QStringList({QStringLiteral("454E44000102 :: 1162757121"), QStringLiteral("0050C21A2B04 :: 4"),
                           QStringLiteral("0050C21A2B06 :: 6"), QStringLiteral("0050C21A2B05 :: 5")}));
    // "END" inside the binary fields does not cut the answer short.
    EXPECT_EQ(Text("MACValue"), QStringLiteral("45 4E 44 00 01 02"));
    EXPECT_EQ(Text("IPAddressEdit"), QStringLiteral("69.78.68.1"));
    EXPECT_EQ(Text("NetmaskEdit"), QStringLiteral("255.0.0.0"));

    // One that comes after the search has ended is dropped.
    const int received = Dialog->Search().DatagramsReceived();
    ClickSearch(true);
    FinishSearchAfter(6);
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return Dialog->Search().DatagramsReceived() == received + 7; }, 10000));
    EXPECT_FALSE(Listed(5));
    EXPECT_EQ(ListLines().size(), 3);
}

TEST_F(BoardSearchDialogTest, CaptionsAndCatalogTexts) {
    Open(false);
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral(" Change Board IP"));
    const std::pair<const char*, const char*> captions[] = {
        {"DeviceDataLabel", "CNC Board Data"},
        {"DirectSerialNumberSearchLabel", "Direct CNC Board Serial Number Search"},
        {"Label1", "Network Adapters [ IPv4 ]"},
        {"KavroListLabel", "CNC Board List"},
        {"MACLabel", "MAC Address"},
        {"SerialNumberLabel", "Serial Number"},
        {"FirmwareLabel", "RTOS Version"},
        {"IPAddressLabel", "IP Address"},
        {"NetmaskLabel", "Netmask"},
        {"GatewayLabel", "Gateway"},
        {"Socket1Label", "Socket 1"},
        {"Socket4Label", "Socket 4"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Text(name), QString::fromLatin1(caption)) << name;
    EXPECT_EQ(Child<QPushButton>("Search")->text(), QStringLiteral("Search"));
    EXPECT_EQ(Child<QPushButton>("Write")->text(), QStringLiteral("Write"));
    EXPECT_EQ(Child<QLineEdit>("DirectSerialNumberSearch")->toolTip(),
              QStringLiteral("For Direct Search Enter a Serial Number"));

    // The catalog is asked for each caption and for the question as stored, with its
    // line breaks as the two characters "\n".
    const QByteArray question =
        "Search Message must be routed to the right Network Adapter that CNC Boards are connected to find "
        "them, so if, after a Search, you don't find any CNC Board you must check the power supply of the "
        "CNC Boards and the LAN cable connections or retry selecting the correct Network Adapter from the "
        "list.\\n\\nPS: If you are in a Virtual Machine the Network Adapter must be in BRIDGED MODE.";
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    zctest::WriteMoCatalog(
        folder, QStringLiteral("de"),
        zctest::BuildMoCatalog({{QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                                {"Socket 3", "Anschluss 3"},
                                {question, "Suche nur am richtigen Adapter.\\nPS: Bridged."}}));
    SetTranslationLocaleFolder(folder);
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    Open(false);
    const QString socket3 = Text("Socket3Label");
    const QString socket2 = Text("Socket2Label");
    QString content;
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult + 1); // Abort
        Child<QPushButton>("Search")->click();
        if (!seam.Asked().empty())
            content = seam.Asked()[0].Content;
    }
    SetTranslationLanguage(QStringLiteral("en"));
    EXPECT_EQ(socket3, QStringLiteral("Anschluss 3"));
    EXPECT_EQ(socket2, QStringLiteral("Socket 2"));
    EXPECT_EQ(content, QStringLiteral("Suche nur am richtigen Adapter.\nPS: Bridged."));
    EXPECT_TRUE(Listener->Requests().empty());
}

TEST_F(BoardSearchDialogTest, TouchKeyboardGrowsTheWindowAndEscapeCancels) {
    TConfiguratorView plain(true);
    plain.show();
    Open(true);
    Dialog->SetTouchKeyboardVisible(true);
    auto* area = Child<QWidget>("TouchKeyboardArea");
    EXPECT_FALSE(area->isVisibleTo(Dialog.get())); // placed when the window shows
    Dialog->show();
    ASSERT_TRUE(area->isVisible());
    EXPECT_EQ(area->height(), 230);
    EXPECT_EQ(Dialog->height(), plain.height() + 236);
    EXPECT_FALSE(plain.findChild<QWidget*>(QStringLiteral("TouchKeyboardArea"))->isVisible());

    QApplication::setActiveWindow(Dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
    Child<QLineEdit>("DirectSerialNumberSearch")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
}

// On a touch panel there is neither Esc nor a title bar: a tap on Close closes the window,
// with the keypad shown (its OK belongs to the keypad) and while a search runs.
TEST_F(BoardSearchDialogTest, ATapOnCloseClosesIt) {
    Listener->SetBoards({Board(21, 0x21)});
    Open(true);
    Dialog->SetTouchKeyboardVisible(true);
    Dialog->show();
    QApplication::setActiveWindow(Dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(Child<QPushButton>("Search")));
    ASSERT_TRUE(Dialog->Search().Searching());
    auto* close = Child<QPushButton>("CloseButton");
    ASSERT_NE(close, nullptr);
    // Close, Search and Write, each at a finger's size.
    EXPECT_EQ(zctest::SmallButtons(Dialog.get()), "");
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(close));
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
}

// The board list and the edits are white while they take an entry and the keypad lies on
// its grey gradient, in either theme; the rest of the window, and a field while it is
// disabled, in the theme's colours.
TEST_F(BoardSearchDialogTest, ItsListAndEditsAreWhiteInEveryTheme) {
    zctest::TStyleScope style;
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        Listener->SetBoards({Board(31, 0x31)});
        ASSERT_NO_FATAL_FAILURE(Open(true));
        Dialog->SetTouchKeyboardVisible(true);
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
        const QColor window = ColorToQColor(UIStyleManager->CNCInfoBackgroundColor);
        EXPECT_EQ(Dialog->palette().color(QPalette::Window), window);
        const auto shows = [](QWidget* Field) { return zctest::DominantColor(Field->grab().toImage()); };
        EXPECT_EQ(shows(Child<QLineEdit>("DirectSerialNumberSearch")), QColor(Qt::white));
        // No board listed yet: the list and the board's edits are disabled.
        auto* list = Child<QListWidget>("KavroList");
        auto* ip = Child<QLineEdit>("IPAddressEdit");
        ASSERT_FALSE(ip->isEnabled());
        EXPECT_EQ(shows(list), window);
        EXPECT_EQ(shows(ip), window);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Child<QPushButton>("Search")));
        ASSERT_NO_FATAL_FAILURE(FinishSearchAfter(31));
        ASSERT_TRUE(ip->isEnabled());
        EXPECT_EQ(shows(list), QColor(Qt::white));
        EXPECT_EQ(shows(ip), QColor(Qt::white));
        auto* keypad = Dialog->findChild<TNumericKeypad*>();
        ASSERT_NE(keypad, nullptr);
        EXPECT_EQ(zctest::GreyKeypadGradientFault(keypad), "");
        Dialog.reset();
    }
}

TEST_F(BoardSearchDialogTest, DirectSearchAsksForOneSerialNumber) {
    Listener->SetBoards({Board(11, 0x11), Board(12, 0x12)});
    Open(true);
    auto* direct = Child<QLineEdit>("DirectSerialNumberSearch");
    // A pending serial number is taken back by emptying the edit; text that is no
    // number changes nothing.
    direct->setText(QStringLiteral("13"));
    emit direct->editingFinished();
    EXPECT_EQ(direct->text(), QStringLiteral("13"));
    direct->setText(QStringLiteral("  "));
    emit direct->editingFinished();
    EXPECT_TRUE(direct->text().isEmpty());
    direct->setText(QStringLiteral("1x"));
    emit direct->editingFinished();
    EXPECT_TRUE(direct->text().isEmpty());
    ClickSearch(true);
    FinishSearchAfter(12);
    ASSERT_EQ(Listener->Requests().size(), 1u);
    EXPECT_EQ(Listener->Requests()[0].kind, "search");
    EXPECT_EQ(ListLines().size(), 2);

    direct->setText(QStringLiteral(" 12 "));
    emit direct->editingFinished();
    EXPECT_EQ(direct->text(), QStringLiteral("12"));
    ClickSearch(true);
    EXPECT_TRUE(direct->text().isEmpty()); // used once
    FinishSearchAfter(12);
    const auto requests = Listener->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, "direct");
    EXPECT_EQ(requests[1].serialNumber, 12);
    EXPECT_EQ(ListLines(), QStringList({QStringLiteral("0050C21A2B12 :: 12")}));
}

// The program's own local port, held by someone else.
TEST_F(BoardSearchDialogTest, BusyPortReported) {
    zctest::TDiscoveryPortsLock portsLock;
    ASSERT_TRUE(portsLock.Held());
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, KavroDiscoveryLocalPort));
    Open(true, false);
    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Change Board IP"));
    Child<QPushButton>("Search")->click();
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("5001")))
        << seam.Asked()[0].Content.toStdString();
    EXPECT_FALSE(Dialog->Search().Searching());
    EXPECT_TRUE(Child<QPushButton>("Search")->isEnabled());
    EXPECT_TRUE(Listener->Requests().empty());
}

} // namespace
