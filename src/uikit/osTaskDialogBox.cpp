#include "osTaskDialogBox.h"

#include "osColorRequest.h"
#include "osExceptionUtils.h"
#include "osTranslate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

namespace {

// The task dialog on top of QMessageBox: Escape and the close box always close it
// (QMessageBox refuses both when no button is its escape button), and the details
// toggle carries our own captions.
class TTaskDialogBox : public QMessageBox {
public:
    // After the last setter: QMessageBox rewrites the toggle's caption whenever it
    // rebuilds its layout.
    void HookDetails(const QList<QAbstractButton*>& ownButtons) {
        if (QTextEdit* edit = findChild<QTextEdit*>())
            FDetailsPane = edit->parentWidget();
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (!ownButtons.contains(button))
                FDetailsToggle = button;
        }
        if (FDetailsPane && FDetailsToggle)
            FDetailsPane->installEventFilter(this);
        else
            FDetailsPane = FDetailsToggle = nullptr;
        SyncDetailsCaption();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        SyncDetailsCaption();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QMessageBox sets its own caption just before it shows or hides the pane.
        if (watched == FDetailsPane &&
            (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            SyncDetailsCaption();
        return QMessageBox::eventFilter(watched, event);
    }

private:
    void SyncDetailsCaption() {
        if (FDetailsPane && FDetailsToggle)
            FDetailsToggle->setText(FDetailsPane->isHidden() ? ZTr("Show Details") : ZTr("Hide Details"));
    }

    QWidget* FDetailsPane = nullptr;
    QAbstractButton* FDetailsToggle = nullptr;
};

void SetBoxIcon(QMessageBox& box, int icon) {
    switch (icon) {
    case tiWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case tiQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case tiError:
        box.setIcon(QMessageBox::Critical);
        break;
    case tiInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case tiShield: {
        QIcon shield = box.style()->standardIcon(QStyle::SP_VistaShield, nullptr, &box);
        if (shield.isNull())
            box.setIcon(QMessageBox::Warning); // no shield outside Windows styles
        else
            box.setIconPixmap(shield.pixmap(48, 48));
        break;
    }
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
}

} // namespace

int ShowTaskDialogBox(const TDialogRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EException(ZTr("A dialog cannot be shown without the graphical user interface."));

    TTaskDialogBox box;
    box.setWindowTitle(request.Title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.Instruction);
    box.setInformativeText(request.Content);
    SetBoxIcon(box, request.Icon);
    QList<QAbstractButton*> buttons;
    for (const QString& caption : request.Buttons)
        buttons.append(box.addButton(caption, QMessageBox::AcceptRole));
    if (!request.Details.isEmpty())
        box.setDetailedText(request.Details);
    if (QLabel* instruction = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = instruction->font();
        font.setBold(true);
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 1.25);
        instruction->setFont(font);
    }
    if (QLabel* content = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        content->setTextFormat(Qt::PlainText);
    box.HookDetails(buttons);
    box.exec();
    int index = buttons.indexOf(box.clickedButton());
    return index >= 0 ? TaskDialogFirstButtonResult + index : TaskDialogCancelled;
}

namespace {

// Our own chooser, not the platform's: it looks the same on every desktop and can be
// driven by touch.
bool ShowFolderChooser(const QString& Title, const QString& Start, QString& Folder) {
    QFileDialog dialog(QApplication::activeWindow(), Title, Start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Folder = dialog.selectedFiles().constFirst();
    return true;
}

// Non-native so it can be placed: at 10, 10 of the screen, keeping its size. The
// platform's overwrite question is left out, as the program's file choosers never ask.
bool ShowFileChooser(const TFileNameRequest& Request, QString& FileName) {
    QFileDialog dialog(QApplication::activeWindow(), Request.Title, Request.Start);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (Request.Save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(Request.Filters);
    dialog.setDefaultSuffix(Request.DefaultSuffix);
    dialog.move(10, 10);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

// Non-native for the same reasons; any colour may be chosen.
bool ShowColorChooser(const QString& Title, const QColor& Initial, QColor& Color) {
    QColorDialog dialog(Initial, QApplication::activeWindow());
    dialog.setWindowTitle(Title);
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Color = dialog.selectedColor();
    return Color.isValid();
}

} // namespace

void InstallTaskDialogPresenter() {
    SetDialogPresenter(ShowTaskDialogBox);
    SetFolderPresenter(ShowFolderChooser);
    SetFileNamePresenter(ShowFileChooser);
    SetColorPresenter(ShowColorChooser);
}
