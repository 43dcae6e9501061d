/*
 * Stores one compilation record as an XML document and reads it back. TCompileArguments writes and
 * reads its own "compile_arguments" child. TCompileInfoManager writes a "compile_info_root" root
 * holding a "compile_info" element with a version, general flags, homing positions and then each
 * owned object's own element. Saving builds the whole document in memory before handing it to
 * WriteFileAtomic. Loading clears first, then ReadFile throws through Need or Refuse at the first
 * missing or invalid piece; LoadFromFile catches that, logs it and clears again.
 */
#include "osProjectManagerTypes.h"

#include "osAtomicFile.h"
#include "osCompileRuntimeDataManager.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProgramsLog.h"
#include "osTransferManager.h"
#include "osXMLMemento.h"

#include <cmath>
#include <limits>
#include <QFile>
#include <QFileInfo>

namespace {

// ReadFile compares the root's name with kRootName, so renaming it makes files written earlier
// unreadable.
const QString kRootName = QStringLiteral("compile_info_root");
const QString kInfoName = QStringLiteral("compile_info");
// Marks an unknown homing position; NaN compares unequal even to itself, so test it with
// std::isnan, not ==.
constexpr double kUnknownPosition = std::numeric_limits<double>::quiet_NaN();

// A refused file: the reason goes to the developer's log.
[[noreturn]] void Refuse(const QString& Reason) {
    // Both the catch-all in SaveToFile and the one in LoadFromFile catch this exception; it never
    // leaves those methods.
    throw EAbortMessage(Reason);
}

// Turns a failed check into a refusal labelled with What; for example, Need(false, "no version")
// throws with the text "no version".
void Need(bool Found, const char* What) {
    if (!Found)
        Refuse(QLatin1String(What));
}

} // namespace

// ---------------------------------------------------------------------------------
// TCompileArguments

void TCompileArguments::Init(TCompileMode AMode, const QString& ACode, double AX, double AY, double AZ,
                             double AA, double AB, double AC, TToolPathMode AToolPathMode, uint32_t ALine,
                             uint32_t AFirstCmdId, uint32_t ALastLine, uint32_t ALastCmdId) {
    Mode = AMode;
    Code = ACode;
    X = AX;
    Y = AY;
    Z = AZ;
    A = AA;
    B = AB;
    C = AC;
    ToolPathMode = AToolPathMode;
    Line = ALine;
    FirstCmdId = AFirstCmdId;
    LastLine = ALastLine;
    LastCmdId = ALastCmdId;
}

bool TCompileArguments::LoadFromMemento(const IMementoPtr& Memento) {
    // Resets the fields before any check, so even the first abort, for a null or versionless
    // memento, leaves defaults behind.
    Init();
    try {
        // A null Memento gives a null element and is refused exactly like a missing child.
        const IMementoPtr element =
            Memento ? Memento->GetChild(QStringLiteral("compile_arguments")) : nullptr;
        int32_t version = 0;
        // Only version 1 is accepted; a missing version attribute leaves 0 and is refused too.
        if (!element || !element->GetInteger(QStringLiteral("version"), version) || version != 1)
            RaiseAbort();
        const IMementoPtr general = element->GetChild(QStringLiteral("general"));
        if (!general)
            RaiseAbort();
        // Each failing read raises EAbort; the matching catch below returns false without logging.
        const auto need = [](bool found) {
            if (!found)
                RaiseAbort();
        };
        // Values are read into a local copy and committed by one assignment, so a failure part-way
        // never leaves this object half-filled.
        TCompileArguments read;
        int32_t mode = 0;
        int32_t toolPathMode = 0;
        // The range is checked before the cast below, so a stored integer one past
        // cmmd_ProgramForAnalysis is refused instead of becoming an invalid TCompileMode.
        need(general->GetInteger(QStringLiteral("mode"), mode) && mode >= cmmd_None &&
             mode <= cmmd_ProgramForAnalysis);
        need(general->GetString(QStringLiteral("code"), read.Code));
        need(general->GetDouble(QStringLiteral("x"), read.X));
        need(general->GetDouble(QStringLiteral("y"), read.Y));
        need(general->GetDouble(QStringLiteral("z"), read.Z));
        need(general->GetDouble(QStringLiteral("a"), read.A));
        need(general->GetDouble(QStringLiteral("b"), read.B));
        need(general->GetDouble(QStringLiteral("c"), read.C));
        need(general->GetInteger(QStringLiteral("tool_path_mode"), toolPathMode) &&
             toolPathMode >= tpmd_ModelTool && toolPathMode <= tpmd_RealFeedZLevel);
        need(general->GetCardinal(QStringLiteral("line"), read.Line));
        need(general->GetCardinal(QStringLiteral("first_cmd_id"), read.FirstCmdId));
        need(general->GetCardinal(QStringLiteral("last_line"), read.LastLine));
        need(general->GetCardinal(QStringLiteral("last_cmd_id"), read.LastCmdId));
        read.Mode = TCompileMode(mode);
        read.ToolPathMode = TToolPathMode(toolPathMode);
        *this = read;
        return true;
    } catch (const EAbort&) {
        // Missing or malformed: the caller refuses the whole file.
    } catch (...) {
        // Anything other than EAbort is logged; both failure paths end in defaults and false.
        qCWarning(lcPrograms).noquote() << "TCompileArguments::LoadFromMemento:" << CurrentExceptionText();
    }
    Init();
    return false;
}

