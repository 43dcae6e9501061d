/*
 * Moves the wizard through its pages by changing one TWizardDisplay and calling the Changed seam
 * after each step, so the view only has to redraw. Start asks the engine for the control file;
 * ControlButton, WhatsNewNext, EulaButton and FilesNext then lead through the what's-new,
 * agreement and component pages to StartDownload. DownloadDone ends on the completed page or in a
 * failure dialog. Every path that ends early goes through UpdateDone, which stops the engine's
 * connection and sets Closed. The write-protection probe runs before each step that can lead to a
 * download, and the last of these checks sits in StartDownload.
 */
#include "osWebUpdateWizardController.h"

#include "osDialogUtils.h"
#include "osRemoteLog.h"
#include "osTranslate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <functional>

QString WriteProtectedNoticeHTML() {
    return QStringLiteral("<P align=\"center\"><FONT face=\"Roboto Condensed\" size=\"20\">") +
           ZTr("A program update is available but not applicable as the program folder is write-protected."
               "<BR><BR>To proceed with the update it is necessary to follow the manufacturer's instructions "
               "on how to unprotect, update program and protect the system.") +
           QStringLiteral("</FONT></P>");
}

// Kinds that carry a file or a detail put it into the text, ufkOther returns Detail as it stands,
// and ufkNone gives an empty string, so callers add no reason line.
QString UpdateFailureText(const TUpdateFailure& Failure) {
    const QString& file = Failure.File;
    const QString& detail = Failure.Detail;
    switch (Failure.Kind) {
    case ufkNone:
        return QString();
    case ufkNoSource:
        return ZTr("No update source is configured.");
    case ufkUnreachable:
        return FormatS(ZTr("The update server could not be reached or stopped answering (%s)."), {detail});
    case ufkHttpStatus:
        return FormatS(ZTr("The update server answered HTTP status %s for ' %s '."),
                       {QString::number(Failure.HttpStatus), file});
    case ufkNoSignature:
        return FormatS(ZTr("The update carries no signature (%s)."), {detail});
    case ufkBadSignature:
        return ZTr("The signature of the update does not match its control file.");
    case ufkNoUpdateKey:
        return ZTr("This program carries no key to check the signature of an update.");
    case ufkSize:
        return FormatS(ZTr("The size of the file ' %s ' does not match the update."), {file});
    case ufkNoSpace:
        // A negative Needed marks a listed size that no disk can hold, so no free-space figure is
        // given.
        if (Failure.Needed < 0)
            return FormatS(ZTr("The update lists the file ' %s ' with %s bytes, more than any disk holds."),
                           {file, QString::number(Failure.Size)});
        return FormatS(ZTr("The update needs %s bytes of free space and %s are free (the file ' %s ' is "
                           "listed with %s bytes)."),
                       {QString::number(Failure.Needed), QString::number(Failure.Free), file,
                        QString::number(Failure.Size)});
    case ufkHash:
        return FormatS(ZTr("The checksum of the file ' %s ' does not match the update."), {file});
    case ufkNotWritable:
        return FormatS(ZTr("The program folder cannot be written (%s)."), {detail});
    case ufkInvalid:
        return FormatS(ZTr("The control file of the update cannot be used (%s)."), {detail});
    case ufkCancelled:
        return ZTr("The download was cancelled.");
    case ufkOther:
        break;
    }
    // Reached for ufkOther and for any kind the switch does not list.
    return detail;
}

bool IsRichText(const QByteArray& Text) {
    // Only the first five bytes are compared, uppercased, so "{\rtf" counts only at the very
    // start, in any case.
    return Text.left(5).toUpper().contains("{\\RTF");
}

