/*
 * Shows a summary of the project manager's tool path: path lengths, the estimated time, and min,
 * max and length per axis. The grid is either for the tool centre point (X to Z, for both fast and
 * feed moves) or for the joints (X to C, in fast or in feed). EvaluateMachiningInfo is a pure rule
 * that turns a TMachiningInfoInputs record into cell values, highlights and tags. ReadInputs fills
 * that record from the controller settings and the project, unless OnReadInputs supplies it.
 * UpdateObjects evaluates the record and ApplyGrid writes each cell's text, colour and tag into
 * its label. Three checkable mode actions switch the visible panel, and a click on a min or max
 * label with a positive tag moves the active G-code editor to that line.
 */
#include "osMachiningInfoFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osAxisSettings.h"
#include "osCNCInfoFrame.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osProjectManager.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsLabels.h"
#include "osUnitsUtils.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcMachiningInfo, "zc.panels.machininginfo")

// Rows kept between the limit's line and the editor window's edge.
constexpr int kEditorLineLimits = 2;
constexpr int kFrameWidth = 420;
constexpr int kRow = 22;
constexpr int kToolBarTop = 150;
constexpr int kToolBarHeight = 34;
// The mode panels start 6 pixels under the toolbar: 150 + 34 + 6 = 190.
constexpr int kPanelsTop = kToolBarTop + kToolBarHeight + 6;
constexpr int kLetterWidth = 24;
constexpr int kMargin = 8;
constexpr const char* kAxisLetters = "XYZABC";
// The column names build object names; the heads are the translation sources of the column
// captions.
constexpr const char* kColumnNames[] = {"Min", "Max", "Length"};
constexpr const char* kColumnHeads[] = {"MIN", "MAX", "LENGTH"};

// The TCP grid of one motion kind: highlighted where the compiler reported a trespass.
TMachiningInfoGrid TCPGrid(const TMachiningInfoInputs& In, const TCNCCartesianData& Min,
                           const TCNCCartesianData& Max, const TCNCCartesianData& Length,
                           const TCNCAxesTrespassed& MinLine, const TCNCAxesTrespassed& MaxLine) {
    TMachiningInfoGrid grid{};
    // Only X, Y and Z (a = 0..2); AxisID is 1-based.
    for (int a = 0; a < 3; ++a) {
        const double values[3] = {Min.Data[a], Max.Data[a], Length.Data[a]};
        const int lines[2] = {MinLine.Data[a], MaxLine.Data[a]};
        for (int c = 0; c < 3; ++c) {
            TMachiningInfoCell& cell = grid[a][c];
            cell.AxisID = a + 1;
            cell.Value = values[c];
            // Only the min and max columns can be highlighted, and only on an enabled axis. The
            // compiler's line number is both the reason and the tag. Example: MinLine.Data[0] = 42
            // with X enabled highlights the X min cell with Tag 42. TCP cells are not compared
            // with travel limits.
            if (c < 2 && In.AxisEnabled[a] && lines[c] > 0) {
                cell.Highlighted = true;
                cell.Tag = lines[c];
            }
        }
    }
    return grid;
}

} // namespace

