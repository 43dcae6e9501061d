/*
 * Builds the compact read-out: the six axis slots sit on three lines of two, and each has a
 * caption, a position field, a work-origin button and a work-origin field, with shared titles
 * above and an optional info frame below. DROCompactDisplay reuses the full read-out's rules and
 * turns one machine reading into per-axis cells, two titles and a client height. UpdateObjects
 * reads the inputs, applies that result, and caches colours and ghost texts so unchanged values
 * are not set again. Arrange places the widgets from the frame width alone and runs on every
 * resize. A button release arms a single-shot timer, and the axis origin dialog opens modally once
 * a monotonic deadline passes.
 */
#include "osDROCompactFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osAxisOriginView.h"
#include "osClock.h"
#include "osCNCTypes.h"
#include "osDROInfoFrame.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsLabels.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <tuple>

// Failed machine reads and work-offset lookups of this frame log to their own category, separate
// from the full read-out's lcDRO.
Q_LOGGING_CATEGORY(lcDROCompact, "zc.panels.drocompact")

namespace {

// Neighbouring widgets overlap by this many pixels so their 2-pixel borders coincide instead of
// doubling, and each line starts kOverlap above the previous line's bottom.
constexpr int kOverlap = 2;
constexpr int kBorder = 2;
constexpr int kCaptionWidth = 48;
constexpr int kButtonWidth = 60;
constexpr double kButtonInnerOffset = 8;
constexpr int kValuePixelSize = 26;
constexpr int kBottomMargin = 6;
// Vertical gap between the bottom of the pressed work-origin field and the top of the dialog.
constexpr int kDialogGap = 2;

// A value field: its background and border, hatched when its axis is absent.
class TValuePanel : public QWidget {
public:
    explicit TValuePanel(QWidget* Parent) : QWidget(Parent) {}
    // Set from the cell's Hatched flag; paintEvent then lays a diagonal pattern in the container
    // colour over the background.
    bool Hatched = false;
    // UpdateTheme replaces both colours from the style; these defaults show only while no style
    // manager exists.
    QColor Background = Qt::black;
    QColor Container = Qt::darkGray;

protected:
    // A 2-pixel pen is centred on its path, so the rectangle is inset by half the pen width. For a
    // 100x60 panel the path runs from (1,1) to (99,59) and the stroke covers 0..100 and 0..60
    // without clipping.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Background);
        if (Hatched)
            painter.fillRect(rect(), QBrush(Container, Qt::BDiagPattern));
        painter.setPen(QPen(Container, kBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0));
    }
};

// Centred, bold, 16-pixel title label; Arrange gives it its geometry and UpdateObjects its text.
QLabel* MakeTitle(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// X with A, Y with B, Z with C: the line and the side of each axis.
int LineOf(int Axis) {
    // Folds axis indices 0..5 onto three lines: index 4 (B) gives 4 % 3 = 1, the second line.
    return Axis % 3;
}
int SideOf(int Axis) {
    // Indices 0..2 give side 0 and 3..5 give side 1, the right quarter of each half; index 4 gives
    // 4 / 3 = 1.
    return Axis / 3;
}

} // namespace

// Pure rule for one refresh: it takes the full read-out's display for all axes and derives each
// cell from it. Height example: 36 + 3 × (60 − 2) + 2 = 212. ClientHeight is then 218 without
// info, or 212 − 2 + the info frame height + 6 with it, because the info frame overlaps the last
// line's bottom border.
TDROCompactDisplay DROCompactDisplay(const TDROInputs& In, TDROCoordinatesMode Coordinates, bool ViewInfo) {
    const TDRODisplay dro = DRODisplay(In, Coordinates, drovm_AllAxes);
    TDROCompactDisplay out;
    out.Coordinates = dro.Coordinates;
    out.PositionTitle = dro.PositionTitle;
    out.OriginTitle = dro.OriginTitle;
    // Buttons are enabled only when the state was read and DROWorkOriginButtonEnabled accepts it;
    // an unread state disables all of them.
    const bool buttons = In.StateRead && DROWorkOriginButtonEnabled(In.State);
    for (int i = 0; i < DROAxisCount; ++i) {
        TDROCompactCell& c = out.Cells[size_t(i)];
        c.Present = dro.Present[size_t(i)];
        c.Hatched = !c.Present;
        // An absent axis keeps the default cell apart from Hatched, so its caption, icon and
        // button caption stay empty.
        if (!c.Present)
            continue;
        // AxisNameFromID and DROWorkOriginIcon are 1-based, hence i + 1.
        c.Caption = AxisNameFromID(i + 1);
        c.State = dro.RowState[size_t(i)];
        c.ButtonEnabled = buttons;
        c.ButtonIcon = buttons ? DROWorkOriginIcon(i + 1) : QString();
        c.ButtonCaption = c.Caption;
        // A disabled button shows the axis letter instead of an icon; an enabled one shows the
        // icon and hides the caption.
        c.ButtonShowsCaption = !buttons;
    }
    out.InfoVisible = ViewInfo;
    const int linesBottom =
        TDROCompactFrame::TitleHeight + 3 * (TDROCompactFrame::LineHeight - kOverlap) + kOverlap;
    out.ClientHeight =
        (ViewInfo ? linesBottom - kOverlap + TDROInfoFrame::FrameHeight : linesBottom) + kBottomMargin;
    return out;
}

