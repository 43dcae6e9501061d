// The simulator page's rules without widgets: the two columns, their titles, the
// captions (also under a German catalog) and the enabling.

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"

#include "osAvailableFeatures.h"
#include "osPageProjectSimulatorFrame.h"
#include "osTranslate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A compiled, sampled program; disconnected; caret on a motion line; every file command
// offered.
TSimulatorPageState Ready() {
    TSimulatorPageState s;
    s.EditorEmpty = false;
    s.Compiled = true;
    s.HasData = true;
    s.CaretLineHasSamples = true;
    // Every file command is offered, so the file actions start enabled.
    s.CanFileNew = s.CanFileOpen = s.CanFileSave = s.CanFileSaveAs = s.CanLastFiles = true;
    return s;
}

// Writes each slot of a column as its image name, or - when empty, with * after a slot that opens
// a sub view; every slot ends with a space.
std::string Slots(TSimulatorButtonsView View) {
    std::string out;
    for (const TSimulatorPageButton& b : SimulatorPageViewButtons(View)) {
        out += b.Action == spa_None ? "-" : b.Image;
        out += b.SubView ? "* " : " ";
    }
    return out;
}

} // namespace

TEST(SimulatorPageRules, TheColumnsAndTheirTitles) {
    // Main has ten slots: the folder opens PROGRAM, then work, work 3D, the two line actions and
    // five analyses.
    EXPECT_EQ(Slots(sibw_Main),
              "gcode-folder* work work-3d simulator-place-start simulator-place-pause "
              "gcode-analysis gcode-analysis gcode-analysis gcode-analysis gcode-analysis ");
    EXPECT_EQ(Slots(sibw_Program), "file-new - file-open - file-save file-save-as - mru-files - back ");
    // A column of sibw_None has ten empty slots.
    EXPECT_EQ(Slots(sibw_None), "- - - - - - - - - - ");
    const TSimulatorPageButtons main = SimulatorPageViewButtons(sibw_Main);
    const TSimulatorPageAction analyses[] = {spa_AnalysisMT, spa_AnalysisRT, spa_AnalysisRF, spa_AnalysisRV,
                                             spa_AnalysisRZ};
    // The five analyses take slots 5 to 9 in this order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(main[size_t(5 + i)].Action, analyses[i]);
    EXPECT_EQ(main[3].Action, spa_StartFromLine);
    EXPECT_EQ(main[4].Action, spa_PlaceAndPauseToLine);
    // The PROGRAM title carries an arrow, while sibw_None has no title.
    EXPECT_EQ(SimulatorPageViewTitle(sibw_Main), QStringLiteral("MAIN"));
    EXPECT_EQ(SimulatorPageViewTitle(sibw_Program), QStringLiteral("-> PROGRAM"));
    EXPECT_EQ(SimulatorPageViewTitle(sibw_None), QString());
}

TEST(SimulatorPageRules, CaptionsAndAnalysisModes) {
    // clang-format off
    const struct { TSimulatorPageAction Action; const char* Caption; TToolPathMode Mode; } cases[] = {
        {spa_AnalysisMT,          "ANALYSIS\r\nMT",             tpmd_ModelTool},
        {spa_AnalysisRT,          "ANALYSIS\r\nRT",             tpmd_RealTool},
        {spa_AnalysisRF,          "ANALYSIS\r\nRF",             tpmd_RealFeed},
        {spa_AnalysisRV,          "ANALYSIS\r\nRV",             tpmd_RealVelocity},
        {spa_AnalysisRZ,          "ANALYSIS\r\nRZ",             tpmd_RealFeedZLevel},
        {spa_StartFromLine,       "START\r\nFROM LINE",         tpmd_ModelTool},
        {spa_PlaceAndPauseToLine, "PLACE & PAUSE\r\nTO LINE",   tpmd_ModelTool},
        {spa_LastFiles,           "LAST FILES",                 tpmd_ModelTool},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each caption uses \r\n to split into two lines where it has two words or parts.
        EXPECT_EQ(SimulatorPageActionCaption(c.Action), QString::fromLatin1(c.Caption)) << c.Caption;
        // The mode is checked only for actions ordered at or before spa_AnalysisRZ, which in this
        // table are the five analyses; the other rows' tpmd_ModelTool only fills the field.
        if (c.Action <= spa_AnalysisRZ) {
            EXPECT_EQ(SimulatorPageAnalysisMode(c.Action), c.Mode) << c.Caption;
        }
    }
}

