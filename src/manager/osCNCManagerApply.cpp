// The editing pages' stores: what a page edited becomes the run's, its file is written
// and what the change makes wrong (the compiled program) is dropped. The pages' SAVE and
// any other caller go this one way, under the rule that lights the SAVE.

#include "osCNCManager.h"

#include "osAnsiText.h"
#include "osCNCSimulatorManager.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osManagerCommand.h"
#include "osMessagesManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"

#include <memory>

namespace {

// The files of the machine folder that the stores write.
const char* const kMessagesFileName = "zelvanecnc1.ini";
const char* const kSettingsFileName = "settings.xml";
const char* const kToolChangeMacroFileName = "tool_change.ngc";

} // namespace

// Puts Edited into Own, writes Own to FileName, then drops the project state that Drop names. If
// the write fails or anything raises, Own gets back its earlier content, and Failure holds either
// the file name or the exception text. When the caller passes Own itself as Edited, as
// ApplyControllerSettings does, there is no copy and no undo: the call only writes and drops.
template <class T>
bool TCNCManager::StoreEdited(const char* Command, T& Own, const T& Edited, const QString& FileName,
                              TProjectDrop Drop, QString& Failure) {
    // A store whose file cannot be written changes nothing: the run keeps what the file
    // holds, and the page keeps its edits to save again.
    T before;
    // Compared by address, not by content. When the caller already changed the run's object in
    // place, there is nothing to copy in and nothing to restore.
    const bool replaced = &Edited != &Own;
    // The failed write and the exception path both use this, so each leaves Own as it was before
    // the call.
    const auto putBack = [&] {
        if (replaced)
            Own.Assign(before);
    };
    try {
        if (replaced) {
            // Taken before Own is overwritten, so putBack has the run's previous values to
            // restore.
            before.Assign(Own);
            Own.Assign(Edited);
        }
        // The project state is dropped only after the file is written. A failed write returns
        // before the compiled program or the data is discarded.
        if (!Own.SaveToFile(FileName)) {
            qCWarning(lcManager).noquote() << "Command" << Command << ": writing" << FileName << "failed";
            // On this path Failure names the file. In the catch below it carries the exception
            // text instead.
            Failure = FileName;
            putBack();
            return false;
        }
        // Without a project manager the store still succeeds. There is simply nothing to drop.
        if (FProjectManager) {
            if (Drop == TProjectDrop::Compilation)
                FProjectManager->InvalidateCompilation();
            else if (Drop == TProjectDrop::Data)
                FProjectManager->ClearData();
        }
        return true;
    } catch (...) {
        Failure = CurrentExceptionText();
        qCWarning(lcManager).noquote() << "Command" << Command << "raised:" << Failure;
        putBack();
        return false;
    }
}

// Returns false, leaving Failure untouched, when there is no messages manager. The messages file
// lives in the machine folder and is stored with TProjectDrop::None, so nothing compiled is
// discarded.
bool TCNCManager::StoreMessages(const char* Command, const TMessagesManager& Messages, QString& Failure) {
    return FMessagesManager &&
           StoreEdited(Command, *FMessagesManager, Messages, FMachinePath + QLatin1String(kMessagesFileName),
                       TProjectDrop::None, Failure);
}

// The messages store runs inside Command, under the name ApplyMessages.
bool TCNCManager::ApplyMessages(const TMessagesManager& Messages, QString& Failure) {
    return Command("ApplyMessages", Args(),
                   [&] { return StoreMessages("ApplyMessages", Messages, Failure); });
}

// The rule for the tool and parameter libraries depends only on the monitor state. A refusal is
// logged with the state's number, and the callers then return false without setting Failure.
bool TCNCManager::LibraryMayBeStored(const char* Command) {
    if (LibraryCanSave(MonitorState()))
        return true;
    qCInfo(lcManager).noquote() << "Command" << Command << "not enabled now: the libraries are not stored in"
                                << "state" << int(MonitorState());
    return false;
}

