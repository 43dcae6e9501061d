/*
 * The enabling rules are free functions of plain values (TAxisOriginInputs), so the timer-driven
 * action updates and the execute handlers ask exactly the same questions. On each show, FormShow
 * takes a TSource from the test factory or from ControlSource, caches the limits and tool
 * diameter, lays the widgets out top-down and sizes the dialog. A timer then re-evaluates every
 * action every 100 ms. A typed value is checked by EditExit on focus loss or Enter. SET and the
 * edge buttons write through TSource::ProgramPositionSet and close the dialog as accepted.
 */
#include "osAxisOriginView.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osCNCTypes.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osDROInfoFrame.h"
#include "osGNUGetTextUtils.h"
#include "osGradientArea.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osNGCTools.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"
#include "osWindowClosing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include <vector>

namespace {

constexpr int kMargin = 16;
// Milliseconds between action updates while the dialog is shown. Enabling depends on the live
// machine position and feature set, so it must be re-read this often.
constexpr int kActionUpdateInterval = 100;
// Below the last control when the keypad is hidden.
constexpr int kBottomMargin = 16;

// Both tables are indexed by the TAxisOriginEdge value, so their entries must stay in the enum's
// order: X-, X+, Y-, Y+.
const char* const kEdgeIcons[4] = {"axis-origin-xm", "axis-origin-xp", "axis-origin-ym", "axis-origin-yp"};
const char* const kEdgeNames[4] = {"AxisZeroWithRadiusXM", "AxisZeroWithRadiusXP", "AxisZeroWithRadiusYM",
                                   "AxisZeroWithRadiusYP"};

// IDs 1..3 are formatted and validated as lengths (udtpSpace); every other ID is treated as an
// angle (udtpAngle).
bool IsLinear(int AxisID) {
    return AxisID >= 1 && AxisID <= 3;
}

// The axis ID an edge belongs to: 1 for both X edges, 2 for both Y edges. AxisOriginEnabling
// compares this against the dialog's axis.
int EdgeAxis(TAxisOriginEdge Edge) {
    return Edge == aoe_XMinus || Edge == aoe_XPlus ? 1 : 2;
}

bool EdgeIsPlus(TAxisOriginEdge Edge) {
    return Edge == aoe_XPlus || Edge == aoe_YPlus;
}

} // namespace

// ---- rules -----------------------------------------------------------------------------

TAxisOriginEnabling AxisOriginEnabling(const TAxisOriginInputs& In) {
    // SET depends only on the controller feature, not on the tool or the limits.
    TAxisOriginEnabling out;
    out.Set = In.SetAvailable;
    const double radius = In.ToolDiameter / 2;
    for (const TAxisOriginEdge edge : {aoe_XMinus, aoe_XPlus, aoe_YMinus, aoe_YPlus}) {
        // A diameter of 0 (no tool or unknown tool) disables every edge, whatever the position.
        // Example: position 100, diameter 10, limits 0..103. The plus edge needs 105 <= 103 and is
        // off. The minus edge needs 95 >= 0 and is on.
        bool enabled = In.AxisID == EdgeAxis(edge) && In.ToolDiameter > 0;
        if (enabled)
            enabled = EdgeIsPlus(edge) ? In.MachinePosition + radius <= In.MaxLimit
                                       : In.MachinePosition - radius >= In.MinLimit;
        out.Edge[size_t(edge)] = enabled;
    }
    return out;
}

double AxisOriginEdgeValue(TAxisOriginEdge Edge, double ToolDiameter) {
    // Example: diameter 6 gives -3 for X- and Y-, and +3 for X+ and Y+.
    return EdgeIsPlus(Edge) ? ToolDiameter / 2 : -ToolDiameter / 2;
}

bool AxisOriginRadiusBlockShown(int AxisID, double ToolDiameter) {
    return (AxisID == 1 || AxisID == 2) && ToolDiameter > 0;
}