TMachiningInfoDisplay EvaluateMachiningInfo(const TMachiningInfoInputs& In) {
    TMachiningInfoDisplay d;
    const TCNCToolPathInfo& info = In.Info;
    d.PathFast = info.PathDistanceFast;
    d.PathFeed = info.PathDistanceFeed;
    d.PathTotal = info.PathDistanceTotal;
    d.EstimatedTimeMs = info.WorkEstimatedTime;
    // TCP mode fills only the two TCP grids and returns, leaving Joints as constructed.
    if (In.Mode == inmdTCP) {
        d.TCPFast = TCPGrid(In, info.MinTCPPositionFast, info.MaxTCPPositionFast, info.LenTCPPositionFast,
                            info.LineMinTrespassedFast, info.LineMaxTrespassedFast);
        d.TCPFeed = TCPGrid(In, info.MinTCPPositionFeed, info.MaxTCPPositionFeed, info.LenTCPPositionFeed,
                            info.LineMinTrespassedFeed, info.LineMaxTrespassedFeed);
        return d;
    }
    // Any mode other than TCP and JointsFast reads the feed arrays.
    const bool fast = In.Mode == inmdJointsFast;
    const TCNCAxesData& min = fast ? info.MinJointsPositionFast : info.MinJointsPositionFeed;
    const TCNCAxesData& max = fast ? info.MaxJointsPositionFast : info.MaxJointsPositionFeed;
    const TCNCAxesData& length = fast ? info.LenJointsPositionFast : info.LenJointsPositionFeed;
    const TCNCAxesTrespassed& minLine = fast ? info.LineMinTrespassedFast : info.LineMinTrespassedFeed;
    const TCNCAxesTrespassed& maxLine = fast ? info.LineMaxTrespassedFast : info.LineMaxTrespassedFeed;
    for (int a = 0; a < 6; ++a) {
        const double values[3] = {min.Data[a], max.Data[a], length.Data[a]};
        for (int c = 0; c < 3; ++c) {
            // Values are written for all six axes, including disabled ones.
            d.Joints[a][c].AxisID = a + 1;
            d.Joints[a][c].Value = values[c];
        }
        // Disabled axes, and A to C axes that ReadInputs marks as gantry, are shown without a
        // limit check.
        if (!In.AxisEnabled[a] || (a >= 3 && In.AxisGantry[a]))
            continue;
        // Limits are held in thousandths. Example: MinLimit -5000 gives -5.0, so a min of -5.2 is
        // highlighted. Tag clamps a negative line to 0, which leaves the cell unclickable.
        const double lower = In.MinLimit[a] / 1000.0;
        const double upper = In.MaxLimit[a] / 1000.0;
        TMachiningInfoCell& low = d.Joints[a][0];
        // A NaN extent counts as out of range.
        if (std::isnan(low.Value) || low.Value < lower) {
            low.Highlighted = true;
            low.Tag = std::max(0, minLine.Data[a]);
        }
        TMachiningInfoCell& high = d.Joints[a][1];
        if (std::isnan(high.Value) || high.Value > upper) {
            high.Highlighted = true;
            high.Tag = std::max(0, maxLine.Data[a]);
        }
    }
    return d;
}

// ---- the frame ----

TMachiningInfoFrame::TMachiningInfoFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("MachiningInfoFrame"));
    CreateControls();
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, [this] { Retranslate(); });
        manager->Retranslate();
    } else {
        // Without a retranslate manager the texts are set once, here.
        Retranslate();
    }
}

