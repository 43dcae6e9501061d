/*
 * Holds every colour, font name, font size, font style and measure the touch interface draws with,
 * as public fields grouped under the style-file section named in the comment above each group.
 * Every numeric field starts at zero and every string starts empty, until a load fills them.
 * LoadFromFile and LoadFromMemento fill the fields and SaveToFile and SaveToMemento write them
 * out. The two private paths and the mode decide which style file is read, and the damaged-file
 * list collects problems for as long as the manager lives. UIStyleColorFields lists the colour
 * fields by name through member pointers, so a designer can edit any colour without naming the
 * field in code.
 */
#pragma once
// Colours, fonts and sizes of the touch user interface. Every value comes from the style
// files "ui-dark.xml" and "ui-light.xml" (installed in the user data folder); when the
// installed file is missing or damaged the copy built into the program is read instead.
// A manager without folders (the style designer's blank) reads nothing: every field is
// zero.

#include "osIMemento.h"
#include "osSysUtils.h"

#include <cstdint>
#include <memory>
#include <QString>
#include <QStringList>
#include <vector>

// Stored in one byte. uism_Designer is the in-class default of FStyleMode, and per the
// SetStyleMode comment it is the mode that keeps the current values instead of loading a file.
enum TUIStyleMode : uint8_t { uism_Dark, uism_Light, uism_Designer };

// Values are plain public members, so drawing code reads them directly and anything holding the
// manager can overwrite one. A change shows only where a screen reads the field again, since the
// manager has no change notification.
class TUIStyleManager {
public:
    // The style files are looked up in the machine's customize folder first, then in
    // the user data folder, then among the built-in defaults (only when a user data
    // folder is given). Starts in dark mode, which loads the dark style.
    TUIStyleManager(const QString& machineCustomizePath, const QString& userDataPath);
    // Copying is deleted, so the paths, the mode and the damaged-file list belong to exactly one
    // object. Code reaches that object by reference or through the global unique_ptr.
    TUIStyleManager(const TUIStyleManager&) = delete;
    // Assignment is deleted for the same reason, so one manager's loaded values cannot be
    // bulk-copied over another's.
    TUIStyleManager& operator=(const TUIStyleManager&) = delete;

    // Only reads the mode field and loads nothing. If the constructor does not change the mode,
    // this reports uism_Designer.
    TUIStyleMode StyleMode() const { return FStyleMode; }
    // Dark and light load their file; the designer mode keeps the values. The screens
    // are not refreshed here.
    void SetStyleMode(TUIStyleMode value);

    // All four load and save methods report success as a bool. The file pair works on a path and
    // the memento pair works on an IMementoPtr handle.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromMemento(const IMementoPtr& memento);
    bool SaveToFile(const QString& fileName);
    // Const, so writing a memento cannot alter any style field or the damaged-file list.
    // SaveToFile is not const.
    bool SaveToMemento(const IMementoPtr& memento) const;

    // Static, so a file name and the built-in copy can be obtained without a manager or its
    // folders. The trailing comment gives names only for the dark and light modes.
    static QString StyleFileName(TUIStyleMode mode); // "ui-dark.xml", "ui-light.xml"
    // The built-in copy of a style file.
    static QString DefaultStyleFile(TUIStyleMode mode);
    // "file: reason" of every style file found but not readable since the manager was
    // made, for the operator; a missing file is only logged.
    const QStringList& DamagedFiles() const { return FDamagedFiles; }

    // "aux_image"
    TColor AUXImageActiveColor = 0;
    // Active, disabled and inactive form a repeated trio that also appears in the flood, mist,
    // probe, thc_disable and torch groups, so every image of that kind is coloured the same way.
    TColor AUXImageDisabledColor = 0;
    TColor AUXImageInactiveColor = 0;

