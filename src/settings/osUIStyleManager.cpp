/*
 * Holds the screen style of the user interface (colours, sizes, font names and font styles) and
 * reads or writes it as XML through one table that binds a group and key of the file to a member
 * of TUIStyleManager by member pointer. Choosing a style mode picks a file name and tries the
 * machine customize folder, then the user data folder, then the built-in resource, stopping at the
 * first that reads. A load writes straight into the manager group by group, so a failed attribute
 * leaves the ones before it changed, and each later source loaded in SetStyleMode overwrites what
 * it carries. UIStyleColorFields derives from the same table the list of colour members, in the
 * order they lie in the object, for the designer.
 */
#include "osUIStyleManager.h"

#include "osIPersistable.h"
#include "osSettingsLog.h"
#include "osXMLMemento.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <vector>

// The program-wide instance; an empty pointer until something assigns it.
std::unique_ptr<TUIStyleManager> UIStyleManager;

namespace {

// The kind chooses which member pointer of TUIStyleField is used and which typed get and put of
// IMemento reads and writes it.
enum TUIStyleKind : uint8_t { uisk_Color, uisk_Integer, uisk_Double, uisk_FontStyles, uisk_FontName };

// Built only by the helper functions below, each of which sets the single pointer that matches the
// attribute's kind and leaves the others null.
struct TUIStyleField {
    TColor TUIStyleManager::*Color = nullptr;
    int32_t TUIStyleManager::*Integer = nullptr;
    double TUIStyleManager::*Double = nullptr;
    TFontStyles TUIStyleManager::*FontStyles = nullptr;
    QString TUIStyleManager::*FontName = nullptr;
    // Filled only for colours; UIStyleColorFields lists it as the member's name.
    const char* Name = nullptr; // the member's name (colours)
};

// Group names a child element of "style"; Key names an attribute of that child.
struct TUIStyleAttribute {
    // Entries of one group must stand together in the table, since the loader and saver look a
    // group up again whenever the group text changes.
    const char* Group;
    const char* Key;
    TUIStyleKind Kind;
    TUIStyleField Field;
};

// Colours carry their member's name as well as the pointer, for UIStyleColorFields.
TUIStyleField ColorField(TColor TUIStyleManager::*m, const char* name) {
    TUIStyleField f;
    f.Color = m;
    f.Name = name;
    return f;
}
// The integer, double, font style and font name helpers only set their one pointer; their Name
// stays null.
TUIStyleField IntegerField(int32_t TUIStyleManager::*m) {
    TUIStyleField f;
    f.Integer = m;
    return f;
}
TUIStyleField DoubleField(double TUIStyleManager::*m) {
    TUIStyleField f;
    f.Double = m;
    return f;
}
TUIStyleField FontStylesField(TFontStyles TUIStyleManager::*m) {
    TUIStyleField f;
    f.FontStyles = m;
    return f;
}
TUIStyleField FontNameField(QString TUIStyleManager::*m) {
    TUIStyleField f;
    f.FontName = m;
    return f;
}

// Each macro supplies both the kind and the matching field, so a kind can never be paired with a
// pointer of another type; ZC_COLOR(AxisBackgroundColor) expands to uisk_Color,
// ColorField(&TUIStyleManager::AxisBackgroundColor, "AxisBackgroundColor").
#define ZC_COLOR(F) uisk_Color, ColorField(&TUIStyleManager::F, #F)
#define ZC_INT(F) uisk_Integer, IntegerField(&TUIStyleManager::F)
#define ZC_DOUBLE(F) uisk_Double, DoubleField(&TUIStyleManager::F)
#define ZC_FONTSTYLE(F) uisk_FontStyles, FontStylesField(&TUIStyleManager::F)
#define ZC_FONTNAME(F) uisk_FontName, FontNameField(&TUIStyleManager::F)

// Groups and attributes in file order; the names are those of the files, as they are.
const std::vector<TUIStyleAttribute> kAttributes = {
    {"aux_image", "active_color", ZC_COLOR(AUXImageActiveColor)},
    {"aux_image", "disabled_color", ZC_COLOR(AUXImageDisabledColor)},
    {"aux_image", "inactive_color", ZC_COLOR(AUXImageInactiveColor)},
    {"axis", "background_color", ZC_COLOR(AxisBackgroundColor)},
    {"axis", "container_color", ZC_COLOR(AxisContainerColor)},
    {"axis", "container_font_disabled_color", ZC_COLOR(AxisContainerFontDisabledColor)},
    {"axis", "container_font_enabled__color", ZC_COLOR(AxisContainerFontEnabledColor)},
    {"axis", "font_disabled_color", ZC_COLOR(AxisFontDisabledColor)},
    {"axis", "font_ghost_color", ZC_COLOR(AxisFontGhostColor)},
    {"axis", "font_homing_done_color", ZC_COLOR(AxisFontHomingDoneColor)},
    {"axis", "font_homing_to_do_color", ZC_COLOR(AxisFontHomingToDoColor)},
    {"axis", "font_simulator_color", ZC_COLOR(AxisFontSimulatorColor)},
    {"axis", "title_font_color", ZC_COLOR(AxisTitleFontColor)},
    {"background", "dark_color", ZC_COLOR(BackgroundDarkColor)},
    {"background", "light_color", ZC_COLOR(BackgroundLightColor)},
    {"background", "medium_color", ZC_COLOR(BackgroundMediumColor)},
    {"base_info", "color", ZC_COLOR(BaseInfoColor)},
    {"base_info", "text_color", ZC_COLOR(BaseInfoTextColor)},
    {"base_info", "text_error_color", ZC_COLOR(BaseInfoTextErrorColor)},
    {"cnc_info", "background_color", ZC_COLOR(CNCInfoBackgroundColor)},
    {"cnc_info", "gradient_01_color", ZC_COLOR(CNCInfoGradient01Color)},
    {"cnc_info", "gradient_02_color", ZC_COLOR(CNCInfoGradient02Color)},
    {"cnc_info", "text_blinking_color", ZC_COLOR(CNCInfoTextBlikingColor)},
    {"cnc_info", "text_disabled_color", ZC_COLOR(CNCInfoTextDisabledColor)},
    {"cnc_info", "text_enabled_color", ZC_COLOR(CNCInfoTextEnabledColor)},
    {"cnc_info", "text_font_name", ZC_FONTNAME(CNCInfoTextFontName)},
    {"cnc_info", "title_background_color", ZC_COLOR(CNCInfoTitleBackgroundColor)},
    {"cnc_info", "title_font_color", ZC_COLOR(CNCInfoTitleFontColor)},
    {"cnc_info", "title_font_name", ZC_FONTNAME(CNCInfoTitleFontName)},
    {"cnc_info", "title_font_size", ZC_INT(CNCInfoTitleFontSize)},
    {"cnc_info", "title_font_style", ZC_FONTSTYLE(CNCInfoTitleFontStyle)},
    {"field_selected", "focused_fill_color", ZC_COLOR(FieldSelectedFocusedFillColor)},
    {"field_selected", "unfocused_fill_color", ZC_COLOR(FieldSelectedUnfocusedFillColor)},
    {"flood_image", "active_color", ZC_COLOR(FloodImageActiveColor)},
    {"flood_image", "disabled_color", ZC_COLOR(FloodImageDisabledColor)},
    {"flood_image", "inactive_color", ZC_COLOR(FloodImageInactiveColor)},
    {"gcode_editor", "active_line_edit_color", ZC_COLOR(GCodeEditorActiveLineEditColor)},
    {"gcode_editor", "active_line_icon_color", ZC_COLOR(GCodeEditorActiveLineIconColor)},
    {"gcode_editor", "active_line_run_color", ZC_COLOR(GCodeEditorActiveLineRunColor)},
    {"gcode_editor", "background_in_edit_color", ZC_COLOR(GCodeEditorBackgroundInEditColor)},
    {"gcode_editor", "background_in_run_color", ZC_COLOR(GCodeEditorBackgroundInRunColor)},
    {"gcode_editor", "block_delete_color_color", ZC_COLOR(GCodeEditorBlockDeleteColor)},
    {"gcode_editor", "comment_color", ZC_COLOR(GCodeEditorCommentColor)},
    {"gcode_editor", "font_name", ZC_FONTNAME(GCodeEditorFontName)},
    {"gcode_editor", "font_size", ZC_INT(GCodeEditorFontSize)},
    {"gcode_editor", "gcode_color", ZC_COLOR(GCodeEditorGCodeColor)},
    {"gcode_editor", "identifier_color", ZC_COLOR(GCodeEditorIdentifierColor)},
    {"gcode_editor", "keyword_color", ZC_COLOR(GCodeEditorKeywordColor)},
    {"gcode_editor", "mcode_color", ZC_COLOR(GCodeEditorMCodeColor)},
    {"gcode_editor", "nop_color", ZC_COLOR(GCodeEditorNOPColor)},
    {"gcode_editor", "number_color", ZC_COLOR(GCodeEditorNumberColor)},
    {"gcode_editor", "s_bars_arrow_color", ZC_COLOR(GCodeEditorSBarsArrowColor)},
    {"gcode_editor", "s_bars_background_border_color", ZC_COLOR(GCodeEditorSBarsBackgroundBorderColor)},
    {"gcode_editor", "s_bars_background_color", ZC_COLOR(GCodeEditorSBarsBackgroundColor)},
    {"gcode_editor", "s_bars_button_color", ZC_COLOR(GCodeEditorSBarsButtonColor)},
    {"gcode_editor", "s_bars_button_down_color", ZC_COLOR(GCodeEditorSBarsButtonDownColor)},
    {"gcode_editor", "s_bars_button_hot_color", ZC_COLOR(GCodeEditorSBarsButtonHotColor)},
    {"gcode_editor", "s_bars_size", ZC_INT(GCodeEditorSBarsSize)},
    {"gcode_editor", "s_bars_thumb_color", ZC_COLOR(GCodeEditorSBarsThumbColor)},
    {"gcode_editor", "start_resume_point_icon_color", ZC_COLOR(GCodeEditorStartResumePointIconColor)},
    {"gcode_editor", "string_color", ZC_COLOR(GCodeEditorStringColor)},
    {"gcode_editor", "symbol_color", ZC_COLOR(GCodeEditorSymbolColor)},
    {"gcode_editor", "tab_size", ZC_INT(GCodeEditorTabSize)},
    {"gcode_editor", "title_background_color", ZC_COLOR(GCodeEditorTitleBackgroundColor)},
    {"gcode_editor", "title_font_color", ZC_COLOR(GCodeEditorTitleFontColor)},
    {"gcode_editor", "title_font_name", ZC_FONTNAME(GCodeEditorTitleFontName)},
    {"gcode_editor", "title_font_size", ZC_INT(GCodeEditorTitleFontSize)},
    {"gcode_editor", "title_font_style", ZC_FONTSTYLE(GCodeEditorTitleFontStyle)},
    {"gcode_editor", "variable_color", ZC_COLOR(GCodeEditorVariableColor)},
    {"home", "background_color", ZC_COLOR(HomeBackgroundColor)},
    {"home", "tile_border_color", ZC_COLOR(HomeTileBorderColor)},
    {"home", "tile_button_border_color", ZC_COLOR(HomeTileButtonBorderColor)},
    {"home", "tile_button_caption_disabled_color", ZC_COLOR(HomeTileButtonCaptionDisabledColor)},
    {"home", "tile_button_caption_enabled_color", ZC_COLOR(HomeTileButtonCaptionEnabledColor)},
    {"home", "tile_button_color", ZC_COLOR(HomeTileButtonColor)},
    {"home", "tile_button_down_color", ZC_COLOR(HomeTileButtonDownColor)},
    {"home", "tile_button_font_color", ZC_COLOR(HomeTileButtonFontColor)},
    {"home", "tile_button_font_height", ZC_INT(HomeTileButtonFontHeight)},
    {"home", "tile_button_font_name", ZC_FONTNAME(HomeTileButtonFontName)},
    {"home", "tile_button_font_style", ZC_FONTSTYLE(HomeTileButtonFontStyle)},
    {"home", "tile_button_hot_color", ZC_COLOR(HomeTileButtonHotColor)},
    {"home", "tile_button_image_disabled_color", ZC_COLOR(HomeTileButtonImageDisabledColor)},
    {"home", "tile_button_image_enabled_color", ZC_COLOR(HomeTileButtonImageEnabledColor)},
    {"home", "tile_color", ZC_COLOR(HomeTileColor)},
    {"home", "tile_icon_color", ZC_COLOR(HomeTileIconColor)},
    {"home", "tile_separator_color", ZC_COLOR(HomeTileSeparatorColor)},
    {"home", "tile_separator_middle_color", ZC_COLOR(HomeTileSeparatorMiddleColor)},
    {"home", "tile_title_font_color", ZC_COLOR(HomeTileTitleFontColor)},
    {"home", "tile_title_font_name", ZC_FONTNAME(HomeTileTitleFontName)},
    {"home", "tile_title_font_size", ZC_INT(HomeTileTitleFontSize)},
    {"home", "tile_title_font_style", ZC_FONTSTYLE(HomeTileTitleFontStyle)},
    {"main_and_jog_controls", "background_color", ZC_COLOR(MainAndJogControlsBackgroundColor)},
    {"mist_image", "active_color", ZC_COLOR(MistImageActiveColor)},
    {"mist_image", "disabled_color", ZC_COLOR(MistImageDisabledColor)},
    {"mist_image", "inactive_color", ZC_COLOR(MistImageInactiveColor)},
    {"ovr", "knob_button_color", ZC_COLOR(OVRKnobButtonColor)},
    {"ovr", "knob_button_down_color", ZC_COLOR(OVRKnobButtonDownColor)},
    {"ovr", "knob_button_drag_color", ZC_COLOR(OVRKnobButtonDragColor)},
    {"ovr", "knob_button_drag_divisor", ZC_DOUBLE(OVRKnobButtonDragDivisor)},
    {"ovr", "knob_button_drag_initial_time", ZC_INT(OVRKnobButtonDragInitialTime)},
    {"ovr", "knob_line_color", ZC_COLOR(OVRKnobLineColor)},
    {"ovr", "knob_line_size", ZC_DOUBLE(OVRKnobLineSize)},
    {"ovr", "knob_position_font_disabled_color", ZC_COLOR(OVRKnobPositionFontDisabledColor)},
    {"ovr", "knob_position_font_enabled_color", ZC_COLOR(OVRKnobPositionFontEnabledColor)},
    {"ovr", "knob_position_font_name", ZC_FONTNAME(OVRKnobPositionFontName)},
    {"ovr", "knob_position_font_size", ZC_INT(OVRKnobPositionFontSize)},
    {"ovr", "knob_position_font_style", ZC_FONTSTYLE(OVRKnobPositionFontStyle)},
    {"ovr", "knob_position_for_fast_color", ZC_COLOR(OVRKnobPositionForFastColor)},
    {"ovr", "knob_position_for_feed_color", ZC_COLOR(OVRKnobPositionForFeedColor)},
    {"ovr", "knob_position_for_jog_color", ZC_COLOR(OVRKnobPositionForJogColor)},
    {"ovr", "knob_position_for_plasma_power_color", ZC_COLOR(OVRKnobPositionForPlasmaPowerColor)},
    {"ovr", "knob_position_for_plasma_voltage_color", ZC_COLOR(OVRKnobPositionForPlasmaVoltageColor)},
    {"ovr", "knob_position_for_spindle_color", ZC_COLOR(OVRKnobPositionForSpindleColor)},
    {"ovr", "knob_position_for_xbw_color", ZC_COLOR(OVRKnobPositionForXBwColor)},
    {"ovr", "knob_position_for_xfw_color", ZC_COLOR(OVRKnobPositionForXFwColor)},
    {"ovr", "knob_position_minus_color", ZC_COLOR(OVRKnobPositionMinusColor)},
    {"ovr", "knob_position_minus_color_opacity", ZC_INT(OVRKnobPositionMinusColorOpacity)},
    {"ovr", "knob_position_minus_down_color", ZC_COLOR(OVRKnobPositionMinusDownColor)},
    {"ovr", "knob_position_minus_down_color_opacity", ZC_INT(OVRKnobPositionMinusDownColorOpacity)},
    {"ovr", "knob_position_minus_down_timed_first", ZC_INT(OVRKnobPositionMinusDownTimedFirst)},
    {"ovr", "knob_position_minus_down_timed_repeat", ZC_INT(OVRKnobPositionMinusDownTimedRepeat)},
    {"ovr", "knob_position_plus_color", ZC_COLOR(OVRKnobPositionPlusColor)},
    {"ovr", "knob_position_plus_color_opacity", ZC_INT(OVRKnobPositionPlusColorOpacity)},
    {"ovr", "knob_position_plus_down_color", ZC_COLOR(OVRKnobPositionPlusDownColor)},
    {"ovr", "knob_position_plus_down_color_opacity", ZC_INT(OVRKnobPositionPlusDownColorOpacity)},
    {"ovr", "knob_position_plus_down_timed_first", ZC_INT(OVRKnobPositionPlusDownTimedFirst)},
    {"ovr", "knob_position_plus_down_timed_repeat", ZC_INT(OVRKnobPositionPlusDownTimedRepeat)},
    {"ovr", "label_font_disabled_color", ZC_COLOR(OVRLabelFontDisabledColor)},
    {"ovr", "label_font_enabled_color", ZC_COLOR(OVRLabelFontEnabledColor)},
    {"ovr", "label_font_name", ZC_FONTNAME(OVRLabelFontName)},
    {"ovr", "label_font_size", ZC_INT(OVRLabelFontSize)},
    {"ovr", "label_font_style", ZC_FONTSTYLE(OVRLabelFontStyle)},
    {"probe_image", "active_color", ZC_COLOR(ProbeImageActiveColor)},
    {"probe_image", "disabled_color", ZC_COLOR(ProbeImageDisabledColor)},
    {"probe_image", "inactive_color", ZC_COLOR(ProbeImageInactiveColor)},
    {"scene", "controls_background_color", ZC_COLOR(SceneControlsBackgroundColor)},
    {"scene", "controls_border_color", ZC_COLOR(SceneControlsBorderColor)},
    {"scene", "view_tcp_axes_reference_x_color", ZC_COLOR(SceneViewTCPAxesReferenceXColor)},
    {"scene", "view_tcp_axes_reference_y_color", ZC_COLOR(SceneViewTCPAxesReferenceYColor)},
    {"scene_menu", "button_border_color", ZC_COLOR(SceneMenuButtonBorderColor)},
    {"scene_menu", "button_border_color_to", ZC_COLOR(SceneMenuButtonBorderColorTo)},
    {"scene_menu", "button_checked_color", ZC_COLOR(SceneMenuButtonCheckedColor)},
    {"scene_menu", "button_checked_color_to", ZC_COLOR(SceneMenuButtonCheckedColorTo)},
    {"scene_menu", "button_color", ZC_COLOR(SceneMenuButtonColor)},
    {"scene_menu", "button_color_to", ZC_COLOR(SceneMenuButtonColorTo)},
    {"scene_menu", "button_down_color", ZC_COLOR(SceneMenuButtonDownColor)},
    {"scene_menu", "button_down_color_to", ZC_COLOR(SceneMenuButtonDownColorTo)},
    {"scene_menu", "button_hot_color", ZC_COLOR(SceneMenuButtonHotColor)},
    {"scene_menu", "button_hot_color_to", ZC_COLOR(SceneMenuButtonHotColorTo)},
    {"scene_menu", "button_image_enabled_color", ZC_COLOR(SceneMenuButtonImageEnabledColor)},
    {"spindle_image", "active01_color", ZC_COLOR(SpindleImageActive01Color)},
    {"spindle_image", "active02_color", ZC_COLOR(SpindleImageActive02Color)},
    {"spindle_image", "disabled_color", ZC_COLOR(SpindleImageDisabledColor)},
    {"spindle_image", "not_ready_color", ZC_COLOR(SpindleImageNotReadyColor)},
    {"spindle_image", "ready_color", ZC_COLOR(SpindleImageReadyColor)},
    {"thc_disable", "active_color", ZC_COLOR(THCDisableImageActiveColor)},
    {"thc_disable", "disabled_color", ZC_COLOR(THCDisableImageDisabledColor)},
    {"thc_disable", "inactive_color", ZC_COLOR(THCDisableImageInactiveColor)},
    {"torch_image", "active_01_color", ZC_COLOR(TorchImageActive01Color)},
    {"torch_image", "active_02_color", ZC_COLOR(TorchImageActive02Color)},
    {"torch_image", "disabled_color", ZC_COLOR(TorchImageDisabledColor)},
    {"torch_image", "inactive_color", ZC_COLOR(TorchImageInactiveColor)},
    {"touch_keyboard", "backgroundcolor", ZC_COLOR(TouchKeyboardBackgroundColor)},
    {"touch_keyboard", "height", ZC_INT(TouchKeyboardHeight)},
    {"touch_keyboard", "key_border_rounding", ZC_INT(TouchKeyboardKeyBorderRounding)},
    {"touch_keyboard", "key_fill_disabled_color", ZC_COLOR(TouchKeyboardKeyFillDisabledColor)},
    {"touch_keyboard", "key_fill_disabled_color_to", ZC_COLOR(TouchKeyboardKeyFillDisabledColorTo)},
    {"touch_keyboard", "key_fill_normal_color", ZC_COLOR(TouchKeyboardKeyFillNormalColor)},
    {"touch_keyboard", "key_fill_normal_color_to", ZC_COLOR(TouchKeyboardKeyFillNormalColorTo)},
    {"touch_keyboard", "key_fill_pressed_color", ZC_COLOR(TouchKeyboardKeyFillPressedColor)},
    {"touch_keyboard", "key_fill_pressed_color_to", ZC_COLOR(TouchKeyboardKeyFillPressedColorTo)},
    {"touch_keyboard", "key_inner_edge_disabled_color", ZC_COLOR(TouchKeyboardKeyInnerEdgeDisabledColor)},
    {"touch_keyboard", "key_inner_edge_normal_color", ZC_COLOR(TouchKeyboardKeyInnerEdgeNormalColor)},
    {"touch_keyboard", "key_inner_edge_pressed_color", ZC_COLOR(TouchKeyboardKeyInnerEdgePressedColor)},
    {"touch_keyboard", "key_outer_edge_disabled_color", ZC_COLOR(TouchKeyboardKeyOuterEdgeDisabledColor)},
    {"touch_keyboard", "key_outer_edge_normal_color", ZC_COLOR(TouchKeyboardKeyOuterEdgeNormalColor)},
    {"touch_keyboard", "key_outer_edge_pressed_color", ZC_COLOR(TouchKeyboardKeyOuterEdgePressedColor)},
    {"touch_keyboard", "key_text_disabled_color", ZC_COLOR(TouchKeyboardKeyTextDisabledColor)},
    {"touch_keyboard", "key_text_normal_color", ZC_COLOR(TouchKeyboardKeyTextNormalColor)},
    {"touch_keyboard", "key_text_pressed_color", ZC_COLOR(TouchKeyboardKeyTextPressedColor)},
    {"ui_button", "area_height", ZC_INT(UIButtonAreaHeight)},
    {"ui_button", "area_width", ZC_INT(UIButtonAreaWidth)},
    {"ui_button", "background_color", ZC_COLOR(UIButtonBackgroundColor)},
    {"ui_button", "border_color", ZC_COLOR(UIButtonBorderColor)},
    {"ui_button", "border_color_to", ZC_COLOR(UIButtonBorderColorTo)},
    {"ui_button", "border_offset", ZC_DOUBLE(UIButtonBorderOffset)},
    {"ui_button", "border_radius", ZC_DOUBLE(UIButtonBorderRadius)},
    {"ui_button", "border_size", ZC_DOUBLE(UIButtonBorderSize)},
    {"ui_button", "caption_disabled_color", ZC_COLOR(UIButtonCaptionDisabledColor)},
    {"ui_button", "caption_enabled_color", ZC_COLOR(UIButtonCaptionEnabledColor)},
    {"ui_button", "color", ZC_COLOR(UIButtonColor)},
    {"ui_button", "color_to", ZC_COLOR(UIButtonColorTo)},
    {"ui_button", "decorator_disabled_color", ZC_COLOR(UIButtonDecoratorDisabledColor)},
    {"ui_button", "decorator_enabled_color", ZC_COLOR(UIButtonDecoratorEnabledColor)},
    {"ui_button", "down_color", ZC_COLOR(UIButtonDownColor)},
    {"ui_button", "down_color_to", ZC_COLOR(UIButtonDownColorTo)},
    {"ui_button", "font_color", ZC_COLOR(UIButtonFontColor)},
    {"ui_button", "font_name", ZC_FONTNAME(UIButtonFontName)},
    {"ui_button", "font_size", ZC_INT(UIButtonFontSize)},
    {"ui_button", "font_style", ZC_FONTSTYLE(UIButtonFontStyle)},
    {"ui_button", "hot_color", ZC_COLOR(UIButtonHotColor)},
    {"ui_button", "hot_color_to", ZC_COLOR(UIButtonHotColorTo)},
    {"ui_button", "image_disabled_color", ZC_COLOR(UIButtonImageDisabledColor)},
    {"ui_button", "image_enabled_bliking_color", ZC_COLOR(UIButtonImageEnabledBlikingColor)},
    {"ui_button", "image_enabled_color", ZC_COLOR(UIButtonImageEnabledColor)},
    {"ui_button", "report_background_color", ZC_COLOR(UIButtonReportBackgroundColor)},
    {"ui_button", "report_font_color", ZC_COLOR(UIButtonReportFontColor)},
    {"ui_button", "report_font_name", ZC_FONTNAME(UIButtonReportFontName)},
    {"ui_button", "report_font_size", ZC_INT(UIButtonReportFontSize)},
    {"ui_button", "report_font_style", ZC_FONTSTYLE(UIButtonReportFontStyle)},
    {"work_coordinates", "background_color", ZC_COLOR(WorkCoordinatesBackgroundColor)},
    {"work_coordinates", "boder_color", ZC_COLOR(WorkCoordinatesBoderColor)},
    {"work_coordinates", "cell_color", ZC_COLOR(WorkCoordinatesCellColor)},
    {"work_coordinates", "cell_fixed_color", ZC_COLOR(WorkCoordinatesCellFixedColor)},
    {"work_coordinates", "cell_fixed_font_color", ZC_COLOR(WorkCoordinatesCellFixedFontColor)},
    {"work_coordinates", "cell_fixed_border_color", ZC_COLOR(WorkCoordinatesCellFixedBorderColor)},
    {"work_coordinates", "cell_font_color", ZC_COLOR(WorkCoordinatesCellFontColor)},
    {"work_coordinates", "cell_font_name", ZC_FONTNAME(WorkCoordinatesCellFontName)},
    {"work_coordinates", "cell_font_size", ZC_INT(WorkCoordinatesCellFontSize)},
    {"work_coordinates", "cell_selected_color", ZC_COLOR(WorkCoordinatesCellSelectedColor)},
    {"work_coordinates", "cell_selected_font_color", ZC_COLOR(WorkCoordinatesCellSelectedFontColor)},
    {"work_coordinates", "cellwcs_disabled_color", ZC_COLOR(WorkCoordinatesCellWCSDisabledColor)},
    {"work_coordinates", "cellwcs_enabled_color", ZC_COLOR(WorkCoordinatesCellWCSEnabledColor)},
    {"work_coordinates", "cellwcs_font_color", ZC_COLOR(WorkCoordinatesCellWCSFontColor)},
    {"work_coordinates", "height", ZC_INT(WorkCoordinatesHeight)},
};

#undef ZC_COLOR
#undef ZC_INT
#undef ZC_DOUBLE
#undef ZC_FONTSTYLE
#undef ZC_FONTNAME

// False when the attribute is present but does not convert; a missing one is skipped.
bool ReadAttribute(const IMemento& group, const TUIStyleAttribute& a, TUIStyleManager& s) {
    // The key is turned into a QString once and used for both the presence check and the typed
    // read.
    const QString key = QString::fromLatin1(a.Key);
    QString text;
    // The string read tells whether the attribute is there at all; when it is not, the member
    // keeps whatever value it had from the constructor or an earlier load.
    if (!group.GetString(key, text))
        return true;
    switch (a.Kind) {
    case uisk_Color:
        // The typed getters return false when the text does not convert, which makes
        // LoadFromMemento stop and return false.
        return group.GetColor(key, s.*(a.Field.Color));
    case uisk_Integer:
        return group.GetInteger(key, s.*(a.Field.Integer));
    case uisk_Double:
        return group.GetDouble(key, s.*(a.Field.Double));
    case uisk_FontStyles:
        return group.GetFontStyles(key, s.*(a.Field.FontStyles));
    // A font name needs no conversion, so the text already read is stored as it is and cannot
    // fail.
    case uisk_FontName:
        s.*(a.Field.FontName) = text;
        return true;
    }
    // Reached only for a kind value outside the enumeration, which the table never holds; it is
    // treated as a failed read.
    return false;
}

// Writes the member under its key whatever its value, so a saved file carries every attribute of
// the table.
void WriteAttribute(IMemento& group, const TUIStyleAttribute& a, const TUIStyleManager& s) {
    const QString key = QString::fromLatin1(a.Key);
    switch (a.Kind) {
    case uisk_Color:
        group.PutColor(key, s.*(a.Field.Color));
        break;
    case uisk_Integer:
        group.PutInteger(key, s.*(a.Field.Integer));
        break;
    case uisk_Double:
        group.PutDouble(key, s.*(a.Field.Double));
        break;
    case uisk_FontStyles:
        group.PutFontStyles(key, s.*(a.Field.FontStyles));
        break;
    // Font names are written as plain strings, matching how ReadAttribute takes them back.
    case uisk_FontName:
        group.PutString(key, s.*(a.Field.FontName));
        break;
    }
}

} // namespace