// ---------------------------------------------------------------------------

TDROCompactFrame::TDROCompactFrame(QWidget* Parent, IMachineControl& Control, const IDesktopManager& Desktop,
                                   TDROCoordinatesMode ACoordinatesMode, bool AViewInfo)
    : QWidget(Parent), FControl(Control), FDesktop(Desktop), FCoordinatesMode(ACoordinatesMode),
      FViewInfo(AViewInfo) {
    // Every widget is built once here; later refreshes change only texts, colours, visibility and
    // the frame height.
    setObjectName(QStringLiteral("DROCompactFrame"));
    setAutoFillBackground(true);
    // The height of 100 is provisional; the first UpdateObjects resizes the frame to ClientHeight.
    resize(FrameWidth, 100);
    FPositionLabel = MakeTitle(this, "PositionLabel");
    FOriginLabel = MakeTitle(this, "OriginLabel");
    for (int i = 0; i < DROAxisCount; ++i) {
        TAxis& a = FAxes[size_t(i)];
        const QString axis = AxisNameFromID(i + 1);
        a.Caption = new QLabel(this);
        a.Caption->setObjectName(axis + QStringLiteral("PositionCaptionPanel"));
        a.Caption->setAlignment(Qt::AlignCenter);
        a.Caption->setAutoFillBackground(true);
        QFont nameFont(QStringLiteral("Roboto"));
        nameFont.setPixelSize(28);
        nameFont.setBold(true);
        a.Caption->setFont(nameFont);
        // Creates one value field: a TValuePanel holding a ghost label and a value label in the
        // same place. The ghost is created first, so the value sits above it, and both are
        // transparent so the panel's background and hatching show through.
        const auto field = [&](const QString& Name, QLabel*& Ghost, QLabel*& Label) {
            auto* panel = new TValuePanel(this);
            panel->setObjectName(axis + Name + QStringLiteral("Panel"));
            for (QLabel** label : {&Ghost, &Label}) {
                *label = new QLabel(panel);
                (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                (*label)->setFont(DROValueFont(kValuePixelSize));
                (*label)->setAttribute(Qt::WA_TranslucentBackground);
            }
            Ghost->setObjectName(axis + Name + QStringLiteral("GhostLabel"));
            Label->setObjectName(axis + Name + QStringLiteral("Label"));
            return panel;
        };
        a.Position = field(QStringLiteral("Position"), a.PositionGhost, a.PositionLabel);
        a.Origin = field(QStringLiteral("WorkOrigin"), a.OriginGhost, a.OriginLabel);
        a.Button = new TAggButton(this);
        a.Button->setObjectName(axis + QStringLiteral("WorkOriginButton"));
        a.Button->SetImageCollection(SharedSVGImages());
        // The icon inside the button's border, as the full read-out's.
        a.Button->SetButtonInnerOffset(kButtonInnerOffset);
        // Stays disabled until UpdateObjects applies a cell with ButtonEnabled set.
        a.Button->setEnabled(false);
        a.Button->setFont(nameFont);
        // The 1-based axis ID is captured by value, so each button reports its own axis.
        const int id = i + 1;
        connect(a.Button, &QAbstractButton::released, this, [this, id] { WorkOriginButtonMouseUp(id); });
    }
    // The info frame always exists; FViewInfo decides only its visibility and whether theme and
    // refresh reach it.
    FInfoFrame = new TDROInfoFrame(this, FControl);
    FInfoFrame->setObjectName(QStringLiteral("DROInfoFrame"));
    FInfoFrame->SetPositionDigits(PositionDigits);
    FInfoFrame->SetToolLineEmptyInScan3D(true);
    FInfoFrame->setVisible(FViewInfo);
    FShowDialogTimer = new QTimer(this);
    FShowDialogTimer->setObjectName(QStringLiteral("ShowDialogTimer"));
    // Single-shot: ShowDialogTimerTimer decides itself whether to re-arm for the time still left.
    FShowDialogTimer->setSingleShot(true);
    FShowDialogTimer->setInterval(ShowDialogDelay);
    connect(FShowDialogTimer, &QTimer::timeout, this, [this] { ShowDialogTimerTimer(); });
    // Arrange runs first so the widgets have geometry. UpdateConfiguration then themes and
    // refreshes, and a retranslate manager, when present, re-runs UpdateObjects so the titles
    // follow the language.
    Arrange();
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, [this] { UpdateObjects(); });
        manager->Retranslate();
    }
}