// Walks the bytes once while tracking brace depth; skipDepth is the depth of the group being
// dropped, and -1 means text is kept. Example: "{\rtf1 Hi\par there}" gives "Hi\nthere", because
// \rtf1 and the blank after it are swallowed and \par becomes a line break.
QString RichTextToPlainText(const QByteArray& Rtf) {
    QString out;
    int depth = 0;
    int skipDepth = -1; // inside a destination group ("{\*..." or a font table) that is not text
    QStringDecoder cp1252("windows-1252");
    for (qsizetype i = 0; i < Rtf.size(); ++i) {
        const char c = Rtf[i];
        if (c == '{') {
            ++depth;
            // A group opening with "{\*" is dropped whole, but only when no dropped group is open
            // already.
            if (skipDepth < 0 && i + 2 < Rtf.size() && Rtf[i + 1] == '\\' && Rtf[i + 2] == '*')
                skipDepth = depth;
            continue;
        }
        if (c == '}') {
            // The dropped group ends when its own closing brace comes back to the depth it started
            // at.
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            continue;
        }
        // Raw line breaks in RTF are not text; only \par and \line give breaks.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (skipDepth < 0)
                out += QChar::fromLatin1(c);
            continue;
        }
        // A lone backslash at the end of the input ends the conversion.
        if (i + 1 >= Rtf.size())
            break;
        const char n = Rtf[i + 1];
        if (n == '\\' || n == '{' || n == '}') {
            if (skipDepth < 0)
                out += QChar::fromLatin1(n);
            ++i;
            continue;
        }
        if (n == '\'') {
            const QByteArray hex = Rtf.mid(i + 2, 2);
            if (skipDepth < 0)
                out += cp1252.decode(QByteArray::fromHex(hex));
            // Steps over the quote and both hex digits; the loop's ++i then moves past the last
            // one.
            i += 3;
            continue;
        }
        // A control word: letters, an optional number, one optional blank.
        qsizetype j = i + 1;
        while (j < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[j])))
            ++j;
        const QByteArray word = Rtf.mid(i + 1, j - i - 1);
        while (j < Rtf.size() && (Rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(Rtf[j]))))
            ++j;
        if (j < Rtf.size() && Rtf[j] == ' ')
            ++j;
        // Leaves i on the last byte of the control word so that the loop's ++i lands on the next
        // character.
        i = j - 1;
        // These destinations hold no readable text, so the rest of the current group is dropped.
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
            word == "pict")
            skipDepth = depth;
        else if (skipDepth < 0 && (word == "par" || word == "line"))
            out += QLatin1Char('\n');
        else if (skipDepth < 0 && word == "tab")
            out += QLatin1Char('\t');
    }
    // Leading and trailing blanks and breaks left by the markup are cut.
    return out.trimmed();
}

// The captions are set here so the first ShowDisplay already has them before any page logic runs.
TWebUpdateWizardController::TWebUpdateWizardController(IUpdateEngine& Engine, TSeams Seams)
    : FEngine(Engine), FSeams(std::move(Seams)) {
    FDisplay.ControlCaption = ZTr("Get update");
    FDisplay.EulaCaption = ZTr("Next");
    FDisplay.RestartCaption = ZTr("Restart");
    FDisplay.CompletedText = ZTr("Press restart to start the updated application.");
}

void TWebUpdateWizardController::Changed() {
    if (FSeams.Changed)
        FSeams.Changed();
}

// Closed makes the view end the dialog on the next redraw, which Changed triggers here.
void TWebUpdateWizardController::UpdateDone() {
    FEngine.StopConnection();
    FDisplay.Busy = false;
    FDisplay.Closed = true;
    Changed();
}

// Disables Start at once, so a second press cannot begin a second check.
void TWebUpdateWizardController::Start() {
    FDisplay.Busy = true;
    FDisplay.StartEnabled = false;
    FDisplay.ControlEnabled = false;
    Changed();
    // Without a source the version page says so: a wizard that closed at once would leave
    // the operator without a word.
    if (FEngine.StartConnection() != 0) {
        ShowNoUpdate();
        return;
    }
    // An FTP source is connected before the control file is requested.
    if (FEngine.IsFTP())
        FEngine.FTPConnect();
    // The callback runs when the control file arrives or fails, and it uses this controller, which
    // therefore has to outlive the request.
    FEngine.GetControlFileAsync([this](int Result) {
        if (Result != 0) {
            ShowNoUpdate();
            return;
        }
        FDisplay.Busy = false;
        FDisplay.Page = wzpVersion;
        const int code = FEngine.DoVersionCheck();
        const QLocale locale;
        QString text;
        // The version check's result picks the text: 6 shows both dates, 11 shows both version
        // strings, 7 says nothing is new, and the rest of 8 to 12 give a short notice; any other
        // result leaves the text empty.
        if (code == 6) {
            text = ZTr("New version found") + QStringLiteral(" :\n");
            // A current date of 1 January 1980 is left out of the text.
            if (FEngine.CurVersionDate() != QDate(1980, 1, 1))
                text += ZTr("Current version") + QStringLiteral(" : ") +
                        locale.toString(FEngine.CurVersionDate(), QLocale::ShortFormat);
            text += QStringLiteral("\n") + ZTr("New version") + QStringLiteral(" : ") +
                    locale.toString(FEngine.NewVersionDate().date(), QLocale::ShortFormat);
            if (FEngine.NewVersionHasTime())
                text +=
                    QLatin1Char(' ') + locale.toString(FEngine.NewVersionDate().time(), QLocale::ShortFormat);
            text += QStringLiteral("\n\n") + FEngine.UpdateDescription();
        } else if (code == 7) {
            text = ZTr("No new version available.");
        } else if (code == 11) {
            text = ZTr("New version found") + QStringLiteral(" :\n") + ZTr("Current version") +
                   QStringLiteral(" : ") + FEngine.CurVersionInfo() + QStringLiteral("\n") +
                   ZTr("New version") + QStringLiteral(" : ") + FEngine.NewVersionInfo() +
                   QStringLiteral("\n\n") + FEngine.UpdateDescription();
        } else if (code >= 8 && code <= 12) {
            text = ZTr("New version available.");
        }
        FDisplay.VersionText = text;
        // The caption carries the state: "Exit" here makes ControlButton end the wizard instead of
        // going on.
        FDisplay.ControlCaption = code == 7 ? ZTr("Exit") : ZTr("Get update");
        FDisplay.ControlEnabled = true;
        Changed();
    });
}