TMachiningInfoFrame::~TMachiningInfoFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TMachiningInfoFrame::CreateControls() {
    // Builds labels at fixed geometry, with no layouts. A label with a Source is retranslated from
    // it in UpdateConfiguration and is recoloured as a caption on each refresh.
    auto label = [this](QWidget* Parent, const QString& Name, const char* Source, QRect Geometry) {
        auto* l = new QLabel(Parent);
        l->setObjectName(Name);
        l->setGeometry(Geometry);
        if (Source) {
            FTranslated.emplace_back(l, Source);
            FCaptions.push_back(l);
        }
        return l;
    };
    const int valueLeft = 140;
    const int valueWidth = kFrameWidth - valueLeft - kMargin;
    FTitle = label(this, QStringLiteral("MachiningInfoTitle"), "MACHINING INFO", {0, 0, kFrameWidth, 28});
    FTitle->setAlignment(Qt::AlignCenter);
    FTitle->setAutoFillBackground(true);
    FInfoToolPathLabel =
        label(this, QStringLiteral("InfoToolPathLabel"), "TOOL PATH", {kMargin, 34, 200, kRow});
    const struct {
        QLabel** Value;
        const char* Name;
        const char* Caption;
    } rows[] = {
        {&FInfoToolPathInFast, "InfoToolPathInFast", "IN FAST"},
        {&FInfoToolPathInFeed, "InfoToolPathInFeed", "IN FEED"},
        {&FInfoTotalPath, "InfoTotalPath", "TOTAL PATH"},
        {&FInfoWorkEstimatedTime, "InfoWorkEstimatedTime", "ESTIMATED TIME"},
    };
    // Rows start under the TOOL PATH label. Each caption is indented 12 pixels, and its value is
    // right-aligned from x = 140 with a width of 420 - 140 - 8 = 272.
    int top = 34 + kRow;
    for (const auto& row : rows) {
        const QString name = QLatin1String(row.Name);
        label(this, name + QStringLiteral("Label"), row.Caption,
              {kMargin + 12, top, valueLeft - kMargin, kRow});
        *row.Value = label(this, name, nullptr, {valueLeft, top, valueWidth, kRow});
        (*row.Value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        top += kRow;
    }

    FToolBar = new QWidget(this);
    FToolBar->setObjectName(QStringLiteral("ModeToolBar"));
    FToolBar->setGeometry(0, kToolBarTop, kFrameWidth, kToolBarHeight);
    const char* actionNames[] = {"TCPInfoAction", "JointsFastInfoAction", "JointsFeedInfoAction"};
    for (int m = 0; m < 3; ++m) {
        FModeActions[m] = new TAggButtonAction(this);
        FModeActions[m]->setObjectName(QLatin1String(actionNames[m]));
        // Checkable, so ApplyModeButtons can keep the current mode checked.
        FModeActions[m]->setCheckable(true);
        TAggButtonAction* action = FModeActions[m];
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        FModeButtons[m] = new TAggButton(FToolBar);
        // chopped(6) drops "Action", so "TCPInfoAction" gives "TCPInfoButton".
        FModeButtons[m]->setObjectName(QLatin1String(actionNames[m]).chopped(6) + QStringLiteral("Button"));
        FModeButtons[m]->setFocusPolicy(Qt::NoFocus);
        FModeButtons[m]->SetAction(action);
    }

    auto grid = [&](QWidget* Panel, TLabelGrid& Labels, const QString& Prefix, int Rows, int Top) {
        // (420 - 24 - 16) / 3 = 126 pixels per column.
        const int columnWidth = (kFrameWidth - kLetterWidth - 2 * kMargin) / 3;
        for (int c = 0; c < 3; ++c) {
            QLabel* head =
                label(Panel, Prefix + QLatin1String(kColumnNames[c]) + QStringLiteral("Head"),
                      kColumnHeads[c], {kMargin + kLetterWidth + c * columnWidth, Top, columnWidth, kRow});
            head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        for (int a = 0; a < Rows; ++a) {
            const int y = Top + (a + 1) * kRow;
            QLabel* letter = label(Panel, Prefix + QLatin1Char(kAxisLetters[a]) + QStringLiteral("Letter"),
                                   nullptr, {kMargin, y, kLetterWidth, kRow});
            letter->setText(QString(QLatin1Char(kAxisLetters[a])));
            // Letters are not translated, but they are recoloured with the captions.
            FCaptions.push_back(letter);
            for (int c = 0; c < 3; ++c) {
                QLabel* value =
                    label(Panel, Prefix + QLatin1String(kColumnNames[c]) + QLatin1Char(kAxisLetters[a]),
                          nullptr, {kMargin + kLetterWidth + c * columnWidth, y, columnWidth, kRow});
                value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Only the min and max labels can be clicked; eventFilter handles them.
                if (c < 2)
                    value->installEventFilter(this);
                Labels[a][c] = value;
            }
        }
        // Returns the y under the last row: heads at Top, then Rows value rows.
        return Top + (Rows + 1) * kRow;
    };
    FTCPInfoPanel = new QWidget(this);
    FTCPInfoPanel->setObjectName(QStringLiteral("TCPInfoPanel"));
    label(FTCPInfoPanel, QStringLiteral("TCPExtentsInFastLabel"), "TCP EXTENTS IN FAST",
          {kMargin, 0, 300, kRow});
    // The first grid at y = 22 ends at 22 + 4 × 22 = 110. The second label sits at 114 and its
    // grid at 136, ending at 224, so the panel height is 224 and height = 190 + 224 + 8 = 422.
    int bottom = grid(FTCPInfoPanel, FTCPFast, QStringLiteral("InfoInFast"), 3, kRow);
    label(FTCPInfoPanel, QStringLiteral("TCPExtentsInFeedLabel"), "TCP EXTENTS IN FEED",
          {kMargin, bottom + 4, 300, kRow});
    bottom = grid(FTCPInfoPanel, FTCPFeed, QStringLiteral("InfoInFeed"), 3, bottom + 4 + kRow);
    FTCPInfoPanel->setGeometry(0, kPanelsTop, kFrameWidth, bottom);
    const int height = kPanelsTop + bottom + kMargin;

    FJointsInfoPanel = new QWidget(this);
    FJointsInfoPanel->setObjectName(QStringLiteral("JointsInfoPanel"));
    FJointsExtentsLabel =
        label(FJointsInfoPanel, QStringLiteral("JointsExtentsLabel"), nullptr, {kMargin, 0, 300, kRow});
    FCaptions.push_back(FJointsExtentsLabel);
    bottom = grid(FJointsInfoPanel, FJoints, QStringLiteral("Joints"), 6, kRow);
    FJointsInfoPanel->setGeometry(0, kPanelsTop, kFrameWidth, bottom);
    // Panel visibility is set again on the first refresh, since UpdateTheme raises
    // FInfoModeChanged.
    FJointsInfoPanel->hide();
    // The joints grid ends at 22 + 7 × 22 = 176, so the frame is max(422, 190 + 176 + 8 = 374) =
    // 422 high.
    resize(kFrameWidth, std::max(height, kPanelsTop + bottom + kMargin));
}

void TMachiningInfoFrame::Retranslate() {
    FModeActions[inmdTCP]->setText(ZTr("TCP"));
    FModeActions[inmdJointsFast]->setText(ZTr("JOINTS IN FAST"));
    FModeActions[inmdJointsFeed]->setText(ZTr("JOINTS IN FEED"));
    // UpdateConfiguration retranslates the labels, and through UpdateTheme also refreshes the
    // values.
    UpdateConfiguration();
}

void TMachiningInfoFrame::UpdateConfiguration() {
    for (const auto& [l, source] : FTranslated)
        l->setText(ZTr(source));
    UpdateTheme();
}

void TMachiningInfoFrame::LayoutToolBar() {
    // The first button also takes the remainder of the division.
    const int width = FToolBar->width();
    // Example: width 421 gives share 140, and the first button is 141 wide. Buttons leave 1 pixel
    // above and below.
    const int share = width / 3;
    int x = 0;
    for (int m = 0; m < 3; ++m) {
        const int w = m == 0 ? width - 2 * share : share;
        FModeButtons[m]->setGeometry(x, 1, w, kToolBarHeight - 2);
        x += w;
    }
}

void TMachiningInfoFrame::UpdateTheme() {
    const TUIStyleManager* s = UIStyleManager.get();
    // Fixed fallback colours are used when there is no style manager.
    const TColor background = s ? s->CNCInfoBackgroundColor : TColor(0x202020);
    const TColor titleBackground = s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040);
    SetBackgroundColor(this, background);
    SetBackgroundColor(FTitle, titleBackground);
    SetBackgroundColor(FToolBar, background);
    QFont title = FTitle->font();
    if (s) {
        title.setFamily(s->CNCInfoTitleFontName);
        if (s->CNCInfoTitleFontSize > 0)
            title.setPointSize(s->CNCInfoTitleFontSize);
        // Bit 0 of the style sets bold and bit 1 sets italic.
        title.setBold(s->CNCInfoTitleFontStyle & 0x01);
        title.setItalic(s->CNCInfoTitleFontStyle & 0x02);
    }
    FTitle->setFont(title);
    SetTextColor(FTitle, s ? s->CNCInfoTitleFontColor : TColor(0xFFFFFF));
    QFont text = font();
    if (s && !s->CNCInfoTextFontName.isEmpty())
        text.setFamily(s->CNCInfoTextFontName);
    // findChildren also reaches the labels inside the two mode panels.
    for (QLabel* l : findChildren<QLabel*>())
        if (l != FTitle)
            l->setFont(text);
    QFont caption(QStringLiteral("Roboto Condensed"));
    caption.setPointSize(11);
    caption.setBold(true);
    for (TAggButton* b : FModeButtons) {
        b->setFont(caption);
        b->SetButtonColorTo(clNone);
        b->SetButtonDownColor(titleBackground);
        b->SetButtonHotColor(titleBackground);
    }
    LayoutToolBar();
    // Forces the next refresh to reapply panel visibility and the mode buttons' colours.
    FInfoModeChanged = true;
    UpdateObjects();
}

void TMachiningInfoFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The title and toolbar follow the frame's width; the mode panels keep their fixed width.
    FTitle->resize(width(), FTitle->height());
    FToolBar->resize(width(), kToolBarHeight);
    LayoutToolBar();
}