// The checks run left to right and stop at the first false. A missing parameters object or project
// manager returns false before the state rule is asked. In every refusal Failure stays as the
// caller passed it.
bool TCNCManager::ApplyNGCParameters(const TNGCParameters& Parameters, QString& Failure) {
    return Command("ApplyNGCParameters", Args(), [&] {
        // The compiled program read the old values.
        return FNGCParameters && FProjectManager && LibraryMayBeStored("ApplyNGCParameters") &&
               StoreEdited("ApplyNGCParameters", *FNGCParameters, Parameters,
                           FProjectManager->GCodeParametersFileName(), TProjectDrop::Compilation, Failure);
    });
}

// Same order and the same compilation drop as ApplyNGCParameters, but the target is the project's
// tools file.
bool TCNCManager::ApplyNGCTools(const TNGCTools& Tools, QString& Failure) {
    return Command("ApplyNGCTools", Args(), [&] {
        return FNGCTools && FProjectManager && LibraryMayBeStored("ApplyNGCTools") &&
               StoreEdited("ApplyNGCTools", *FNGCTools, Tools, FProjectManager->GCodeToolsFileName(),
                           TProjectDrop::Compilation, Failure);
    });
}

// Makes Tools the run's library without writing any file. The compilation is invalidated only when
// the content actually differs.
bool TCNCManager::UseNGCTools(const TNGCTools& Tools) {
    return Command("UseNGCTools", Args(), [&] {
        if (!FNGCTools || !LibraryMayBeStored("UseNGCTools"))
            return false;
        // The same object, or equal content, returns true without invalidating, so repeating the
        // call with unchanged tools keeps the compiled program.
        if (&Tools == FNGCTools.get() || FNGCTools->IsEqualTo(Tools))
            return true;
        FNGCTools->Assign(Tools);
        // The compiled program read the old tools.
        if (FProjectManager)
            FProjectManager->InvalidateCompilation();
        return true;
    });
}

// Copies only the listed parameter ids from Edited, then writes the whole parameters file. The
// project data is cleared whether or not the write succeeded, and the copied values stay in
// FNGCParameters either way. An empty Ids still writes the file and clears the data.
bool TCNCManager::ApplyWorkOrigins(const TNGCParameters& Edited, const std::vector<int32_t>& Ids,
                                   QString& Failure) {
    // Only the number of ids goes to the log, not the values.
    return Command("ApplyWorkOrigins", Args(int(Ids.size())), [&]() -> bool {
        if (!FNGCParameters || !FProjectManager)
            return false;
        for (int32_t id : Ids)
            FNGCParameters->SetValue(id, Edited.GetValue(id));
        const QString file = FProjectManager->GCodeParametersFileName();
        const bool saved = FNGCParameters->SaveToFile(file);
        if (!saved)
            Failure = file;
        // The compiled program used the old origins.
        FProjectManager->ClearData();
        return saved;
    });
}

// Writes Values to consecutive parameter numbers starting at First: First 100 with three values
// sets 100, 101 and 102. Read-only numbers are skipped silently, and the result is still true. No
// file is written and nothing compiled is dropped.
bool TCNCManager::WriteNGCParameters(int32_t First, const std::vector<double>& Values) {
    return Command("WriteNGCParameters", Args(First, int(Values.size())), [&]() -> bool {
        if (!FNGCParameters)
            return false;
        for (size_t i = 0; i < Values.size(); ++i) {
            const int32_t number = First + int32_t(i);
            if (!FNGCParameters->IsReadOnly(number))
                FNGCParameters->SetValue(number, Values[i]);
        }
        return true;
    });
}

// Clears the project data. The boolean the lambda returns is discarded, since the method returns
// nothing.
void TCNCManager::ToolInSpindleDefined() {
    Command("ToolInSpindleDefined", Args(), [&]() -> bool {
        if (!FProjectManager)
            return false;
        FProjectManager->ClearData();
        return true;
    });
}

