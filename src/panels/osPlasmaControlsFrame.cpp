/*
 * Builds the plasma parameters panel: a title and ten rows of caption and value labels, the first
 * four also carrying a minus button, two trim labels and a plus button. ReadState takes one
 * reading from the machine status and its monitor (or from the OnReadState hook),
 * PlasmaControlsDisplay turns that reading into each row's text, colour roles and button state,
 * and UpdateObjects applies it, touching only labels whose text changed. A trim button reads the
 * current offset afresh, steps it within the limits of kTrims and writes it through the machine
 * control. UpdateConfiguration sets the unit captions and lays out, then runs UpdateTheme, which
 * ends in UpdateObjects.
 */
#include "osPlasmaControlsFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osKavroDataMonitorReadings.h"
#include "osProjectManager.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <QLabel>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>

namespace {

// Only failed machine reads in ReadState are logged here.
Q_LOGGING_CATEGORY(lcPlasmaControls, "zc.panels.plasma")

// clang-format off
struct TRowInfo {
    // Also the value label's object name; the caption label's name is this plus "Label".
    const char* Name;    // value label; the caption label adds "Label"
    const char* Caption;
};
// Indexed by TPlasmaRow, so the order must follow that enum.
constexpr std::array<TRowInfo, plrw_Count> kRows{{
    {"THCVoltageReference",           "THC REFERENCE VOLTAGE [V]"},
    {"THCPiercingDelay",              "PIERCING DELAY [S]"},
    {"THCPiercingHeight",             "PIERCING HEIGHT"},
    {"THCWorkingHeight",              "WORKING HEIGHT"},
    {"THCPiercingCounter",            "PIERCING COUNTER"},
    {"THCTrackInProcess",             "TRACK IN PROCESS"},
    {"THCPhaseOperation",             "PHASE "},
    {"THCControlMode",                "THC VOLTAGE MODE"},
    {"THCVoltageActual",              "ACTUAL VOLTAGE"},
    {"THCControlDisabledStateReason", "THC STATE"},
}};
// The trims' control names: "<Name>MinusButton", "<Name>PlusAction", "<Name>MinusLabel" ...
constexpr std::array<const char*, pltr_Count> kTrimNames{
    "THCVoltageProgrammedOffset", "THCPiercingDelayOffset", "THCPiercingHeightOffset", "THCWorkingHeightOffset"};
// Indexed by TPlasmaTrim as {Step, Minimum, Maximum}: the voltage trim steps 10 tenths (1 V)
// within ±50 V, the delay 500 ms within ±30 s, each height 500 µm within ±20 mm.
constexpr std::array<TPlasmaTrimInfo, pltr_Count> kTrims{{
    {10, -500, 500}, {500, -30000, 30000}, {500, -20000, 20000}, {500, -20000, 20000},
}};
// clang-format on

constexpr int kTitleHeight = 24;
// Rows share the height the CNC information gives the panel, between these two.
constexpr int kRowHeight = 34;
// The floor Layout keeps even when the frame is too short for all ten rows.
constexpr int kMinRowHeight = 28; // two caption lines
constexpr int kMargin = 6;
// Long captions break in two lines; the trim labels take a height's "20.00".
constexpr int kCaptionWidth = 150;
// With these widths the columns land at 156 (value), 220 (minus button), 254 and 296 (trim labels)
// and 338 (plus button), ending at 370, inside FrameWidth.
constexpr int kValueWidth = 60;
constexpr int kButtonWidth = 32;
constexpr int kButtonHeight = 28;
constexpr int kTrimLabelWidth = 40;

// Skips setText when nothing changed, so each refresh touches only labels whose text differs.
void SetPlainText(QLabel* Label, const QString& Text) {
    if (Label->text() != Text)
        Label->setText(Text);
}

// 1500 ms gives "1.5"; 50 ms gives "0.1".
QString Seconds(double Milliseconds) {
    return QString::asprintf("%.1f", Milliseconds / 1000.0);
}

// A height in micrometres as a length in the units mode.
QString Length(TUnitsMode Units, int Decimals, double Micrometres) {
    // The micrometres are turned into millimetres before the units mode formats them, e.g. 2500 µm
    // as 2.5 mm.
    return FormatUnitsValueByMode(Units, udtpSpace, 1, Decimals, Micrometres / 1000.0);
}

// A trim row: its value and, by the trim's sign, the size of the trim beside it.
void TrimRow(TPlasmaRowDisplay& Row, int32_t Trim, const QString& Size) {
    // Every live trim row enables its buttons; a nonzero trim highlights caption and value, and
    // its size goes on the side of its sign, e.g. a trim of -500 fills Minus and leaves Plus
    // empty.
    Row.ButtonsEnabled = true;
    const TCNCInfoColorRole role = Trim == 0 ? cicrEnabled : cicrHighlight;
    Row.CaptionRole = Row.ValueRole = role;
    if (Trim < 0)
        Row.Minus = Size;
    else if (Trim > 0)
        Row.Plus = Size;
}

// Outside run and pause the phase is STANDBY; phases 1 to 49 map to fixed groups, and any other
// phase shows CUTTING only while THC controls Z.
QString PhaseText(const TPlasmaControlsState& S) {
    if (S.State != smRun && S.State != smPause)
        return QStringLiteral("STANDBY");
    const int p = S.Phase;
    if (p >= 1 && p <= 6)
        return QStringLiteral("PROBING");
    if (p == 7 || p == 8)
        return QStringLiteral("TO PIERCING HEIGHT");
    if (p >= 9 && p <= 13)
        return QStringLiteral("TORCH ACTIVATION");
    if (p == 14 || p == 15)
        return QStringLiteral("PIERCING TIME");
    if (p == 16 || p == 17)
        return QStringLiteral("TO WORKING HEIGHT");
    if (p >= 18 && p <= 49)
        return QStringLiteral("ENABLING THC");
    return S.ThcControllingZ ? QStringLiteral("CUTTING") : QStringLiteral("STANDBY");
}

// Reason 0 still reads OFF unless THC is controlling Z; codes beyond 4 fall to the unknown text.
QString ReasonText(const TPlasmaControlsState& S) {
    switch (S.Reason) {
    case 0:
        return S.ThcControllingZ ? QStringLiteral("ACTIVE") : QStringLiteral("OFF");
    case 1:
        return QStringLiteral("MANUALLY OFF");
    case 2:
        return QStringLiteral("OFF FOR VOLTAGE ACQ");
    case 3:
        return QStringLiteral("OFF FOR G-CODE");
    case 4:
        return QStringLiteral("OFF FOR LOW VELOCITY");
    default:
        return QStringLiteral("OFF FOR UNKNOWN");
    }
}

} // namespace