TMachiningInfoInputs TMachiningInfoFrame::ReadInputs() const {
    TMachiningInfoInputs in;
    in.Mode = FInfoMode;
    // Without controller settings every axis keeps its default in TMachiningInfoInputs.
    if (const TControllerSettings* settings = FControl.ControllerSettings()) {
        for (int a = 0; a < 6; ++a) {
            const QChar letter = QLatin1Char(kAxisLetters[a]);
            const int32_t type =
                settings->GetValueByName(QStringView(QString(letter) + QStringLiteral("AxisType")));
            // Type 0 means the axis is not configured. Types 5 and 6 on A to C mark it as gantry,
            // which exempts it from the limit check.
            in.AxisEnabled[a] = type != 0;
            in.AxisGantry[a] = a >= 3 && (type == 5 || type == 6);
            in.MinLimit[a] = AxisTravelLimit(*settings, FControl.Status(), a, false);
            in.MaxLimit[a] = AxisTravelLimit(*settings, FControl.Status(), a, true);
        }
    }
    // Without a project, Info keeps its default.
    if (const TProjectManager* project = FControl.ProjectManager())
        in.Info = project->ToolPathInfo();
    return in;
}

void TMachiningInfoFrame::ApplyGrid(const TLabelGrid& Labels, const TMachiningInfoGrid& Cells, int Rows) {
    const TColor normal = CNCInfoRoleColor(cicrEnabled);
    const TColor highlight = CNCInfoRoleColor(cicrHighlight);
    for (int a = 0; a < Rows; ++a)
        for (int c = 0; c < 3; ++c) {
            QLabel* l = Labels[a][c];
            const TMachiningInfoCell& cell = Cells[a][c];
            ShowAxisValueText(cell.AxisID, l, cell.Value);
            SetTextColor(l, cell.Highlighted ? highlight : normal);
            // The tag is written anew on every refresh, so a cell that is no longer highlighted
            // takes its new tag.
            FTags[l] = cell.Tag;
        }
}

