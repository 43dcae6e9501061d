/*
 * Shows a modal window where the operator types program positions for up to six axes.
 * RunSetPositionsView copies a request's mode, mask and values into the view and publishes it
 * through a file-level pointer for SetPositionsView. After OK it copies the values back. On every
 * show, PlaceRows lays out only the rows the mask and mode select and sizes the window, and
 * UpdateEdits writes all six values back as formatted text. An event filter reads a row on Return
 * or Enter, or when the focus moves within the window, and FInUpdate stops those handlers while
 * the texts are rewritten.
 */
#include "osSetPositionsView.h"

#include "osApplicationDimmer.h"
#include "osNumericKeypad.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"
#include "osWindowClosing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 24;
constexpr int kEditLeft = 44;
constexpr int kEditWidth = 236;
constexpr int kEditHeight = 27;
constexpr int kLabelOffset = 3; // the label sits this much below its edit's top
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = kTouchButtonHeight;
// 290 pixels: the edits end at 44 + 236, with a 10-pixel margin.
constexpr int kFormWidth = kEditLeft + kEditWidth + 10;

const char* const kAxisLetters[6] = {"X", "Y", "Z", "A", "B", "C"};

// Set only while RunSetPositionsView's window exists; its scope guard clears it.
TSetPositionsView* gSetPositionsView = nullptr;

// Indexes 0 to 2 (X, Y, Z) are formatted and checked as lengths, 3 to 5 as angles.
TUnitsDataType AxisUnits(int AxisIndex) {
    return AxisIndex < 3 ? udtpSpace : udtpAngle;
}

// The one row of the single-axis window: Y for the mask 2 ... C for 32, X for any other.
int SingleRowAxis(int Mask) {
    // The mask must be exactly one bit; mask 6 (Y and Z) matches no power and gives X.
    for (int index = 1; index < 6; ++index)
        if (Mask == 1 << index)
            return index;
    return 0;
}

} // namespace