bool TCompileArguments::SaveToMemento(const IMementoPtr& Memento) const {
    try {
        // A null Memento returns false without throwing.
        if (!Memento)
            return false;
        const IMementoPtr element = Memento->CreateChild(QStringLiteral("compile_arguments"));
        // LoadFromMemento accepts only this version, so the two numbers must change together.
        element->PutInteger(QStringLiteral("version"), 1);
        const IMementoPtr general = element->CreateChild(QStringLiteral("general"));
        // The enums are stored as plain integers; LoadFromMemento range-checks them on the way
        // back.
        general->PutInteger(QStringLiteral("mode"), int32_t(Mode));
        general->PutString(QStringLiteral("code"), Code);
        general->PutDouble(QStringLiteral("x"), X);
        general->PutDouble(QStringLiteral("y"), Y);
        general->PutDouble(QStringLiteral("z"), Z);
        general->PutDouble(QStringLiteral("a"), A);
        general->PutDouble(QStringLiteral("b"), B);
        general->PutDouble(QStringLiteral("c"), C);
        general->PutInteger(QStringLiteral("tool_path_mode"), int32_t(ToolPathMode));
        general->PutCardinal(QStringLiteral("line"), Line);
        general->PutCardinal(QStringLiteral("first_cmd_id"), FirstCmdId);
        general->PutCardinal(QStringLiteral("last_line"), LastLine);
        general->PutCardinal(QStringLiteral("last_cmd_id"), LastCmdId);
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TCompileArguments::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

// ---------------------------------------------------------------------------------
// TCompileInfoManager

TCompileInfoManager::TCompileInfoManager() {
    // Every accessor dereferences an owned pointer, so the objects must exist before any accessor
    // call.
    Clear();
}

TCompileInfoManager::~TCompileInfoManager() = default;

void TCompileInfoManager::ClearFields() {
    FFileName.clear();
    FFirstToolIDInUse = 0;
    FHasData = false;
    FHasResumeData = false;
    // Homing positions start as NaN (unknown), which overrides the zero defaults of the member
    // declarations.
    FHomingPositionX = kUnknownPosition;
    FHomingPositionY = kUnknownPosition;
    FHomingPositionZ = kUnknownPosition;
    FHomingPositionA = kUnknownPosition;
    FHomingPositionB = kUnknownPosition;
    FHomingPositionC = kUnknownPosition;
}

void TCompileInfoManager::Clear() {
    ClearFields();
    // Clear replaces the owned objects, so references obtained earlier through Arguments(),
    // NGCTools() and the other accessors dangle afterwards.
    FArguments = std::make_unique<TCompileArguments>();
    FHashes = std::make_unique<TCompileHashes>();
    FHashes->Init();
    // Fresh objects rather than reset ones: nothing an earlier compilation set survives.
    FControllerSettings = std::make_unique<TControllerSettings>();
    FNGCParameters = std::make_unique<TNGCParameters>();
    FNGCTools = std::make_unique<TNGCTools>();
    FProgramSettings = std::make_unique<TProgramSettings>();
    FRuntimeDataManager = std::make_unique<TCompileRuntimeDataManager>();
}

void TCompileInfoManager::Assign(const TCompileInfoManager& Source) {
    // The guard skips self-assignment, so no object is ever copied from itself.
    if (&Source == this)
        return;
    // Copies into the existing objects through their own Assign, so unlike Clear it keeps
    // references handed out by the accessors valid.
    FArguments->Assign(*Source.FArguments);
    FControllerSettings->Assign(*Source.FControllerSettings);
    FHasData = Source.FHasData;
    FFileName = Source.FFileName;
    FFirstToolIDInUse = Source.FFirstToolIDInUse;
    FHasResumeData = Source.FHasResumeData;
    FHashes->Assign(*Source.FHashes);
    FHomingPositionX = Source.FHomingPositionX;
    FHomingPositionY = Source.FHomingPositionY;
    FHomingPositionZ = Source.FHomingPositionZ;
    FHomingPositionA = Source.FHomingPositionA;
    FHomingPositionB = Source.FHomingPositionB;
    FHomingPositionC = Source.FHomingPositionC;
    FNGCParameters->Assign(*Source.FNGCParameters);
    FNGCTools->Assign(*Source.FNGCTools);
    FProgramSettings->Assign(*Source.FProgramSettings);
    FRuntimeDataManager->Assign(*Source.FRuntimeDataManager);
}

bool TCompileInfoManager::SaveToFile(const QString& FileName, QString* ErrorText) const {
    try {
        const IMementoPtr root = CreateMemento(kRootName);
        if (!root)
            Refuse(QStringLiteral("no document"));
        const IMementoPtr info = root->CreateChild(kInfoName);
        // Writes FileVersion, 2; ReadFile also accepts version 1, which lacks
        // first_tool_id_in_use.
        info->PutInteger(QStringLiteral("version"), FileVersion);

        const IMementoPtr general = info->CreateChild(QStringLiteral("general"));
        general->PutBoolean(QStringLiteral("has_data"), FHasData);
        general->PutBoolean(QStringLiteral("has_resume_data"), FHasResumeData);
        general->PutString(QStringLiteral("file_name"), FFileName);
        general->PutInteger(QStringLiteral("first_tool_id_in_use"), FFirstToolIDInUse);

        const IMementoPtr homing = info->CreateChild(QStringLiteral("homing_positions"));
        homing->PutDouble(QStringLiteral("x"), FHomingPositionX);
        homing->PutDouble(QStringLiteral("y"), FHomingPositionY);
        homing->PutDouble(QStringLiteral("z"), FHomingPositionZ);
        homing->PutDouble(QStringLiteral("a"), FHomingPositionA);
        homing->PutDouble(QStringLiteral("b"), FHomingPositionB);
        homing->PutDouble(QStringLiteral("c"), FHomingPositionC);

        // Each owned object adds its own child element under info; a false result aborts the save
        // before anything reaches the disk.
        Need(FArguments->SaveToMemento(info), "compile arguments not written");
        Need(FControllerSettings->SaveToMemento(info), "board settings not written");
        Need(FHashes->SaveToMemento(info), "hashes not written");
        Need(FNGCParameters->SaveToMemento(info), "parameters not written");
        Need(FNGCTools->SaveToMemento(info), "tools not written");
        Need(FProgramSettings->SaveToMemento(info), "program settings not written");
        Need(FRuntimeDataManager->SaveToMemento(info), "run-time data not written");
        // Written here rather than by the document, so that the write's reason is kept.
        QString text;
        const std::shared_ptr<IPersistable> document = root->AsPersistable();
        Need(document && document->SaveToString(text, 1), "the document cannot be written");
        QString error;
        // The atomic writer's error text becomes the exception text, so it reaches the log and
        // ErrorText.
        if (!WriteFileAtomic(FileName, text.toUtf8(), &error))
            Refuse(error);
        return true;
    } catch (...) {
        // The text of any exception, including one from Refuse or Need, is both logged and
        // returned.
        const QString error = CurrentExceptionText();
        qCWarning(lcPrograms).noquote() << "TCompileInfoManager::SaveToFile:" << FileName << error;
        if (ErrorText)
            *ErrorText = error;
        return false;
    }
}

// Reads straight into the members as it goes, so a throw leaves a partial state; LoadFromFile
// clears it afterwards.
void TCompileInfoManager::ReadFile(const QString& FileName) {
    const IMementoPtr root = LoadMementoFromFile(FileName);
    Need(root != nullptr, "not a readable XML document");
    Need(root->GetName() == kRootName, "another root");
    const IMementoPtr info = root->GetChild(kInfoName);
    Need(info != nullptr, "no compile_info");
    int32_t version = 0;
    Need(info->GetInteger(QStringLiteral("version"), version), "no version");
    // Version 1 files skip first_tool_id_in_use, which then keeps the 0 set by Clear.
    Need(version == 1 || version == 2, "unknown version");

    const IMementoPtr general = info->GetChild(QStringLiteral("general"));
    Need(general != nullptr, "no general");
    // The flags and the file name are all required; any one missing refuses the file.
    Need(general->GetBoolean(QStringLiteral("has_data"), FHasData), "no has_data");
    Need(general->GetBoolean(QStringLiteral("has_resume_data"), FHasResumeData), "no has_resume_data");
    Need(general->GetString(QStringLiteral("file_name"), FFileName), "no file_name");
    if (version >= 2)
        Need(general->GetInteger(QStringLiteral("first_tool_id_in_use"), FFirstToolIDInUse),
             "no first_tool_id_in_use");

    const IMementoPtr homing = info->GetChild(QStringLiteral("homing_positions"));
    Need(homing != nullptr, "no homing_positions");
    Need(homing->GetDouble(QStringLiteral("x"), FHomingPositionX), "no homing x");
    Need(homing->GetDouble(QStringLiteral("y"), FHomingPositionY), "no homing y");
    Need(homing->GetDouble(QStringLiteral("z"), FHomingPositionZ), "no homing z");
    Need(homing->GetDouble(QStringLiteral("a"), FHomingPositionA), "no homing a");
    Need(homing->GetDouble(QStringLiteral("b"), FHomingPositionB), "no homing b");
    Need(homing->GetDouble(QStringLiteral("c"), FHomingPositionC), "no homing c");

    // The embedded elements in the order written.
    Need(FArguments->LoadFromMemento(info), "compile arguments refused");
    Need(FControllerSettings->LoadFromMemento(info), "board settings refused");
    Need(FHashes->LoadFromMemento(info), "hashes refused");
    Need(FNGCParameters->LoadFromMemento(info), "parameters refused");
    Need(FNGCTools->LoadFromMemento(info), "tools refused");
    // The settings reader takes a missing element for the oldest layout; here it is required.
    Need(info->GetChild(QStringLiteral("program_settings")) != nullptr, "no program settings");
    QString settingsError;
    // The settings loader's own reason is appended, for example "program settings refused: "
    // followed by its text.
    if (!FProgramSettings->LoadFromMemento(info, &settingsError))
        Refuse(QStringLiteral("program settings refused: ") + settingsError);
    Need(FRuntimeDataManager->LoadFromMemento(info), "run-time data refused");
}

bool TCompileInfoManager::LoadFromFile(const QString& FileName, QString* ErrorText) {
    // Clearing first means a missing file also leaves a cleared instance.
    Clear();
    // No file is no fault: a machine that never compiled has none.
    if (!QFileInfo::exists(FileName)) {
        // Logged only at debug level, since having no file is normal.
        qCDebug(lcPrograms).noquote() << "No compile information:" << FileName << "is not there";
        if (ErrorText)
            *ErrorText = QStringLiteral("no such file");
        return false;
    }
    try {
        ReadFile(FileName);
        return true;
    } catch (...) {
        const QString error = CurrentExceptionText();
        qCWarning(lcPrograms).noquote() << "TCompileInfoManager::LoadFromFile:" << FileName << error;
        if (ErrorText)
            *ErrorText = error;
    }
    // Undoes whatever ReadFile filled in before it was refused.
    Clear();
    return false;
}

bool TCompileInfoManager::DeleteFile(const QString& FileName) {
    // QFile::remove returns false both when the file is missing and when it cannot be removed.
    return QFile::remove(FileName);
}
