// The user message and media windows themselves, shown offscreen while a job waits
// paused on the emulated board: keys, entries, layouts, media, the board's continue
// request and the close when the job ends.

#include "osBoardSymbols.h"
#include "UserWindowFixture.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"

#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

// Each test starts with a job held paused on the emulated board. The helpers build message and
// media windows on the manager, show them, and hand them to the test, which owns them through
// unique_ptr. The test can also raise or drop the board's continue request and wait until the
// manager sees it.
class UserViewTest : public UserWindowTest {
public:
    void SetUp() override {
        UserWindowTest::SetUp();
        // A fatal failure in the base SetUp leaves no manager or board to run a job on, so nothing
        // more is done.
        if (HasFatalFailure())
            return;
        // A job that waits paused: the windows stay until the test closes them.
        ASSERT_NO_FATAL_FAILURE(Run("G21 G90\nM0\nG1 X1 F600\nM2\n"));
        // The M0 in the program holds the job after its first line, and the windows are tested
        // against that held job. The test waits up to 20 s for the pause state.
        ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smPause; }, 20000));
    }

    // Each of the `fields` entry fields is added with 0. The entry test expects that 0 back in a
    // field after a rejected entry.
    std::unique_ptr<TUserMessageView> Message(int type, int fields,
                                              const QString& text = QStringLiteral("Hi")) {
        auto v = std::make_unique<TUserMessageView>(manager.get());
        v->SetWindowType(uint8_t(type));
        v->SetText(text);
        for (int i = 0; i < fields; ++i)
            v->AddEditField(0);
        v->show();
        return v;
    }
    // Unlike Message, this calls UpdateObjects after the type and media are set and before show,
    // and it adds no fields.
    std::unique_ptr<TUserMediaView> Media(int type, const QString& file) {
        auto v = std::make_unique<TUserMediaView>(manager.get());
        v->SetWindowType(uint8_t(type));
        v->SetMedia(file);
        v->UpdateObjects();
        v->show();
        return v;
    }
    // The requests written are a fresh MachineRequests with only jobContinue set. The helper then
    // waits up to 10 s until the manager reports flgsON for true or flgsOFF for false.
    void SetContinueRequest(bool on) {
        boardsim::MachineRequests r;
        r.jobContinue = on;
        board().machine().SetRequests(r);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return manager->JobContinueIsRequestState() == (on ? flgsON : flgsOFF); }, 10000));
    }
};

// Open means the window is still visible. Continued means it closed with QDialog::Accepted.
// Stopped means it closed with any other result.
enum Outcome { Open, Continued, Stopped };

// Visibility is checked first, so the dialog's result only counts once the window has closed.
Outcome OutcomeOf(const TUserRequestView& v) {
    if (v.isVisible())
        return Open;
    return v.result() == QDialog::Accepted ? Continued : Stopped;
}

} // namespace

// Each window type has its own keys. Type 0 continues only on Space. Type 1 stops only on Escape.
// Type 2 continues on Space and stops on Escape. Types 3 and 100 also continue on Return.
TEST_F(UserViewTest, KeysActAsTheWindowTypeSays) {
    struct Case {
        int type;
        Qt::Key key;
        Outcome outcome;
    };
    // clang-format off
    const Case cases[] = {
        {0, Qt::Key_Space, Continued}, {0, Qt::Key_Escape, Open},    {0, Qt::Key_Return, Open},
        {1, Qt::Key_Space, Open},      {1, Qt::Key_Escape, Stopped}, {1, Qt::Key_Return, Open},
        {2, Qt::Key_Space, Continued}, {2, Qt::Key_Escape, Stopped}, {2, Qt::Key_Return, Open},
        {3, Qt::Key_Space, Continued}, {3, Qt::Key_Escape, Stopped}, {3, Qt::Key_Return, Continued},
        {100, Qt::Key_Space, Continued}, {100, Qt::Key_Escape, Stopped}, {100, Qt::Key_Return, Continued},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case runs twice: once on a message window and once on a media window with the same
        // type and fields.
        for (bool media : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << c.type << " key " << c.key << (media ? " media" : ""));
            std::unique_ptr<TUserRequestView> v;
            // Type 3 gets one field, type 100 gets two, and the others get none. For example,
            // {100, Key_Return} builds two fields and presses Return in the second.
            const int fields = c.type == 3 ? 1 : c.type == 100 ? 2 : 0;
            if (media) {
                // The media window is built here rather than through Media(), because Media() adds
                // no fields. No media file is set.
                auto m = std::make_unique<TUserMediaView>(manager.get());
                m->SetWindowType(uint8_t(c.type));
                for (int i = 0; i < fields; ++i)
                    m->AddEditField(0);
                m->UpdateObjects();
                m->show();
                v = std::move(m);
            } else {
                v = Message(c.type, fields);
            }
            // From the field when there is one, else from the window (key preview).
            QWidget* target =
                v->EditFields().empty() ? static_cast<QWidget*>(v.get()) : v->EditFields().back();
            QTest::keyClick(target, c.key);
            // The outcome is read right after the key click, with no wait, so the key must act on
            // the window at once.
            EXPECT_EQ(OutcomeOf(*v), c.outcome);
        }
    }
}