void TWebUpdateWizardController::ShowNoUpdate() {
    FDisplay.Busy = false;
    FDisplay.Page = wzpVersion;
    FDisplay.VersionText = ZTr("Could not connect to update server or\nno update found on server ...");
    // The engine's last failure is added below the fixed line only when it gives a text.
    const QString reason = UpdateFailureText(FEngine.LastFailure());
    if (!reason.isEmpty())
        FDisplay.VersionText += QStringLiteral("\n\n") + reason;
    FDisplay.ControlCaption = ZTr("Exit");
    FDisplay.ControlEnabled = true;
    Changed();
}

void TWebUpdateWizardController::SetText(const QByteArray& Stream, QString& Text, bool& Rich) {
    Rich = IsRichText(Stream);
    // Rich text is turned into plain text here, so the memos and ViewInNotepad only ever see plain
    // text.
    Text = Rich ? RichTextToPlainText(Stream) : QString::fromUtf8(Stream);
}

bool TWebUpdateWizardController::RefuseWhenProtected() {
    // Without a Probe seam the default state is used, and that state lets the update go on.
    const TWriteProtectionState s = FSeams.Probe ? FSeams.Probe() : TWriteProtectionState{};
    if (!s.CurrentEnabled)
        return false;
    qCWarning(lcRemote) << "update: the program folder is write-protected (status" << s.Status << ")";
    FDisplay.Busy = false;
    if (FSeams.ShowProtected)
        FSeams.ShowProtected(WriteProtectedNoticeHTML());
    // UpdateDone sets Closed and redraws, so the dialog closes after the notice.
    UpdateDone();
    return true;
}

void TWebUpdateWizardController::ControlButton() {
    FDisplay.ControlEnabled = false;
    // The translated caption is compared, so it must be the same ZTr("Exit") that Start and
    // ShowNoUpdate set.
    if (FDisplay.ControlCaption == ZTr("Exit")) {
        UpdateDone();
        return;
    }
    // A non-zero result from the engine's actions ends the wizard with no further page.
    if (FEngine.HandleActions() != 0) {
        UpdateDone();
        return;
    }
    // Before anything that leads to a download: a protected folder would lose it.
    if (RefuseWhenProtected())
        return;
    const QByteArray whatsNew = FEngine.GetWhatsNewStream();
    if (!whatsNew.isEmpty()) {
        SetText(whatsNew, FDisplay.WhatsNewText, FDisplay.WhatsNewRich);
        FDisplay.Page = wzpWhatsNew;
        FDisplay.WhatsNewNextEnabled = true;
        Changed();
        return;
    }
    // With no what's-new text, empty descriptions are shown as "Application" and every line starts
    // checked.
    ShowEulaOrComponents(true, false);
}

void TWebUpdateWizardController::WhatsNewNext() {
    FDisplay.WhatsNewNextEnabled = false;
    if (RefuseWhenProtected())
        return;
    ShowEulaOrComponents(false, false);
}