    // "axis"
    TColor AxisBackgroundColor = 0;
    TColor AxisContainerColor = 0;
    TColor AxisContainerFontDisabledColor = 0;
    TColor AxisContainerFontEnabledColor = 0;
    TColor AxisFontDisabledColor = 0;
    TColor AxisFontGhostColor = 0;
    TColor AxisFontHomingDoneColor = 0;
    TColor AxisFontHomingToDoColor = 0;
    TColor AxisFontSimulatorColor = 0;
    TColor AxisTitleFontColor = 0;

    // "background"
    TColor BackgroundDarkColor = 0;
    TColor BackgroundLightColor = 0;
    TColor BackgroundMediumColor = 0;

    // "base_info"
    TColor BaseInfoColor = 0;
    TColor BaseInfoTextColor = 0;
    TColor BaseInfoTextErrorColor = 0;

    // "cnc_info"
    TColor CNCInfoBackgroundColor = 0;
    TColor CNCInfoGradient01Color = 0;
    TColor CNCInfoGradient02Color = 0;
    TColor CNCInfoTextBlikingColor = 0;
    TColor CNCInfoTextDisabledColor = 0;
    TColor CNCInfoTextEnabledColor = 0;
    QString CNCInfoTextFontName;
    TColor CNCInfoTitleBackgroundColor = 0;
    TColor CNCInfoTitleFontColor = 0;
    QString CNCInfoTitleFontName;
    // Font sizes are int32_t while some other measures are double. A blank manager hands drawing
    // code a size of 0 and an empty font name.
    int32_t CNCInfoTitleFontSize = 0;
    TFontStyles CNCInfoTitleFontStyle = 0;

    // "field_selected"
    TColor FieldSelectedFocusedFillColor = 0;
    TColor FieldSelectedUnfocusedFillColor = 0;

    // "flood_image"
    TColor FloodImageActiveColor = 0;
    TColor FloodImageDisabledColor = 0;
    TColor FloodImageInactiveColor = 0;

    // "gcode_editor"
    TColor GCodeEditorActiveLineEditColor = 0;
    TColor GCodeEditorActiveLineIconColor = 0;
    TColor GCodeEditorActiveLineRunColor = 0;
    TColor GCodeEditorBackgroundInEditColor = 0;
    TColor GCodeEditorBackgroundInRunColor = 0;
    TColor GCodeEditorBlockDeleteColor = 0;
    TColor GCodeEditorCommentColor = 0;
    QString GCodeEditorFontName;
    int32_t GCodeEditorFontSize = 0;
    TColor GCodeEditorGCodeColor = 0;
    TColor GCodeEditorIdentifierColor = 0;
    TColor GCodeEditorKeywordColor = 0;
    TColor GCodeEditorMCodeColor = 0;
    TColor GCodeEditorNOPColor = 0;
    TColor GCodeEditorNumberColor = 0;
    TColor GCodeEditorSBarsArrowColor = 0;
    TColor GCodeEditorSBarsBackgroundBorderColor = 0;
    TColor GCodeEditorSBarsBackgroundColor = 0;
    TColor GCodeEditorSBarsButtonColor = 0;
    TColor GCodeEditorSBarsButtonDownColor = 0;
    TColor GCodeEditorSBarsButtonHotColor = 0;
    // Scroll-bar size shares the integer type of the other pixel-like measures in this group. Its
    // zero default matters for a designer blank.
    int32_t GCodeEditorSBarsSize = 0;
    TColor GCodeEditorSBarsThumbColor = 0;
    TColor GCodeEditorStartResumePointIconColor = 0;
    TColor GCodeEditorStringColor = 0;
    TColor GCodeEditorSymbolColor = 0;
    // Tab width stays at 0 unless a style sets it.
    int32_t GCodeEditorTabSize = 0;
    TColor GCodeEditorTitleBackgroundColor = 0;
    TColor GCodeEditorTitleFontColor = 0;
    QString GCodeEditorTitleFontName;
    int32_t GCodeEditorTitleFontSize = 0;
    TFontStyles GCodeEditorTitleFontStyle = 0;
    TColor GCodeEditorVariableColor = 0;