// Under a German default locale, "12,5" is refused with a dialog and the field goes back to 0.
// "12.5" is accepted as 12.5.
TEST_F(UserViewTest, EntriesReadWithAPointWhateverTheLocale) {
    // The default locale is saved here and restored at the end of the test.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    auto v = Message(3, 1);
    QLineEdit* edit = v->EditFields()[0];
    edit->setText(QStringLiteral("12,5"));
    // The seam answers the expected "Invalid data format" dialog with its first button. A
    // Pending() of 0 after the tap shows that this dialog was asked.
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Invalid data format"));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->ContinueButton()));
    ASSERT_EQ(seam->Pending(), 0);
    const TDialogRequest asked = seam->Asked().back();
    EXPECT_EQ(asked.Instruction, QStringLiteral("Press OK button to continue"));
    EXPECT_TRUE(asked.Content.contains(QStringLiteral("' 12,5 '"))) << asked.Content.toStdString();
    // After the refused entry, the window stays open for a new one.
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("0")) << "back to the last good value";
    edit->setText(QStringLiteral("12.5"));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->ContinueButton()));
    EXPECT_EQ(OutcomeOf(*v), Continued);
    // Values() gives one double per field, in field order.
    EXPECT_EQ(v->Values(), std::vector<double>{12.5});
    QLocale::setDefault(previous);
}

// Three layouts are checked: numbered fields with the keypad, an empty text with two buttons, and
// a single continue button.
TEST_F(UserViewTest, MessageLayouts) {
    // Numbered fields carry their numbers.
    auto numbered = Message(100, 3);
    // Labels read "1:", "2:" and "3:", from i + 1. All fields start at FieldLeft.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(numbered->EditLabel(i), nullptr);
        EXPECT_EQ(numbered->EditLabel(i)->text().trimmed(), QStringLiteral("%1:").arg(i + 1));
        EXPECT_EQ(numbered->EditFields()[i]->x(), TUserRequestView::FieldLeft);
    }
    // Consecutive fields are FieldHeight plus 10 pixels apart.
    EXPECT_EQ(numbered->EditFields()[1]->y() - numbered->EditFields()[0]->y(),
              TUserRequestView::FieldHeight + 10);
    EXPECT_TRUE(numbered->TouchKeyboardArea()->isVisible());
    EXPECT_EQ(numbered->TouchKeyboardArea()->height(), TUserRequestView::KeypadHeight);
    ASSERT_NE(numbered->TouchKeyboard(), nullptr);
    // Visibility of the area alone would not show that keys were built inside it.
    EXPECT_TRUE(numbered->TouchKeyboard()->isVisible()) << "the keypad's keys, not an empty area";
    // Each window is closed by a tap before the next layout is built.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(numbered->StopButton()));

    // An empty text: the buttons 10 pixels under the 16-pixel empty title.
    auto empty = Message(2, 0, QStringLiteral("  "));
    // The text "  " gives the empty title: 16 pixels high, 450 wide, at y 21.
    EXPECT_EQ(empty->TitleLabel()->geometry(), QRect(0, 21, 450, 16));
    // Both buttons sit at y 47, which is 21 + 16 + 10.
    EXPECT_EQ(empty->StopButton()->y(), 21 + 16 + 10);
    EXPECT_EQ(empty->ContinueButton()->y(), 21 + 16 + 10);
    EXPECT_EQ(empty->ContinueButton()->x() - empty->StopButton()->x(), TUserRequestView::ButtonWidth + 10);
    // Trace: 47 for the button tops, plus ButtonHeight, plus 21, plus two insets.
    EXPECT_EQ(empty->height(), 47 + TUserRequestView::ButtonHeight + 21 + 2 * TUserRequestView::Inset);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(empty->StopButton()));

    auto one = Message(0, 0);
    EXPECT_FALSE(one->StopButton()->isVisible());
    // Only the continue button shows, centred in the 450-pixel width.
    EXPECT_EQ(one->ContinueButton()->x(), (450 - TUserRequestView::ButtonWidth) / 2);
    EXPECT_EQ(one->ContinueButton()->size(), QSize(160, 76));
    // The one-word text "Hi" makes the title taller than the 16 pixels of the empty title.
    EXPECT_GT(one->TitleLabel()->height(), 16);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(one->ContinueButton()));
}