// The dark style is loaded at once, so a new manager holds usable values before any explicit
// SetStyleMode call.
TUIStyleManager::TUIStyleManager(const QString& machineCustomizePath, const QString& userDataPath)
    : FMachineCustomizePath(machineCustomizePath), FUserDataPath(userDataPath) {
    SetStyleMode(uism_Dark);
}

// Only dark and light have files; any other mode gives an empty name, and SetStyleMode then just
// records the mode.
QString TUIStyleManager::StyleFileName(TUIStyleMode mode) {
    switch (mode) {
    case uism_Dark:
        return QStringLiteral("ui-dark.xml");
    case uism_Light:
        return QStringLiteral("ui-light.xml");
    default:
        return QString();
    }
}

// A path inside the program's Qt resources, for example ":/styles/ui-light.xml" for uism_Light;
// empty for modes without a file.
QString TUIStyleManager::DefaultStyleFile(TUIStyleMode mode) {
    const QString name = StyleFileName(mode);
    return name.isEmpty() ? QString() : QStringLiteral(":/styles/") + name;
}

// The mode is stored before any file is tried, so StyleMode changes even when no file reads.
void TUIStyleManager::SetStyleMode(TUIStyleMode value) {
    FStyleMode = value;
    const QString name = StyleFileName(value);
    if (name.isEmpty())
        return;
    // An empty folder gives an empty path, which load treats like a missing file.
    const auto inFolder = [&name](const QString& folder) {
        return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
    };
    // A file that is there but does not read is a fault the operator hears of; a missing
    // one in the customize folder is the normal case.
    const auto load = [this](const QString& file) {
        // An empty path or a file that does not exist fails quietly so that the next source is
        // tried.
        if (file.isEmpty() || !QFileInfo::exists(file))
            return false;
        // A failed LoadFromFile can still have changed the members it read before the failing
        // attribute; the next source then overwrites every attribute it carries.
        if (LoadFromFile(file))
            return true;
        const QString fault = QStringLiteral("%1: not a readable style file").arg(file);
        qCWarning(lcSettings).noquote() << "UI style:" << fault;
        // Each fault text is kept once, so switching modes back and forth does not repeat an entry
        // in FDamagedFiles.
        if (!FDamagedFiles.contains(fault))
            FDamagedFiles << fault;
        return false;
    };
    // A readable file in the machine customize folder wins and nothing else is read.
    if (load(inFolder(FMachineCustomizePath)))
        return;
    const QString userData = inFolder(FUserDataPath);
    // With an empty user data path the search ends here without the built-in style, leaving the
    // members as they were; a readable user data file also ends it.
    if (userData.isEmpty() || load(userData))
        return;
    // Only an absent file is reported here; a present but unreadable one was already logged and
    // recorded by load.
    if (!QFileInfo::exists(userData))
        qCWarning(lcSettings).noquote()
            << "UI style:" << userData << "is missing; the built-in style is used";
    // Without it every colour is black and every size zero: the screens cannot be read.
    if (!LoadFromFile(DefaultStyleFile(value)))
        qCWarning(lcSettings).noquote() << "UI style: the built-in" << name << "does not read";
}

