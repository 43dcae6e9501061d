/*
 * Builds the MDI panel: a fixed-height title strip above a G-code editor, with a fixed-width
 * column on the right holding the execute button. Each refresh decides what the editor and the
 * button look like from one TMDIState record. ReadState gathers that record from the last machine
 * cycle and the editor. The pure rules MDIEditorLook, MDILineColor and MDIExecuteLook turn it into
 * looks, and ApplyEditorLook and ActionMainUpdate write a look only where it differs from what is
 * shown. UpdateConfiguration sets the texts and then the theme, and UpdateTheme ends in
 * UpdateObjects; the retranslate manager calls UpdateConfiguration again after a language change.
 */
#include "osMDICommandsFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osExceptionUtils.h"
#include "osGCodeEditor.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPalette>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcMDICommands, "zc.panels.mdi")

constexpr double kButtonInnerOffset = 5;
constexpr int kTitleHeight = 26;
constexpr int kCommandsWidth = 120;
// A line this close to the window's edge (or outside) is scrolled to the middle.
constexpr int kCenterLimits = 2;

// Copies the widget's palette, changes only the one role and writes it back, so the widget's other
// roles stay as they were.
void SetWidgetColor(QWidget* Widget, QPalette::ColorRole Role, TColor Color) {
    QPalette palette = Widget->palette();
    palette.setColor(Role, ColorToQColor(Color));
    Widget->setPalette(palette);
}

} // namespace

// ---------------------------------------------------------------------------
// The rules.

TColor MDILineColor(TMDILineColorRole Role, const TGCodeEditorSettings& Settings) {
    switch (Role) {
    case mdlc_ActiveLineEdit:
        return Settings.ActiveLineEditColor;
    case mdlc_ActiveLineRun:
        return Settings.ActiveLineRunColor;
    case mdlc_BackgroundInRun:
        return Settings.BackgroundInRunColor;
    }
    // Reached only for a role outside the three; it falls back to the run background colour.
    return Settings.BackgroundInRunColor;
}

TMDIEditorLook MDIEditorLook(const TMDIState& S) {
    TMDIEditorLook look;
    // Starts from the compile mode alone. Idle, Run, Pause and Retract keep it; every other state
    // clears it. So an idle machine still in MDI compile mode is editable and also marks the line.
    bool mdiRunning = S.CompileMode == cmmd_MDI;
    switch (S.State) {
    case smIdle:
        // Only the idle state can make the editor editable, and then only when the cycle allows
        // MDI.
        look.Editable = S.CanExecuteMDI;
        break;
    case smRun:
    case smPause:
    case smRetract:
        break;
    default:
        // Nothing of the typed code can be running here.
        mdiRunning = false;
        break;
    }
    // Example: State smRun, CompileMode cmmd_MDI, GCodeLine 3 gives a locked editor with the run
    // colour, Follow set and Mark 3. The same state with a program compiled instead gives the
    // background colour and Mark -1.
    if (look.Editable) {
        look.ActiveLineColor = mdlc_ActiveLineEdit;
        look.Mark = mdiRunning ? S.GCodeLine : -1;
    } else if (mdiRunning) {
        look.ActiveLineColor = mdlc_ActiveLineRun;
        look.Follow = true;
        look.Mark = S.GCodeLine;
    } else {
        // No visible active line.
        look.ActiveLineColor = mdlc_BackgroundInRun;
        look.Mark = -1;
    }
    return look;
}

TMDIExecuteLook MDIExecuteLook(const TMDIState& S) {
    TMDIExecuteLook look;
    look.Visible = S.CommandsVisible;
    // Enabled needs all four together, so an empty editor keeps the button disabled whatever the
    // machine allows.
    look.Enabled = look.Visible && S.CanExecuteMDI && S.EditorEnabled && !S.EditorEmpty;
    return look;
}

// ---------------------------------------------------------------------------
// The frame.

