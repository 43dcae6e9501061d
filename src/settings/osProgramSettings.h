/*
 * TProgramSettings is one flat object whose public fields are grouped under comments by the file
 * section that holds them; the rest of the program reads and writes them directly. Copying goes
 * only through Assign or Clone. The object owns its access levels through a unique_ptr that
 * SetDefaults and every load replace. The four scene camera views are separate fields, reached by
 * number through CameraView. IPCameraPasswordStored pairs with IPCameraPassword to remember the
 * form in which the file holds the camera password.
 */
#pragma once
// The operator program's own settings: public fields read directly by their users,
// defaults, copying and the "program_settings" element of the settings files.
// Every field is described once in the descriptor table (osProgramSettingsTable.h),
// which drives the defaults, the writer and the readers of all file versions.

#include "osAccessLevelManager.h"
#include "osIMemento.h"
#include "osProgramSettingsTypes.h"
#include "osSettingsTypes.h"
#include "osSysUtils.h"
#include "osUnitsTypes.h"

#include <cstdint>
#include <memory>
#include <QString>

// SetDefaults, Assign, SaveToMemento and the readers reach fields only through the descriptor
// table. The exceptions are IPCameraPasswordStored, the access levels object and the four camera
// views, which are handled by name. A new field without a table entry is never reset, copied or
// stored.
class TProgramSettings {
public:
    // Runs SetDefaults, so a new object already holds the table defaults and a ready access levels
    // object.
    TProgramSettings();
    // Defined as the default in the source file; it destroys the owned access levels object.
    ~TProgramSettings();
    // Copying is disabled because the unique_ptr member cannot be copied; Assign copies into an
    // existing object instead.
    TProgramSettings(const TProgramSettings&) = delete;
    TProgramSettings& operator=(const TProgramSettings&) = delete;

    // Copies every value; this object keeps its own access levels object.
    void Assign(const TProgramSettings& source);
    // Returns a new object with its own access levels object, filled by Assign.
    std::unique_ptr<TProgramSettings> Clone() const;

    // Appends a "program_settings" element (version 10) to the memento.
    bool SaveToMemento(const IMementoPtr& memento) const;
    // Resets to the defaults and reads the "program_settings" child of the memento
    // (versions 1 to 10); on failure the defaults are set again, the answer is false and
    // ErrorText, when given, says what was wrong.
    // Replaces the access levels object: never keep a pointer to it across a load.
    bool LoadFromMemento(const IMementoPtr& memento, QString* ErrorText = nullptr);

    // Resets every table field, clears IPCameraPasswordStored, replaces the access levels object
    // and initializes view 1; views 2 to 4 keep their values.
    void SetDefaults();

    // Reset before each load and by SetDefaults; never null.
    std::unique_ptr<TAccessLevelManager> AccessLevelManager;

    // "general"
    TUnitsMode UnitsMode;
    bool AutoUpdateCheck;
    // Booleans use GetBoolean and PutBoolean; a missing or unconvertible attribute keeps the
    // default.
    bool EnableAutoConnection;
    bool EnableOverwriteCNCBoardSettingsAtConnection;
    bool EnableDefaultGCodeFilesFolder;
    QString DefaultGCodeFilesFolder;
    bool EnableCheckChangedFile;
    TCheckChangedFileAction CheckChangedFileAction;
    TPageAtControlSoftwareOpening PageAtControlSoftwareOpening;

    // "controls"
    bool StartButtonVisible;
    bool StopButtonVisible;
    bool PauseButtonVisible;
    bool ContinueButtonVisible;
    bool ResumeButtonVisible;
    bool EnableJogWithKeyboard;
    TJogSpaceStopMode JogSpaceStopMode;
    bool AutoDisableJogSpaceMode;
    // Like every double here it is written with PutDouble; a version-1 file may hold it as an
    // integer scaled by the descriptor's divisor.
    double JogPulseDistance;
    bool EnableDynamicOffsetX;
    bool EnableDynamicOffsetY;
    bool EnableDynamicOffsetZ;
    double DynamicOffsetsStep;