TSetPositionsView::TSetPositionsView(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("SetPositionsView"));
    setWindowTitle(QStringLiteral(" ") + ZTr("Position"));
    QFont font = this->font();
    font.setPixelSize(17);
    setFont(font);
    // All six rows start at the same place; PlaceRows moves the shown ones and hides the rest.
    for (int index = 0; index < 6; ++index) {
        auto* label = new QLabel(QString::fromLatin1(kAxisLetters[index]), this);
        label->setObjectName(QStringLiteral("Axis%1Label").arg(QLatin1String(kAxisLetters[index])));
        label->setGeometry(kLabelLeft, RowsTop + kLabelOffset, kLabelWidth, kEditHeight - kLabelOffset);
        auto* edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setObjectName(QStringLiteral("Axis%1Edit").arg(QLatin1String(kAxisLetters[index])));
        edit->setGeometry(kEditLeft, RowsTop, kEditWidth, kEditHeight);
        edit->installEventFilter(this);
        AxisLabels[std::size_t(index)] = label;
        AxisEdits[std::size_t(index)] = edit;
    }
    OKButton = new QPushButton(ZTr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(ZTr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Return belongs to the edits: no button is pressed for it.
    for (QPushButton* button : {OKButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    SetClosesWindow(CancelButton);

    TouchKeyboardArea = new QWidget(this);
    TouchKeyboardArea->setObjectName(QStringLiteral("TouchKeyboardArea"));
    auto* keyboardLayout = new QVBoxLayout(TouchKeyboardArea);
    keyboardLayout->setContentsMargins(0, 0, 0, 0);
    TouchKeyboard = new TNumericKeypad(TouchKeyboardArea);
    keyboardLayout->addWidget(TouchKeyboard);
    // The keypad types into whichever edit of this window has the focus.
    TouchKeyboard->FollowFocusIn(this);
    TouchKeyboardArea->hide();
    setFixedWidth(kFormWidth);
    // The touch dialogs' colours of the theme in use when it shows, its keypad's too.
    KeepWindowStyle(this);
}

TSetPositionsView::~TSetPositionsView() = default;

// Layout and texts are refreshed on every show, so the setters called before exec take effect.
void TSetPositionsView::showEvent(QShowEvent* Event) {
    PlaceRows();
    UpdateEdits();
    QDialog::showEvent(Event);
}

void TSetPositionsView::PlaceRows() {
    int top = RowsTop;
    int lastEditBottom = RowsTop;
    for (int index = 0; index < 6; ++index) {
        // In all-axes mode each set bit shows its row; mask 5 shows X at top 10 and Z at top 47,
        // and hides the rest.
        const bool shown = FMode == spmd_AxisAll ? ((FAxesEnabledMask >> index) & 1) != 0
                                                 : index == SingleRowAxis(FAxesEnabledMask);
        QLineEdit* edit = AxisEdits[std::size_t(index)];
        QLabel* label = AxisLabels[std::size_t(index)];
        edit->setVisible(shown);
        label->setVisible(shown);
        if (!shown)
            continue;
        edit->move(kEditLeft, top);
        label->move(kLabelLeft, top + kLabelOffset);
        lastEditBottom = top + kEditHeight;
        top += RowStep;
    }
    // With no row shown, the buttons sit 10 below RowsTop.
    const int buttonsTop = lastEditBottom + Gap;
    // OK starts at 44 + 236 - 260 - 10 = 10 and Cancel at 150, so Cancel's right edge (280) lines
    // up with the edits'.
    OKButton->setGeometry(kEditLeft + kEditWidth - 2 * kButtonWidth - Gap, buttonsTop, kButtonWidth,
                          kButtonHeight);
    CancelButton->setGeometry(kEditLeft + kEditWidth - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    int height = buttonsTop + kButtonHeight + Gap;
    if (FTouchKeyboardVisible) {
        TouchKeyboardArea->setGeometry(0, height, kFormWidth, TouchKeyboardHeight);
        TouchKeyboardArea->show();
        // The window grows by 236 for the 230-high keypad area.
        height += TouchKeyboardGrowth;
    } else {
        TouchKeyboardArea->hide();
    }
    setFixedHeight(height);
}

void TSetPositionsView::UpdateEdits() {
    // While FInUpdate is set, the exit and key handlers return at once; the rollback clears it
    // when the function leaves.
    QScopedValueRollback<bool> update(FInUpdate, true);
    for (int index = 0; index < 6; ++index)
        AxisEdits[std::size_t(index)]->setText(
            FormatUnitsValue(AxisUnits(index), 0, -1, FAxis[std::size_t(index)]));
}

// A refused entry leaves FAxis unchanged and answers false; accepted values lie within plus or
// minus EntryLimit.
bool TSetPositionsView::ReadEdit(int AxisIndex) {
    double value = FAxis[std::size_t(AxisIndex)];
    if (!ValidateUnitsEntry(AxisEdits[std::size_t(AxisIndex)]->text(), AxisUnits(AxisIndex), value,
                            -TNGCPositions::EntryLimit, TNGCPositions::EntryLimit))
        return false;
    FAxis[std::size_t(AxisIndex)] = value;
    return true;
}

void TSetPositionsView::AxisEditExit(int AxisIndex) {
    if (FInUpdate)
        return;
    // UpdateEdits reformats every edit, so a refused text reverts to the stored value.
    ReadEdit(AxisIndex);
    UpdateEdits();
}

void TSetPositionsView::AxisEditKeyDown(int AxisIndex) {
    if (FInUpdate)
        return;
    // In single-axis mode a valid Return closes the window as OK; in all-axes mode it only commits
    // the row.
    if (ReadEdit(AxisIndex) && FMode == spmd_AxisSingle)
        done(QDialog::Accepted);
    UpdateEdits();
}

int TSetPositionsView::EditIndex(QObject* Object) const {
    for (int index = 0; index < 6; ++index)
        if (AxisEdits[std::size_t(index)] == Object)
            return index;
    return -1;
}

// Only the six edits are handled; Return and Enter are consumed, so the dialog never sees them.
bool TSetPositionsView::eventFilter(QObject* Watched, QEvent* Event) {
    const int index = EditIndex(Watched);
    if (index >= 0 && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AxisEditKeyDown(index);
            return true;
        }
    } else if (index >= 0 && Event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window: a dialog or popup taking the
        // focus (the entry's own error dialog) is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            AxisEditExit(index);
    }
    return QDialog::eventFilter(Watched, Event);
}

bool RunSetPositionsView(TSetPositionsRequest& Request, int Left, int Top) {
    // The dimmer is off while the window exists and gets its mode back on every path.
    class TDimmerOff {
    public:
        // The mode is saved and set to apdm_None only when a dimmer exists.
        TDimmerOff() : FDimmer(ApplicationDimmer()) {
            if (FDimmer) {
                FSaved = FDimmer->DimmerMode();
                FDimmer->SetDimmerMode(apdm_None);
            }
        }
        ~TDimmerOff() {
            // Unless the dimmer went meanwhile (shut-down).
            if (FDimmer && ApplicationDimmer() == FDimmer)
                FDimmer->SetDimmerMode(FSaved);
        }

    private:
        TApplicationDimmer* FDimmer;
        TApplicationDimmerMode FSaved = apdm_None;
    } dimmerOff;

    // Locals are destroyed in reverse order: release clears the pointer, then the view goes, and
    // the dimmer mode comes back last.
    TSetPositionsView view;
    gSetPositionsView = &view;
    struct TRelease {
        ~TRelease() { gSetPositionsView = nullptr; }
    } release;
    view.SetMode(Request.Mode);
    view.SetAxesEnabledMask(Request.AxesEnabledMask);
    for (int index = 0; index < 6; ++index)
        view.SetAxis(index, Request.Values[std::size_t(index)]);
    view.move(Left, Top);
    // Request is left untouched unless the window was accepted.
    if (view.exec() != QDialog::Accepted)
        return false;
    for (int index = 0; index < 6; ++index)
        Request.Values[std::size_t(index)] = view.Axis(index);
    return true;
}

TSetPositionsView* SetPositionsView() {
    return gSetPositionsView;
}