    // "home"
    TColor HomeBackgroundColor = 0;
    TColor HomeTileBorderColor = 0;
    TColor HomeTileButtonBorderColor = 0;
    TColor HomeTileButtonCaptionDisabledColor = 0;
    TColor HomeTileButtonCaptionEnabledColor = 0;
    TColor HomeTileButtonColor = 0;
    TColor HomeTileButtonDownColor = 0;
    TColor HomeTileButtonFontColor = 0;
    // Called a height rather than a size here; it is still an int32_t read like the other font
    // sizes.
    int32_t HomeTileButtonFontHeight = 0;
    QString HomeTileButtonFontName;
    TFontStyles HomeTileButtonFontStyle = 0;
    TColor HomeTileButtonHotColor = 0;
    TColor HomeTileButtonImageDisabledColor = 0;
    TColor HomeTileButtonImageEnabledColor = 0;
    TColor HomeTileColor = 0;
    TColor HomeTileIconColor = 0;
    TColor HomeTileSeparatorColor = 0;
    TColor HomeTileSeparatorMiddleColor = 0;
    TColor HomeTileTitleFontColor = 0;
    QString HomeTileTitleFontName;
    int32_t HomeTileTitleFontSize = 0;
    TFontStyles HomeTileTitleFontStyle = 0;

    // "main_and_jog_controls"
    TColor MainAndJogControlsBackgroundColor = 0;

    // "mist_image"
    TColor MistImageActiveColor = 0;
    TColor MistImageDisabledColor = 0;
    TColor MistImageInactiveColor = 0;

    // "ovr"
    TColor OVRKnobButtonColor = 0;
    TColor OVRKnobButtonDownColor = 0;
    TColor OVRKnobButtonDragColor = 0;
    // Held as a double, so a fractional divisor from the style file is kept. In a blank manager it
    // is 0.0, so any code that divides by it needs a loaded style.
    double OVRKnobButtonDragDivisor = 0.0;
    int32_t OVRKnobButtonDragInitialTime = 0;
    TColor OVRKnobLineColor = 0;
    // Line size is a double, unlike the integer font sizes beside it.
    double OVRKnobLineSize = 0.0;
    TColor OVRKnobPositionFontDisabledColor = 0;
    TColor OVRKnobPositionFontEnabledColor = 0;
    QString OVRKnobPositionFontName;
    int32_t OVRKnobPositionFontSize = 0;
    TFontStyles OVRKnobPositionFontStyle = 0;
    TColor OVRKnobPositionForFastColor = 0;
    TColor OVRKnobPositionForFeedColor = 0;
    TColor OVRKnobPositionForJogColor = 0;
    TColor OVRKnobPositionForPlasmaPowerColor = 0;
    TColor OVRKnobPositionForPlasmaVoltageColor = 0;
    TColor OVRKnobPositionForSpindleColor = 0;
    TColor OVRKnobPositionForXBwColor = 0;
    TColor OVRKnobPositionForXFwColor = 0;
    TColor OVRKnobPositionMinusColor = 0;
    // Each plus and minus colour has its own integer opacity field. Colour and opacity are
    // therefore loaded, saved and edited separately, and the colour table below never lists the
    // opacity.
    int32_t OVRKnobPositionMinusColorOpacity = 0;
    TColor OVRKnobPositionMinusDownColor = 0;
    int32_t OVRKnobPositionMinusDownColorOpacity = 0;
    // The "first" and "repeat" timings are separate integers for the minus button, mirrored by the
    // two for the plus button further down.
    int32_t OVRKnobPositionMinusDownTimedFirst = 0;
    int32_t OVRKnobPositionMinusDownTimedRepeat = 0;
    TColor OVRKnobPositionPlusColor = 0;
    int32_t OVRKnobPositionPlusColorOpacity = 0;
    TColor OVRKnobPositionPlusDownColor = 0;
    int32_t OVRKnobPositionPlusDownColorOpacity = 0;
    int32_t OVRKnobPositionPlusDownTimedFirst = 0;
    int32_t OVRKnobPositionPlusDownTimedRepeat = 0;
    TColor OVRLabelFontDisabledColor = 0;
    TColor OVRLabelFontEnabledColor = 0;
    QString OVRLabelFontName;
    int32_t OVRLabelFontSize = 0;
    TFontStyles OVRLabelFontStyle = 0;