    // "compiler"
    int32_t ModalMacroMotionType;
    // Enumeration fields such as this are stored as integers through the descriptor's GetEnum and
    // SetEnum.
    TCutterCompensationOption CutterCompensationOption;
    // Integer fields keep their default when the attribute is missing or not an integer; no range
    // is checked when a plain integer is read.
    int32_t CutterCompensationGougingThreshold;
    double ArcRadiusTolerance;
    int32_t InfiniteLoopThreshold;
    bool BlockDelete;
    bool G43Persistent;
    bool G52Independent;
    bool G92Persistent;
    bool OriginOffsetPersistent;
    bool EnableUserMCodesArguments;
    bool EnableSimulatorDataCreation;
    TUserMacroPathMode UserMacroPathMode;
    // Strings are written unchanged with PutString; only the password kind is sealed.
    QString UserMacroPath;
    double MAPDAxisX;
    double MAPDAxisY;
    double MAPDAxisZ;
    double MAPDAxisA;
    double MAPDAxisB;
    double MAPDAxisC;
    int32_t RestartDefaultMovementMode;
    double RestartFirstMovementSpeed;
    double RestartMaxDistance;
    bool RestartForceToolMeasurement;

    // "api_server"
    bool APIServerEnabled;
    int32_t APIServerListenPort;
    bool APIServerCmdCommandsGroupEnabled;
    bool APIServerSetCommandsGroupEnabled;
    bool APIServerTLSEnabled;

    // "connection"
    QString ResourceIP;

    // "dro_view"
    bool ProgrammedFeedVisible;
    bool ProgrammedFeedCustomized;
    double ProgrammedFeedFactor;
    double ProgrammedFeedOffset;
    int32_t ProgrammedFeedDecimals;
    bool TargetFeedVisible;
    bool TargetFeedCustomized;
    double TargetFeedFactor;
    double TargetFeedOffset;
    int32_t TargetFeedDecimals;
    bool ReferenceFeedVisible;
    bool ReferenceFeedCustomized;
    double ReferenceFeedFactor;
    double ReferenceFeedOffset;
    int32_t ReferenceFeedDecimals;
    bool ProgrammedSpeedVisible;
    bool ProgrammedSpeedCustomized;
    double ProgrammedSpeedFactor;
    double ProgrammedSpeedOffset;
    int32_t ProgrammedSpeedDecimals;
    bool TargetSpeedVisible;
    bool TargetSpeedCustomized;
    double TargetSpeedFactor;
    double TargetSpeedOffset;
    int32_t TargetSpeedDecimals;
    bool ActualSpeedVisible;
    bool ActualSpeedCustomized;
    double ActualSpeedFactor;
    double ActualSpeedOffset;
    int32_t ActualSpeedDecimals;
    bool SpindleLoadVisible;
    bool SpindleLoadCustomized;
    double SpindleLoadFactor;
    double SpindleLoadOffset;
    int32_t SpindleLoadDecimals;
    bool SpindleTorqueVisible;
    bool SpindleTorqueCustomized;
    double SpindleTorqueFactor;
    double SpindleTorqueOffset;
    int32_t SpindleTorqueDecimals;

    // "gcode_view_general"
    double GridSize;
    double GridZPosition;
    TGCodeViewMode InitialView;
    TGLAntiAliasing SceneAntiAliasing;
    TGSceneNuanceMode SceneNuanceMode;
    TScanColorMode ScanPointsColorMode;
    TScanColorMode ScanMeshColorMode;
    bool HideTool;
    int32_t PathLineSize;
    int32_t ToolTipSize;
    double ToolPathPreviewResolution;
    bool SetPointsForBlock;
    int32_t PointsForBlock;

    // "gcode_view_colors"
    TColor Toolxx0Color;
    // Colors share the integer path of the table and are read and written with GetInteger and
    // PutInteger.
    TColor Toolxx1Color;
    TColor Toolxx2Color;
    TColor Toolxx3Color;
    TColor Toolxx4Color;
    TColor Toolxx5Color;
    TColor Toolxx6Color;
    TColor Toolxx7Color;
    TColor Toolxx8Color;
    TColor Toolxx9Color;
    TColor ModelColor;
    QString BackgroundFileName;
    TColor BackgroundColor;
    TColor RapidMoveColor;
    TColor GridColor;
    TColor ToolColor;
    TColor ToolTipColor;
    TColor ScanAreaBlockColor;
    TColor ScanPointsColor;
    TColor ScanMeshColor;
    TColor AxisTextColor;
    TColor TCPAxesReferenceColor;
    TColor UserMessageTextColor;
    TColor FloatPanelsBorderColor;

