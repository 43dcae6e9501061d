/*
 * Copies the program settings' editor font, tab size and colours into a TGCodeEditorSettings
 * value, then hands that value and the block-delete flag to a G-code editor in one UpdateSettings
 * call.
 */
#include "osEditorSettingsUtils.h"

#include "osIGCodeEditor.h"
#include "osProgramSettings.h"

// The result starts default-constructed, so an editor setting this copy does not assign keeps its
// default rather than following the program settings.
TGCodeEditorSettings GCodeEditorSettingsFromProgramSettings(const TProgramSettings& Settings) {
    TGCodeEditorSettings e;
    e.FontName = Settings.EditorFontName;
    e.FontSize = Settings.EditorFontSize;
    e.TabSize = Settings.EditorTabSize;
    e.BackgroundInEditColor = Settings.EditorBackgroundInEditColor;
    e.BackgroundInRunColor = Settings.EditorBackgroundInRunColor;
    e.BlockDeleteColor = Settings.EditorBlockDeleteColor;
    e.CommentColor = Settings.EditorCommentColor;
    e.IdentifierColor = Settings.EditorIdentifierColor;
    e.KeywordColor = Settings.EditorKeywordColor;
    e.GCodeColor = Settings.EditorGCodeColor;
    e.MCodeColor = Settings.EditorMCodeColor;
    e.NOPColor = Settings.EditorNOPColor;
    e.NumberColor = Settings.EditorNumberColor;
    e.StringColor = Settings.EditorStringColor;
    e.SymbolColor = Settings.EditorSymbolColor;
    e.VariableColor = Settings.EditorVariableColor;
    e.ActiveLineRunColor = Settings.EditorActiveLineRunColor;
    e.ActiveLineEditColor = Settings.EditorActiveLineEditColor;
    e.ActiveLineIconColor = Settings.EditorActiveLineIconColor;
    e.StartResumePointIconColor = Settings.EditorStartResumePointIconColor;
    return e;
}

void ApplyEditorSettings(IGCodeEditor& Editor, const TProgramSettings& Settings) {
    // BlockDelete is not part of the appearance struct; it goes to the editor as its own argument
    // in the same call.
    Editor.UpdateSettings(Settings.BlockDelete, GCodeEditorSettingsFromProgramSettings(Settings));
}