// A trim outside the enum gets all-zero info instead of indexing past kTrims.
TPlasmaTrimInfo PlasmaTrimInfo(TPlasmaTrim Trim) {
    return Trim >= 0 && Trim < pltr_Count ? kTrims[Trim] : TPlasmaTrimInfo{0, 0, 0};
}

// Example with limits ±30000 and step 500: 29800 gives 30000, 30000 gives none, and 35000 (set
// elsewhere) gives 30000, moving back inside. The limits fit in 16 bits, so the cast cannot wrap.
std::optional<int16_t> PlasmaTrimTarget(int32_t Current, int32_t Step, int32_t Minimum, int32_t Maximum) {
    const int32_t target = std::clamp(Current + Step, Minimum, Maximum);
    if (target == Current)
        return std::nullopt;
    return static_cast<int16_t>(target);
}

// The unit label comes from the units mode with "mm" as the metric text.
QString PlasmaHeightCaption(const QString& Caption, TUnitsMode Units) {
    return Caption + QStringLiteral(" [") + GetUnitLabelByMode(Units, QStringLiteral("mm")) +
           QStringLiteral("]");
}

// Fixed texts pass through the state's Translate as Latin-1 keys, unchanged when it is unset.
TPlasmaControlsDisplay PlasmaControlsDisplay(const TPlasmaControlsState& S) {
    const auto tr = [&S](const QString& Text) {
        return S.Translate ? S.Translate(Text.toLatin1().constData()) : Text;
    };
    TPlasmaControlsDisplay d;
    // A failed read, a disconnected board or the simulator shows "***" and fixed texts; rows keep
    // their default disabled roles and buttons.
    const bool on = !S.ReadFailed && S.State != smDisconnected && S.State != smSimulator;
    if (!on) {
        for (int r = 0; r < plrw_Count; ++r)
            d[r].Value = QStringLiteral("***");
        d[plrw_VoltageActual].Value = QStringLiteral("0.0 V");
        d[plrw_Phase].Value = tr(QStringLiteral("OFF"));
        d[plrw_ControlMode].Value = tr(QStringLiteral("NONE"));
        d[plrw_StateReason].Value = tr(QStringLiteral("NONE"));
        return d;
    }
    const auto& off = S.Offsets;

    TPlasmaRowDisplay& ref = d[plrw_VoltageReference];
    // Integer division drops the tenth: 1234 shows "123", and a trim of -15 shows size 1.
    ref.Value = QString::number(S.VoltageReference / 10);
    TrimRow(ref, off[pltr_Voltage], QString::number(std::abs(off[pltr_Voltage]) / 10));

    TPlasmaRowDisplay& delay = d[plrw_PiercingDelay];
    // The shown delay includes the trim and never goes below zero: 2000 + (-500) shows "1.5",
    // while 300 + (-500) shows "0.0".
    delay.Value = Seconds(std::max(0, S.PiercingDelay + off[pltr_PiercingDelay]));
    TrimRow(delay, off[pltr_PiercingDelay], Seconds(std::abs(off[pltr_PiercingDelay])));

    // Each height shows with its trim added, floored at zero, while the trim size shows with two
    // decimals.
    const auto height = [&](TPlasmaRow Row, int32_t Height, TPlasmaTrim Trim) {
        TPlasmaRowDisplay& h = d[Row];
        h.Value = Length(S.Units, -1, std::max(0, Height + off[Trim]));
        TrimRow(h, off[Trim], Length(S.Units, 2, std::abs(off[Trim])));
    };
    height(plrw_PiercingHeight, S.PiercingHeight, pltr_PiercingHeight);
    height(plrw_WorkingHeight, S.WorkingHeight, pltr_WorkingHeight);

    // Rows without trims get enabled roles and keep their buttons disabled.
    const auto plain = [&](TPlasmaRow Row, const QString& Text) {
        d[Row].Value = Text;
        d[Row].CaptionRole = d[Row].ValueRole = cicrEnabled;
    };
    // The +1 turns the running index into a count, so -1 (no point) shows "0  of  N".
    plain(plrw_TrackInProcess, QString::asprintf("%d  of  %d", S.CurrentPoint + 1, S.PointCount));
    plain(plrw_PiercingCounter, QString::number(S.PiercingCounter));
    // Tenths of a volt: 1234 shows "123.4 V".
    plain(plrw_VoltageActual, QString::asprintf("%.1f V", S.VoltageActual / 10.0));
    plain(plrw_Phase, tr(PhaseText(S)));
    plain(plrw_ControlMode,
          tr(S.ControlMode != 0 ? QStringLiteral("AUTOMATIC") : QStringLiteral("PROGRAMMED")));
    plain(plrw_StateReason, tr(ReasonText(S)));
    // Any reason from 1 up is a cause for THC being off, so its value is highlighted.
    if (S.Reason >= 1)
        d[plrw_StateReason].ValueRole = cicrHighlight;
    return d;
}

