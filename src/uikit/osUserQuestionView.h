#pragma once
// The question box many screens share: an HTML question with YES and NO, or with OK
// alone. YES and OK answer QDialog::Accepted, NO answers QDialog::Rejected.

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
    void ButtonClick(QPushButton* Panel);

    TUserQuestionMode FMode = usqmYesNo;
    QLabel* FMessageText = nullptr;
    QPushButton* FPanelYES = nullptr;
    QPushButton* FPanelNO = nullptr;
    QPushButton* FPanelOK = nullptr;
};

// A question's text as the question box shows it: one centred paragraph in Tahoma 24.
QString UserQuestionHTML(const QString& Text);

// Asks HTMLText in the question box centred on the screen, modally, and answers
// QDialog::Accepted (YES or OK) or QDialog::Rejected. With a dialog answerer installed (the
// test seam) no window opens: the answerer gets a custom dialog titled "Question" with the
// HTML as its content and the buttons "YES" and "NO" (or "OK"); its first button accepts.
int AskUserQuestion(QWidget* Parent, const QString& HTMLText, TUserQuestionMode Mode = usqmYesNo);