// The job's message is written for a white window: in every theme the windows are white,
// their texts black, the buttons and fields white, the keypad on its grey gradient.
TEST_F(UserViewTest, TheWindowsAreWhiteInEveryTheme) {
    zctest::TStyleScope style;
    // Grabs the widget as it is drawn and returns the colour most of its pixels have.
    const auto shows = [](QWidget* W) { return zctest::DominantColor(W->grab().toImage()); };
    // The same checks run under each theme file.
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        auto message = Message(3, 1, QStringLiteral("Measure the part"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(message.get()));
        EXPECT_EQ(shows(message.get()), QColor(Qt::white));
        for (QWidget* part : std::initializer_list<QWidget*>{message->StopButton(), message->ContinueButton(),
                                                             message->EditFields().front()})
            EXPECT_EQ(shows(part), QColor(Qt::white)) << part->objectName().toStdString();
        // QColor::value() runs from 0 to 255. The darkest pixel of the message must be at most 16.
        EXPECT_LE(zctest::DarkestColor(message->TitleLabel()->grab().toImage()).value(), 16)
            << "the message in black";
        ASSERT_NE(message->TouchKeyboard(), nullptr);
        // An empty string means the keypad's gradient check found no fault.
        EXPECT_EQ(zctest::GreyKeypadGradientFault(message->TouchKeyboard()), "");
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(message->StopButton()));

        // A path that does not exist still gives a white window.
        auto media = Media(2, QStringLiteral("/no/such/picture.png"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(media.get()));
        EXPECT_EQ(shows(media.get()), QColor(Qt::white));
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(media->StopButton()));
    }
}

// FONT sizes 20 and 9 must come out as 20 pt and 9 pt. The align and face attributes must carry
// over as centring and the Tahoma family.
TEST_F(UserViewTest, TheMiniHtmlSizeIsInPoints) {
    QTextDocument doc;
    doc.setHtml(TUserRequestView::MiniHtmlToRichText(
        QStringLiteral("<P align=\"center\"><FONT  size=\"20\" face=\"Tahoma\">Big</FONT><BR><FONT "
                       "size=\"9\">small</FONT></P>")));
    const QTextBlock block = doc.firstBlock();
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QTextBlock::iterator it = block.begin();
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.fragment().text(), QStringLiteral("Big"));
    EXPECT_EQ(it.fragment().charFormat().fontPointSize(), 20);
    EXPECT_EQ(it.fragment().charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Tahoma"));
    bool small = false;
    // Every fragment is scanned. If several contain "small", the last one decides.
    for (; !it.atEnd(); ++it)
        if (it.fragment().text().contains(QStringLiteral("small")))
            small = it.fragment().charFormat().fontPointSize() == 9;
    EXPECT_TRUE(small);
}

TEST_F(UserViewTest, MediaSizeTheWindowOrShowTheNotice) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("media"));
    QImage png(800, 600, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(folder + QStringLiteral("/big.png")));
    // A 12-byte file with an .mp4 name. The window shows the notice for it, as it does for a
    // missing file.
    zctest::WriteFileBytes(folder + QStringLiteral("/clip.mp4"), QByteArray("\0\0\0\x18"
                                                                            "ftypmp42",
                                                                            12));
    struct Case {
        const char* file;
        bool loaded;
        QSize size;
    };
    // Larger than the screen: scaled down whole, to 1914 x 957 beside the buttons.
    QImage huge(3000, 1500, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    ASSERT_TRUE(huge.save(folder + QStringLiteral("/huge.png")));
    // Not loaded: 456 by 232, which is the notice's 120 plus 96 and the margins. big.png keeps 800
    // by 600. huge.png at 3000 by 1500 keeps its 2:1 ratio at 1914 by 957.
    const Case cases[] = {
        {"missing.png", false, QSize(450 + 6, 10 + 120 + 96 + 6)},
        {"clip.mp4", false, QSize(450 + 6, 10 + 120 + 96 + 6)},
        {"big.png", true, QSize(800 + 6, 600 + 10 + 96 + 6)},
        {"huge.png", true, QSize(1914 + 6, 957 + 10 + 96 + 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto v = Media(0, folder + QLatin1Char('/') + QLatin1String(c.file));
        EXPECT_EQ(v->ImageLoaded(), c.loaded);
        EXPECT_EQ(v->ImageLabel()->isVisible(), c.loaded);
        EXPECT_EQ(v->HTMLText()->isVisible(), !c.loaded);
        if (!c.loaded) {
            // The notice text is checked only when no picture loaded.
            EXPECT_TRUE(v->HTMLText()->text().contains(QStringLiteral("Image File Not Found !")));
        }
        EXPECT_EQ(v->size(), c.size);
        // The continue button is centred inside the 6-pixel margins. For big.png: (806 - 6 - 160)
        // / 2 = 320. For the notice: (456 - 6 - 160) / 2 = 145.
        EXPECT_EQ(v->ContinueButton()->x(), (c.size.width() - 6 - 160) / 2);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->ContinueButton()));
    }
}

