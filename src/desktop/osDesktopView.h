#pragma once
// The program's one main window: it takes the full-HD monitor, creates the UI style
// manager and the desktop frame that fills it, and reads the main settings file
// "zelvanecnc1.xml" of the machine folder; when it goes it writes that file back and
// frees the desktop frame, which detaches the central manager. It reads and commands the
// machine through the control it is given, whose record must hold the machine's folders
// (one machine cycle ran) when the window is made.

#include "osIMemento.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class IMachineControl;
class TDesktopFrame;

class TDesktopView : public QWidget {
    Q_OBJECT
public:
    // Runs the whole start of the shell (FormCreate): the desktop frame over the whole
    // window, then the settings file. Without a qualifying monitor the window stays
    // hidden and the application is told to quit at the first turn of the event loop.
    explicit TDesktopView(IMachineControl& Control, QWidget* parent = nullptr);
    // Writes the settings file, then frees the desktop frame (FormDestroy).
    ~TDesktopView() override;

    // The first monitor, in the given order, of exactly 1920 x 1080 whose index is
    // monitorIndex (-1: any); -1 when none qualifies.
    static int ChooseMonitor(const QList<QRect>& monitors, int monitorIndex);
    // The value of "/use_monitor" as an index; -1 when missing or not an integer.
    static int RequestedMonitorIndex();

    bool MonitorFound() const { return FMonitorFound; }
    TDesktopFrame* DesktopFrame() const { return FDesktopFrame; }

    // False when the program settings did not read (ErrorText, when given, says why);
    // the recent files and the desktop state are read either way.
    bool LoadSettingsFromMemento(const IMementoPtr& memento, QString* ErrorText = nullptr);
    bool SaveSettingsToMemento(const IMementoPtr& memento);
    bool SaveSettingsToFile(const QString& fileName);
    // The settings file of the machine folder of Control's record; empty before the
    // record holds the folders.
    static QString SettingsFileName(const IMachineControl& Control);

protected:
    // FormShow: the desktop's first show, once the settings file was read.
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormShow();

    IMachineControl& FControl;
    bool FMonitorFound = false;
    bool FCreated = false;
    bool FShown = false;
    bool FDestroyed = false;
    TDesktopFrame* FDesktopFrame = nullptr;
};
