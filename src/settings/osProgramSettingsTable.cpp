/*
 * Describes every stored program setting in one static table and gives the rest of the program
 * lookup and access through it. Each kDescriptors row ties a TProgramSettings member to its
 * section, XML key, kind and default, through a member pointer or, for enums, a pair of accessor
 * functions. kEditing adds editor data by field name, and WithEditing merges it in while
 * kDescriptors is built, so kEditing has to stay defined above it. kSections names each section
 * and its parent. The exported functions search these tables linearly and read, write or reset one
 * member, using the row's Kind to choose which pointer to follow.
 */
#include "osProgramSettingsTable.h"

#include "osProgramSettings.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Stores an integer into an enum member by keeping only its low byte. For enums whose underlying
// type is uint8_t every byte is accepted, even one that names no enumerator. Any other enum type
// than TUnitsMode fails to compile at the static_assert below, so adding a wider enum to the table
// needs a new branch here.
template <class T> bool EnumFromInteger(T& field, int32_t value) {
    // The mask drops everything above bit 7: 258 (0x102) becomes 2 and -1 becomes 255, so
    // out-of-range integers wrap instead of being refused.
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    // if constexpr discards the branch not taken for each T, so the static_assert is only checked
    // for enums whose underlying type is not uint8_t.
    if constexpr (std::is_same_v<std::underlying_type_t<T>, uint8_t>) {
        // The byte always fits a uint8_t-based enum, so the cast is exact.
        field = static_cast<T>(byte);
        // True even when the byte names no enumerator, since such an enum can hold any byte.
        return true;
    } else {
        // TUnitsMode has no fixed underlying type: a byte outside its members cannot
        // be held, so such a value is not stored.
        static_assert(std::is_same_v<T, TUnitsMode>);
        // Bytes above unmdINCH return false before any write, so the member keeps its earlier
        // value. SetDescriptorInteger passes this false on to its caller, while
        // SetDescriptorDefault ignores it.
        if (byte > unmdINCH)
            return false;
        // The byte is now at most unmdINCH, so the cast gives one of the enum's values.
        field = static_cast<T>(byte);
        return true;
    }
}

// Reads the enum member named by the pointer-to-member template argument M and widens it to
// int32_t. Each instantiation is its own function with the same plain signature, which lets
// EnumField keep members of different enum types behind one function-pointer type.
template <auto M> int32_t GetEnumField(const TProgramSettings& s) {
    // For byte-sized enums the result lies in 0 to 255, which SetEnumField reads back unchanged.
    return static_cast<int32_t>(s.*M);
}

// Writes through M by way of EnumFromInteger, so the low-byte rule and the TUnitsMode range check
// both apply; false means nothing was stored.
template <auto M> bool SetEnumField(TProgramSettings& s, int32_t value) {
    // s.*M is a reference of the member's own enum type, which is how EnumFromInteger deduces T.
    return EnumFromInteger(s.*M, value);
}

// Wraps a bool member pointer in a TProgramSettingField with only Boolean set. The member filled
// in a holder must agree with the row's Kind, because every accessor below picks the pointer to
// follow from Kind alone; the ZC_ macros keep the two paired.
constexpr TProgramSettingField BooleanField(bool TProgramSettings::*m) {
    // Only the one member set below is meaningful for this row; the holder's other members keep
    // whatever its own initialisation gives them.
    TProgramSettingField f;
    f.Boolean = m;
    return f;
}
// Serves both pskInteger and pskColor rows: colors are plain int32_t members, read and written
// through the same Integer pointer.
constexpr TProgramSettingField IntegerField(int32_t TProgramSettings::*m) {
    TProgramSettingField f;
    // Since both kinds share this pointer type, only Kind tells a color row from an integer row.
    f.Integer = m;
    return f;
}
// Only pskDouble rows use this. GetDescriptorInteger and SetDescriptorInteger do not handle
// doubles; among the functions here only SetDescriptorDefault writes through this pointer.
constexpr TProgramSettingField DoubleField(double TProgramSettings::*m) {
    TProgramSettingField f;
    f.Double = m;
    return f;
}
// Shared by pskString and pskPassword rows; SetDescriptorDefault fills both from the row's default
// text.
constexpr TProgramSettingField StringField(QString TProgramSettings::*m) {
    TProgramSettingField f;
    f.String = m;
    return f;
}
// Enum members get two function pointers instead of a member pointer, both instantiated for the
// same member M.
template <auto M> constexpr TProgramSettingField EnumField() {
    TProgramSettingField f;
    // Getter and setter come from the same M, so a read and a later write always reach one member.
    f.GetEnum = &GetEnumField<M>;
    f.SetEnum = &SetEnumField<M>;
    return f;
}

// Each ZC_ macro expands to six consecutive initializers of a descriptor: the member name as text
// from #F, the kind, the field holder, an integer default, a double default and a string default.
// ZC_BOOL turns D into 1 or 0 so the integer slot can hold it.
#define ZC_BOOL(F, D) #F, pskBoolean, BooleanField(&TProgramSettings::F), (D) ? 1 : 0, 0.0, nullptr
// Integer rows keep D in the integer slot and leave the double and string slots at 0.0 and
// nullptr.
#define ZC_INT(F, D) #F, pskInteger, IntegerField(&TProgramSettings::F), D, 0.0, nullptr
// Colors widen D to int64_t so a literal with bit 31 set keeps its value here;
// SetDescriptorDefault later narrows it through uint32_t, which keeps the same bit pattern in the
// int32_t member.
#define ZC_COLOR(F, D) #F, pskColor, IntegerField(&TProgramSettings::F), int64_t(D), 0.0, nullptr
// The enumerator becomes an int64_t default that SetDescriptorDefault passes to SetEnum as
// int32_t, so the low-byte rule applies to it too. EnumField instantiates the getter and setter
// for this one member.
#define ZC_ENUM(F, D) #F, pskEnumeration, EnumField < &TProgramSettings::F>(), int64_t(D), 0.0, nullptr
// Doubles use only the double slot; the integer slot is 0.
#define ZC_DOUBLE(F, D) #F, pskDouble, DoubleField(&TProgramSettings::F), 0, D, nullptr
// String defaults stay as const char* and are converted by SetDescriptorDefault with
// QString::fromUtf8.
#define ZC_STRING(F, D) #F, pskString, StringField(&TProgramSettings::F), 0, 0.0, D
// Password rows take no default argument: their default text is always the empty literal.
#define ZC_PASSWORD(F) #F, pskPassword, StringField(&TProgramSettings::F), 0, 0.0, ""

// The editor's side of the settings that have a control, by field name: entry kind,
// bounds as shown, display factor, and the control's name where it breaks the rule.
struct TEditingEntry {
    // Must equal a descriptor's FieldName exactly, as strcmp compares it; a name that matches no
    // descriptor is skipped without notice.
    const char* FieldName;
    // Copied whole over the descriptor's Editing. Rows list, in order, the entry kind, lower
    // bound, upper bound, display factor and control name; members left out of a row's brace list
    // take their default values, so {pse_Check} sets only the kind, and {pse_Speed, 1, 999999, 60}
    // sets bounds 1 to 999999 with a factor of 60.
    TProgramSettingEditing Editing;
};

// An upper bound of NaN marks a setting with no maximum, as used for InfiniteLoopThreshold. Every
// ordered comparison against NaN is false, so a test such as value > max never fires for it.
constexpr double kNoMax = std::numeric_limits<double>::quiet_NaN();