// Twenty fields (the most a request asks for) need more height than the screen has: they
// scroll, and the buttons and the keypad stay in the window on the screen.
TEST_F(UserViewTest, ManyFieldsScrollInAWindowOnTheScreen) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("media"));
    QImage png(800, 600, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(folder + QStringLiteral("/part.png")));
    for (bool media : {false, true}) {
        SCOPED_TRACE(media ? "media" : "message");
        std::unique_ptr<TUserRequestView> v;
        if (media) {
            auto m = std::make_unique<TUserMediaView>(manager.get());
            m->SetWindowType(TUserRequestView::TypeNumberedInputs);
            m->SetMedia(folder + QStringLiteral("/part.png"));
            // The 20 fields are added with the values 0 through 19.
            for (int i = 0; i < 20; ++i)
                m->AddEditField(i);
            m->UpdateObjects();
            m->show();
            v = std::move(m);
        } else {
            v = Message(TUserRequestView::TypeNumberedInputs, 20);
        }
        const QRect screen = v->screen()->availableGeometry();
        // The whole frame, title bar included, lies within the screen's available area.
        EXPECT_TRUE(screen.contains(v->frameGeometry())) << v->frameGeometry().height();
        // Maps the widget's origin into window coordinates and checks that its full rectangle lies
        // inside the window.
        const auto inWindow = [&](const QWidget* W) {
            return v->rect().contains(QRect(W->mapTo(v.get(), QPoint()), W->size()));
        };
        EXPECT_TRUE(inWindow(v->StopButton()));
        EXPECT_TRUE(inWindow(v->ContinueButton()));
        EXPECT_TRUE(inWindow(v->TouchKeyboardArea()));
        // The last field can be scrolled to, and the keypad types into it.
        QLineEdit* last = v->EditFields().back();
        // The fields area is scrolled to the last field, which must then lie wholly inside the
        // viewport.
        v->FieldsArea()->ensureWidgetVisible(last);
        const QWidget* port = v->FieldsArea()->viewport();
        EXPECT_TRUE(port->rect().contains(QRect(last->mapTo(port, QPoint()), last->size())));
        // The window is made active before the tap. After the tap, the keypad must name the last
        // field as its target.
        QApplication::setActiveWindow(v.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(last));
        EXPECT_EQ(v->TouchKeyboard()->Target(), last);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->StopButton()));
    }
}

// While a window is shown, the board's continue request goes to the window and the manager's
// handler is not called. Types 0, 2, 3 and 100 continue, type 1 stays open, and the job stays
// paused. Once the window is gone, the handler installed here answers again.
TEST_F(UserViewTest, TheBoardsContinueRequestBelongsToTheWindow) {
    int before = 0;
    manager->SetOnJobContinueIsRequest([&](TCNCManager*, bool& handled) {
        ++before;
        handled = true;
    });
    struct Case {
        int type;
        Outcome outcome;
    };
    const Case cases[] = {{0, Continued}, {1, Open}, {2, Continued}, {3, Continued}, {100, Continued}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto v = Message(c.type, c.type == 3 ? 1 : c.type == 100 ? 2 : 0);
        ASSERT_NO_FATAL_FAILURE(SetContinueRequest(true));
        // The wait's result is ignored, because the type 1 window is expected to stay open. The
        // next line decides.
        zctest::WaitUntil([&] { return !v->isVisible(); }, 500);
        EXPECT_EQ(OutcomeOf(*v), c.outcome);
        EXPECT_EQ(State(), smPause) << "the manager did not continue the job itself";
        // The request is dropped before the window goes, so the next case starts with it off.
        ASSERT_NO_FATAL_FAILURE(SetContinueRequest(false));
        // Destroying the window is what puts the handler back.
        v.reset();
        EXPECT_EQ(before, 0);
        // The previous handler is back.
        bool handled = false;
        // Calling the current handler directly must reach the counting handler once.
        manager->OnJobContinueIsRequest()(manager.get(), handled);
        EXPECT_EQ(before, 1);
        before = 0;
    }
}

// The StopJob value written on the board ends the job. The window must close within 10 s with the
// Stopped outcome.
TEST_F(UserViewTest, AJobStoppedOnTheBoardClosesTheWindowAsStop) {
    auto v = Message(3, 1);
    ASSERT_TRUE(access()->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 3));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !v->isVisible(); }, 10000));
    EXPECT_EQ(OutcomeOf(*v), Stopped);
}
