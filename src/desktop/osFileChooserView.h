#pragma once
// The choosers of folders and files that the dialog service shows (RequestFolder,
// RequestFileName, RequestFileNames): the program's own file browser, the one of the open
// and save pages, in a touch dialog. What is chosen is always in the folder whose files the
// list shows. The program's start installs them as the service's presenters.

#include "osDialogUtils.h"
#include "osTouchDialog.h"

#include <QStringList>

class TAggButton;
class TFileBrowserFrame;
class TSaveFrame;

// The masks of a chooser filter "Text (*.a *.b)" as the browser takes them ("*.a;*.b"); a
// filter without parentheses is taken as masks itself.
QString FileChooserMasks(const QString& Filter);

// The file a save chooser answers for a chosen name: DefaultSuffix added when the name has
// no suffix of its own.
QString FileChooserSaveName(const QString& Chosen, const QString& DefaultSuffix);

class TFileChooserView : public TTouchDialog {
    Q_OBJECT
public:
    enum TMode { fcmFolder, fcmOpenFile, fcmOpenFiles, fcmSaveFile };
    static constexpr int ClientWidth = 1400;
    static constexpr int ClientHeight = 880;

    TFileChooserView(TMode Mode, const TFileNameRequest& Request, QWidget* Parent = nullptr);
    ~TFileChooserView() override;

    // What OK chose: the folder, or the files (one but for fcmOpenFiles).
    QString ChosenFolder() const;
    QStringList ChosenFiles() const;

    TFileBrowserFrame* Browser() const { return FBrowser; }
    // The save chooser's browser; null in the other modes.
    TSaveFrame* SaveBrowser() const { return FSaveBrowser; }
    TAggButton* OkButton() const { return FOkButton; }
    TAggButton* CancelButton() const { return FCancelButton; }
    TAggButton* AllDrivesButton() const { return FAllDrivesButton; }
    // Null with a single filter.
    TAggButton* FilterButton() const { return FFilterButton; }

private:
    void UseFilter(int Index);
    void UpdateOk();
    void Choose();

    TMode FMode;
    QStringList FFilters;
    int FFilter = 0;
    QString FDefaultSuffix;
    TFileBrowserFrame* FBrowser = nullptr;
    TSaveFrame* FSaveBrowser = nullptr;
    TAggButton* FAllDrivesButton = nullptr;
    TAggButton* FFilterButton = nullptr;
    TAggButton* FOkButton = nullptr;
    TAggButton* FCancelButton = nullptr;
    QStringList FChosen;
};

// Makes the choosers above the presenters of RequestFolder, RequestFileName and
// RequestFileNames.
void InstallFileChooserPresenters();