// ---------------------------------------------------------------------------

TPlasmaControlsFrame::TPlasmaControlsFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("PlasmaControlsFrame"));
    FStatesPanel = new QWidget(this);
    FStatesPanel->setObjectName(QStringLiteral("StatesPanel"));
    FTitle = new QLabel(FStatesPanel);
    FTitle->setObjectName(QStringLiteral("StatesTitleLabel"));
    FTitle->setText(QStringLiteral("PLASMA PARAMETERS"));
    FTitle->setAlignment(Qt::AlignCenter);
    // Each label is transparent over the states panel and takes its object name from kRows or
    // kTrimNames.
    auto label = [this](const QString& Name, Qt::Alignment Alignment) {
        auto* l = new QLabel(FStatesPanel);
        l->setObjectName(Name);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setAlignment(Alignment);
        return l;
    };
    // Captions wrap so the longer ones break within kCaptionWidth.
    for (int r = 0; r < plrw_Count; ++r) {
        const QString name = QString::fromLatin1(kRows[r].Name);
        FRows[r].Caption = label(name + QStringLiteral("Label"), Qt::AlignLeft | Qt::AlignVCenter);
        FRows[r].Caption->setText(QString::fromLatin1(kRows[r].Caption));
        FRows[r].Caption->setWordWrap(true);
        FRows[r].Value = label(name, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Trim controls go into the first pltr_Count rows, since a TPlasmaTrim value is also the index
    // of its row.
    for (int t = 0; t < pltr_Count; ++t) {
        const QString name = QString::fromLatin1(kTrimNames[t]);
        FRows[t].Minus = label(name + QStringLiteral("MinusLabel"), Qt::AlignRight | Qt::AlignVCenter);
        FRows[t].Plus = label(name + QStringLiteral("PlusLabel"), Qt::AlignLeft | Qt::AlignVCenter);
        for (int side = 0; side < 2; ++side) {
            const QString part = side ? QStringLiteral("Plus") : QStringLiteral("Minus");
            auto* button = new TAggButton(FStatesPanel);
            button->setObjectName(name + part + QStringLiteral("Button"));
            button->SetImageEnabledName(side ? QStringLiteral("plus") : QStringLiteral("minus"));
            button->SetShowCaption(false);
            auto* action = new TAggButtonAction(this);
            action->setObjectName(name + part + QStringLiteral("Action"));
            action->setProperty("category", QStringLiteral("Main"));
            action->SetShowCaption(false);
            const auto trim = TPlasmaTrim(t);
            const bool plus = side == 1;
            // Trim and side are captured by value, so each of the eight actions steps its own trim
            // one way.
            connect(action, &QAction::triggered, this, [this, trim, plus] { ActionMainExecute(trim, plus); });
            button->SetAction(action);
            FButtons[t][side] = button;
            FActions[t][side] = action;
        }
    }
    // A first size fitting the title and ten full rows; Layout redoes it on every resize.
    resize(FrameWidth, kTitleHeight + plrw_Count * kRowHeight + 4);
    // Lays out, themes and fills the values before the frame is first shown.
    UpdateConfiguration();
    TranslateComponent(this);
    // A language change reruns UpdateConfiguration so the height captions with their unit are
    // rebuilt in the new language.
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, [this] { UpdateConfiguration(); });
        manager->Retranslate();
    }
}