    // "gcode_view_editor"
    QString EditorFontName;
    int32_t EditorFontSize;
    int32_t EditorTabSize;
    TColor EditorBackgroundInEditColor;
    TColor EditorBackgroundInRunColor;
    TColor EditorBlockDeleteColor;
    TColor EditorCommentColor;
    TColor EditorIdentifierColor;
    TColor EditorKeywordColor;
    TColor EditorGCodeColor;
    TColor EditorMCodeColor;
    TColor EditorNOPColor;
    TColor EditorNumberColor;
    TColor EditorStringColor;
    TColor EditorSymbolColor;
    TColor EditorVariableColor;
    TColor EditorActiveLineRunColor;
    TColor EditorActiveLineEditColor;
    TColor EditorActiveLineIconColor;
    TColor EditorStartResumePointIconColor;

    // "gcode_view_analysis_and_simulation"
    int32_t RFThreshold;
    TColor RFThresholdColorLower;
    TColor RFThresholdColorEqual;
    TColor RFThresholdColorUpper;
    TRVColorMode RVColorMode;
    int32_t RVWavelengthMin;
    int32_t RVWavelengthMax;
    TColor RVGradientColorMin;
    TColor RVGradientColorMax;
    TRZColorMode RZColorMode;
    int32_t RZWavelengthMin;
    int32_t RZWavelengthMax;
    TColor RZGradientColorMin;
    TColor RZGradientColorMax;

    // "top_toolbar"
    bool AccessLevelVisible;
    bool AccessLevelEnabled;
    bool SafeMachineVisible;
    bool SafeMachineEnabled;
    bool OpenFileVisible;
    bool WorkCoordinatesVisible;
    bool ParametersLibraryVisible;
    bool ToolsLibraryVisible;
    bool FeedListVisible;
    bool HomingButtonVisible;
    THomingButtonType HomingButtonType;
    bool SpindleCWVisible;
    bool SpindleCWEnabled;
    bool SpindleCCWVisible;
    bool SpindleCCWEnabled;
    bool MistVisible;
    bool MistEnabled;
    bool FloodVisible;
    bool FloodEnabled;
    bool TorchVisible;
    bool TorchEnabled;
    bool THCDisableVisible;
    bool THCDisableEnabled;
    bool JogModeVisible;
    bool JogModeEnabled;
    bool ProbeStateVisible;
    bool ATCManagementVisible;
    bool ProbeScannerVisible;
    bool MacrosManagementVisible;
    bool Aux1Enabled;
    bool Aux1Visible;
    bool Aux2Enabled;
    bool Aux2Visible;
    bool Aux3Enabled;
    bool Aux3Visible;
    bool Aux4Enabled;
    bool Aux4Visible;
    bool Aux5Enabled;
    bool Aux5Visible;
    bool Aux6Enabled;
    bool Aux6Visible;
    bool Aux7Enabled;
    bool Aux7Visible;
    bool Aux8Enabled;
    bool Aux8Visible;
    bool Macro1Visible;
    QString Macro1FileName;
    QString Macro1Hint;
    bool Macro2Visible;
    QString Macro2FileName;
    QString Macro2Hint;
    bool Macro3Visible;
    QString Macro3FileName;
    QString Macro3Hint;
    bool Macro4Visible;
    QString Macro4FileName;
    QString Macro4Hint;
    bool Macro5Visible;
    QString Macro5FileName;
    QString Macro5Hint;
    bool Macro6Visible;
    QString Macro6FileName;
    QString Macro6Hint;
    bool Macro7Visible;
    QString Macro7FileName;
    QString Macro7Hint;
    bool Macro8Visible;
    QString Macro8FileName;
    QString Macro8Hint;
    bool AskBeforeExecuteMacro;
    bool CustomState1Visible;
    bool CustomState2Visible;
    bool CustomState3Visible;
    bool CustomState4Visible;
    bool CustomState5Visible;
    bool CustomState6Visible;
    bool CustomState7Visible;
    bool CustomState8Visible;
    bool ExternalProgram1Visible;
    QString ExternalProgram1FileName;
    QString ExternalProgram1Parameters;
    QString ExternalProgram1Hint;
    QString ExternalProgram1ShortCut;
    bool ExternalProgram2Visible;
    QString ExternalProgram2FileName;
    QString ExternalProgram2Parameters;
    QString ExternalProgram2Hint;
    QString ExternalProgram2ShortCut;
    bool ExternalProgram3Visible;
    QString ExternalProgram3FileName;
    QString ExternalProgram3Parameters;
    QString ExternalProgram3Hint;
    QString ExternalProgram3ShortCut;
    bool ExternalProgram4Visible;
    QString ExternalProgram4FileName;
    QString ExternalProgram4Parameters;
    QString ExternalProgram4Hint;
    QString ExternalProgram4ShortCut;
    bool ExternalProgram5Visible;
    QString ExternalProgram5FileName;
    QString ExternalProgram5Parameters;
    QString ExternalProgram5Hint;
    QString ExternalProgram5ShortCut;
    bool ExternalProgram6Visible;
    QString ExternalProgram6FileName;
    QString ExternalProgram6Parameters;
    QString ExternalProgram6Hint;
    QString ExternalProgram6ShortCut;
    bool ExternalProgram7Visible;
    QString ExternalProgram7FileName;
    QString ExternalProgram7Parameters;
    QString ExternalProgram7Hint;
    QString ExternalProgram7ShortCut;
    bool ExternalProgram8Visible;
    QString ExternalProgram8FileName;
    QString ExternalProgram8Parameters;
    QString ExternalProgram8Hint;
    QString ExternalProgram8ShortCut;