// clang-format off
const TEditingEntry kEditing[] = {
    {"UnitsMode",                                   {pse_List}},
    {"AutoUpdateCheck",                             {pse_Check}},
    {"EnableAutoConnection",                        {pse_Check}},
    {"EnableOverwriteCNCBoardSettingsAtConnection", {pse_Check}},
    {"EnableDefaultGCodeFilesFolder",               {pse_Check}},
    {"DefaultGCodeFilesFolder",                     {pse_Text}},
    {"EnableCheckChangedFile",                      {pse_Check}},
    {"CheckChangedFileAction",                      {pse_List}},
    {"PageAtControlSoftwareOpening",                {pse_List}},
    {"StartButtonVisible",                          {pse_Check}},
    {"StopButtonVisible",                           {pse_Check}},
    {"PauseButtonVisible",                          {pse_Check}},
    {"ContinueButtonVisible",                       {pse_Check}},
    {"ResumeButtonVisible",                         {pse_Check}},
    {"EnableJogWithKeyboard",                       {pse_Check}},
    {"JogSpaceStopMode",                            {pse_List}},
    {"AutoDisableJogSpaceMode",                     {pse_Check}},
    // -0.001, not 0.001: a zero distance is allowed.
    {"JogPulseDistance",                            {pse_Length, -0.001, 10}},
    {"EnableDynamicOffsetX",                        {pse_Check}},
    {"EnableDynamicOffsetY",                        {pse_Check}},
    {"EnableDynamicOffsetZ",                        {pse_Check}},
    {"DynamicOffsetsStep",                          {pse_Length, -0.1, 0.1}},
    {"CutterCompensationOption",                    {pse_List}},
    {"CutterCompensationGougingThreshold",          {pse_WholeL, 0, 10}},
    {"ArcRadiusTolerance",                          {pse_Length, 0.005, 1}},
    {"InfiniteLoopThreshold",                       {pse_WholeL, 0, kNoMax}},
    {"ModalMacroMotionType",                        {pse_List}},
    {"BlockDelete",                                 {pse_Check}},
    {"G43Persistent",                               {pse_Check}},
    {"G52Independent",                              {pse_Check}},
    {"G92Persistent",                               {pse_Check}},
    {"OriginOffsetPersistent",                      {pse_Check}},
    {"EnableUserMCodesArguments",                   {pse_Check}},
    {"EnableSimulatorDataCreation",                 {pse_Check}},
    {"UserMacroPathMode",                           {pse_List}},
    {"UserMacroPath",                               {pse_Text}},
    {"MAPDAxisX",                                   {pse_Length, -99999.999, 99999.999}},
    {"MAPDAxisY",                                   {pse_Length, -99999.999, 99999.999}},
    {"MAPDAxisZ",                                   {pse_Length, -99999.999, 99999.999}},
    {"MAPDAxisA",                                   {pse_Angle, -99999.999, 99999.999}},
    {"MAPDAxisB",                                   {pse_Angle, -99999.999, 99999.999}},
    {"MAPDAxisC",                                   {pse_Angle, -99999.999, 99999.999}},
    {"RestartDefaultMovementMode",                  {pse_List}},
    // Held in mm/s (the compiler's feed is 60 times it), edited in mm/min.
    {"RestartFirstMovementSpeed",                   {pse_Speed, 1, 999999, 60}},
    {"RestartMaxDistance",                          {pse_Length, 0, 9999.999}},
    {"RestartForceToolMeasurement",                 {pse_Check}},
    {"ResourceIP",                                  {pse_Address}},
    {"APIServerEnabled",                            {pse_Check}},
    {"APIServerListenPort",                         {pse_WholeL, 0, 65535}},
    {"APIServerCmdCommandsGroupEnabled",            {pse_Check}},
    {"APIServerSetCommandsGroupEnabled",            {pse_Check}},
    {"APIServerTLSEnabled",                         {pse_Check}},
    {"ProgrammedFeedVisible",               {pse_Check}},
    {"ProgrammedFeedCustomized",            {pse_Check}},
    {"ProgrammedFeedFactor",                {pse_Number, -99999.999, 99999.999}},
    {"ProgrammedFeedOffset",                {pse_Number, -99999.999, 99999.999}},
    {"ProgrammedFeedDecimals",              {pse_WholeL, 0, 4}},
    {"TargetFeedVisible",                   {pse_Check}},
    {"TargetFeedCustomized",                {pse_Check}},
    {"TargetFeedFactor",                    {pse_Number, -99999.999, 99999.999}},
    {"TargetFeedOffset",                    {pse_Number, -99999.999, 99999.999}},
    {"TargetFeedDecimals",                  {pse_WholeL, 0, 4}},
    {"ReferenceFeedVisible",                {pse_Check}},
    {"ReferenceFeedCustomized",             {pse_Check}},
    {"ReferenceFeedFactor",                 {pse_Number, -99999.999, 99999.999}},
    {"ReferenceFeedOffset",                 {pse_Number, -99999.999, 99999.999}},
    {"ReferenceFeedDecimals",               {pse_WholeL, 0, 4}},
    {"ProgrammedSpeedVisible",              {pse_Check}},
    {"ProgrammedSpeedCustomized",           {pse_Check}},
    {"ProgrammedSpeedFactor",               {pse_Number, -99999.999, 99999.999}},
    {"ProgrammedSpeedOffset",               {pse_Number, -99999.999, 99999.999}},
    {"ProgrammedSpeedDecimals",             {pse_WholeL, 0, 4}},
    {"TargetSpeedVisible",                  {pse_Check}},
    {"TargetSpeedCustomized",               {pse_Check}},
    {"TargetSpeedFactor",                   {pse_Number, -99999.999, 99999.999}},
    {"TargetSpeedOffset",                   {pse_Number, -99999.999, 99999.999}},
    {"TargetSpeedDecimals",                 {pse_WholeL, 0, 4}},
    {"ActualSpeedVisible",                  {pse_Check}},
    {"ActualSpeedCustomized",               {pse_Check}},
    {"ActualSpeedFactor",                   {pse_Number, -99999.999, 99999.999}},
    {"ActualSpeedOffset",                   {pse_Number, -99999.999, 99999.999}},
    {"ActualSpeedDecimals",                 {pse_WholeL, 0, 4}},
    {"SpindleLoadVisible",                  {pse_Check}},
    {"SpindleLoadCustomized",               {pse_Check}},
    {"SpindleLoadFactor",                   {pse_Number, -99999.999, 99999.999}},
    {"SpindleLoadOffset",                   {pse_Number, -99999.999, 99999.999}},
    {"SpindleLoadDecimals",                 {pse_WholeL, 0, 4}},
    {"SpindleTorqueVisible",                {pse_Check}},
    {"SpindleTorqueCustomized",             {pse_Check}},
    {"SpindleTorqueFactor",                 {pse_Number, -99999.999, 99999.999}},
    {"SpindleTorqueOffset",                 {pse_Number, -99999.999, 99999.999}},
    {"SpindleTorqueDecimals",               {pse_WholeL, 0, 4}},
    {"HomingButtonVisible",                        {pse_Check}},
    {"SpindleCWVisible",                           {pse_Check}},
    {"SpindleCWEnabled",                           {pse_Check}},
    {"SpindleCCWVisible",                          {pse_Check}},
    {"SpindleCCWEnabled",                          {pse_Check}},
    {"MistVisible",                                {pse_Check}},
    {"MistEnabled",                                {pse_Check}},
    {"FloodVisible",                               {pse_Check}},
    {"FloodEnabled",                               {pse_Check}},
    {"TorchVisible",                               {pse_Check}},
    {"TorchEnabled",                               {pse_Check}},
    {"THCDisableVisible",                          {pse_Check}},
    {"THCDisableEnabled",                          {pse_Check}},
    {"JogModeVisible",                             {pse_Check}},
    {"JogModeEnabled",                             {pse_Check}},
    {"AccessLevelVisible",                         {pse_Check}},
    {"AccessLevelEnabled",                         {pse_Check}},
    {"SafeMachineVisible",                         {pse_Check}},
    {"SafeMachineEnabled",                         {pse_Check}},
    {"WorkCoordinatesVisible",                     {pse_Check}},
    {"ParametersLibraryVisible",                   {pse_Check}},
    {"ToolsLibraryVisible",                        {pse_Check}},
    {"FeedListVisible",                            {pse_Check}},
    {"ProbeStateVisible",                          {pse_Check}},
    {"OpenFileVisible",                            {pse_Check}},
    {"ATCManagementVisible",                       {pse_Check}},
    {"ProbeScannerVisible",                        {pse_Check}},
    {"MacrosManagementVisible",                    {pse_Check}},
    {"Aux1Visible",                                {pse_Check}},
    {"Aux1Enabled",                                {pse_Check}},
    {"Aux2Visible",                                {pse_Check}},
    {"Aux2Enabled",                                {pse_Check}},
    {"Aux3Visible",                                {pse_Check}},
    {"Aux3Enabled",                                {pse_Check}},
    {"Aux4Visible",                                {pse_Check}},
    {"Aux4Enabled",                                {pse_Check}},
    {"Aux5Visible",                                {pse_Check}},
    {"Aux5Enabled",                                {pse_Check}},
    {"Aux6Visible",                                {pse_Check}},
    {"Aux6Enabled",                                {pse_Check}},
    {"Aux7Visible",                                {pse_Check}},
    {"Aux7Enabled",                                {pse_Check}},
    {"Aux8Visible",                                {pse_Check}},
    {"Aux8Enabled",                                {pse_Check}},
    {"Macro1Visible",                              {pse_Check}},
    {"Macro2Visible",                              {pse_Check}},
    {"Macro3Visible",                              {pse_Check}},
    {"Macro4Visible",                              {pse_Check}},
    {"Macro5Visible",                              {pse_Check}},
    {"Macro6Visible",                              {pse_Check}},
    {"Macro7Visible",                              {pse_Check}},
    {"Macro8Visible",                              {pse_Check}},
    {"AskBeforeExecuteMacro",                      {pse_Check}},
    {"ExternalProgram1Visible",                    {pse_Check}},
    {"ExternalProgram2Visible",                    {pse_Check}},
    {"ExternalProgram3Visible",                    {pse_Check}},
    {"ExternalProgram4Visible",                    {pse_Check}},
    {"ExternalProgram5Visible",                    {pse_Check}},
    {"ExternalProgram6Visible",                    {pse_Check}},
    {"ExternalProgram7Visible",                    {pse_Check}},
    {"ExternalProgram8Visible",                    {pse_Check}},
    {"ShowJogControlsVisible",                     {pse_Check}},
    {"ShowMDICommandsVisible",                     {pse_Check}},
    {"JogOverrideVisible",                         {pse_Check}},
    {"SpindleOverrideVisible",                     {pse_Check}},
    {"FastOverrideVisible",                        {pse_Check}},
    {"FeedOverrideVisible",                        {pse_Check}},
    {"XForwardOverrideVisible",                    {pse_Check}},
    {"XBackwardOverrideVisible",                   {pse_Check}},
    {"PlasmaPowerOverrideVisible",                 {pse_Check}},
    {"PlasmaVoltageOverrideVisible",               {pse_Check}},
    {"HomingButtonType",                            {pse_List}},
    {"Macro1FileName",                             {pse_Text}},
    {"Macro1Hint",                                 {pse_Text}},
    {"Macro2FileName",                             {pse_Text}},
    {"Macro2Hint",                                 {pse_Text}},
    {"Macro3FileName",                             {pse_Text}},
    {"Macro3Hint",                                 {pse_Text}},
    {"Macro4FileName",                             {pse_Text}},
    {"Macro4Hint",                                 {pse_Text}},
    {"Macro5FileName",                             {pse_Text}},
    {"Macro5Hint",                                 {pse_Text}},
    {"Macro6FileName",                             {pse_Text}},
    {"Macro6Hint",                                 {pse_Text}},
    {"Macro7FileName",                             {pse_Text}},
    {"Macro7Hint",                                 {pse_Text}},
    {"Macro8FileName",                             {pse_Text}},
    {"Macro8Hint",                                 {pse_Text}},
    {"ExternalProgram1FileName",                   {pse_Text}},
    {"ExternalProgram1Parameters",                 {pse_Text}},
    {"ExternalProgram1Hint",                       {pse_Text}},
    {"ExternalProgram2FileName",                   {pse_Text}},
    {"ExternalProgram2Parameters",                 {pse_Text}},
    {"ExternalProgram2Hint",                       {pse_Text}},
    {"ExternalProgram3FileName",                   {pse_Text}},
    {"ExternalProgram3Parameters",                 {pse_Text}},
    {"ExternalProgram3Hint",                       {pse_Text}},
    {"ExternalProgram4FileName",                   {pse_Text}},
    {"ExternalProgram4Parameters",                 {pse_Text}},
    {"ExternalProgram4Hint",                       {pse_Text}},
    {"ExternalProgram5FileName",                   {pse_Text}},
    {"ExternalProgram5Parameters",                 {pse_Text}},
    {"ExternalProgram5Hint",                       {pse_Text}},
    {"ExternalProgram6FileName",                   {pse_Text}},
    {"ExternalProgram6Parameters",                 {pse_Text}},
    {"ExternalProgram6Hint",                       {pse_Text}},
    {"ExternalProgram7FileName",                   {pse_Text}},
    {"ExternalProgram7Parameters",                 {pse_Text}},
    {"ExternalProgram7Hint",                       {pse_Text}},
    {"ExternalProgram8FileName",                   {pse_Text}},
    {"ExternalProgram8Parameters",                 {pse_Text}},
    {"ExternalProgram8Hint",                       {pse_Text}},    {"GridSize", {pse_Length, 0.01, 9999.99}},
    {"GridZPosition", {pse_Length, -99999.999, 99999.999}},
    {"InitialView", {pse_List}},
    {"SceneAntiAliasing", {pse_List}},
    {"SceneNuanceMode", {pse_List}},
    {"ScanPointsColorMode", {pse_List}},
    {"ScanMeshColorMode", {pse_List}},
    {"HideTool", {pse_Check}},
    {"PathLineSize", {pse_TrackBar, 1, 30}},
    {"ToolTipSize", {pse_TrackBar, 0, 20}},
    {"ToolPathPreviewResolution", {pse_Length, 0.001, 100}},
    {"SetPointsForBlock", {pse_Check}},
    {"PointsForBlock", {pse_WholeB, 10, 100}},
    {"Toolxx0Color", {pse_Color}},
    {"Toolxx1Color", {pse_Color}},
    {"Toolxx2Color", {pse_Color}},
    {"Toolxx3Color", {pse_Color}},
    {"Toolxx4Color", {pse_Color}},
    {"Toolxx5Color", {pse_Color}},
    {"Toolxx6Color", {pse_Color}},
    {"Toolxx7Color", {pse_Color}},
    {"Toolxx8Color", {pse_Color}},
    {"Toolxx9Color", {pse_Color}},
    {"BackgroundColor", {pse_Color}},
    {"RapidMoveColor", {pse_Color}},
    {"GridColor", {pse_Color}},
    {"ToolColor", {pse_Color}},
    {"ToolTipColor", {pse_Color}},
    {"ScanPointsColor", {pse_Color}},
    {"ScanMeshColor", {pse_Color}},
    {"AxisTextColor", {pse_Color}},
    {"FloatPanelsBorderColor", {pse_Color}},
    {"UserMessageTextColor", {pse_Color}},
    {"ModelColor", {pse_Color}},
    {"TCPAxesReferenceColor", {pse_Color}},
    {"ScanAreaBlockColor", {pse_Color}},
    {"BackgroundFileName", {pse_Text}},
    {"EditorFontName", {pse_List}},
    {"EditorFontSize", {pse_WholeL, 7, 32}},
    {"EditorTabSize", {pse_WholeL, 1, 16}},
    {"RFThreshold", {pse_WholeL, 1, 100}},
    {"RFThresholdColorLower", {pse_Color, 0, 0, 1, "RFThresholdColorLower"}},
    {"RFThresholdColorEqual", {pse_Color, 0, 0, 1, "RFThresholdColorEqual"}},
    {"RFThresholdColorUpper", {pse_Color, 0, 0, 1, "RFThresholdColorUpper"}},
    {"RVGradientColorMin", {pse_Color, 0, 0, 1, "RVGradientColorMin"}},
    {"RVGradientColorMax", {pse_Color, 0, 0, 1, "RVGradientColorMax"}},
    {"RZGradientColorMin", {pse_Color, 0, 0, 1, "RZGradientColorMin"}},
    {"RZGradientColorMax", {pse_Color, 0, 0, 1, "RZGradientColorMax"}},
    {"RVColorMode", {pse_List, 0, 0, 1, "RVColorMode"}},
    {"RZColorMode", {pse_List, 0, 0, 1, "RZColorMode"}},
};
// clang-format on

