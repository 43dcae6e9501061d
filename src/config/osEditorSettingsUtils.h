#pragma once
// The program settings' editor appearance (the Editor... fields and BlockDelete) onto a
// G-code editor. The board settings editor's macro and the program settings editor's
// preview share it.

class IGCodeEditor;
class TProgramSettings;
struct TGCodeEditorSettings;

TGCodeEditorSettings GCodeEditorSettingsFromProgramSettings(const TProgramSettings& Settings);
void ApplyEditorSettings(IGCodeEditor& Editor, const TProgramSettings& Settings);