// A null root from LoadMementoFromFile gives false without touching the members.
bool TUIStyleManager::LoadFromFile(const QString& fileName) {
    IMementoPtr root = LoadMementoFromFile(fileName);
    return root && LoadFromMemento(root);
}

bool TUIStyleManager::LoadFromMemento(const IMementoPtr& memento) {
    try {
        // The root must be named "ui_style_manager"; any other name is refused before a member
        // changes.
        if (!memento || memento->GetName() != QLatin1String("ui_style_manager"))
            return false;
        int32_t version = 0;
        // Only version 1 is accepted, the one version SaveToMemento writes.
        if (!memento->GetInteger(QStringLiteral("version"), version) || version != 1)
            return false;
        // On a load this adds an empty "style" to the loaded tree when the file has none, so every
        // group lookup then runs in an empty element.
        IMementoPtr style = memento->CreateChildIfMissing(QStringLiteral("style"));
        if (!style)
            return false;
        // currentName holds the group being read; because the table keeps each group's entries
        // together, each group child is looked up once per run.
        const char* currentName = nullptr;
        IMementoPtr group;
        for (const TUIStyleAttribute& a : kAttributes) {
            // The names are compared by text, so the change of group is found however the compiler
            // stores equal literals.
            if (!currentName || qstrcmp(currentName, a.Group) != 0) {
                currentName = a.Group;
                // A group missing from the file gives a null pointer, and all its attributes are
                // skipped with their current values.
                group = style->GetChild(QString::fromLatin1(a.Group));
            }
            if (group && !ReadAttribute(*group, a, *this))
                return false; // the fields read so far keep their new values
        }
        return true;
    } catch (...) {
        // Any exception is logged and gives false; members read before it keep their new values.
        qCWarning(lcSettings).noquote() << "TUIStyleManager::LoadFromMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TUIStyleManager::SaveToFile(const QString& fileName) {
    // A fresh root, so the file holds only what SaveToMemento writes.
    IMementoPtr root = CreateMemento(QStringLiteral("ui_style_manager"));
    if (!root || !SaveToMemento(root))
        return false;
    return SaveMementoToFile(root, fileName);
}

// A const save: it reads the members and writes version 1 with every group and attribute of the
// table.
bool TUIStyleManager::SaveToMemento(const IMementoPtr& memento) const {
    try {
        if (!memento)
            return false;
        memento->PutInteger(QStringLiteral("version"), 1);
        IMementoPtr style = memento->CreateChildIfMissing(QStringLiteral("style"));
        if (!style)
            return false;
        const char* currentName = nullptr;
        IMementoPtr group;
        for (const TUIStyleAttribute& a : kAttributes) {
            if (!currentName || qstrcmp(currentName, a.Group) != 0) {
                currentName = a.Group;
                // Each group child is made once per run of its entries; if it cannot be made,
                // false is returned and what was written so far stays in the memento.
                group = style->CreateChildIfMissing(QString::fromLatin1(a.Group));
                if (!group)
                    return false;
            }
            // Attributes are written in table order, which is also the order LoadFromMemento reads
            // them.
            WriteAttribute(*group, a, *this);
        }
        return true;
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TUIStyleManager::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

// Built once, on the first call, as a function-local static, and reused afterwards.
const std::vector<TUIStyleColorField>& UIStyleColorFields() {
    static const std::vector<TUIStyleColorField> fields = [] {
        std::vector<TUIStyleColorField> list;
        for (const TUIStyleAttribute& a : kAttributes) {
            if (a.Kind != uisk_Color)
                continue;
            // A member bound to more than one key is listed once, under the name from its first
            // table entry.
            bool known = false;
            for (const TUIStyleColorField& f : list)
                known = known || f.Member == a.Field.Color;
            // Only colour entries reach here, so Field.Name is always set from the ZC_COLOR macro.
            if (!known)
                list.push_back({QString::fromLatin1(a.Field.Name), a.Field.Color});
        }
        // The file's order is by group; the designer lists the members as declared,
        // which is their order in memory.
        const TUIStyleManager probe{QString(), QString()};
        // The probe is built with empty folders, so its constructor finds no style file and stops
        // before the built-in style; only its member addresses are used, as byte offsets from the
        // object's start.
        auto offset = [&probe](TColor TUIStyleManager::*m) {
            return reinterpret_cast<const char*>(&(probe.*m)) - reinterpret_cast<const char*>(&probe);
        };
        // After the removal of duplicates no two entries share an offset; a colour listed under
        // "axis" but declared after those of "home" moves behind them.
        std::stable_sort(list.begin(), list.end(),
                         [&](const TUIStyleColorField& a, const TUIStyleColorField& b) {
                             return offset(a.Member) < offset(b.Member);
                         });
        return list;
    }();
    // The same vector is returned on every call; it lives until the program ends.
    return fields;
}