TMDICommandsFrame::TMDICommandsFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("MDICommandsFrame"));
    setAutoFillBackground(true);

    // The outer layout holds the root panel with no other content, so SetBorders can use this
    // layout's margins as a frame of up to 1 pixel per side.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FRootPanel = new QWidget(this);
    FRootPanel->setObjectName(QStringLiteral("RootPanel"));
    FRootPanel->setAutoFillBackground(true);
    outer->addWidget(FRootPanel);

    auto* root = new QVBoxLayout(FRootPanel);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    FTitlePanel = new QWidget(FRootPanel);
    FTitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    FTitlePanel->setAutoFillBackground(true);
    FTitlePanel->setFixedHeight(kTitleHeight);
    auto* title = new QHBoxLayout(FTitlePanel);
    title->setContentsMargins(6, 0, 6, 0);
    FTitleLabel = new QLabel(FTitlePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    title->addWidget(FTitleLabel);
    root->addWidget(FTitlePanel);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Stretch 1 gives the body all the height left under the title.
    root->addLayout(body, 1);
    FGCodePanel = new QWidget(FRootPanel);
    FGCodePanel->setObjectName(QStringLiteral("GCodePanel"));
    body->addWidget(FGCodePanel, 1);
    FCommandsPanel = new QWidget(FRootPanel);
    FCommandsPanel->setObjectName(QStringLiteral("CommandsPanel"));
    FCommandsPanel->setFixedWidth(kCommandsWidth);
    body->addWidget(FCommandsPanel);

    auto* editorLayout = new QVBoxLayout(FGCodePanel);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    FMDICodeEditor = new TGCodeEditor(FGCodePanel);
    FMDICodeEditor->setObjectName(QStringLiteral("MDICodeEditor"));
    editorLayout->addWidget(FMDICodeEditor);
    // Reached by a touch, never by Tab; Tab types into it.
    FMDICodeEditor->setFocusPolicy(Qt::ClickFocus);
    FMDICodeEditor->setFrameShape(QFrame::NoFrame);
    FMDICodeEditor->setMarginsFont(QFont(QStringLiteral("Courier New"), 8));
    FMDICodeEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FMDICodeEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scintilla's own scroll bars are switched off as well, besides Qt's scroll bar policies.
    FMDICodeEditor->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0UL);
    FMDICodeEditor->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, 0UL);
    FMDICodeEditor->setTabWidth(4);
    // Also retried on every refresh; it does nothing until the status gives a user data folder.
    LoadAutoCompleteDictionary();
    // -1: no line is marked until the first refresh.
    FMDICodeEditor->SetActGCodeLine(-1);

    auto* commands = new QVBoxLayout(FCommandsPanel);
    commands->setContentsMargins(4, 4, 4, 4);
    FExecuteMDIButton = new TAggButton(FCommandsPanel);
    FExecuteMDIButton->setObjectName(QStringLiteral("ExecuteMDIButton"));
    FExecuteMDIButton->SetImageEnabledName(QStringLiteral("cnc-start"));
    FExecuteMDIButton->SetImageDisabledName(QStringLiteral("cnc-start"));
    commands->addWidget(FExecuteMDIButton);
    FExecuteMDIAction = new TAggButtonAction(this);
    FExecuteMDIAction->setObjectName(QStringLiteral("ExecuteMDIAction"));
    connect(FExecuteMDIAction, &QAction::triggered, this, [this] { ActionMainExecute(); });
    FExecuteMDIButton->SetAction(FExecuteMDIAction);

    // Both apply the members' initial values. They need the layout, the action and the editor
    // (read by ActionMainUpdate through ReadState), so they must run after all controls exist.
    SetBorders(FBorders);
    SetCommandsVisible(FCommandsVisible);
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { UpdateConfiguration(); });
}

TMDICommandsFrame::~TMDICommandsFrame() {
    // Unregisters the lambda, which captures this, so the manager never calls it on a destroyed
    // frame.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TMDICommandsFrame::LoadAutoCompleteDictionary() {
    // The folders come with the first machine cycle, which may follow the panel.
    const QString& folder = FControl.Status().Folders.UserData;
    if (FDictionaryLoaded || folder.isEmpty())
        return;
    // Set before loading, so a failed load is not tried again on later refreshes.
    FDictionaryLoaded = true;
    // A missing dictionary only leaves the editor without templates.
    FMDICodeEditor->LoadAutoCompleteDictionary(folder + QStringLiteral("autocomplete.dic"));
}

void TMDICommandsFrame::SetBorders(TFrameBorders Value) {
    FBorders = Value;
    // Example: Value = fbTop | fbLeft gives margins left 1, top 1, right 0, bottom 0.
    const auto px = [Value](TFrameBorder Side) { return Value.testFlag(Side) ? 1 : 0; };
    layout()->setContentsMargins(px(fbLeft), px(fbTop), px(fbRight), px(fbBottom));
}

void TMDICommandsFrame::SetCommandsVisible(bool Value) {
    FCommandsVisible = Value;
    FExecuteMDIAction->setVisible(Value);
    // Keeps the enabled state in step with the new visibility.
    ActionMainUpdate();
}

TMDIState TMDICommandsFrame::ReadState() const {
    TMDIState s;
    s.CommandsVisible = FCommandsVisible;
    s.EditorEnabled = FMDICodeEditor->GetEnabled();
    s.EditorEmpty = FMDICodeEditor->GetIsEmpty();
    const TMachineStatus& status = FControl.Status();
    s.CanExecuteMDI = status.CanExecuteMDI;
    s.CompileMode = status.CompileMode;
    s.State = status.State;
    s.GCodeLine = status.Monitor.GCodeLine();
    return s;
}

void TMDICommandsFrame::ActionMainUpdate() {
    const TMDIExecuteLook look = MDIExecuteLook(ReadState());
    // Each property is written only when it differs from what the action has now.
    if (FExecuteMDIAction->isVisible() != look.Visible)
        FExecuteMDIAction->setVisible(look.Visible);
    if (FExecuteMDIAction->isEnabled() != look.Enabled)
        FExecuteMDIAction->setEnabled(look.Enabled);
}

