#pragma once
// What the running program's message and media windows share: a frameless white
// modal window with Stop and Continue, numeric input fields with a keypad, the keys
// Space, Esc and Enter wherever the focus is, the board's continue request taken over
// while the window exists, and a close as Stop once the job is no longer running.

#include "osICNCManager.h"
#include "osNumericKeypad.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QToolButton;

class TUserRequestView : public QDialog {
    Q_OBJECT
public:
    // Window types as the board sends them.
    static constexpr int TypeContinue = 0;
    static constexpr int TypeStop = 1;
    static constexpr int TypeStopContinue = 2;
    static constexpr int TypeOneInput = 3;
    static constexpr int TypeNumberedInputs = 100;
    static constexpr int ButtonWidth = 160;
    static constexpr int ButtonHeight = 76;
    static constexpr int FieldLeft = 60;
    static constexpr int FieldWidth = 330;
    static constexpr int FieldHeight = 27;
    static constexpr int KeypadHeight = 230;
    static constexpr int PanelWidth = 450;
    static constexpr int Inset = 3;
    static constexpr int UpdateIntervalMs = 100;
    static constexpr int BringToFrontIntervalMs = 1000;

    ~TUserRequestView() override;

    uint8_t WindowType() const { return FWindowType; }
    void SetWindowType(uint8_t Value) { FWindowType = Value; }
    // One input field with its current value; ignored once the window shows.
    void AddEditField(double Value);
    const std::vector<double>& Values() const { return FEditValues; }

    QToolButton* StopButton() const { return FStopButton; }
    QToolButton* ContinueButton() const { return FContinueButton; }
    const std::vector<QLineEdit*>& EditFields() const { return FEditFields; }
    // The label "N: " of a field of type 100 (null for the other types).
    QLabel* EditLabel(size_t Index) const;
    TNumericKeypad* TouchKeyboard() const { return FTouchKeyboard; }
    QWidget* TouchKeyboardArea() const { return FTouchKeyboardArea; }
    // Where the fields scroll when they need more room than the screen leaves them.
    QScrollArea* FieldsArea() const { return FFieldsArea; }

    // Rich text of the window's mini-HTML: a font size is meant as points there, while
    // Qt reads "size" as an HTML size from 1 to 7.
    static QString MiniHtmlToRichText(const QString& Html);
    // The notice text up to the detail line (the caller adds the detail and closes it).
    static QString HeadlineHtml(const QString& Headline);
    // A number as typed by the operator: "." is the decimal point whatever the locale.
    static bool TextToValue(const QString& Text, double& Value);
    // The shortest text that reads back as Value.
    static QString ValueToText(double Value);

protected:
    TUserRequestView(ICNCManager* Manager, QWidget* Parent);

    // Makes the Stop and Continue buttons in Parent (the derived window's control area).
    void CreateButtons(QWidget* Parent);
    // The parent of the fields, the buttons and the keypad area.
    virtual QWidget* ControlParent() const = 0;
    // Places the two buttons side by side at Top, centred in Width; hides the one the
    // window type does not use.
    void PlaceButtons(int Top, int Width);
    // Shows each field's value and places the fields one under the other from Top, Width
    // wide, at FieldLeft or centred, each with its label; beyond Room pixels they scroll.
    // Answers where the buttons go under them.
    int PlaceFields(int Top, int Width, bool Centred, int Room);
    // The part of the screen the window may take.
    static QRect ScreenArea();
    // Shows the keypad area at Top, Width wide, with a keypad that follows the fields.
    void ShowTouchKeyboard(int Top, int Width);

    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void reject() override;

private:
    void ButtonClick(bool Continue);
    void Continue();
    void Stop();
    bool Validate();
    // A field lost the focus or failed the check: its text becomes its value, or the
    // invalid-format dialog shows and the field takes the focus back; the field then
    // shows its stored value selected. Answers whether the text converted.
    bool EditExit(size_t Index);
    void JobContinueIsRequest(bool& Handled);
    void UpdateTimerTimer();
    bool OwnsWidget(QObject* Object) const;
    void Finish(int Result);

    ICNCManager* FManager;
    int64_t FBringToFrontTime = 0;
    std::vector<QLineEdit*> FEditFields;
    std::vector<QLabel*> FEditLabels;
    std::vector<double> FEditValues;
    bool FInValidate = false;
    bool FInEditExit = false;
    bool FFinishing = false;
    TCNCJobContinueIsRequestEvent FOnJobContinueIsRequest;
    QPointer<TNumericKeypad> FTouchKeyboard;
    QWidget* FTouchKeyboardArea = nullptr;
    QScrollArea* FFieldsArea = nullptr;
    uint8_t FWindowType = 0;
    QToolButton* FStopButton = nullptr;
    QToolButton* FContinueButton = nullptr;
    QTimer* FUpdateTimer = nullptr;
    bool FFilterInstalled = false;
};