// The steps run in this order: the edited set goes to the board when it can, the board's read-back
// may overwrite Settings, the tool change macro is written, then the run's copy is set, then the
// messages and finally settings.xml are stored. The lambda's false only stops the sequence. The
// caller learns what happened from result.
TSettingsApplyResult TCNCManager::ApplyControllerSettings(TControllerSettings& Settings,
                                                          const TMessagesManager& Messages,
                                                          const QString& ToolChangeMacro,
                                                          TSettingsTransferFailure& TransferFailure) {
    TSettingsApplyResult result;
    Command("ApplyControllerSettings", Args(), [&]() -> bool {
        if (!FControllerSettings)
            return false;
        TControllerSettings& own = *FControllerSettings;
        // Compared before the transfer. A correction by the board below can make a set that was
        // equal count as changed.
        bool changed = own.CRC32() != Settings.CRC32();

        // Not tried: not connected, or the board takes no settings now; stored on the PC
        // only, as when it takes none.
        auto readBack = std::make_unique<TControllerSettings>();
        result.Transfer = TransferControllerSettings(Settings, *readBack, TransferFailure);
        // A transfer that was tried but not saved stops everything: no macro, no PC store. A
        // transfer that was not tried lets the PC store go on.
        if (result.Transfer.Tried && !result.Transfer.Saved)
            return false;
        // The board took the set but holds something else. Settings, which the caller owns and
        // which is not const, takes the board's values so the PC copy matches the board.
        // Corrections lists the differing settings for the caller.
        if (result.Transfer.Tried && result.Transfer.ReadBack && readBack->CRC32() != Settings.CRC32()) {
            result.Corrected = true;
            result.Corrections = controllersettings::DifferingSettings(Settings, *readBack);
            changed = true;
            Settings.Assign(*readBack);
        }

        // The macro goes with the settings; a failed write leaves the old one.
        if (!ToolChangeMacro.isNull()) {
            // A null ToolChangeMacro leaves the macro file alone. An empty or all-blank text is
            // not null, so it is trimmed and written as an empty file.
            const QString macroFile = FMachineMacrosPath + QLatin1String(kToolChangeMacroFileName);
            try {
                SaveAnsiStringToFile(AnsiTextToBytesReplacing(ToolChangeMacro.trimmed()), macroFile);
            } catch (...) {
                // A failed macro write is only logged, and the settings store goes on.
                qCWarning(lcManager).noquote()
                    << "The tool change macro was not written:" << macroFile << CurrentExceptionText();
            }
        }

        try {
            // The run's copy takes the new set before the messages and the file are stored. If
            // StoreMessages then fails, own already holds the new values but settings.xml is not
            // written.
            own.Assign(Settings);
        } catch (...) {
            result.Failure = CurrentExceptionText();
            return false;
        }
        if (!StoreMessages("ApplyControllerSettings", Messages, result.Failure))
            return false;
        // An unchanged set is not written again; a changed one makes the compiled program
        // and its tool path wrong.
        result.Stored = !changed || StoreEdited("ApplyControllerSettings", own, own,
                                                FMachinePath + QLatin1String(kSettingsFileName),
                                                TProjectDrop::Data, result.Failure);
        // own is passed as both target and edited set, so StoreEdited skips its copy and undo and
        // only writes settings.xml and clears the project data. An unchanged set reports Stored
        // true without writing.
        return result.Stored;
    });
    return result;
}

// Takes the program settings, writes the messages file, then applies the simulator option. The
// program settings themselves are not written to a file here.
bool TCNCManager::ApplyProgramSettings(const TProgramSettings& Settings, const TMessagesManager& Messages,
                                       QString& Failure) {
    return Command("ApplyProgramSettings", Args(), [&]() -> bool {
        if (!FProgramSettings)
            return false;
        try {
            FProgramSettings->Assign(Settings);
        } catch (...) {
            Failure = CurrentExceptionText();
            return false;
        }
        if (!StoreMessages("ApplyProgramSettings", Messages, Failure))
            return false;
        // Reads the newly assigned value: EnableSimulatorDataCreation false disables the simulator
        // by option. Nothing happens when there is no simulator manager.
        if (TCNCSimulatorManager* simulator = SimulatorManager())
            simulator->SetDisabledByOption(!FProgramSettings->EnableSimulatorDataCreation);
        return true;
    });
}