std::vector<TProgramSettingDescriptor> WithEditing(std::vector<TProgramSettingDescriptor> descriptors) {
    // Merges kEditing into the descriptors: for each entry every descriptor is scanned, so the
    // cost is entries times descriptors, paid once while kDescriptors is initialised. When two
    // entries share a field name the later one wins. Descriptors with no entry keep the Editing
    // their own initializer gave them, which ProgramSettingControlName and
    // FindProgramSettingByControl test against pse_None.
    for (const TEditingEntry& e : kEditing)
        for (TProgramSettingDescriptor& d : descriptors)
            if (std::strcmp(d.FieldName, e.FieldName) == 0)
                d.Editing = e.Editing;
    // The vector arrives by value and is returned by value, so the braced list below is built once
    // and moved out rather than copied.
    return descriptors;
}

// Row order here is the order ProgramSettingDescriptors hands out and every search below walks, so
// the first row with a given field name or control name is the one found. Each row starts with the
// section and the XML key, followed by the six values from a ZC_ macro and then further values
// held as written. As a namespace-scope object defined after kEditing, it is initialised after
// kEditing within this file, which WithEditing relies on.
const std::vector<TProgramSettingDescriptor> kDescriptors = WithEditing({
    {pss_General, "units_mode", ZC_ENUM(UnitsMode, unmdMM), 1, nullptr, 0, 0},
    {pss_General, "auto_update_check", ZC_BOOL(AutoUpdateCheck, false), 1, nullptr, 0, 0},
    {pss_General, "enable_auto_connection", ZC_BOOL(EnableAutoConnection, false), 1, nullptr, 0, 0},
    {pss_General, "enable_overwrite_cnc_board_settings_at_connnection",
     ZC_BOOL(EnableOverwriteCNCBoardSettingsAtConnection, false), 4, nullptr, 0, 0},
    {pss_General, "enable_default_gcode_files_folder", ZC_BOOL(EnableDefaultGCodeFilesFolder, false), 1,
     nullptr, 0, 0},
    {pss_General, "default_gcode_files_folder", ZC_STRING(DefaultGCodeFilesFolder, ""), 1, nullptr, 0, 0},
    {pss_General, "enable_check_changed_file", ZC_BOOL(EnableCheckChangedFile, false), 1, nullptr, 0, 0},
    {pss_General, "check_changed_file_action", ZC_ENUM(CheckChangedFileAction, ccfaAskWhenReady), 1, nullptr,
     0, 0},
    {pss_General, "page_at_control_software_opening", ZC_ENUM(PageAtControlSoftwareOpening, pcso_Home), 9,
     nullptr, 0, 0},
    {pss_Controls, "start_button_visible", ZC_BOOL(StartButtonVisible, true), 3, nullptr, 0, 0},
    {pss_Controls, "stop_button_visible", ZC_BOOL(StopButtonVisible, true), 3, nullptr, 0, 0},
    {pss_Controls, "pause_button_visible", ZC_BOOL(PauseButtonVisible, false), 1, nullptr, 0, 0},
    {pss_Controls, "continue_button_visible", ZC_BOOL(ContinueButtonVisible, true), 7, nullptr, 0, 0},
    {pss_Controls, "resume_button_visible", ZC_BOOL(ResumeButtonVisible, true), 3, nullptr, 0, 0},
    {pss_Controls, "enable_jog_with_keyboard", ZC_BOOL(EnableJogWithKeyboard, false), 1, nullptr, 0, 0},
    {pss_Controls, "jog_space_stop_mode", ZC_ENUM(JogSpaceStopMode, jssmFullSpaceAtRelease), 10, nullptr, 0,
     0},
    {pss_Controls, "auto_disable_jog_space_mode", ZC_BOOL(AutoDisableJogSpaceMode, false), 1, nullptr, 0, 0},
    {pss_Controls, "jog_pulse_distance", ZC_DOUBLE(JogPulseDistance, 0.1), 3, nullptr, 0, 0},
    {pss_Controls, "enable_dynamic_offset_x", ZC_BOOL(EnableDynamicOffsetX, true), 1, nullptr, 0, 0},
    {pss_Controls, "enable_dynamic_offset_y", ZC_BOOL(EnableDynamicOffsetY, true), 1, nullptr, 0, 0},
    {pss_Controls, "enable_dynamic_offset_z", ZC_BOOL(EnableDynamicOffsetZ, true), 1, nullptr, 0, 0},
    {pss_Controls, "dynamic_offsets_step", ZC_DOUBLE(DynamicOffsetsStep, 0.01), 1, nullptr, 0, 1000},
    {pss_Compiler, "modal_macro_motion_type", ZC_INT(ModalMacroMotionType, 0), 1, nullptr, 0, 0},
    {pss_Compiler, "cutter_compensation_option", ZC_ENUM(CutterCompensationOption, ccopNormal), 1, nullptr, 0,
     0},
    {pss_Compiler, "cutter_compensation_gouging_threshold", ZC_INT(CutterCompensationGougingThreshold, 0), 1,
     nullptr, 0, 0},
    {pss_Compiler, "arc_radius_tollerance", ZC_DOUBLE(ArcRadiusTolerance, 0.005), 1, nullptr, 0, 1000},
    {pss_Compiler, "infinite_loop_threshold", ZC_INT(InfiniteLoopThreshold, 0), 1, nullptr, 0, 0},
    {pss_Compiler, "block_delete", ZC_BOOL(BlockDelete, false), 1, nullptr, 0, 0},
    {pss_Compiler, "g43_persistent", ZC_BOOL(G43Persistent, true), 1, nullptr, 0, 0},
    {pss_Compiler, "g52_independent", ZC_BOOL(G52Independent, true), 1, nullptr, 0, 0},
    {pss_Compiler, "g92_persistent", ZC_BOOL(G92Persistent, false), 1, nullptr, 0, 0},
    {pss_Compiler, "origin_offset_persistent", ZC_BOOL(OriginOffsetPersistent, true), 1, nullptr, 0, 0},
    {pss_Compiler, "enable_user_m_codes_arguments", ZC_BOOL(EnableUserMCodesArguments, true), 1, nullptr, 0,
     0},
    {pss_Compiler, "enable_simulator_data_creation", ZC_BOOL(EnableSimulatorDataCreation, true), 1, nullptr,
     0, 0},
    {pss_Compiler, "user_macro_path_mode", ZC_ENUM(UserMacroPathMode, umpm_Disabled), 5, nullptr, 0, 0},
    {pss_Compiler, "user_macro_path", ZC_STRING(UserMacroPath, ""), 5, nullptr, 0, 0},
    {pss_Compiler, "mapd_axis_x", ZC_DOUBLE(MAPDAxisX, 0), 1, nullptr, 0, 1000},
    {pss_Compiler, "mapd_axis_y", ZC_DOUBLE(MAPDAxisY, 0), 1, nullptr, 0, 1000},
    {pss_Compiler, "mapd_axis_z", ZC_DOUBLE(MAPDAxisZ, 0), 1, nullptr, 0, 1000},
    {pss_Compiler, "mapd_axis_a", ZC_DOUBLE(MAPDAxisA, 0), 1, nullptr, 0, 1000},
    {pss_Compiler, "mapd_axis_b", ZC_DOUBLE(MAPDAxisB, 0), 1, nullptr, 0, 1000},
    {pss_Compiler, "mapd_axis_c", ZC_DOUBLE(MAPDAxisC, 0), 1, nullptr, 0, 1000},
    {pss_Compiler, "restart_default_movement_mode", ZC_INT(RestartDefaultMovementMode, 0), 1, nullptr, 0, 0},
    {pss_Compiler, "restart_first_movement_speed", ZC_DOUBLE(RestartFirstMovementSpeed, 100), 1, nullptr, 0,
     0},
    {pss_Compiler, "restart_max_distance", ZC_DOUBLE(RestartMaxDistance, 1), 1, nullptr, 0, 0},
    {pss_Compiler, "restart_force_tool_measurement", ZC_BOOL(RestartForceToolMeasurement, false), 1, nullptr,
     0, 0},
    {pss_APIServer, "api_server_enabled", ZC_BOOL(APIServerEnabled, false), 6, nullptr, 0, 0},
    {pss_APIServer, "api_server_listen_port", ZC_INT(APIServerListenPort, 8000), 6, nullptr, 0, 0},
    {pss_APIServer, "api_server_cmd_commands_group_enabled", ZC_BOOL(APIServerCmdCommandsGroupEnabled, false),
     6, nullptr, 0, 0},
    {pss_APIServer, "api_server_set_commands_group_enabled", ZC_BOOL(APIServerSetCommandsGroupEnabled, false),
     6, nullptr, 0, 0},
    {pss_APIServer, "api_server_tls_enabled", ZC_BOOL(APIServerTLSEnabled, false), 6, nullptr, 0, 0},
    {pss_Connection, "ip", ZC_STRING(ResourceIP, "192.168.0.253"), 1, nullptr, 0, 0},
    {pss_DROView, "programmed_feed_visible", ZC_BOOL(ProgrammedFeedVisible, true), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_feed_customized", ZC_BOOL(ProgrammedFeedCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_feed_factor", ZC_DOUBLE(ProgrammedFeedFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_feed_offeset", ZC_DOUBLE(ProgrammedFeedOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_feed_decimals", ZC_INT(ProgrammedFeedDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "target_feed_visible", ZC_BOOL(TargetFeedVisible, false), 3, nullptr, 0, 0},
    {pss_DROView, "target_feed_customized", ZC_BOOL(TargetFeedCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "target_feed_factor", ZC_DOUBLE(TargetFeedFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "target_feed_offeset", ZC_DOUBLE(TargetFeedOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "target_feed_decimals", ZC_INT(TargetFeedDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "reference_feed_visible", ZC_BOOL(ReferenceFeedVisible, true), 3, nullptr, 0, 0},
    {pss_DROView, "reference_feed_customized", ZC_BOOL(ReferenceFeedCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "reference_feed_factor", ZC_DOUBLE(ReferenceFeedFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "reference_feed_offeset", ZC_DOUBLE(ReferenceFeedOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "reference_feed_decimals", ZC_INT(ReferenceFeedDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_speed_visible", ZC_BOOL(ProgrammedSpeedVisible, true), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_speed_customized", ZC_BOOL(ProgrammedSpeedCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_speed_factor", ZC_DOUBLE(ProgrammedSpeedFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_speed_offeset", ZC_DOUBLE(ProgrammedSpeedOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "programmed_speed_decimals", ZC_INT(ProgrammedSpeedDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "target_speed_visible", ZC_BOOL(TargetSpeedVisible, true), 3, nullptr, 0, 0},
    {pss_DROView, "target_speed_customized", ZC_BOOL(TargetSpeedCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "target_speed_factor", ZC_DOUBLE(TargetSpeedFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "target_speed_offeset", ZC_DOUBLE(TargetSpeedOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "target_speed_decimals", ZC_INT(TargetSpeedDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "actual_speed_visible", ZC_BOOL(ActualSpeedVisible, false), 3, nullptr, 0, 0},
    {pss_DROView, "actual_speed_customized", ZC_BOOL(ActualSpeedCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "actual_speed_factor", ZC_DOUBLE(ActualSpeedFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "actual_speed_offeset", ZC_DOUBLE(ActualSpeedOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "actual_speed_decimals", ZC_INT(ActualSpeedDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_load_visible", ZC_BOOL(SpindleLoadVisible, false), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_load_customized", ZC_BOOL(SpindleLoadCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_load_factor", ZC_DOUBLE(SpindleLoadFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_load_offeset", ZC_DOUBLE(SpindleLoadOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_load_decimals", ZC_INT(SpindleLoadDecimals, 0), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_torque_visible", ZC_BOOL(SpindleTorqueVisible, false), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_torque_customized", ZC_BOOL(SpindleTorqueCustomized, false), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_torque_factor", ZC_DOUBLE(SpindleTorqueFactor, 1), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_torque_offeset", ZC_DOUBLE(SpindleTorqueOffset, 0), 3, nullptr, 0, 0},
    {pss_DROView, "spindle_torque_decimals", ZC_INT(SpindleTorqueDecimals, 0), 3, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "grid_size", ZC_DOUBLE(GridSize, 10), 1, nullptr, 0, 100},
    {pss_GCodeViewGeneral, "grid_z_position", ZC_DOUBLE(GridZPosition, 0), 1, nullptr, 0, 1000},
    {pss_GCodeViewGeneral, "initial_view", ZC_ENUM(InitialView, gcvm_ISO_1), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "scene_anti_aliasing", ZC_ENUM(SceneAntiAliasing, aa4xHQ), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "scene_nuance_mode", ZC_ENUM(SceneNuanceMode, scnm_None), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "scan_points_color_mode", ZC_ENUM(ScanPointsColorMode, sccm_FixedColor), 1,
     nullptr, 0, 0},
    {pss_GCodeViewGeneral, "scan_mesh_color_mode", ZC_ENUM(ScanMeshColorMode, sccm_FixedColor), 1, nullptr, 0,
     0},
    {pss_GCodeViewGeneral, "hide_tool", ZC_BOOL(HideTool, false), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "path_line_size", ZC_INT(PathLineSize, 19), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "tool_tip_size", ZC_INT(ToolTipSize, 8), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "toolpath_preview_resolution", ZC_DOUBLE(ToolPathPreviewResolution, 0.2), 1,
     nullptr, 0, 1000},
    {pss_GCodeViewGeneral, "set_points_for_block", ZC_BOOL(SetPointsForBlock, false), 1, nullptr, 0, 0},
    {pss_GCodeViewGeneral, "points_for_block", ZC_INT(PointsForBlock, 100), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx0", ZC_COLOR(Toolxx0Color, 0x1D2EC0), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx1", ZC_COLOR(Toolxx1Color, 0x206CF1), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx2", ZC_COLOR(Toolxx2Color, 0x17B4DB), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx3", ZC_COLOR(Toolxx3Color, 0x4D9F87), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx4", ZC_COLOR(Toolxx4Color, 0x978002), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx5", ZC_COLOR(Toolxx5Color, 0x563C0D), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx6", ZC_COLOR(Toolxx6Color, 0x800080), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx7", ZC_COLOR(Toolxx7Color, 0x000080), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx8", ZC_COLOR(Toolxx8Color, 0x586B43), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "toolxx9", ZC_COLOR(Toolxx9Color, 0xFF0080), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "model", ZC_COLOR(ModelColor, 0x808080), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "background_file_name", ZC_STRING(BackgroundFileName, ""), 6, nullptr, 0, 0},
    {pss_GCodeViewColors, "background", ZC_COLOR(BackgroundColor, 0xEBEBEB), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "rapid_move", ZC_COLOR(RapidMoveColor, 0x8000FF), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "grid", ZC_COLOR(GridColor, 0x000000), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "tool", ZC_COLOR(ToolColor, 0x808080), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "tool_tip", ZC_COLOR(ToolTipColor, 0xFF8080), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "scan_area_block_color", ZC_COLOR(ScanAreaBlockColor, 0xFF0000), 10, nullptr, 0, 0},
    {pss_GCodeViewColors, "scan_points", ZC_COLOR(ScanPointsColor, 0x0000FF), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "scan_mesh", ZC_COLOR(ScanMeshColor, 0xFF8000), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "axis_text", ZC_COLOR(AxisTextColor, 0x000000), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "tcp_axes_reference", ZC_COLOR(TCPAxesReferenceColor, 0x404040), 6, nullptr, 0, 0},
    {pss_GCodeViewColors, "user_message_text", ZC_COLOR(UserMessageTextColor, 0x0066CC), 1, nullptr, 0, 0},
    {pss_GCodeViewColors, "float_panels_border", ZC_COLOR(FloatPanelsBorderColor, 0xA1684A), 1, nullptr, 0,
     0},
    {pss_GCodeViewEditor, "editor_font_name", ZC_STRING(EditorFontName, "Consolas"), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_font_size", ZC_INT(EditorFontSize, 10), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_tab_size", ZC_INT(EditorTabSize, 4), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_background_in_edit_color", ZC_COLOR(EditorBackgroundInEditColor, 0xFFFFFF),
     1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_background_in_run_color", ZC_COLOR(EditorBackgroundInRunColor, 0xFF00000F),
     1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_block_delete_color", ZC_COLOR(EditorBlockDeleteColor, 0xFF00FF), 1, nullptr,
     0, 0},
    {pss_GCodeViewEditor, "editor_comment_color", ZC_COLOR(EditorCommentColor, 0x008000), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_identifier_color", ZC_COLOR(EditorIdentifierColor, 0x000000), 1, nullptr, 0,
     0},
    {pss_GCodeViewEditor, "editor_keyword_color", ZC_COLOR(EditorKeywordColor, 0x800000), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_gcode_color", ZC_COLOR(EditorGCodeColor, 0x800000), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_mcode_color", ZC_COLOR(EditorMCodeColor, 0x800000), 1, "editor_mocde_color",
     8, 0},
    {pss_GCodeViewEditor, "editor_nop_color", ZC_COLOR(EditorNOPColor, 0x000000), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_number_color", ZC_COLOR(EditorNumberColor, 0xFF0000), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_string_color", ZC_COLOR(EditorStringColor, 0x000080), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_symbol_color", ZC_COLOR(EditorSymbolColor, 0x0000FF), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_variable_color", ZC_COLOR(EditorVariableColor, 0x800080), 1, nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_active_line_run_color", ZC_COLOR(EditorActiveLineRunColor, 0xD2BDB6), 1,
     nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_active_line_edit_color", ZC_COLOR(EditorActiveLineEditColor, 0xFBA900), 1,
     nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_active_line_icon_color", ZC_COLOR(EditorActiveLineIconColor, 0xFBA900), 9,
     nullptr, 0, 0},
    {pss_GCodeViewEditor, "editor_start_resume_point_icon_color",
     ZC_COLOR(EditorStartResumePointIconColor, 0x000000), 9, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rf_threshold", ZC_INT(RFThreshold, 50), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rf_threshold_color_lower",
     ZC_COLOR(RFThresholdColorLower, 0xFF0000), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rf_threshold_color_equal",
     ZC_COLOR(RFThresholdColorEqual, 0x00FF00), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rf_threshold_color_upper",
     ZC_COLOR(RFThresholdColorUpper, 0x0000FF), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rv_color_mode", ZC_ENUM(RVColorMode, rvcmSpectral), 1, nullptr, 0,
     0},
    {pss_GCodeViewAnalysisAndSimulation, "rv_wavelength_min", ZC_INT(RVWavelengthMin, 520), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rv_wavelength_max", ZC_INT(RVWavelengthMax, 700), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rv_gradient_color_min", ZC_COLOR(RVGradientColorMin, 0xFFFF00), 1,
     nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rv_gradient_color_max", ZC_COLOR(RVGradientColorMax, 0x0000FF), 1,
     nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rz_color_mode", ZC_ENUM(RZColorMode, rzcmGradient), 1, nullptr, 0,
     0},
    {pss_GCodeViewAnalysisAndSimulation, "rz_wavelength_min", ZC_INT(RZWavelengthMin, 520), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rz_wavelength_max", ZC_INT(RZWavelengthMax, 700), 1, nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rz_gradient_color_min", ZC_COLOR(RZGradientColorMin, 0x000000), 1,
     nullptr, 0, 0},
    {pss_GCodeViewAnalysisAndSimulation, "rz_gradient_color_max", ZC_COLOR(RZGradientColorMax, 0xFFFFFF), 1,
     nullptr, 0, 0},
    {pss_TopToolbar, "access_level_visible", ZC_BOOL(AccessLevelVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "access_level_enabled", ZC_BOOL(AccessLevelEnabled, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "safe_machine_visible", ZC_BOOL(SafeMachineVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "safe_machine_enabled", ZC_BOOL(SafeMachineEnabled, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "open_file_visible", ZC_BOOL(OpenFileVisible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "work_coordinates_visible", ZC_BOOL(WorkCoordinatesVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "parameters_library_visible", ZC_BOOL(ParametersLibraryVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "tools_library_visible", ZC_BOOL(ToolsLibraryVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "feed_list_visible", ZC_BOOL(FeedListVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "homing_button_visible", ZC_BOOL(HomingButtonVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "homing_button_type", ZC_ENUM(HomingButtonType, hbmtFull), 1, nullptr, 0, 0},
    {pss_TopToolbar, "spindle_cw_visible", ZC_BOOL(SpindleCWVisible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "spindle_cw_enabled", ZC_BOOL(SpindleCWEnabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "spindle_ccw_visible", ZC_BOOL(SpindleCCWVisible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "spindle_ccw_enabled", ZC_BOOL(SpindleCCWEnabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "mist_visible", ZC_BOOL(MistVisible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "mist_enabled", ZC_BOOL(MistEnabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "flood_visible", ZC_BOOL(FloodVisible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "flood_enabled", ZC_BOOL(FloodEnabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "torch_visible", ZC_BOOL(TorchVisible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "torch_enabled", ZC_BOOL(TorchEnabled, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "thc_disable_visible", ZC_BOOL(THCDisableVisible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "thc_disable_enabled", ZC_BOOL(THCDisableEnabled, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "jog_mode_visible", ZC_BOOL(JogModeVisible, false), 5, nullptr, 0, 0},
    {pss_TopToolbar, "jog_mode_enabled", ZC_BOOL(JogModeEnabled, false), 5, nullptr, 0, 0},
    {pss_TopToolbar, "probe_state_visible", ZC_BOOL(ProbeStateVisible, true), 3, nullptr, 0, 0},
    {pss_TopToolbar, "atc_management_visible", ZC_BOOL(ATCManagementVisible, false), 3, nullptr, 0, 0},
    {pss_TopToolbar, "probe_scanner_visible", ZC_BOOL(ProbeScannerVisible, false), 3, nullptr, 0, 0},
    {pss_TopToolbar, "macros_management_visible", ZC_BOOL(MacrosManagementVisible, false), 3, nullptr, 0, 0},
    {pss_TopToolbar, "aux_1_enabled", ZC_BOOL(Aux1Enabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_1_visible", ZC_BOOL(Aux1Visible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_2_enabled", ZC_BOOL(Aux2Enabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_2_visible", ZC_BOOL(Aux2Visible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_3_enabled", ZC_BOOL(Aux3Enabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_3_visible", ZC_BOOL(Aux3Visible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_4_enabled", ZC_BOOL(Aux4Enabled, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_4_visible", ZC_BOOL(Aux4Visible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "aux_5_enabled", ZC_BOOL(Aux5Enabled, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_5_visible", ZC_BOOL(Aux5Visible, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_6_enabled", ZC_BOOL(Aux6Enabled, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_6_visible", ZC_BOOL(Aux6Visible, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_7_enabled", ZC_BOOL(Aux7Enabled, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_7_visible", ZC_BOOL(Aux7Visible, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_8_enabled", ZC_BOOL(Aux8Enabled, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "aux_8_visible", ZC_BOOL(Aux8Visible, false), 8, nullptr, 0, 0},
    {pss_TopToolbar, "macro_1_visible", ZC_BOOL(Macro1Visible, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_1_filename", ZC_STRING(Macro1FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_1_hint", ZC_STRING(Macro1Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_2_visible", ZC_BOOL(Macro2Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_2_filename", ZC_STRING(Macro2FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_2_hint", ZC_STRING(Macro2Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_3_visible", ZC_BOOL(Macro3Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_3_filename", ZC_STRING(Macro3FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_3_hint", ZC_STRING(Macro3Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_4_visible", ZC_BOOL(Macro4Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_4_filename", ZC_STRING(Macro4FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_4_hint", ZC_STRING(Macro4Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_5_visible", ZC_BOOL(Macro5Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_5_filename", ZC_STRING(Macro5FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_5_hint", ZC_STRING(Macro5Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_6_visible", ZC_BOOL(Macro6Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_6_filename", ZC_STRING(Macro6FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_6_hint", ZC_STRING(Macro6Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_7_visible", ZC_BOOL(Macro7Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_7_filename", ZC_STRING(Macro7FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_7_hint", ZC_STRING(Macro7Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_8_visible", ZC_BOOL(Macro8Visible, false), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_8_filename", ZC_STRING(Macro8FileName, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "macro_8_hint", ZC_STRING(Macro8Hint, ""), 1, nullptr, 0, 0},
    {pss_TopToolbar, "ask_before_execute_macro", ZC_BOOL(AskBeforeExecuteMacro, true), 1, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_1_visible", ZC_BOOL(CustomState1Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_2_visible", ZC_BOOL(CustomState2Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_3_visible", ZC_BOOL(CustomState3Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_4_visible", ZC_BOOL(CustomState4Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_5_visible", ZC_BOOL(CustomState5Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_6_visible", ZC_BOOL(CustomState6Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_7_visible", ZC_BOOL(CustomState7Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "custom_state_8_visible", ZC_BOOL(CustomState8Visible, false), 4, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_1_visible", ZC_BOOL(ExternalProgram1Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_1_file_name", ZC_STRING(ExternalProgram1FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_1_parameters", ZC_STRING(ExternalProgram1Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_1_hint", ZC_STRING(ExternalProgram1Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_1_short_cut", ZC_STRING(ExternalProgram1ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_2_visible", ZC_BOOL(ExternalProgram2Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_2_file_name", ZC_STRING(ExternalProgram2FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_2_parameters", ZC_STRING(ExternalProgram2Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_2_hint", ZC_STRING(ExternalProgram2Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_2_short_cut", ZC_STRING(ExternalProgram2ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_3_visible", ZC_BOOL(ExternalProgram3Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_3_file_name", ZC_STRING(ExternalProgram3FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_3_parameters", ZC_STRING(ExternalProgram3Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_3_hint", ZC_STRING(ExternalProgram3Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_3_short_cut", ZC_STRING(ExternalProgram3ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_4_visible", ZC_BOOL(ExternalProgram4Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_4_file_name", ZC_STRING(ExternalProgram4FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_4_parameters", ZC_STRING(ExternalProgram4Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_4_hint", ZC_STRING(ExternalProgram4Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_4_short_cut", ZC_STRING(ExternalProgram4ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_5_visible", ZC_BOOL(ExternalProgram5Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_5_file_name", ZC_STRING(ExternalProgram5FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_5_parameters", ZC_STRING(ExternalProgram5Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_5_hint", ZC_STRING(ExternalProgram5Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_5_short_cut", ZC_STRING(ExternalProgram5ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_6_visible", ZC_BOOL(ExternalProgram6Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_6_file_name", ZC_STRING(ExternalProgram6FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_6_parameters", ZC_STRING(ExternalProgram6Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_6_hint", ZC_STRING(ExternalProgram6Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_6_short_cut", ZC_STRING(ExternalProgram6ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_7_visible", ZC_BOOL(ExternalProgram7Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_7_file_name", ZC_STRING(ExternalProgram7FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_7_parameters", ZC_STRING(ExternalProgram7Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_7_hint", ZC_STRING(ExternalProgram7Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_7_short_cut", ZC_STRING(ExternalProgram7ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_8_visible", ZC_BOOL(ExternalProgram8Visible, false), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_8_file_name", ZC_STRING(ExternalProgram8FileName, ""), 6, nullptr, 0,
     0},
    {pss_TopToolbar, "external_program_8_parameters", ZC_STRING(ExternalProgram8Parameters, ""), 6, nullptr,
     0, 0},
    {pss_TopToolbar, "external_program_8_hint", ZC_STRING(ExternalProgram8Hint, ""), 6, nullptr, 0, 0},
    {pss_TopToolbar, "external_program_8_short_cut", ZC_STRING(ExternalProgram8ShortCut, ""), 6, nullptr, 0,
     0},
    {pss_LeftToolbar, "show_jog_controls_visible", ZC_BOOL(ShowJogControlsVisible, true), 3, nullptr, 0, 0},
    {pss_LeftToolbar, "show_mdi_commands_visible", ZC_BOOL(ShowMDICommandsVisible, true), 3, nullptr, 0, 0},
    {pss_OverridesView, "jog_override_visible", ZC_BOOL(JogOverrideVisible, true), 8, nullptr, 0, 0},
    {pss_OverridesView, "spindle_override_visible", ZC_BOOL(SpindleOverrideVisible, true), 8, nullptr, 0, 0},
    {pss_OverridesView, "fast_override_visible", ZC_BOOL(FastOverrideVisible, true), 8, nullptr, 0, 0},
    {pss_OverridesView, "feed_override_visible", ZC_BOOL(FeedOverrideVisible, true), 8, nullptr, 0, 0},
    {pss_OverridesView, "x_forward_override_visible", ZC_BOOL(XForwardOverrideVisible, false), 8, nullptr, 0,
     0},
    {pss_OverridesView, "x_backward_override_visible", ZC_BOOL(XBackwardOverrideVisible, false), 8, nullptr,
     0, 0},
    {pss_OverridesView, "plasma_power_override_visible", ZC_BOOL(PlasmaPowerOverrideVisible, false), 8,
     nullptr, 0, 0},
    {pss_OverridesView, "plasma_voltage_override_visible", ZC_BOOL(PlasmaVoltageOverrideVisible, false), 8,
     nullptr, 0, 0},
    {pss_CameraView, "camera_type", ZC_ENUM(CameraType, camtIP), 1, nullptr, 0, 0},
    {pss_CameraViewIP, "ip_host", ZC_STRING(IPCameraIPHost, "192.168.0.132"), 1, nullptr, 0, 0},
    {pss_CameraViewIP, "ip_port", ZC_INT(IPCameraIPPort, 88), 1, nullptr, 0, 0},
    {pss_CameraViewIP, "username", ZC_STRING(IPCameraUsername, "admin"), 1, nullptr, 0, 0},
    {pss_CameraViewIP, "password", ZC_PASSWORD(IPCameraPassword), 1, nullptr, 0, 0},
    {pss_CameraViewIP, "camera_brand", ZC_ENUM(IPCameraCameraBrand, cambFoscam), 1, nullptr, 0, 0},
    {pss_CameraViewIP, "video_format", ZC_ENUM(IPCameraVideoFormat, camfH264), 1, nullptr, 0, 0},
    {pss_CustomValues, "custom_value_01_visible", ZC_BOOL(CustomValue01Visible, false), 5, nullptr, 0, 0},
    {pss_CustomValues, "custom_value_01_decimals", ZC_INT(CustomValue01Decimals, 0), 5, nullptr, 0, 0},
    {pss_CustomValues, "custom_value_02_visible", ZC_BOOL(CustomValue02Visible, false), 5, nullptr, 0, 0},
    {pss_CustomValues, "custom_value_02_decimals", ZC_INT(CustomValue02Decimals, 0), 5, nullptr, 0, 0},
    {pss_CustomValues, "custom_value_03_visible", ZC_BOOL(CustomValue03Visible, false), 5, nullptr, 0, 0},
    {pss_CustomValues, "custom_value_03_decimals", ZC_INT(CustomValue03Decimals, 0), 5, nullptr, 0, 0},
});

#undef ZC_BOOL
#undef ZC_INT
#undef ZC_COLOR
#undef ZC_ENUM
#undef ZC_DOUBLE
#undef ZC_STRING
#undef ZC_PASSWORD

// Each row gives a section id, its element name, a second element name or nullptr, and its parent
// section. Element names repeat under different parents, such as "general" under the root and
// under pss_GCodeView, or "ip" under the root and under pss_CameraView, so a name is unique only
// together with its parent. pss_Root appears only as a parent and has no row of its own.
const std::vector<TProgramSettingsSectionInfo> kSections = {
    {pss_General, "general", nullptr, pss_Root},
    {pss_Controls, "controls", nullptr, pss_Root},
    {pss_Compiler, "compiler", nullptr, pss_Root},
    {pss_APIServer, "api_server", nullptr, pss_Root},
    {pss_Connection, "connection", nullptr, pss_Root},
    {pss_DROView, "dro_view", nullptr, pss_Root},
    {pss_GCodeView, "gcode_view", "gcode_viewer", pss_Root},
    {pss_GCodeViewGeneral, "general", nullptr, pss_GCodeView},
    {pss_GCodeViewColors, "colors", nullptr, pss_GCodeView},
    {pss_GCodeViewEditor, "editor", nullptr, pss_GCodeView},
    {pss_GCodeViewAnalysisAndSimulation, "analysis_and_simulation", nullptr, pss_GCodeView},
    {pss_TopToolbar, "top_toolbar", "toolbar_viewer", pss_Root},
    // Versions 3 to 7 keep these two attributes in the one tool bar section.
    {pss_LeftToolbar, "left_toolbar", "toolbar_viewer", pss_Root},
    {pss_OverridesView, "overrides_view", nullptr, pss_Root},
    {pss_CameraView, "camera_view", "camera_viewer", pss_Root},
    {pss_CameraViewIP, "ip", nullptr, pss_CameraView},
    {pss_CustomValues, "custom_values", nullptr, pss_Root},
};

} // namespace

// Returns the table itself; the reference stays valid for the whole run because kSections is
// const.
const std::vector<TProgramSettingsSectionInfo>& ProgramSettingsSections() {
    return kSections;
}

// Linear search by section id. An id with no row returns the first row instead of failing:
// pss_Root, for instance, has no row and yields the "general" row of pss_General, so a caller
// cannot tell that miss from a real match on pss_General.
const TProgramSettingsSectionInfo& ProgramSettingsSectionInfo(TProgramSettingsSection section) {
    // Each section id appears once in kSections, so the first match is the only one.
    for (const auto& info : kSections)
        if (info.Section == section)
            return info;
    // kSections is a non-empty const table, so front() always has a row to return.
    return kSections.front();
}

// The same vector the lookups search, in row order, with editor data already merged.
const std::vector<TProgramSettingDescriptor>& ProgramSettingDescriptors() {
    return kDescriptors;
}

// Compares against FieldName, the C++ member name produced by #F, not the XML key:
// "JogPulseDistance" finds its row while "jog_pulse_distance" does not. The match is
// case-sensitive and the first matching row wins. The pointer addresses an element of kDescriptors
// and stays valid because the const vector is never resized.
const TProgramSettingDescriptor* FindProgramSettingDescriptor(const QString& fieldName) {
    // QLatin1String wraps the char text without allocating, and QString compares it as Latin-1.
    for (const TProgramSettingDescriptor& d : kDescriptors)
        if (fieldName == QLatin1String(d.FieldName))
            return &d;
    // nullptr for any name that matches no row.
    return nullptr;
}

// Derives the editor control's object name for a row. Rows without an editor give an empty string,
// rows whose entry names a control return that name as written, and all others append "Edit" to
// the field name: JogPulseDistance maps to "JogPulseDistanceEdit", while RFThresholdColorLower,
// which names its control, maps to "RFThresholdColorLower".
QString ProgramSettingControlName(const TProgramSettingDescriptor& d) {
    // Tested first, so a row without an editor never yields a name, even if a ControlName were set
    // on it.
    if (d.Editing.Entry == pse_None)
        return {};
    // A set ControlName overrides the suffix rule.
    if (d.Editing.ControlName)
        return QString::fromLatin1(d.Editing.ControlName);
    return QString::fromLatin1(d.FieldName) + QLatin1String("Edit");
}

// Reverse of ProgramSettingControlName: rebuilds the name of every row on each call and returns
// the first row whose name equals controlName.
const TProgramSettingDescriptor* FindProgramSettingByControl(const QString& controlName) {
    // The pse_None test comes first so that rows without an editor, whose derived name is empty,
    // can never match an empty controlName.
    for (const TProgramSettingDescriptor& d : kDescriptors)
        if (d.Editing.Entry != pse_None && ProgramSettingControlName(d) == controlName)
            return &d;
    // nullptr when no row with an editor has this control name.
    return nullptr;
}

// Reads any integer-like member as int32_t: booleans as 0 or 1, integers and colors as stored,
// enums through the row's getter. Double, string and password rows fall to the default case and
// yield 0, which cannot be told apart from a stored 0, so callers have to check Kind first.
int32_t GetDescriptorInteger(const TProgramSettingDescriptor& d, const TProgramSettings& s) {
    switch (d.Kind) {
    case pskBoolean:
        // A stored bool comes back as exactly 0 or 1.
        return s.*(d.Field.Boolean) ? 1 : 0;
    case pskInteger:
    case pskColor:
        // Colors come back as the raw int32_t, so one with bit 31 set reads as negative.
        return s.*(d.Field.Integer);
    case pskEnumeration:
        // GetEnum is filled only for enumeration rows, by EnumField.
        return d.Field.GetEnum(s);
    default:
        // Reached by double, string and password rows.
        return 0;
    }
}

// Writes an integer-like member and answers whether it was stored. Integers and colors take the
// value unchanged, enums go through SetEnum, where 258 stores 2 for a byte-sized enum and a byte
// above unmdINCH is refused for TUnitsMode, and other kinds return false without writing anything.
bool SetDescriptorInteger(const TProgramSettingDescriptor& d, TProgramSettings& s, int32_t value) {
    switch (d.Kind) {
    case pskBoolean:
        // Every nonzero integer folds to true, so 2 and -1 both store true.
        s.*(d.Field.Boolean) = value != 0;
        return true;
    case pskInteger:
    case pskColor:
        // No range check happens here; the bounds kept in Editing are not applied by this
        // function.
        s.*(d.Field.Integer) = value;
        return true;
    case pskEnumeration:
        // Can return false for TUnitsMode bytes above unmdINCH, in which case the member is
        // unchanged.
        return d.Field.SetEnum(s, value);
    default:
        // Double, string and password rows are not written through this path.
        return false;
    }
}

// Resets one member to the default carried by its row, choosing the member pointer by Kind. A Kind
// not listed in the switch leaves the member untouched.
void SetDescriptorDefault(const TProgramSettingDescriptor& d, TProgramSettings& s) {
    switch (d.Kind) {
    case pskBoolean:
        s.*(d.Field.Boolean) = d.DefaultInteger != 0;
        break;
    case pskInteger:
    case pskColor:
        // The int64_t default is cut to its low 32 bits through uint32_t and then taken as
        // int32_t: 0xFFFFFF stays 16777215, while a default above 0x7FFFFFFF becomes negative with
        // the same bit pattern.
        s.*(d.Field.Integer) = static_cast<int32_t>(static_cast<uint32_t>(d.DefaultInteger));
        break;
    case pskEnumeration:
        // The answer of SetEnum is ignored: a default that EnumFromInteger refuses leaves the enum
        // member as it was.
        d.Field.SetEnum(s, static_cast<int32_t>(d.DefaultInteger));
        break;
    case pskDouble:
        // Copied from the row's double slot, where ZC_DOUBLE placed D.
        s.*(d.Field.Double) = d.DefaultDouble;
        break;
    case pskString:
    // Password rows reset to empty text, since ZC_PASSWORD gives them no other default.
    case pskPassword:
        // Defaults are plain char literals, read here as UTF-8.
        s.*(d.Field.String) = QString::fromUtf8(d.DefaultString);
        break;
    }
}