// An agreement takes precedence and its page opens with neither choice set and the button
// disabled, so the operator has to pick one of the two radio buttons first.
void TWebUpdateWizardController::ShowEulaOrComponents(bool ReplaceEmptyDescription, bool PreselectOnly) {
    const QByteArray eula = FEngine.GetEULAStream();
    if (!eula.isEmpty()) {
        SetText(eula, FDisplay.EulaText, FDisplay.EulaRich);
        FDisplay.Page = wzpEula;
        FDisplay.Accepted = FDisplay.NotAccepted = false;
        FDisplay.EulaEnabled = false;
        Changed();
        return;
    }
    ShowComponents(ReplaceEmptyDescription, PreselectOnly);
}

void TWebUpdateWizardController::ShowComponents(bool ReplaceEmptyDescription, bool PreselectOnly) {
    // The file details are read and processed only on the first visit, so a later call does not
    // parse them again.
    if (!FFileDetailsRead) {
        FEngine.GetFileDetails();
        FEngine.ProcessFileDetails();
        FFileDetailsRead = true;
    }
    FDisplay.Lines.clear();
    const QList<TUpdateFileEntry>& files = FEngine.FileList();
    for (int i = 0; i < files.size(); ++i) {
        if (files[i].Hidden)
            continue;
        TWizardComponentLine line;
        line.Text = files[i].Description;
        // Example: from ControlButton with no what's-new text and no agreement, an entry with an
        // empty description is shown as "Application".
        if (line.Text.isEmpty() && ReplaceEmptyDescription)
            line.Text = ZTr("Application");
        // Without PreselectOnly every line starts checked; after the agreement only preselected or
        // mandatory files do. Mandatory lines cannot be changed by the operator.
        line.Checked = !PreselectOnly || files[i].Preselect || files[i].Mandatory;
        line.Enabled = !files[i].Mandatory;
        line.FileIndex = i;
        FDisplay.Lines.append(line);
    }
    // An empty file list ends the wizard here; if all entries are merely hidden, there is no page
    // to show and the download starts at once.
    if (!CheckFileCount())
        return;
    if (FDisplay.Lines.isEmpty()) {
        StartDownload();
        return;
    }
    FDisplay.Page = wzpFiles;
    FDisplay.FilesNextEnabled = true;
    Changed();
}

bool TWebUpdateWizardController::CheckFileCount() {
    // Shows a message and ends the wizard when the engine's list holds no file at all.
    if (!FEngine.FileList().isEmpty())
        return true;
    ShowCustomMessage(ZTr("Check for Updates"), ZTr("Press OK button to continue"),
                      ZTr("No files found for update"), QString(), {ZTr("OK")}, tiNotUsed);
    UpdateDone();
    return false;
}

void TWebUpdateWizardController::SetAccepted(bool Accept) {
    FDisplay.Accepted = Accept;
    // Both flags are kept so that the state with no choice yet (both false) differs from a
    // refusal.
    FDisplay.NotAccepted = !Accept;
    FDisplay.EulaCaption = Accept ? ZTr("Next") : ZTr("Exit");
    FDisplay.EulaEnabled = true;
    Changed();
}

void TWebUpdateWizardController::EulaButton() {
    // A refusal ends the wizard, and the button does nothing until a choice has been made.
    if (FDisplay.NotAccepted) {
        UpdateDone();
        return;
    }
    if (!FDisplay.Accepted)
        return;
    FDisplay.EulaEnabled = false;
    ShowComponents(false, true);
}

void TWebUpdateWizardController::SetLineChecked(int Line, bool Checked) {
    // Indices out of range and disabled (mandatory) lines are ignored, so a mandatory file cannot
    // be unchecked.
    if (Line < 0 || Line >= FDisplay.Lines.size() || !FDisplay.Lines[Line].Enabled)
        return;
    FDisplay.Lines[Line].Checked = Checked;
    Changed();
}

void TWebUpdateWizardController::FilesNext() {
    FDisplay.FilesNextEnabled = false;
    // Works on the engine's own list, and the lines' FileIndex values point into it as it stood
    // when ShowComponents built them.
    QList<TUpdateFileEntry>& files = FEngine.FileList();
    for (TUpdateFileEntry& f : files)
        f.Selected = true;
    QList<int> drop;
    for (const TWizardComponentLine& line : FDisplay.Lines)
        if (!line.Checked && !files[line.FileIndex].Mandatory)
            drop.append(line.FileIndex);
    // Removing the highest indices first keeps the lower ones valid. Example: dropping 1 and 3
    // removes 3 first, so 1 still names the same entry.
    std::sort(drop.begin(), drop.end(), std::greater<int>());
    for (const int i : drop) {
        files[i].Selected = false;
        files.removeAt(i);
    }
    if (CheckFileCount())
        StartDownload();
}

