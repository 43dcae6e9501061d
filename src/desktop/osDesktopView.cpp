#include "osDesktopView.h"

#include "osBackupFiles.h"
#include "osDesktopFrame.h"
#include "osDesktopLog.h"
#include "osDialogUtils.h"
#include "osIMachineControl.h"
#include "osIPersistable.h"
#include "osMRUManager.h"
#include "osNumberFormat.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osXMLMemento.h"

#include <QApplication>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TDesktopView::TDesktopView(IMachineControl& Control, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FControl(Control) {
    FormCreate();
}

TDesktopView::~TDesktopView() {
    FormDestroy();
}

int TDesktopView::ChooseMonitor(const QList<QRect>& monitors, int monitorIndex) {
    for (int i = 0; i < monitors.size(); ++i) {
        if (monitors[i].width() == 1920 && monitors[i].height() == 1080 &&
            (monitorIndex < 0 || monitorIndex == i))
            return i;
    }
    return -1;
}

int TDesktopView::RequestedMonitorIndex() {
    QString value;
    if (!GetCommandLineSwitchValue(QStringLiteral("/use_monitor"), value))
        return -1;
    int32_t index = -1;
    if (!ParseInt32(value.trimmed(), index))
        return -1;
    return index;
}

QString TDesktopView::SettingsFileName(const IMachineControl& Control) {
    const QString machine = Control.Status().Folders.Machine;
    return machine.isEmpty() ? QString() : machine + QLatin1String(kProgramSettingsFileName);
}

void TDesktopView::FormCreate() {
    setWindowTitle(QStringLiteral("ZelvaneCNC"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(37, 37, 37));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("Tahoma")));

    // Screens in device pixels: high-DPI scaling is off for the whole program.
    QList<QRect> monitors;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        monitors.append(screen->geometry());
    const int chosen = ChooseMonitor(monitors, RequestedMonitorIndex());
    FMonitorFound = chosen >= 0;
    if (FMonitorFound) {
        // No window manager may be there to maximise: the geometry is set explicitly.
        setGeometry(monitors[chosen]);
    } else {
        ShowErrorMessage(
            ZTr("Important Message"), ZTr("Press OK button to quit application"),
            ZTr("This application is made to work with a FullHD monitor in Landscape mode ONLY!"),
            ZTr("If your monitor is a FullHD, switch to Landscape mode and restart the application."));
        hide();
        // quit() before the loop runs would be lost: post it to the loop's first turn.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

    const TMachineFolders& folders = FControl.Status().Folders;
    UIStyleManager = std::make_unique<TUIStyleManager>(folders.Customize, folders.UserData);

    // The desktop frame over the whole client area, built on the default settings;
    // what depends on the settings is applied at its first show.
    FDesktopFrame = new TDesktopFrame(FControl, this);
    FDesktopFrame->ProgramSettingsWriter = [this](QString& FileName) {
        FileName = SettingsFileName(FControl);
        return !FileName.isEmpty() && SaveSettingsToFile(FileName);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FDesktopFrame);
    FDesktopFrame->setFocusPolicy(Qt::NoFocus);
    FDesktopFrame->show();

    // Shown before the settings are read, so their notice stands over the darkened window.
    if (FMonitorFound)
        show();

    // A file that is there but does not read, or whose program settings this program
    // cannot read (a newer program's), is kept aside before the defaults overwrite it at
    // close, and the notice says which file and what was wrong.
    const QString settingsFile = SettingsFileName(FControl);
    IMementoPtr root = LoadMementoFromFile(settingsFile);
    const bool wellFormed = root && root->GetName() == QLatin1String(kProgramSettingsRootName);
    QString fault;
    if (!wellFormed) {
        if (!settingsFile.isEmpty() && QFileInfo::exists(settingsFile))
            fault = root ? FormatS(ZTr("its root element is \"%s\", not \"%s\""),
                                   {root->GetName(), QLatin1String(kProgramSettingsRootName)})
                         : ZTr("it is not a readable XML document");
        root = CreateMemento(QLatin1String(kProgramSettingsRootName));
    }
    // The recent files and the desktop state are still read beside program settings that
    // do not read.
    const bool loaded = LoadSettingsFromMemento(root, &fault) && wellFormed;
    if (!loaded) {
        QString content = ZTr("The Control Software was not able to find or load program settings file.\\n\\n"
                              "Default settings will be loaded!");
        if (!fault.isEmpty())
            content += QStringLiteral("\\n\\n") + KeepDamagedFile(settingsFile, fault);
        ShowCustomMessage(ZTr("CNC Board Settings"), ZTr("Press OK button to continue"), content, QString(),
                          {ZTr("OK")}, tiInformation);
    }
    // A style file that is there and does not read leaves the built-in style: said once.
    if (!UIStyleManager->DamagedFiles().isEmpty())
        ShowCustomMessage(ZTr("UI Styles"), ZTr("Press OK button to continue"),
                          ZTr("These style files could not be read; the built-in style is used:") +
                              QStringLiteral("\\n\\n - ") +
                              UIStyleManager->DamagedFiles().join(QStringLiteral("\\n - ")),
                          QString(), {ZTr("OK")}, tiWarning);
    FCreated = true;
    if (isVisible())
        FormShow();
}

void TDesktopView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown during FormCreate before the settings are read: the desktop waits for them.
    if (FCreated)
        FormShow();
}

void TDesktopView::FormShow() {
    if (FShown || !FDesktopFrame)
        return;
    FShown = true;
    FDesktopFrame->OnShow();
}

void TDesktopView::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    // The desktop section is read from the live 3D view: the file goes first.
    if (const QString file = SettingsFileName(FControl); !file.isEmpty() && !SaveSettingsToFile(file)) {
        // The old file stays as it was; the operator learns that this session's
        // settings are not in it.
        qCWarning(lcDesktop).noquote() << "Program settings: writing" << file << "failed";
        ShowErrorMessage(ZTr("Settings not saved"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The program settings could not be saved to %s."), {file}),
                         ZTr("The disk may be full or write-protected."));
    }
    TDesktopFrame* frame = FDesktopFrame;
    FDesktopFrame = nullptr;
    delete frame;
}

bool TDesktopView::LoadSettingsFromMemento(const IMementoPtr& memento, QString* ErrorText) {
    if (!memento)
        return false;
    // Each reader falls back to its own defaults; only the program settings' answer
    // counts, since their defaults replace what the operator set.
    const bool ok = FControl.LoadProgramSettingsFile(memento, ErrorText);
    if (FDesktopFrame)
        FDesktopFrame->LoadFromMemento(memento);
    return ok;
}

bool TDesktopView::SaveSettingsToMemento(const IMementoPtr& memento) {
    if (!memento)
        return false;
    memento->PutString(QStringLiteral("version"), QLatin1String(kProgramSettingsFileVersion));
    bool ok = true;
    if (const TProgramSettings* settings = FControl.ProgramSettings())
        ok = settings->SaveToMemento(memento) && ok;
    if (const TMRUManager* recent = FControl.MRUManager())
        ok = recent->SaveToMemento(memento) && ok;
    if (FDesktopFrame)
        ok = FDesktopFrame->SaveToMemento(memento) && ok;
    return ok;
}

bool TDesktopView::SaveSettingsToFile(const QString& fileName) {
    IMementoPtr root = CreateMemento(QLatin1String(kProgramSettingsRootName));
    if (!root || !SaveSettingsToMemento(root))
        return false;
    return SaveMementoToFile(root, fileName);
}