TDROCompactFrame::~TDROCompactFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // The timer goes before the dialog, so a late tick never opens one here.
    FShowDialogTimer->disconnect(this);
    delete FShowDialogTimer;
    FShowDialogTimer = nullptr;
    FAxisOriginView.reset();
}

bool TDROCompactFrame::Hatched(int Axis) const {
    // Reads only the position panel; UpdateObjects always sets both panels of an axis alike. The
    // cast holds because field() creates every Position as a TValuePanel.
    return static_cast<const TValuePanel*>(FAxes[size_t(Axis)].Position)->Hatched;
}

void TDROCompactFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Re-lays out from the new width; UpdateObjects' height change also reaches this path.
    Arrange();
}

void TDROCompactFrame::Arrange() {
    const int half = width() / 2;
    FPositionLabel->setGeometry(0, 0, half, TitleHeight);
    FOriginLabel->setGeometry(half, 0, width() - half, TitleHeight);
    const int quarter = half / 2;
    for (int i = 0; i < DROAxisCount; ++i) {
        TAxis& a = FAxes[size_t(i)];
        const int top = TitleHeight + LineOf(i) * (LineHeight - kOverlap);
        const int positionLeft = SideOf(i) * quarter;
        const int originLeft = half + SideOf(i) * quarter;
        a.Caption->setGeometry(positionLeft, top, kCaptionWidth, LineHeight);
        a.Position->setGeometry(positionLeft + kCaptionWidth - kOverlap, top,
                                quarter - kCaptionWidth + kOverlap, LineHeight);
        // The next line covers the last pixels of this one: its button ends above them.
        a.Button->setGeometry(originLeft, top, kButtonWidth, LineHeight - kOverlap);
        a.Origin->setGeometry(originLeft + kButtonWidth - kOverlap, top, quarter - kButtonWidth + kOverlap,
                              LineHeight);
        // Both labels of a field fill it inside the border, from x 6 and ending 10 pixels before
        // its right edge. A 183-pixel field gives labels 167 wide and 56 high, and the width is
        // clamped to zero for very narrow fields.
        for (QWidget* panel : {a.Position, a.Origin})
            for (QObject* child : panel->children())
                if (auto* label = qobject_cast<QLabel*>(child))
                    label->setGeometry(kBorder + 4, kBorder, std::max(0, panel->width() - 2 * kBorder - 12),
                                       LineHeight - 2 * kBorder);
    }
    // The info frame starts at 36 + 3 × 58 = 210, covering the last line's bottom border.
    const int infoTop = TitleHeight + 3 * (LineHeight - kOverlap);
    FInfoFrame->setGeometry(0, infoTop, width(), TDROInfoFrame::FrameHeight);
}

void TDROCompactFrame::UpdateConfiguration() {
    // Nothing here depends on configuration beyond the theme, and re-applying the theme also
    // refreshes the values.
    UpdateTheme();
}