double AxisOriginToolDiameter(int AxisID, int ToolIDInUse,
                              const std::function<bool(int ToolID, double& Diameter)>& Lookup) {
    // A null Lookup is refused here, because calling an empty std::function would throw.
    if ((AxisID != 1 && AxisID != 2) || ToolIDInUse <= 0 || !Lookup)
        return 0;
    double diameter = 0;
    // The diameter stays 0 when the tool is not found, which hides the radius block.
    return Lookup(ToolIDInUse, diameter) ? diameter : 0;
}

QString AxisOriginRadiusText(const QString& Caption, int Tool, double Diameter) {
    // The radius is derived here as Diameter / 2 rather than passed in, so the R part always
    // matches the D part.
    return Caption +
           QStringLiteral("<BR><BR>T%1 D%2 R%3")
               .arg(Tool)
               .arg(FloatToTextDecimals(4, true, Diameter), FloatToTextDecimals(4, true, Diameter / 2));
}

// ---- the dialog ------------------------------------------------------------------------

TAxisOriginView::TSource TAxisOriginView::ControlSource(IMachineControl& Control, int AxisID) {
    // Limits stay 0 when the control has no settings, so both edge checks then compare against 0.
    TSource source;
    const QString letter = AxisNameFromID(AxisID);
    if (const TControllerSettings* settings = Control.ControllerSettings()) {
        // The settings hold thousandths of a millimetre; dividing by 1000 gives the millimetres
        // the enabling rules compare with.
        source.MaxLimit = settings->GetValueByName(QString(letter + QStringLiteral("MaxLimit"))) / 1000.0;
        source.MinLimit = settings->GetValueByName(QString(letter + QStringLiteral("MinLimit"))) / 1000.0;
    }
    source.ToolIDInUse = Control.Status().Monitor.ToolIDInUse();
    // The lambdas capture the control pointer rather than values, so each call reads the current
    // status. The control must outlive the stored source.
    IMachineControl* control = &Control;
    source.ToolDiameter = [control](int ToolID, double& Diameter) {
        const TNGCTools* tools = control->NGCTools();
        const int32_t index = tools ? tools->GetToolIndex(ToolID) : -1;
        // A negative index means the tool is not in the library. Answering false makes
        // AxisOriginToolDiameter return 0.
        if (index < 0)
            return false;
        Diameter = tools->GetDiameter(index);
        return true;
    };
    source.MachinePosition = [control](int ID) {
        const auto& positions = control->Status().TCPMachinePosition;
        // IDs outside 1..size give 0.0 instead of indexing out of range; ID 1 reads element 0.
        return ID >= 1 && ID <= int(positions.size()) ? positions[size_t(ID - 1)] : 0.0;
    };
    source.SetAvailable = [control] { return control->Status().Features.Contains(cncf_SetProgramPosition); };
    source.ProgramPositionSet = [control](int ID, double Value) {
        return control->ProgramPositionSet(ID, Value);
    };
    return source;
}