void TMachiningInfoFrame::UpdateObjects() {
    // Raises FInUpdate for this refresh so ActionMainExecute ignores triggers meanwhile; the
    // rollback restores it even when an exception is caught below.
    QScopedValueRollback<bool> update(FInUpdate, true);
    try {
        const TColor normal = CNCInfoRoleColor(cicrEnabled);
        for (QLabel* l : FCaptions)
            SetTextColor(l, normal);
        if (FInfoModeChanged) {
            FInfoModeChanged = false;
            FTCPInfoPanel->setVisible(FInfoMode == inmdTCP);
            FJointsInfoPanel->setVisible(FInfoMode != inmdTCP);
            ApplyModeButtons();
        }
        // OnReadInputs can replace the reading, but the mode is taken from the frame either way.
        TMachiningInfoInputs in = OnReadInputs ? OnReadInputs() : ReadInputs();
        in.Mode = FInfoMode;
        const TMachiningInfoDisplay d = EvaluateMachiningInfo(in);
        for (QLabel* l : {FInfoToolPathInFast, FInfoToolPathInFeed, FInfoTotalPath, FInfoWorkEstimatedTime})
            SetTextColor(l, normal);
        ShowLengthText(FInfoToolPathInFast, d.PathFast);
        ShowLengthText(FInfoToolPathInFeed, d.PathFeed);
        ShowLengthText(FInfoTotalPath, d.PathTotal);
        FInfoWorkEstimatedTime->setText(CNCInfoTimeText(d.EstimatedTimeMs));
        // Only the visible panel's grids are written. The hidden one is refreshed when a mode
        // change makes it visible.
        if (FInfoMode == inmdTCP) {
            ApplyGrid(FTCPFast, d.TCPFast, 3);
            ApplyGrid(FTCPFeed, d.TCPFeed, 3);
        } else {
            FJointsExtentsLabel->setText(
                ZTr(FInfoMode == inmdJointsFast ? "JOINTS EXTENTS IN FAST" : "JOINTS EXTENTS IN FEED"));
            ApplyGrid(FJoints, d.Joints, 6);
        }
    } catch (...) {
        qCWarning(lcMachiningInfo).noquote() << "The refresh raised:" << CurrentExceptionText();
    }
}