TEST(SimulatorPageRules, UnderAGermanCatalogOnlyTheWordsAreTranslated) {
    // The folder is saved so that later tests get the catalog they started with.
    const QString oldFolder = GetTranslationLocaleFolder();
    const QString folder = zctest::MakeSubDir(QStringLiteral("simulator-locale"));
    // The empty key holds the catalog header with its charset; the other entries translate whole
    // words or a whole caption.
    zctest::WriteMoCatalog(
        folder, QStringLiteral("de"),
        zctest::BuildMoCatalog({{QByteArray(), "Content-Type: text/plain; charset=UTF-8\n"},
                                {"ANALYSIS", "ANALYSE"},
                                {"MT", "XX"},
                                {"MAIN", "HAUPT"},
                                {"PROGRAM", "PROGRAMM"},
                                {"PLACE && PAUSE\r\nTO LINE", "SETZEN && PAUSE"}}));
    SetTranslationLocaleFolder(folder);
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    // Results are taken before English and the old folder come back, so later tests run
    // untranslated whatever the checks find.
    const QString mt = SimulatorPageActionCaption(spa_AnalysisMT);
    const QString place = SimulatorPageActionCaption(spa_PlaceAndPauseToLine);
    const QString main = SimulatorPageViewTitle(sibw_Main);
    const QString program = SimulatorPageViewTitle(sibw_Program);
    SetTranslationLanguage(QStringLiteral("en"));
    SetTranslationLocaleFolder(oldFolder);
    // ANALYSIS is translated but MT is not, although the catalog has an entry for it: the caption
    // translates the word and keeps the abbreviation.
    EXPECT_EQ(mt, QStringLiteral("ANALYSE\r\nMT"));
    // The catalog key and its translation use a doubled ampersand; the caption shows a single one,
    // and the whole two-line caption maps to one line.
    EXPECT_EQ(place, QStringLiteral("SETZEN & PAUSE"));
    EXPECT_EQ(main, QStringLiteral("HAUPT"));
    // The arrow is added around the translated word.
    EXPECT_EQ(program, QStringLiteral("-> PROGRAMM"));
}

TEST(SimulatorPageRules, Enabling) {
    // Columns: analysis, line actions, PROGRAM/WORK/WORK 3D, BACK.
    struct Case {
        // Each row changes one field of the ready state and expects the analysis, line and
        // navigation groups.
        const char* Name;
        void (*Change)(TSimulatorPageState&);
        bool Analysis, Line, Navigation;
    };
    // clang-format off
    const Case cases[] = {
        {"ready, disconnected",    [](TSimulatorPageState&) {},                                        true,  true,  true},
        {"ready, idle",            [](TSimulatorPageState& s) { s.MachineState = smIdle; },            true,  true,  true},
        {"compiling",              [](TSimulatorPageState& s) { s.InCompiling = true; },               false, false, false},
        {"alarm",                  [](TSimulatorPageState& s) { s.MachineState = smAlarm; },           true,  false, true},
        {"simulator plays",        [](TSimulatorPageState& s) { s.MachineState = smSimulator; },       false, false, true},
        {"a job runs",             [](TSimulatorPageState& s) { s.MachineState = smRun; },             false, false, true},
        {"caret on a comment",     [](TSimulatorPageState& s) { s.CaretLineHasSamples = false; },      true,  false, true},
        {"no samples",             [](TSimulatorPageState& s) { s.HasData = false; },                  true,  false, true},
        {"not compiled",           [](TSimulatorPageState& s) { s.Compiled = false; },                 true,  false, true},
        {"empty editor",           [](TSimulatorPageState& s) { s.EditorEmpty = true; },               false, true,  true},
        {"analysis refused",       [](TSimulatorPageState& s) { s.CanExecuteProgramAnalysis = false; }, false, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        TSimulatorPageState s = Ready();
        c.Change(s);
        // The running states are the manager's.
        s.InRun = StateIsInRun(s.MachineState);
        // Compiling turns all three groups off; a playing simulator or a running job keep only
        // navigation; alarm keeps analysis and navigation; no samples, no compilation or a caret
        // on a comment turn off only the line actions; an empty editor turns off only the
        // analyses; a refused analysis turns off analyses and line actions.
        for (TSimulatorPageAction a :
             {spa_AnalysisMT, spa_AnalysisRT, spa_AnalysisRF, spa_AnalysisRV, spa_AnalysisRZ})
            EXPECT_EQ(SimulatorPageActionEnabled(a, s), c.Analysis) << c.Name << " " << int(a);
        EXPECT_EQ(SimulatorPageActionEnabled(spa_StartFromLine, s), c.Line) << c.Name;
        EXPECT_EQ(SimulatorPageActionEnabled(spa_PlaceAndPauseToLine, s), c.Line) << c.Name;
        for (TSimulatorPageAction a : {spa_Program, spa_ShowWork, spa_ShowWork3D})
            EXPECT_EQ(SimulatorPageActionEnabled(a, s), c.Navigation) << c.Name << " " << int(a);
        // BACK is enabled in every row.
        EXPECT_TRUE(SimulatorPageActionEnabled(spa_Back, s)) << c.Name;
    }
}

TEST(SimulatorPageRules, TheFileActionsFollowTheDesktop) {
    const struct {
        TSimulatorPageAction Action;
        // A pointer to the state's flag that answers for this action.
        bool TSimulatorPageState::*Can;
    } cases[] = {{spa_FileNew, &TSimulatorPageState::CanFileNew},
                 {spa_FileOpen, &TSimulatorPageState::CanFileOpen},
                 {spa_FileSave, &TSimulatorPageState::CanFileSave},
                 {spa_FileSaveAs, &TSimulatorPageState::CanFileSaveAs},
                 {spa_LastFiles, &TSimulatorPageState::CanLastFiles}};
    for (const auto& c : cases) {
        TSimulatorPageState s = Ready();
        EXPECT_TRUE(SimulatorPageActionEnabled(c.Action, s)) << int(c.Action);
        // Clearing only that flag disables the action.
        s.*c.Can = false;
        EXPECT_FALSE(SimulatorPageActionEnabled(c.Action, s)) << int(c.Action);
        // Only its own answer counts, even while compiling.
        s.*c.Can = true;
        // Compiling does not disable the file actions, unlike the navigation group.
        s.InCompiling = true;
        EXPECT_TRUE(SimulatorPageActionEnabled(c.Action, s)) << int(c.Action);
    }
}