// Leaves the retranslate manager so it never calls back into a destroyed frame.
TPlasmaControlsFrame::~TPlasmaControlsFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TPlasmaControlsFrame::Layout() {
    FStatesPanel->setGeometry(0, 0, width(), height());
    FTitle->setGeometry(0, 0, width(), kTitleHeight);
    // Rows share the height below the title: a 400 high frame gives 37, clamped to 34; a 300 high
    // frame gives 27, raised to 28.
    const int rowHeight =
        std::clamp((height() - kTitleHeight - 4) / int(plrw_Count), kMinRowHeight, kRowHeight);
    const int valueLeft = kMargin + kCaptionWidth;
    const int minusButton = valueLeft + kValueWidth + 4;
    const int minusLabel = minusButton + kButtonWidth + 2;
    const int plusLabel = minusLabel + kTrimLabelWidth + 2;
    const int plusButton = plusLabel + kTrimLabelWidth + 2;
    for (int r = 0; r < plrw_Count; ++r) {
        const int top = kTitleHeight + r * rowHeight;
        FRows[r].Caption->setGeometry(kMargin, top, kCaptionWidth, rowHeight);
        // Rows past the trims have no trim controls.
        if (r >= pltr_Count) {
            // No trim controls: the value takes the row's whole right part.
            FRows[r].Value->setGeometry(valueLeft, top, std::max(0, width() - valueLeft - kMargin),
                                        rowHeight);
            continue;
        }
        FRows[r].Value->setGeometry(valueLeft, top, kValueWidth, rowHeight);
        // Centres the buttons in the row; at a 28 high row they sit at its top.
        const int buttonTop = top + (rowHeight - kButtonHeight) / 2;
        FButtons[r][0]->setGeometry(minusButton, buttonTop, kButtonWidth, kButtonHeight);
        FRows[r].Minus->setGeometry(minusLabel, top, kTrimLabelWidth, rowHeight);
        FRows[r].Plus->setGeometry(plusLabel, top, kTrimLabelWidth, rowHeight);
        FButtons[r][1]->setGeometry(plusButton, buttonTop, kButtonWidth, kButtonHeight);
    }
}

