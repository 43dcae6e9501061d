#pragma once
// Manual data input: a small G-code editor and an EXECUTE MDI button. The typed lines run
// as MDI code; while they run the editor is locked and marks the executing line. The lock
// and the mark are a pure function of one state record read per refresh.

#include "osCNCTypes.h"
#include "osIGCodeEditor.h"
#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"
#include "osProjectManagerTypes.h"
#include "osSysUtils.h"

#include <QFlags>
#include <QWidget>

#include <cstdint>

class IMachineControl;
class QLabel;
class TAggButton;
class TAggButtonAction;
class TGCodeEditor;

enum TFrameBorder : uint8_t { fbTop = 1, fbLeft = 2, fbRight = 4, fbBottom = 8 };
Q_DECLARE_FLAGS(TFrameBorders, TFrameBorder)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFrameBorders)

// Everything the rules read, taken once per refresh.
struct TMDIState {
    TStateMachine State = smDisconnected;
    // The machine cycle's CanExecuteMDI: start allowed and idle.
    bool CanExecuteMDI = false;
    TCompileMode CompileMode = cmmd_None;
    // The data monitor's current G-code line.
    int32_t GCodeLine = 0;
    bool CommandsVisible = false;
    bool EditorEnabled = false;
    bool EditorEmpty = true;
};

// The style field the editor's active line is drawn in.
enum TMDILineColorRole : uint8_t { mdlc_ActiveLineEdit, mdlc_ActiveLineRun, mdlc_BackgroundInRun };
TColor MDILineColor(TMDILineColorRole Role, const TGCodeEditorSettings& Settings);

// What the refresh makes of the editor. Follow: the mark tracks the executing line, and
// a change of it scrolls the editor to the line (locked editor while MDI runs). Otherwise
// the mark is set to Mark.
struct TMDIEditorLook {
    bool Editable = false;
    TMDILineColorRole ActiveLineColor = mdlc_BackgroundInRun;
    bool Follow = false;
    int32_t Mark = -1;
    bool operator==(const TMDIEditorLook&) const = default;
};
TMDIEditorLook MDIEditorLook(const TMDIState& S);

struct TMDIExecuteLook {
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const TMDIExecuteLook&) const = default;
};
TMDIExecuteLook MDIExecuteLook(const TMDIState& S);

class TMDICommandsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Control: what the panel reads and commands.
    TMDICommandsFrame(QWidget* Parent, IMachineControl& Control);
    ~TMDICommandsFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TGCodeEditor* MDICodeEditor() const { return FMDICodeEditor; }
    TFrameBorders Borders() const { return FBorders; }
    // A margin of 1 pixel on each side in the set.
    void SetBorders(TFrameBorders Value);
    bool CommandsVisible() const { return FCommandsVisible; }
    // Shows or hides the execute button with its action.
    void SetCommandsVisible(bool Value);

    TAggButton* ExecuteMDIButton() const { return FExecuteMDIButton; }
    TAggButtonAction* ExecuteMDIAction() const { return FExecuteMDIAction; }
    QLabel* TitleLabel() const { return FTitleLabel; }
    const TGCodeEditorSettings& EditorSettings() const { return FMDIEditorSettings; }

    // The state record as the last machine cycle and the editor give it now.
    TMDIState ReadState() const;
    void ActionMainUpdate();
    void ActionMainExecute();

private:
    void ApplyEditorLook(const TMDIEditorLook& Look, int32_t GCodeLine);
    // The editor's templates from the user data folder, once it is known.
    void LoadAutoCompleteDictionary();

    IMachineControl& FControl;
    bool FDictionaryLoaded = false;
    TGCodeEditor* FMDICodeEditor = nullptr;
    TGCodeEditorSettings FMDIEditorSettings;
    TFrameBorders FBorders;
    bool FCommandsVisible = false;
    QWidget* FRootPanel = nullptr;
    QWidget* FGCodePanel = nullptr;
    QWidget* FTitlePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QWidget* FCommandsPanel = nullptr;
    TAggButton* FExecuteMDIButton = nullptr;
    TAggButtonAction* FExecuteMDIAction = nullptr;
    // The caret line colour last given to the editor (clNone: none yet).
    TColor FCaretLineColor = clNone;
};