    // "probe_image"
    TColor ProbeImageActiveColor = 0;
    TColor ProbeImageDisabledColor = 0;
    TColor ProbeImageInactiveColor = 0;

    // "scene"
    TColor SceneControlsBackgroundColor = 0;
    TColor SceneControlsBorderColor = 0;
    TColor SceneViewTCPAxesReferenceXColor = 0;
    TColor SceneViewTCPAxesReferenceYColor = 0;

    // "scene_menu"
    TColor SceneMenuButtonBorderColor = 0;
    // Each "...To" colour is a field of its own beside the colour of the same stem, so changing
    // one leaves its partner unchanged.
    TColor SceneMenuButtonBorderColorTo = 0;
    TColor SceneMenuButtonCheckedColor = 0;
    TColor SceneMenuButtonCheckedColorTo = 0;
    TColor SceneMenuButtonColor = 0;
    TColor SceneMenuButtonColorTo = 0;
    TColor SceneMenuButtonDownColor = 0;
    TColor SceneMenuButtonDownColorTo = 0;
    TColor SceneMenuButtonHotColor = 0;
    TColor SceneMenuButtonHotColorTo = 0;
    TColor SceneMenuButtonImageEnabledColor = 0;

    // "spindle_image"
    TColor SpindleImageActive01Color = 0;
    TColor SpindleImageActive02Color = 0;
    TColor SpindleImageDisabledColor = 0;
    TColor SpindleImageNotReadyColor = 0;
    TColor SpindleImageReadyColor = 0;

    // "thc_disable"
    TColor THCDisableImageActiveColor = 0;
    TColor THCDisableImageDisabledColor = 0;
    TColor THCDisableImageInactiveColor = 0;

    // "torch_image"
    TColor TorchImageActive01Color = 0;
    TColor TorchImageActive02Color = 0;
    TColor TorchImageDisabledColor = 0;
    TColor TorchImageInactiveColor = 0;

    // "touch_keyboard"
    TColor TouchKeyboardBackgroundColor = 0;
    // Keyboard height is an integer and zero in a blank manager.
    int32_t TouchKeyboardHeight = 0;
    int32_t TouchKeyboardKeyBorderRounding = 0;
    TColor TouchKeyboardKeyFillDisabledColor = 0;
    TColor TouchKeyboardKeyFillDisabledColorTo = 0;
    TColor TouchKeyboardKeyFillNormalColor = 0;
    TColor TouchKeyboardKeyFillNormalColorTo = 0;
    TColor TouchKeyboardKeyFillPressedColor = 0;
    TColor TouchKeyboardKeyFillPressedColorTo = 0;
    TColor TouchKeyboardKeyInnerEdgeDisabledColor = 0;
    TColor TouchKeyboardKeyInnerEdgeNormalColor = 0;
    TColor TouchKeyboardKeyInnerEdgePressedColor = 0;
    TColor TouchKeyboardKeyOuterEdgeDisabledColor = 0;
    TColor TouchKeyboardKeyOuterEdgeNormalColor = 0;
    TColor TouchKeyboardKeyOuterEdgePressedColor = 0;
    TColor TouchKeyboardKeyTextDisabledColor = 0;
    TColor TouchKeyboardKeyTextNormalColor = 0;
    TColor TouchKeyboardKeyTextPressedColor = 0;