void TMDICommandsFrame::ActionMainExecute() {
    try {
        // Checked again at the press, because the button's enabled state dates from the last
        // refresh.
        if (FControl.Status().CanExecuteMDI)
            FControl.ExecuteMDI(FMDICodeEditor->GetText());
    } catch (...) {
        // The text stays in the editor, so the operator can run it again or change it.
        qCWarning(lcMDICommands).noquote() << "MDI: the execution raised:" << CurrentExceptionText();
    }
}

void TMDICommandsFrame::UpdateConfiguration() {
    // The caption first: the theme shows a caption only when there is one.
    FExecuteMDIAction->setText(ZTr("EXECUTE\\nMDI"));
    FTitleLabel->setText(ZTr("MDI Commands"));
    UpdateTheme();
    ActionMainUpdate();
}

void TMDICommandsFrame::UpdateObjects() {
    LoadAutoCompleteDictionary();
    try {
        const TMDIState s = ReadState();
        // The executing line is passed on its own, because a following look tracks it instead of
        // Look.Mark.
        ApplyEditorLook(MDIEditorLook(s), s.GCodeLine);
    } catch (...) {
        qCWarning(lcMDICommands).noquote() << "MDI: the refresh raised:" << CurrentExceptionText();
    }
    ActionMainUpdate();
}

void TMDICommandsFrame::ApplyEditorLook(const TMDIEditorLook& Look, int32_t GCodeLine) {
    TGCodeEditor* editor = FMDICodeEditor;
    if (editor->GetEnabled() != Look.Editable) {
        editor->SetEnabled(Look.Editable);
        // The background follows the enabled state when the settings are applied.
        const TProgramSettings* settings = FControl.ProgramSettings();
        editor->UpdateSettings(settings && settings->BlockDelete, FMDIEditorSettings);
    }
    const TColor lineColor = MDILineColor(Look.ActiveLineColor, FMDIEditorSettings);
    // Only a change reaches the editor. UpdateTheme resets the cache to clNone so the next refresh
    // colours the line anew.
    if (lineColor != FCaretLineColor) {
        FCaretLineColor = lineColor;
        editor->setCaretLineVisible(true);
        editor->setCaretLineBackgroundColor(ColorToQColor(lineColor));
    }
    // A non-following look only sets the mark and never scrolls.
    if (!Look.Follow) {
        if (editor->GetActGCodeLine() != Look.Mark)
            editor->SetActGCodeLine(Look.Mark);
        return;
    }
    // While following, the editor is moved only when the executing line changes, not on every
    // refresh.
    if (editor->GetActGCodeLine() == GCodeLine)
        return;
    editor->SetActGCodeLine(GCodeLine);
    if (GCodeLine >= 1) {
        editor->MoveToLineAndCenter(GCodeLine, kCenterLimits);
        editor->SetCaretX(1);
    }
}

void TMDICommandsFrame::UpdateTheme() {
    const TUIStyleManager* S = UIStyleManager.get();
    // Without a style manager the colours and fonts are left as they are, but the editor settings
    // and the refresh below still run.
    if (S) {
        SetWidgetColor(this, QPalette::Window, S->CNCInfoBackgroundColor);
        SetWidgetColor(FRootPanel, QPalette::Window, S->CNCInfoBackgroundColor);
        SetWidgetColor(FTitlePanel, QPalette::Window, S->CNCInfoTitleBackgroundColor);
        SetWidgetColor(FTitleLabel, QPalette::WindowText, S->CNCInfoTitleFontColor);
        FTitleLabel->setFont(StyleFont(S->CNCInfoTitleFontName, S->CNCInfoTitleFontSize,
                                       S->CNCInfoTitleFontStyle, FTitleLabel->font()));

        // These settings feed both MDILineColor and the editor's UpdateSettings.
        FMDIEditorSettings = GCodeEditorSettingsFromStyle(*S);

        TAggButton* b = FExecuteMDIButton;
        // The BeginUpdate and EndUpdate pair brackets all the button's changes below.
        b->BeginUpdate();
        b->SetButtonInnerOffset(kButtonInnerOffset);
        b->SetImageCollection(SharedSVGImages());
        b->SetColor(S->CNCInfoBackgroundColor);
        b->SetButtonColor(S->UIButtonColor);
        b->SetCaptionDisabledColor(S->UIButtonCaptionDisabledColor);
        b->SetCaptionEnabledColor(S->UIButtonCaptionEnabledColor);
        b->SetImageDisabledColor(S->UIButtonImageDisabledColor);
        b->SetImageEnabledColor(S->UIButtonImageEnabledColor);
        b->setFont(StyleFont(S->UIButtonFontName, S->UIButtonFontSize - 1, S->UIButtonFontStyle, b->font()));
        // Depends on UpdateConfiguration having set the text first.
        b->SetShowCaption(!FExecuteMDIAction->text().isEmpty());
        b->EndUpdate();
    }
    const TProgramSettings* settings = FControl.ProgramSettings();
    FMDICodeEditor->UpdateSettings(settings && settings->BlockDelete, FMDIEditorSettings);
    // The caret line is coloured anew by the refresh.
    FCaretLineColor = clNone;
    // Recolours the caret line and reapplies the look right away.
    UpdateObjects();
}
