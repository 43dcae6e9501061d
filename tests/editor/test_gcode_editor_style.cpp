// The editor look of the UI style: every editor (the program editor frame, the MDI
// line) takes each value from its own style value.

#include "osGCodeEditor.h"
#include "osUIStyleManager.h"

#include <gtest/gtest.h>

namespace {

// Pairs a name with a member pointer into the style manager and one into the editor settings, so
// one loop sets and checks every colour.
struct TColorField {
    const char* Name;
    TColor TUIStyleManager::*Style;
    TColor TGCodeEditorSettings::*Editor;
};

// clang-format off
const TColorField kColors[] = {
    {"BackgroundInEdit",    &TUIStyleManager::GCodeEditorBackgroundInEditColor,     &TGCodeEditorSettings::BackgroundInEditColor},
    {"BackgroundInRun",     &TUIStyleManager::GCodeEditorBackgroundInRunColor,      &TGCodeEditorSettings::BackgroundInRunColor},
    {"BlockDelete",         &TUIStyleManager::GCodeEditorBlockDeleteColor,          &TGCodeEditorSettings::BlockDeleteColor},
    {"Comment",             &TUIStyleManager::GCodeEditorCommentColor,              &TGCodeEditorSettings::CommentColor},
    {"Identifier",          &TUIStyleManager::GCodeEditorIdentifierColor,           &TGCodeEditorSettings::IdentifierColor},
    {"Keyword",             &TUIStyleManager::GCodeEditorKeywordColor,              &TGCodeEditorSettings::KeywordColor},
    {"GCode",               &TUIStyleManager::GCodeEditorGCodeColor,                &TGCodeEditorSettings::GCodeColor},
    {"MCode",               &TUIStyleManager::GCodeEditorMCodeColor,                &TGCodeEditorSettings::MCodeColor},
    {"NOP",                 &TUIStyleManager::GCodeEditorNOPColor,                  &TGCodeEditorSettings::NOPColor},
    {"Number",              &TUIStyleManager::GCodeEditorNumberColor,               &TGCodeEditorSettings::NumberColor},
    {"String",              &TUIStyleManager::GCodeEditorStringColor,               &TGCodeEditorSettings::StringColor},
    {"Symbol",              &TUIStyleManager::GCodeEditorSymbolColor,               &TGCodeEditorSettings::SymbolColor},
    {"Variable",            &TUIStyleManager::GCodeEditorVariableColor,             &TGCodeEditorSettings::VariableColor},
    {"ActiveLineRun",       &TUIStyleManager::GCodeEditorActiveLineRunColor,        &TGCodeEditorSettings::ActiveLineRunColor},
    {"ActiveLineEdit",      &TUIStyleManager::GCodeEditorActiveLineEditColor,       &TGCodeEditorSettings::ActiveLineEditColor},
    {"ActiveLineIcon",      &TUIStyleManager::GCodeEditorActiveLineIconColor,       &TGCodeEditorSettings::ActiveLineIconColor},
    {"StartResumePointIcon", &TUIStyleManager::GCodeEditorStartResumePointIconColor, &TGCodeEditorSettings::StartResumePointIconColor},
};
// clang-format on

TEST(GCodeEditorStyle, EachValueComesFromItsOwnStyleValue) {
    // Built with two empty strings; only the fields set below are read back.
    TUIStyleManager style{QString(), QString()};
    style.GCodeEditorFontName = QStringLiteral("Courier New");
    style.GCodeEditorFontSize = 13;
    style.GCodeEditorTabSize = 7;
    // Distinct colours, so that a value taken from a neighbour shows.
    int n = 0;
    // Colour n is 0x010203 times n: the first 0x010203, the second 0x020406, the seventeenth
    // 0x112233; no byte carries into the next, so every colour differs from every other in each
    // channel.
    for (const TColorField& f : kColors)
        style.*f.Style = TColor(0x010203 * ++n);
    // Style values of the frames around the editor never reach it.
    style.GCodeEditorTitleFontName = QStringLiteral("Title Font");
    // A size no editor field is given, so a wrong source shows up in FontSize.
    style.GCodeEditorTitleFontSize = 99;

    // One call builds the settings from the style; nothing else feeds them here.
    const TGCodeEditorSettings e = GCodeEditorSettingsFromStyle(style);
    // The title font name and size set above must not show here.
    EXPECT_EQ(e.FontName, QStringLiteral("Courier New"));
    EXPECT_EQ(e.FontSize, 13);
    EXPECT_EQ(e.TabSize, 7);
    // Each setting is compared with the style value its own row names, so a value read from a
    // neighbouring field fails with that row's name.
    for (const TColorField& f : kColors)
        EXPECT_EQ(e.*f.Editor, style.*f.Style) << f.Name;
}

} // namespace
