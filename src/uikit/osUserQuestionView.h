#pragma once
// The question box many screens share: an HTML question with YES and NO, or with OK
// alone, on the style's dialog colours. YES and OK answer QDialog::Accepted, NO answers
// QDialog::Rejected.

#include "osDialogUtils.h"

#include <QDialog>

class QLabel;
class QPushButton;

enum TUserQuestionMode { usqmYesNo, usqmOk };

class TUserQuestionView : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 666;
    static constexpr int ClientHeight = 370;

    explicit TUserQuestionView(QWidget* Parent = nullptr);

    TUserQuestionMode Mode() const { return FMode; }
    // Takes effect when the window is shown.
    void SetMode(TUserQuestionMode Value) { FMode = Value; }

    // The question as HTML; the caller fills it before showing.
    QLabel* MessageText() const { return FMessageText; }
    QPushButton* PanelYES() const { return FPanelYES; }
    QPushButton* PanelNO() const { return FPanelNO; }
    QPushButton* PanelOK() const { return FPanelOK; }

protected:
    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void FormShow();
    void ApplyStyle();
    void ButtonClick(QPushButton* Panel);

    TUserQuestionMode FMode = usqmYesNo;
    QLabel* FMessageText = nullptr;
    QPushButton* FPanelYES = nullptr;
    QPushButton* FPanelNO = nullptr;
    QPushButton* FPanelOK = nullptr;
};

// A question's text as the question box shows it: one centred paragraph in Tahoma 24.
QString UserQuestionHTML(const QString& Text);

// Asks HTMLText in the question box through the dialog service (ShowQuestionBox: logged,
// answered by an installed answerer, else shown centred on the screen over the active
// window, whatever Parent is) and answers QDialog::Accepted (YES or OK) or
// QDialog::Rejected (NO, or the box closed without an answer).
int AskUserQuestion(QWidget* Parent, const QString& HTMLText, TUserQuestionMode Mode = usqmYesNo);

// The question box as the dialog service's presenter shows a question: modal, answering
// TaskDialogFirstButtonResult for YES or OK, the next for NO, TaskDialogCancelled when it
// closes otherwise (Escape).
int ShowUserQuestionBox(const TDialogRequest& Request);
