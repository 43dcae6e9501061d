#pragma once
// Everything the update wizard decides, without a screen: which of the seven pages shows,
// the captions and enabled states of its buttons, the texts, the component lines and
// every transition, over an engine interface (a fake one in tests). The dialog only shows
// Display() and forwards its buttons.

#include "osUpdateEngine.h"
#include "osWriteProtectionProbe.h"

#include <QList>
#include <QString>

#include <functional>

enum TWizardPage { wzpWelcome, wzpVersion, wzpWhatsNew, wzpEula, wzpFiles, wzpDownload, wzpCompleted };

struct TWizardComponentLine {
    QString Text;
    bool Checked = true;
    bool Enabled = true;
    int FileIndex = 0; // in the engine's file list
};

struct TWizardDisplay {
    TWizardPage Page = wzpWelcome;
    bool Busy = false; // the hourglass
    bool StartEnabled = true;
    QString VersionText;
    QString ControlCaption;
    bool ControlEnabled = false;
    QString WhatsNewText;
    bool WhatsNewRich = false;
    bool WhatsNewNextEnabled = false;
    QString EulaText;
    bool EulaRich = false;
    bool Accepted = false;
    bool NotAccepted = false;
    QString EulaCaption;
    bool EulaEnabled = false;
    QList<TWizardComponentLine> Lines;
    bool FilesNextEnabled = false;
    QString FileLabel;
    qint64 FileMax = 0;
    qint64 FilePosition = 0;
    qint64 TotalMax = 0;
    qint64 TotalPosition = 0;
    bool CancelEnabled = false;
    QString CompletedText;
    QString RestartCaption;
    bool RestartEnabled = false;
    bool Closed = false;
};

// The refusal shown on a write-protected system (the question view's HTML).
QString WriteProtectedNoticeHTML();
// The operator's line for why an update step failed; empty for no failure.
QString UpdateFailureText(const TUpdateFailure& Failure);
// Plain text of a small rich-text (RTF) document: groups, control words and escapes
// dropped, \par and \line as line breaks, \'hh as Windows-1252 characters.
QString RichTextToPlainText(const QByteArray& Rtf);
// Whether a text starts as rich text ("{\rtf" in any case within its first five bytes).
bool IsRichText(const QByteArray& Text);

class TWebUpdateWizardController {
public:
    struct TSeams {
        std::function<TWriteProtectionState()> Probe;
        // The OK-only question view with the refusal (the dialog hides first).
        std::function<void(const QString& HTML)> ShowProtected;
        // Writes Text into Folder/Name and opens it with the desktop's viewer.
        std::function<bool(const QString& FileName)> OpenFile;
        // The display changed.
        std::function<void()> Changed;
    };

    TWebUpdateWizardController(IUpdateEngine& Engine, TSeams Seams);

    const TWizardDisplay& Display() const { return FDisplay; }

    void Start();
    void ControlButton();
    void WhatsNewNext();
    void SetAccepted(bool Accept);
    void EulaButton();
    void SetLineChecked(int Line, bool Checked);
    void FilesNext();
    void CancelButton();
    void RestartButton();
    // "View in Notepad" of the what's-new (false) or agreement (true) text.
    bool ViewInNotepad(bool Eula);
    // Esc, the window's close or any end: the engine's connection stops first.
    void UpdateDone();

private:
    // The version page when no control file could be had, with the engine's reason.
    void ShowNoUpdate();
    bool CheckFileCount();
    void ShowEulaOrComponents(bool ReplaceEmptyDescription, bool PreselectOnly);
    void ShowComponents(bool ReplaceEmptyDescription, bool PreselectOnly);
    void StartDownload();
    void DownloadDone(int Result);
    // True (and the wizard ended) on a protected system.
    bool RefuseWhenProtected();
    // The failure dialog of a download or an install, with the engine's reason.
    void ShowDownloadFailed();
    void SetText(const QByteArray& Stream, QString& Text, bool& Rich);
    void Changed();

    IUpdateEngine& FEngine;
    TSeams FSeams;
    TWizardDisplay FDisplay;
    bool FFileDetailsRead = false;
};