void TMachiningInfoFrame::ApplyModeButtons() {
    // The button draws no checked state: the current mode's button takes the down look.
    const TUIStyleManager* s = UIStyleManager.get();
    const TColor titleBackground = s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040);
    const TColor titleFont = s ? s->CNCInfoTitleFontColor : TColor(0xFFFFFF);
    for (int m = 0; m < 3; ++m) {
        const bool down = m == FInfoMode;
        FModeActions[m]->setChecked(down);
        // Buttons for the other modes take a fixed grey.
        FModeButtons[m]->SetButtonColor(down ? titleBackground : TColor(0x808080));
        FModeButtons[m]->SetCaptionEnabledColor(down ? titleFont : CNCInfoRoleColor(cicrEnabled));
    }
}

void TMachiningInfoFrame::ActionMainExecute(TAggButtonAction* Action) {
    // Ignores triggers raised while a refresh is running.
    if (FInUpdate)
        return;
    for (int m = 0; m < 3; ++m) {
        if (FModeActions[m] != Action)
            continue;
        // Only a real change of mode forces the panel switch and a refresh.
        if (FInfoMode != TInfoMode(m)) {
            FInfoMode = TInfoMode(m);
            FInfoModeChanged = true;
            UpdateObjects();
        }
        // A press on the current mode only keeps its button down.
        ApplyModeButtons();
    }
}

int TMachiningInfoFrame::TagOf(const QLabel* Label) const {
    // A label ApplyGrid has never filled answers 0, which no click acts on.
    return FTags.value(Label, 0);
}

void TMachiningInfoFrame::InfoInClick(QLabel* Label) {
    // The OnActiveEditor hook, when set, replaces the control's active editor.
    IGCodeEditor* editor = OnActiveEditor ? OnActiveEditor() : FControl.ActiveGCodeEditor();
    const int line = TagOf(Label);
    // Needs an enabled editor and a positive line; the line is centred, keeping kEditorLineLimits
    // rows from the window's edge.
    if (editor && editor->GetEnabled() && line > 0)
        editor->MoveToLineAndCenter(line, kEditorLineLimits);
}

bool TMachiningInfoFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonRelease) {
        auto* l = qobject_cast<QLabel*>(Watched);
        auto* mouse = static_cast<QMouseEvent*>(Event);
        // Counts only a left-button release inside the label, so a press dragged off the label
        // does not act.
        if (l && FTags.contains(l) && mouse->button() == Qt::LeftButton &&
            l->rect().contains(mouse->position().toPoint()))
            InfoInClick(l);
    }
    // The event is always passed on and never consumed here.
    return QWidget::eventFilter(Watched, Event);
}