void TWebUpdateWizardController::StartDownload() {
    // The last gate before any byte is fetched.
    if (RefuseWhenProtected())
        return;
    FDisplay.FileLabel.clear();
    FDisplay.FileMax = FDisplay.FilePosition = FDisplay.TotalPosition = 0;
    // The total is read again in each progress callback because it can change while the download
    // runs.
    FDisplay.TotalMax = FEngine.TotalSize();
    FDisplay.Page = wzpDownload;
    FDisplay.CancelEnabled = true;
    FDisplay.Busy = true;
    Changed();
    FEngine.GetFileUpdatesAsync(
        [this](const QString& Name, qint64 Size, qint64 Position) {
            FDisplay.FileLabel = QFileInfo(Name).fileName();
            FDisplay.FileMax = Size;
            FDisplay.FilePosition = Position;
            FDisplay.TotalMax = FEngine.TotalSize();
            // Example: with 3000 bytes of finished files and 500 bytes of the current one, the
            // total bar stands at 3500.
            FDisplay.TotalPosition = Position + FEngine.CompletedSize();
            Changed();
        },
        [this](int Result) { DownloadDone(Result); });
}

void TWebUpdateWizardController::DownloadDone(int Result) {
    FDisplay.CancelEnabled = false;
    // A result of -1 and a cancel request are handled the same way: a failure dialog, then the
    // end.
    if (Result == -1 || FEngine.Cancelled()) {
        FEngine.Cancel();
        FDisplay.Busy = false;
        ShowDownloadFailed();
        // Nothing is installed from a failed or cancelled download; the staged files went.
        FEngine.UpdateActions();
        UpdateDone();
        return;
    }
    // Installs the downloaded files; a non-zero result is treated as a failed update.
    const int installed = FEngine.UpdateActions();
    FDisplay.Busy = false;
    if (installed != 0) {
        ShowDownloadFailed();
        UpdateDone();
        return;
    }
    FEngine.StopConnection();
    FDisplay.Page = wzpCompleted;
    if (FEngine.AppNeedsRestart()) {
        // The completed page is drawn before the restart, and Closed is set afterwards so the
        // dialog ends.
        if (FEngine.SilentRestart()) {
            Changed();
            FEngine.DoRestart();
            FDisplay.Closed = true;
            Changed();
            return;
        }
        FDisplay.RestartCaption = ZTr("Restart");
        FDisplay.RestartEnabled = true;
    } else {
        FDisplay.RestartCaption = ZTr("Exit");
        // Without a restart the restart hint is cleared and the button only closes the wizard.
        FDisplay.CompletedText.clear();
        FDisplay.RestartEnabled = true;
    }
    Changed();
}

void TWebUpdateWizardController::ShowDownloadFailed() {
    QString content = ZTr("Failed to download updates or procedure aborted by user !");
    const QString reason = UpdateFailureText(FEngine.LastFailure());
    if (!reason.isEmpty())
        content += QStringLiteral("\\n\\n") + reason;
    ShowCustomMessage(ZTr("Check for Updates"), ZTr("Press OK button to continue"), content,
                      FEngine.LastError(), {ZTr("OK")}, tiNotUsed);
}

void TWebUpdateWizardController::CancelButton() {
    // Only requests the cancel; the wizard ends when the download reports back through
    // DownloadDone.
    FEngine.Cancel();
    FDisplay.CancelEnabled = false;
    Changed();
}

void TWebUpdateWizardController::RestartButton() {
    FDisplay.RestartEnabled = false;
    // Without a pending restart the button only closes the wizard.
    if (FEngine.AppNeedsRestart())
        FEngine.DoRestart();
    FDisplay.Closed = true;
    Changed();
}

bool TWebUpdateWizardController::ViewInNotepad(bool Eula) {
    // Returns false without a temporary folder, when the file cannot be written, or when there is
    // no OpenFile seam.
    const QString folder = FEngine.TempDir();
    if (folder.isEmpty())
        return false;
    const QString name =
        QDir(folder).filePath(Eula ? QStringLiteral("eula.txt") : QStringLiteral("whatsnew.txt"));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Writes the displayed plain text, not the original stream, so rich text reaches the viewer
    // without its markup.
    f.write((Eula ? FDisplay.EulaText : FDisplay.WhatsNewText).toUtf8());
    f.close();
    return FSeams.OpenFile && FSeams.OpenFile(name);
}