void TDROCompactFrame::UpdateTheme() {
    for (TAxis& a : FAxes) {
        // Forgets the colours last applied, so the next UpdateObjects sets them under the new
        // style even when the state is unchanged.
        a.PositionColor.reset();
        a.OriginColor.reset();
    }
    // Without a style manager the widgets keep their previous colours, but the refresh below still
    // runs.
    if (const TUIStyleManager* style = UIStyleManager.get()) {
        SetBackgroundColor(this, style->AxisBackgroundColor);
        for (QLabel* title : {FPositionLabel, FOriginLabel})
            SetTextColor(title, style->AxisTitleFontColor);
        for (int i = 0; i < DROAxisCount; ++i) {
            TAxis& a = FAxes[size_t(i)];
            SetBackgroundColor(a.Caption, style->AxisContainerColor);
            SetTextColor(a.Caption, style->AxisContainerFontEnabledColor);
            for (QWidget* panel : {a.Position, a.Origin}) {
                // The cast holds because every value field was created as a TValuePanel; update()
                // repaints it with the new colours.
                auto* p = static_cast<TValuePanel*>(panel);
                p->Background = ColorToQColor(style->AxisBackgroundColor);
                p->Container = ColorToQColor(style->AxisContainerColor);
                p->update();
            }
            for (QLabel* ghost : {a.PositionGhost, a.OriginGhost})
                SetTextColor(ghost, style->AxisFontGhostColor);
            a.Button->BeginUpdate();
            a.Button->SetButtonColor(style->AxisContainerColor);
            a.Button->SetButtonDownColor(0xFF0000); // pure blue (BGR)
            a.Button->SetCaptionPosition(tatpCenter);
            a.Button->SetCaptionEnabledColor(style->AxisContainerFontEnabledColor);
            // Enabled and disabled captions share one colour, so a disabled button differs only in
            // showing its letter instead of the icon.
            a.Button->SetCaptionDisabledColor(style->AxisContainerFontEnabledColor);
            // The icon in the caption's colour: the style's white icons vanish on a light theme's cells.
            a.Button->SetImageEnabledColor(style->AxisContainerFontEnabledColor);
            a.Button->EndUpdate();
        }
    }
    // The info frame is themed only when the frame is configured to show it.
    if (FViewInfo)
        FInfoFrame->UpdateTheme();
    UpdateObjects();
}

// Each refresh reads the inputs (through FInputsReader if one is set), computes the cells and
// applies them. Before each setter the current value is compared, so a widget changes only when
// its value differs.
void TDROCompactFrame::UpdateObjects() {
    TDROInputs in;
    try {
        in = FInputsReader ? FInputsReader() : ReadDROInputs(FControl, FDesktop);
        // A good read calls Clear on the failure record. A failure is logged only when
        // FReadFailure.Changed returns true for its text.
        FReadFailure.Clear();
    } catch (...) {
        const QString failure = CurrentExceptionText();
        if (FReadFailure.Changed(failure))
            qCWarning(lcDROCompact).noquote() << "Compact read-out: reading the machine raised:" << failure;
        // The cells of the last tick stay, every one disabled.
        in = FLastInputs;
        in.StateRead = false;
    }
    // The fallback copy is stored as well, so repeated failures keep reusing the last good values
    // with the state marked unread.
    FLastInputs = in;
    const TDROCompactDisplay shown = DROCompactDisplay(in, FCoordinatesMode, FViewInfo);
    const TUIStyleManager* style = UIStyleManager.get();
    for (int i = 0; i < DROAxisCount; ++i) {
        const TDROCompactCell& c = shown.Cells[size_t(i)];
        TAxis& a = FAxes[size_t(i)];
        if (a.Caption->text() != c.Caption)
            a.Caption->setText(c.Caption);
        for (QWidget* panel : {a.Position, a.Origin}) {
            auto* p = static_cast<TValuePanel*>(panel);
            if (p->Hatched != c.Hatched) {
                p->Hatched = c.Hatched;
                p->update();
            }
        }
        // Absent axes show no digits, only the hatched fields.
        for (QLabel* l : {a.PositionLabel, a.PositionGhost, a.OriginLabel, a.OriginGhost})
            l->setVisible(c.Present);
        // The button is rebuilt only when one of the four properties it shows differs from the
        // cell.
        if (a.Button->isEnabled() != c.ButtonEnabled || a.Button->text() != c.ButtonCaption ||
            a.Button->ShowCaption() != c.ButtonShowsCaption || a.Button->ImageEnabledName() != c.ButtonIcon) {
            a.Button->BeginUpdate();
            a.Button->setEnabled(c.ButtonEnabled);
            a.Button->setText(c.ButtonCaption);
            a.Button->SetShowCaption(c.ButtonShowsCaption);
            a.Button->SetImageEnabledName(c.ButtonIcon);
            a.Button->SetImageDisabledName(c.ButtonIcon);
            a.Button->EndUpdate();
        }
        // Colours, values and ghosts are applied only to present axes; absent ones keep their
        // labels hidden.
        if (!c.Present)
            continue;
        if (style) {
            // Sets a text colour only when it differs from the cached one, then records it; the
            // empty cache after UpdateTheme forces the setter. In the homing-to-do state the
            // position gets the to-do colour and the origin the done colour.
            const auto color = [](QLabel* Label, std::optional<TColor>& Shown, TColor Color) {
                if (Shown != Color)
                    SetTextColor(Label, Color);
                Shown = Color;
            };
            color(a.PositionLabel, a.PositionColor, DROValueColor(*style, c.State, true));
            color(a.OriginLabel, a.OriginColor, DROValueColor(*style, c.State, false));
        }
        // The last argument is 0 in program coordinates and 1 otherwise, the same values the full
        // read-out passes.
        ShowAxisPositionText(i + 1, a.PositionLabel, shown.Coordinates == comdProgram ? 0 : 1);
        try {
            ShowAxisOffsetText(i + 1, a.OriginLabel);
            a.OffsetFailure.Clear();
        } catch (...) {
            // A bad work coordinate system keeps the last offset shown.
            const QString failure = CurrentExceptionText();
            if (a.OffsetFailure.Changed(failure))
                qCWarning(lcDROCompact).noquote()
                    << "Compact read-out: the work offset of axis" << i + 1 << "raised:" << failure;
        }
        // Rebuilds a ghost only when its label's text changed since the last build; the first pass
        // always builds because the cache is empty. PositionDigits is a constant, so only the text
        // needs comparing.
        for (auto [label, ghost, ghostFor] :
             {std::tuple(a.PositionLabel, a.PositionGhost, &a.PositionGhostFor),
              std::tuple(a.OriginLabel, a.OriginGhost, &a.OriginGhostFor)}) {
            QString text = label->text();
            if (ghostFor->has_value() && text == **ghostFor)
                continue;
            ghost->setText(DROGhostText(text, PositionDigits));
            *ghostFor = std::move(text);
        }
    }
    FPositionLabel->setText(shown.PositionTitle);
    FOriginLabel->setText(shown.OriginTitle);
    FInfoFrame->setVisible(shown.InfoVisible);
    if (shown.InfoVisible)
        FInfoFrame->UpdateObjects();
    // A change in height triggers resizeEvent and Arrange; an equal height skips both.
    if (height() != shown.ClientHeight)
        resize(width(), shown.ClientHeight);
}