    // "left_toolbar"
    bool ShowJogControlsVisible;
    bool ShowMDICommandsVisible;

    // "overrides_view"
    bool JogOverrideVisible;
    bool SpindleOverrideVisible;
    bool FastOverrideVisible;
    bool FeedOverrideVisible;
    bool XForwardOverrideVisible;
    bool XBackwardOverrideVisible;
    bool PlasmaPowerOverrideVisible;
    bool PlasmaVoltageOverrideVisible;

    // "camera_view"
    TCameraType CameraType;

    // "camera_view_ip"
    QString IPCameraIPHost;
    int32_t IPCameraIPPort;
    QString IPCameraUsername;
    // This is plain text in memory only. SaveToMemento never writes it directly: it writes what
    // ProtectCameraPassword returns or, failing that, the text last stored. A load fills it with
    // UnprotectCameraPassword of the file's form.
    QString IPCameraPassword;
    // The password as the file holds it (sealed or plain; empty when absent), from the
    // last load or save: written back unchanged when the password cannot be sealed.
    mutable QString IPCameraPasswordStored;
    TCameraBrand IPCameraCameraBrand;
    TCameraFormat IPCameraVideoFormat;

    // "custom_values"
    bool CustomValue01Visible;
    int32_t CustomValue01Decimals;
    bool CustomValue02Visible;
    int32_t CustomValue02Decimals;
    bool CustomValue03Visible;
    int32_t CustomValue03Decimals;

    // "scene_camera_views_info"
    TGLSceneCameraViewInfo SceneCameraViewInfo01;
    // Views 1 to 4 are saved as view_1 to view_4, each with an active flag and six coordinates.
    // Only view 1 is reset by SetDefaults, and a load sets Active false on each view it cannot
    // read whole.
    TGLSceneCameraViewInfo SceneCameraViewInfo02;
    TGLSceneCameraViewInfo SceneCameraViewInfo03;
    TGLSceneCameraViewInfo SceneCameraViewInfo04;

    // Index 0 to 3 picks SceneCameraViewInfo01 to 04; any other index gives nullptr.
    TGLSceneCameraViewInfo* CameraView(int index); // 0 .. 3
    const TGLSceneCameraViewInfo* CameraView(int index) const;
};
