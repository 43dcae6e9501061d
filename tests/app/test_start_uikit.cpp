// The UI kit's services in the started program: every shipped icon and flag is held,
// the main window sets the dimmer's mode, and the first-start notice darkens it.

#include "AppProcess.h"
#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"

#include "osApplicationDimmer.h"
#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneFrame.h"
#include "osStartup.h"
#include "osSysUtils.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

using namespace zctest;

namespace {

// Icon names of the SVG files of a resources sub-folder, sorted.
QStringList ShippedNames(const QString& folder) {
    QStringList names;
    const QDir dir(QStringLiteral(ZC_RESOURCES_DIR "/") + folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.svg")}, QDir::Files))
        names << QFileInfo(file).completeBaseName();
    names.sort();
    return names;
}

// The value of one "zelvanecnc: <key>: <value>" line of the program's output.
QString Reported(const QString& output, const QString& key) {
    const QRegularExpression re(QStringLiteral("zelvanecnc: ") + key + QStringLiteral(": ([^\\n]*)"));
    const auto m = re.match(output);
    return m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("<not reported>");
}

QStringList SortedWords(const QString& text) {
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

TEST(ProgramStartUIKit, HoldsEveryIconAndFlagTheBarParkingAndTheDimmer) {
    ASSERT_GE(ShippedNames(QStringLiteral("icons")).size(), 2);
    ASSERT_GE(ShippedNames(QStringLiteral("flags")).size(), 7);
    const struct {
        const char* Switch;
        TApplicationDimmerMode Mode;
    } cases[] = {
        {"", apdm_Form},
        {"/ddsm", apdm_None},
        {"/DISABLE_DIMMER_ON_SHOW_MODAL", apdm_None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Switch);
        const QString data = MakeSubDir(QStringLiteral("data"));
        QStringList args{QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=M")};
        if (*c.Switch)
            args << QLatin1String(c.Switch);
        TAppProcess app;
        app.Start(args, QStringLiteral("Files Check=Continue;CNC Board Settings=OK"));
        ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
        EXPECT_EQ(SortedWords(Reported(app.Output(), QStringLiteral("icons"))),
                  ShippedNames(QStringLiteral("icons")));
        EXPECT_EQ(SortedWords(Reported(app.Output(), QStringLiteral("flags"))),
                  ShippedNames(QStringLiteral("flags")));
        EXPECT_EQ(Reported(app.Output(), QStringLiteral("dimmer mode")), QString::number(c.Mode));
        EXPECT_EQ(Reported(app.Output(), QStringLiteral("button bar parking")), QStringLiteral("yes"));
        EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
    }
}

// The main window in-process with a real notice dialog over it.
class FirstStartNotice : public ::testing::Test {
protected:
    void Start(const QStringList& extraArgs) {
        ASSERT_NO_FATAL_FAILURE(StartManager(extraArgs));
        ASSERT_FALSE(QFile::exists(TDesktopView::SettingsFileName(*CNCManager))); // the first start
    }
    void TearDown() override { Stop(); }
    void Stop() { StopManager(); }

    // Colour of a pixel of the main window while the notice is open, and after it.
    struct TSeen {
        bool NoticeShown = false;
        QColor During;
        QColor After;
    };
    TSeen OpenMainWindow() {
        TSeen seen;
        const QPoint probe(960, 700);
        TRealDialogs real;
        QTimer::singleShot(0, [&] {
            auto* notice = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            TDesktopView* view = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                view = view ? view : qobject_cast<TDesktopView*>(w);
            if (!notice || !view)
                return;
            seen.NoticeShown = notice->windowTitle() == QLatin1String("CNC Board Settings");
            EXPECT_TRUE(view->isVisible());
            seen.During = view->grab().toImage().pixelColor(probe);
            notice->reject();
        });
        TDesktopView view(*CNCManager);
        // The window's own colour, under the desktop that fills it after the notice.
        if (QWidget* desktop = view.DesktopFrame())
            desktop->hide();
        seen.After = view.grab().toImage().pixelColor(probe);
        return seen;
    }
};

TEST_F(FirstStartNotice, DarkensTheMainWindowUnlessTheSwitchSaysNo) {
    const QColor desktop(37, 37, 37);
    const auto dim = [](int c) { return c * (255 - ApplicationDimmerAlpha) / 255; };
    const QColor dimmed(dim(37), dim(37), dim(37));
    const struct {
        const char* Switch;
        QColor During;
    } cases[] = {
        {"", dimmed},
        {"/ddsm", desktop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Switch);
        ASSERT_NO_FATAL_FAILURE(Start(*c.Switch ? QStringList{QLatin1String(c.Switch)} : QStringList()));
        TApplicationDimmer dimmer; // as main() creates it before the main window
        const TSeen seen = OpenMainWindow();
        ASSERT_TRUE(seen.NoticeShown);
        EXPECT_NEAR(seen.During.red(), c.During.red(), 1) << seen.During.name().toStdString();
        EXPECT_NEAR(seen.During.blue(), c.During.blue(), 1);
        EXPECT_EQ(seen.After, desktop) << seen.After.name().toStdString();
        EXPECT_EQ(dimmer.ModalCount(), 0);
        Stop();
    }
}

} // namespace