void TDROCompactFrame::WorkOriginButtonMouseUp(int AxisID) {
    if (FShowDialogDue != 0)
        return;
    FAxisOriginView.reset();
    FAxisID = std::clamp(AxisID, 1, DROAxisCount);
    FShowDialogDue = MonotonicMilliseconds() + ShowDialogDelay;
    FShowDialogTimer->start();
}

void TDROCompactFrame::ShowDialogTimerTimer() {
    FShowDialogTimer->stop();
    // Without a pending deadline a stray tick does nothing.
    if (FShowDialogDue == 0)
        return;
    // Example: due at 10 200 and fired at 10 150, so left = 50 and the timer re-arms for 50 ms.
    const int64_t left = FShowDialogDue - MonotonicMilliseconds();
    if (left > 0) {
        // Not yet due on the program clock: wait for the rest.
        FShowDialogTimer->start(int(left));
        return;
    }
    // Cleared before showing, so ShowDialogPending reports false and a later release can arm
    // again.
    FShowDialogDue = 0;
    // start(int(left)) replaced the interval; restoring it keeps the next plain start() at the
    // full delay.
    FShowDialogTimer->setInterval(ShowDialogDelay);
    ShowAxisOriginView();
}

void TDROCompactFrame::ShowAxisOriginView() {
    // Assigning the new view destroys any earlier one still held.
    FAxisOriginView = std::make_unique<TAxisOriginView>(window(), FControl);
    TAxisOriginView* view = FAxisOriginView.get();
    view->SetAxisID(FAxisID);
    view->SetTouchKeyboardVisible(true);
    // Under the pressed work-origin field, right edges aligned.
    const QWidget* field = FAxes[size_t(FAxisID - 1)].Origin;
    // Example: the field's bottom-right corner at global (1000, 300) with a 400-pixel-wide dialog
    // gives move(600, 302).
    const QPoint corner = field->mapToGlobal(QPoint(field->width(), field->height()));
    view->adjustSize();
    view->move(corner.x() - view->width(), corner.y() + kDialogGap);
    // exec runs the dialog modally; the view object stays in FAxisOriginView after it closes,
    // until the next press or the destructor.
    view->exec();
}