// Only the fixed widgets are placed here. Buttons, the radius block and the final height are laid
// out in FormShow, because which of them show depends on the axis and the tool.
TAxisOriginView::TAxisOriginView(QWidget* Parent, IMachineControl& Control)
    : TKeypadDialog(Parent, QStringLiteral("AxisOriginView"), ClientWidth), FControl(Control) {
    int y = TitleHeight + 12;
    FAxisPositionLabel = new QLabel(QStringLiteral("SET AXIS POSITION"), this);
    FAxisPositionLabel->setObjectName(QStringLiteral("AxisPositionLabel"));
    FAxisPositionLabel->setGeometry(kMargin, y, 190, 36);
    FAxisPositionEdit = new QLineEdit(this);
    FAxisPositionEdit->setObjectName(QStringLiteral("AxisPositionEdit"));
    FAxisPositionEdit->setGeometry(210, y, ClientWidth - 210 - kMargin, 36);
    FAxisPositionEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FAxisPositionEdit->setFont(DROValueFont(22));
    FAxisPositionEdit->installEventFilter(this);
    // Text set by ShowAxisPosition runs with FInUpdate true and is ignored. Only operator edits
    // mark the entry for the focus-out check.
    connect(FAxisPositionEdit, &QLineEdit::textChanged, this, [this] {
        if (!FInUpdate)
            FEditFieldRequireCheck = true;
    });
    y += 36 + 10;

    FSetAction = new TAggButtonAction(this);
    FSetAction->setObjectName(QStringLiteral("SetAction"));
    FSetAction->setText(QStringLiteral("SET"));
    // Called through Update from UpdateActions, so SET enabling follows the live feature set.
    FSetAction->OnUpdate = [this](TAggButtonAction* Action) {
        Action->setEnabled(AxisOriginEnabling(Inputs()).Set);
    };
    connect(FSetAction, &QAction::triggered, this, [this] { SetActionExecute(); });
    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    FCancelAction->setText(QStringLiteral("CANCEL"));
    FCancelAction->OnUpdate = [](TAggButtonAction* Action) { Action->setEnabled(true); };
    connect(FCancelAction, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    FSetButton = new TAggButton(this);
    FSetButton->setObjectName(QStringLiteral("SetButton"));
    FSetButton->SetAction(FSetAction);
    FCancelButton = new TAggButton(this);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FCancelButton->SetAction(FCancelAction);
    SetClosesWindow(FCancelButton);

    FSeparator1 = new TGradientArea(this);
    FSeparator1->setObjectName(QStringLiteral("Separator1"));
    FSeparator2 = new TGradientArea(this);
    FSeparator2->setObjectName(QStringLiteral("Separator2"));
    FAxisZeroWithRadiusLabel = new QLabel(this);
    FAxisZeroWithRadiusLabel->setObjectName(QStringLiteral("AxisZeroWithRadiusLabel"));
    FAxisZeroWithRadiusLabel->setTextFormat(Qt::RichText);
    FAxisZeroWithRadiusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const TAxisOriginEdge edge : {aoe_XMinus, aoe_XPlus, aoe_YMinus, aoe_YPlus}) {
        auto* action = new TAggButtonAction(this);
        // Names are built from the edge table, for example "AxisZeroWithRadiusXMAction" and
        // "...XMButton". The same image is used enabled and disabled.
        action->setObjectName(QLatin1String(kEdgeNames[edge]) + QStringLiteral("Action"));
        action->OnUpdate = [this, edge](TAggButtonAction* Action) {
            Action->setEnabled(AxisOriginEnabling(Inputs()).Edge[size_t(edge)]);
        };
        connect(action, &QAction::triggered, this, [this, edge] { EdgeActionExecute(edge); });
        auto* button = new TAggButton(this);
        button->setObjectName(QLatin1String(kEdgeNames[edge]) + QStringLiteral("Button"));
        button->SetImageEnabledName(QLatin1String(kEdgeIcons[edge]));
        button->SetImageDisabledName(QLatin1String(kEdgeIcons[edge]));
        button->SetAction(action);
        FEdgeActions[size_t(edge)] = action;
        FEdgeButtons[size_t(edge)] = button;
    }

    FActionUpdateTimer = new QTimer(this);
    FActionUpdateTimer->setInterval(kActionUpdateInterval);
    connect(FActionUpdateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    // Provisional height: the title, label and edit only. FormShow resizes the dialog.
    setFixedSize(ClientWidth, y);
}

TAxisOriginView::~TAxisOriginView() = default;

void TAxisOriginView::SetAxisID(int Value) {
    // Values outside 1..6 are ignored and the previous axis stays. A change takes effect at the
    // next show, when FormShow reads FAxisID.
    if (Value >= 1 && Value <= 6 && Value != FAxisID)
        FAxisID = Value;
}

// Combines the values cached by FormShow with the live position and feature. Unset functions give
// position 0 and SET unavailable.
TAxisOriginInputs TAxisOriginView::Inputs() const {
    TAxisOriginInputs in;
    in.AxisID = FAxisID;
    in.ToolDiameter = FToolDiameter;
    in.MinLimit = FAxisMCSMinLimit;
    in.MaxLimit = FAxisMCSMaxLimit;
    in.MachinePosition = FSource.MachinePosition ? FSource.MachinePosition(FAxisID) : 0.0;
    in.SetAvailable = FSource.SetAvailable && FSource.SetAvailable();
    return in;
}

void TAxisOriginView::showEvent(QShowEvent* Event) {
    // Layout and size are set before the base show, so the window appears already sized. The timer
    // starts only after that.
    FormShow();
    QDialog::showEvent(Event);
    FActionUpdateTimer->start();
}

void TAxisOriginView::FormShow() {
    // The source is rebuilt on every show, so a new factory or a new axis applies from the next
    // show on.
    FSource = FSourceFactory ? FSourceFactory(FAxisID) : ControlSource(FControl, FAxisID);
    TranslateComponent(this);
    TitleLabel()->setText(FormatS(ZTr("%s-AXIS - SET CURRENT ORIGIN"), {AxisNameFromID(FAxisID)}));
    FAxisMCSMaxLimit = FSource.MaxLimit;
    FAxisMCSMinLimit = FSource.MinLimit;
    // The diameter is fixed for this showing; a tool change while the dialog is open is not seen.
    FToolDiameter = AxisOriginToolDiameter(FAxisID, FSource.ToolIDInUse, FSource.ToolDiameter);

    // Lay the dialog out from the edit down: buttons, the radius block, the keypad.
    int y = FAxisPositionEdit->geometry().bottom() + 1 + 12;
    // The buttons sit 12 px below the edit, 40 px in from each margin.
    FSetButton->setGeometry(kMargin + 40, y, 138, 75);
    FCancelButton->setGeometry(ClientWidth - kMargin - 40 - 138, y, 138, 75);
    y += 75 + 10;
    FSeparator1->setGeometry(kMargin, y, ClientWidth - 2 * kMargin, 2);
    y += 2 + 10;
    const bool radius = AxisOriginRadiusBlockShown(FAxisID, FToolDiameter);
    // The buttons follow their actions' visibility.
    for (TAggButtonAction* action : FEdgeActions)
        action->setVisible(false);
    FAxisZeroWithRadiusLabel->setVisible(radius);
    FSeparator2->setVisible(radius);
    if (radius) {
        UpdateHTMLabelText(
            AxisOriginRadiusText(ZTr("ZERO AXIS POSITION<BR>CONSIDERING<BR>LOADED TOOL RADIUS"),
                                 FSource.ToolIDInUse, FToolDiameter),
            FAxisZeroWithRadiusLabel, false);
        const int blockHeight = 150;
        FAxisZeroWithRadiusLabel->setGeometry(kMargin, y, 220, blockHeight);
        const int bx = kMargin + 230;
        // Only 1 or 2 can reach here, since the block shows only for X or Y.
        if (FAxisID == 1) {
            // X- and X+ side by side.
            FEdgeButtons[aoe_XMinus]->setGeometry(bx, y + 38, 70, 70);
            FEdgeButtons[aoe_XPlus]->setGeometry(bx + 80, y + 38, 70, 70);
            FEdgeActions[aoe_XMinus]->setVisible(true);
            FEdgeActions[aoe_XPlus]->setVisible(true);
        } else {
            // Y+ above Y-.
            FEdgeButtons[aoe_YPlus]->setGeometry(bx + 40, y, 70, 70);
            FEdgeButtons[aoe_YMinus]->setGeometry(bx + 40, y + 80, 70, 70);
            FEdgeActions[aoe_YPlus]->setVisible(true);
            FEdgeActions[aoe_YMinus]->setVisible(true);
        }
        y += blockHeight + 10;
        FSeparator2->setGeometry(kMargin, y, ClientWidth - 2 * kMargin, 2);
        y += 2 + 10;
    }

    // The "NumPadQ02" layout: digits, point, sign, back, clear, OK, cancel.
    if (TouchKeyboardVisible()) {
        // The keypad is placed below y, and its returned value becomes the dialog height.
        setFixedSize(ClientWidth, PlaceTouchKeyboard(y, FAxisPositionEdit));
    } else {
        HideTouchKeyboard();
        // y carries the 10 px gap added after the last control; that gap is swapped for
        // kBottomMargin.
        setFixedSize(ClientWidth, y - 10 + kBottomMargin);
    }

    // Theme, value and enabling are applied before the dialog is painted, so the first frame is
    // already correct.
    ApplyTheme();
    ShowAxisPosition();
    UpdateActions();
}

void TAxisOriginView::ApplyTheme() {
    std::vector<TAggButton*> buttons{FSetButton, FCancelButton};
    buttons.insert(buttons.end(), FEdgeButtons.begin(), FEdgeButtons.end());
    const TUIStyleManager* s = ApplyKeypadDialogTheme(buttons);
    // Without a style manager the label colour and the separators keep their defaults.
    if (!s)
        return;
    // The dialog's own text colour: the platform's black does not read on the dark dialog.
    SetTextColor(FAxisPositionLabel, s->CNCInfoTextEnabledColor);
    for (TGradientArea* separator : {FSeparator1, FSeparator2}) {
        separator->SetColor(s->CNCInfoGradient01Color);
        separator->SetColorTo(s->CNCInfoGradient02Color);
    }
}

void TAxisOriginView::ShowAxisPosition() {
    // FInUpdate is true only for this setText and is restored when the scope ends, so textChanged
    // does not mark the entry as edited.
    QScopedValueRollback<bool> update(FInUpdate, true);
    FAxisPositionEdit->setText(
        FormatUnitsValue(IsLinear(FAxisID) ? udtpSpace : udtpAngle, 1, -1, FAxisPosition));
}

bool TAxisOriginView::EditExit() {
    // Ignores checks triggered while the text is being set programmatically.
    if (FInUpdate)
        return true;
    FEditFieldRequireCheck = false;
    const double m = FSource.MachinePosition ? FSource.MachinePosition(FAxisID) : 0.0;
    double value = FAxisPosition;
    // The bounds are relative to the machine position m. Example: limits 0..300 and m = 100 allow
    // entries from -100 to 200. On failure FAxisPosition is kept and the edit reverts to it.
    FEditFieldHasGotAnError =
        !ValidateUnitsEntry(FAxisPositionEdit->text(), IsLinear(FAxisID) ? udtpSpace : udtpAngle, value,
                            FAxisMCSMinLimit - m, FAxisMCSMaxLimit - m);
    if (!FEditFieldHasGotAnError)
        FAxisPosition = value;
    ShowAxisPosition();
    // The text is selected so the next keypress replaces it.
    FAxisPositionEdit->selectAll();
    return !FEditFieldHasGotAnError;
}

bool TAxisOriginView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FAxisPositionEdit) {
        // Focus loss validates only after the operator typed; otherwise the shown text is already
        // the accepted value.
        if (Event->type() == QEvent::FocusOut && FEditFieldRequireCheck) {
            EditExit();
        } else if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter checks the entry and sets at once.
                if (EditExit())
                    SetActionExecute();
                // Enter is consumed even when the entry is refused, so it never reaches the
                // dialog's own key handling.
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TAxisOriginView::UpdateActions() {
    FSetAction->Update();
    FCancelAction->Update();
    for (TAggButtonAction* action : FEdgeActions)
        action->Update();
}

void TAxisOriginView::SetActionExecute() {
    // Rechecked because the feature may have gone since the last timer tick.
    if (!AxisOriginEnabling(Inputs()).Set)
        return;
    // An entry still in the focused edit is validated first, so SET uses the typed value. A
    // refused entry keeps the dialog open.
    if (FAxisPositionEdit->hasFocus() && !EditExit())
        return;
    if (FSource.ProgramPositionSet)
        FSource.ProgramPositionSet(FAxisID, FAxisPosition);
    // The dialog is accepted whatever ProgramPositionSet answered.
    done(QDialog::Accepted);
}

void TAxisOriginView::EdgeActionExecute(TAxisOriginEdge Edge) {
    // The limits are checked again: the axis may have moved since the last update.
    if (!AxisOriginEnabling(Inputs()).Edge[size_t(Edge)])
        return;
    if (FSource.ProgramPositionSet)
        FSource.ProgramPositionSet(FAxisID, AxisOriginEdgeValue(Edge, FToolDiameter));
    done(QDialog::Accepted);
}