void TPlasmaControlsFrame::UpdateConfiguration() {
    // The hook's units take precedence so tests need no machine status.
    const TUnitsMode units = OnReadState ? OnReadState().Units : FControl.Status().UnitsMode;
    SetPlainText(FRows[plrw_PiercingHeight].Caption, PlasmaHeightCaption(ZTr("PIERCING HEIGHT"), units));
    SetPlainText(FRows[plrw_WorkingHeight].Caption, PlasmaHeightCaption(ZTr("WORKING HEIGHT"), units));
    // While set, resizeEvent does not start another UpdateConfiguration.
    FInLayout = true;
    Layout();
    FInLayout = false;
    UpdateTheme();
}

void TPlasmaControlsFrame::UpdateTheme() {
    // Without a style manager the fixed fallback colours are used and the fonts stay as they are.
    const TUIStyleManager* s = UIStyleManager.get();
    const TColor background = s ? s->CNCInfoBackgroundColor : TColor(0x202020);
    SetBackgroundColor(this, background);
    SetBackgroundColor(FStatesPanel, background);
    SetBackgroundColor(FTitle, s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040));
    SetTextColor(FTitle, s ? s->CNCInfoTitleFontColor : TColor(0xFFFFFF));
    if (s)
        FTitle->setFont(
            StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize, s->CNCInfoTitleFontStyle));
    QFont textFont = font();
    if (s && !s->CNCInfoTextFontName.isEmpty())
        textFont.setFamily(s->CNCInfoTextFontName);
    // Caption rows without trims have null Minus and Plus labels, hence the check.
    for (const TRow& row : FRows)
        for (QLabel* l : {row.Caption, row.Value, row.Minus, row.Plus})
            if (l)
                l->setFont(textFont);
    for (int t = 0; t < pltr_Count; ++t) {
        // Trim sizes are always drawn in the highlight colour, whatever the row's roles.
        SetTextColor(FRows[t].Minus, CNCInfoRoleColor(cicrHighlight));
        SetTextColor(FRows[t].Plus, CNCInfoRoleColor(cicrHighlight));
        for (TAggButton* b : FButtons[t]) {
            // Batches the button's colour and image changes between BeginUpdate and EndUpdate.
            b->BeginUpdate();
            b->SetImageCollection(SharedSVGImages());
            if (s) {
                b->SetColor(background);
                b->SetButtonColor(s->CNCInfoTitleBackgroundColor);
                b->SetButtonDownColor(s->UIButtonDownColor);
                b->SetButtonHotColor(s->UIButtonHotColor);
                b->SetImageDisabledColor(s->UIButtonImageDisabledColor);
                b->SetImageEnabledColor(s->UIButtonImageEnabledColor);
            }
            b->EndUpdate();
        }
    }
    // Reapplies the role colours and texts, which the theme may have changed.
    UpdateObjects();
}