    // "ui_button"
    int32_t UIButtonAreaHeight = 0;
    int32_t UIButtonAreaWidth = 0;
    TColor UIButtonBackgroundColor = 0;
    TColor UIButtonBorderColor = 0;
    TColor UIButtonBorderColorTo = 0;
    double UIButtonBorderOffset = 0.0;
    double UIButtonBorderRadius = 0.0;
    double UIButtonBorderSize = 0.0;
    TColor UIButtonCaptionDisabledColor = 0;
    TColor UIButtonCaptionEnabledColor = 0;
    TColor UIButtonColor = 0;
    TColor UIButtonColorTo = 0;
    TColor UIButtonDecoratorDisabledColor = 0;
    TColor UIButtonDecoratorEnabledColor = 0;
    TColor UIButtonDownColor = 0;
    TColor UIButtonDownColorTo = 0;
    TColor UIButtonFontColor = 0;
    QString UIButtonFontName;
    int32_t UIButtonFontSize = 0;
    TFontStyles UIButtonFontStyle = 0;
    TColor UIButtonHotColor = 0;
    TColor UIButtonHotColorTo = 0;
    TColor UIButtonImageDisabledColor = 0;
    TColor UIButtonImageEnabledBlikingColor = 0;
    TColor UIButtonImageEnabledColor = 0;
    TColor UIButtonReportBackgroundColor = 0;
    TColor UIButtonReportFontColor = 0;
    QString UIButtonReportFontName;
    int32_t UIButtonReportFontSize = 0;
    TFontStyles UIButtonReportFontStyle = 0;

    // "work_coordinates"
    TColor WorkCoordinatesBackgroundColor = 0;
    TColor WorkCoordinatesBoderColor = 0;
    TColor WorkCoordinatesCellColor = 0;
    TColor WorkCoordinatesCellFixedColor = 0;
    TColor WorkCoordinatesCellFixedFontColor = 0;
    TColor WorkCoordinatesCellFixedBorderColor = 0;
    TColor WorkCoordinatesCellFontColor = 0;
    QString WorkCoordinatesCellFontName;
    int32_t WorkCoordinatesCellFontSize = 0;
    TColor WorkCoordinatesCellSelectedColor = 0;
    TColor WorkCoordinatesCellSelectedFontColor = 0;
    TColor WorkCoordinatesCellWCSDisabledColor = 0;
    TColor WorkCoordinatesCellWCSEnabledColor = 0;
    TColor WorkCoordinatesCellWCSFontColor = 0;
    // Last field of the final group. The colour table ends with the last TColor before it,
    // WorkCoordinatesCellWCSFontColor, because this field is an integer.
    int32_t WorkCoordinatesHeight = 0;

private:
    // Searched before the user data folder, so a machine-specific style file takes precedence.
    QString FMachineCustomizePath;
    // Besides being a search location, this path gates the built-in fallback. With it empty, a
    // missing style file leaves the fields at zero.
    QString FUserDataPath;
    // A manager whose mode is never switched to dark or light keeps every field zero, matching the
    // designer blank.
    TUIStyleMode FStyleMode = uism_Designer;
    // Only grows while the manager lives. DamagedFiles returns it by reference, so a caller
    // holding that reference sees entries added later.
    QStringList FDamagedFiles;
};

// One colour field of the style, for the style designer: the member's name and the
// member.
struct TUIStyleColorField {
    // The text the designer shows for the field, matching the member's name.
    QString Name;
    // The type is TColor TUIStyleManager::*, so only TColor members fit and the int32_t, double,
    // QString and TFontStyles fields cannot appear in the table. Applied as manager.*Member, one
    // table serves any manager. With the stated declaration order, the first entry names
    // AUXImageActiveColor, so (*UIStyleManager).*UIStyleColorFields()[0].Member reads that field.
    TColor TUIStyleManager::*Member;
};
// Every colour field once, in the order of their declaration above.
const std::vector<TUIStyleColorField>& UIStyleColorFields();

// The program's one style manager, made by the main window before the desktop frame.
extern std::unique_ptr<TUIStyleManager> UIStyleManager;
