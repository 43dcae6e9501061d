// The desktop's input hold: the operator's clicks and keys meant for the fenced window are
// dropped while it holds (nested holds end with the last), other windows keep theirs, and
// a filter installed after the hold began (the compile wait's, for Esc) still sees keys.

#include "osDesktopInputHold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

class TKeySpy final : public QObject {
public:
    int EscapesSeen = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape)
            ++EscapesSeen;
        return false;
    }
};

// A window with a button and a line; counts what reached them.
struct TWindow {
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QPushButton* Button = new QPushButton(QStringLiteral("go"), Window.get());
    QLineEdit* Line = new QLineEdit(Window.get());
    int Clicks = 0;

    TWindow() {
        Button->setGeometry(0, 0, 80, 30);
        Line->setGeometry(0, 40, 200, 30);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
        Window->resize(220, 80);
        Window->show();
    }
    // One click and one typed letter; true when both acted.
    bool Acts() {
        const int clicks = Clicks;
        Line->clear();
        QTest::mouseClick(Button, Qt::LeftButton);
        QTest::keyClick(Line, Qt::Key_A);
        const bool clicked = Clicks == clicks + 1;
        const bool typed = Line->text() == QLatin1String("a");
        EXPECT_EQ(clicked, typed) << "a click and a key were not held alike";
        return clicked && typed;
    }
};

TEST(DesktopInputHold, DropsTheFencedWindowsInputUntilTheLastHoldEnds) {
    TWindow fenced, other;
    TDesktopInputHold hold(fenced.Line);
    ASSERT_TRUE(fenced.Acts());

    const struct {
        int Begins, Ends;
        bool Holding;
    } steps[] = {{1, 0, true}, {1, 0, true}, {0, 1, true}, {0, 1, false}, {0, 1, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "begins " << s.Begins << " ends " << s.Ends);
        for (int i = 0; i < s.Begins; ++i)
            hold.Begin();
        for (int i = 0; i < s.Ends; ++i)
            hold.End();
        EXPECT_EQ(hold.Holding(), s.Holding);
        EXPECT_EQ(fenced.Acts(), !s.Holding);
        EXPECT_TRUE(other.Acts()) << "another window lost its input";
    }
    // Nothing was greyed out for it.
    EXPECT_TRUE(fenced.Button->isEnabled());
}

TEST(DesktopInputHold, AFilterInstalledAfterTheHoldStillSeesTheKeys) {
    TWindow fenced;
    TDesktopInputHold hold(fenced.Window.get());
    {
        const TDesktopInputHold::TGuard held(hold);
        TKeySpy spy;
        qApp->installEventFilter(&spy);
        QTest::keyClick(fenced.Line, Qt::Key_Escape);
        qApp->removeEventFilter(&spy);
        EXPECT_GT(spy.EscapesSeen, 0);
        EXPECT_TRUE(hold.Holding());
    }
    EXPECT_FALSE(hold.Holding());
    EXPECT_TRUE(fenced.Acts());
}

} // namespace