TPlasmaControlsState TPlasmaControlsFrame::ReadState() const {
    TPlasmaControlsState s;
    // Set outside the try, so a failed read still translates the fixed texts.
    s.Translate = [](const char* Text) { return ZTr(Text); };
    try {
        const TMachineStatus& status = FControl.Status();
        const TKavroDataMonitorReadings& m = status.Monitor;
        s.State = status.State;
        s.Units = status.UnitsMode;
        s.VoltageReference = m.THCVoltageReference();
        s.VoltageActual = m.THCVoltageActual();
        s.Offsets = {m.THCVoltageProgrammedOffset(), m.THCPiercingDelayOffset(), m.THCPiercingHeightOffset(),
                     m.THCWorkingHeightOffset()};
        s.PiercingDelay = m.THCPiercingDelay();
        s.PiercingHeight = m.THCPiercingHeight();
        s.WorkingHeight = m.THCWorkingHeight();
        s.PiercingCounter = m.THCPiercingCounter();
        s.Phase = m.THCPhaseOperation();
        s.ControlMode = m.THCControlMode();
        s.Reason = uint8_t(m.THCControlDisabledStateReason());
        s.ThcControllingZ = m.THCIsControllingZAxis();
        // Without a project manager the point stays -1 of 0.
        if (const TProjectManager* project = FControl.ProjectManager()) {
            const TCNCStartResumePoints& points = project->StartResumePoints();
            s.CurrentPoint = points.GetCurrentPointIndexFromBlockId(m.GCodeCanonCmdId());
            s.PointCount = points.Count();
        }
    } catch (...) {
        qCWarning(lcPlasmaControls).noquote() << "Reading the machine raised:" << CurrentExceptionText();
        s.ReadFailed = true;
    }
    return s;
}

void TPlasmaControlsFrame::UpdateObjects() {
    // Each refresh derives the whole display from a fresh reading.
    const TPlasmaControlsDisplay d = PlasmaControlsDisplay(OnReadState ? OnReadState() : ReadState());
    for (int r = 0; r < plrw_Count; ++r) {
        const TPlasmaRowDisplay& row = d[r];
        SetTextColor(FRows[r].Caption, CNCInfoRoleColor(row.CaptionRole));
        SetTextColor(FRows[r].Value, CNCInfoRoleColor(row.ValueRole));
        SetPlainText(FRows[r].Value, row.Value);
        if (r >= pltr_Count)
            continue;
        SetPlainText(FRows[r].Minus, row.Minus);
        SetPlainText(FRows[r].Plus, row.Plus);
        // Enabled state changes only when it differs from the display's.
        for (TAggButtonAction* a : FActions[r])
            if (a->isEnabled() != row.ButtonsEnabled)
                a->setEnabled(row.ButtonsEnabled);
    }
}

void TPlasmaControlsFrame::ActionMainExecute(TPlasmaTrim Trim, bool Plus) {
    // The offset is read afresh rather than taken from the labels, so a step starts from what the
    // board reports now.
    const TPlasmaControlsState s = OnReadState ? OnReadState() : ReadState();
    const TPlasmaTrimInfo info = PlasmaTrimInfo(Trim);
    const std::optional<int16_t> target =
        PlasmaTrimTarget(s.Offsets[Trim], Plus ? info.Step : -info.Step, info.Minimum, info.Maximum);
    if (!target)
        return;
    // The value shows once the board reports it back; a refusal is in the manager's log.
    FControl.WritePlasmaTrim(Trim, *target);
}

void TPlasmaControlsFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // A resize reruns the layout, unless it happened during a layout.
    if (!FInLayout)
        UpdateConfiguration();
}
