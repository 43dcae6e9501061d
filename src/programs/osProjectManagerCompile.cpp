// The project manager's compile operations: the seven entry points of the application
// core, the dispatcher that fills the compile information and hands the work to the
// compile thread, the main-thread wait with its abort, and the restart-position
// message of the hidden window. The steps themselves run on the compile thread.

#include "osBesideMainThread.h"
#include "osClock.h"
#include "osCNCCoreLibrary.h"
#include "osCompilerMessages.h"
#include "osCompilerSetup.h"
#include "osCompileRuntimeDataManager.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osGLSceneFrame.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"
#include "osUnitsUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr char CompileModeName[] = "compile.mode";

// Sees every event of the application while it lives: Esc pressed during a compilation
// asks for the abort, the quit request ends the compile wait.
class TCompileEventFilter final : public QObject {
public:
    TCompileEventFilter(std::function<bool()> Compiling, std::function<void()> Abort,
                        std::function<void()> Quit)
        : FCompiling(std::move(Compiling)), FAbort(std::move(Abort)), FQuit(std::move(Quit)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape && FCompiling())
                FAbort();
            break;
        case QEvent::Quit:
            if (Watched == QCoreApplication::instance())
                FQuit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<bool()> FCompiling;
    std::function<void()> FAbort;
    std::function<void()> FQuit;
};

// Reads the file in slices so a large file never sits in memory twice; a name split
// across two slices is still found.
bool FileTestsCompileMode(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle(CompileModeName);
    QByteArray carry;
    while (!file.atEnd()) {
        QByteArray slice = carry + file.read(1 << 20);
        if (slice.toLower().contains(needle))
            return true;
        carry = slice.right(needle.size() - 1);
    }
    return false;
}

bool FolderTestsCompileMode(const QString& Folder) {
    if (Folder.trimmed().isEmpty())
        return false;
    const QDir dir(Folder);
    if (!dir.exists())
        return false;
    // Any file may be called as a macro (G65 names it), so every file counts.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::Readable);
    for (const QFileInfo& f : files)
        if (FileTestsCompileMode(f.absoluteFilePath()))
            return true;
    return false;
}

} // namespace

// ---- the seven operations ----

bool TProjectManager::CompileMDI(TToolPathMode ToolPathMode, const QString& GCode, TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_MDI, true, Origin, [&] {
        return DoCompile(cmmd_MDI, GCode + QStringLiteral("\r\nM102"), 0, ToolPathMode);
    });
}

bool TProjectManager::CompileMacro(TToolPathMode ToolPathMode, const QString& FileName,
                                   TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_Macro, true, Origin, [&] {
        QString file = FileName;
        if (!QFileInfo::exists(file)) {
            file = FCNCManager->MachineMacrosPath() + QFileInfo(FileName).fileName();
            if (!QFileInfo::exists(file)) {
                DoCompileInfo(CompilerMessageText(0, 406).replace(QLatin1String("%s"), FileName));
                return false;
            }
        }
        return DoCompile(cmmd_Macro, file, 0, ToolPathMode);
    });
}

bool TProjectManager::CompileProgram(TToolPathMode ToolPathMode, TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_Program, true, Origin,
                               [&] { return DoCompile(cmmd_Program, QString(), 0, ToolPathMode); });
}

bool TProjectManager::CompileProgramFromLine(TToolPathMode ToolPathMode, uint32_t Line,
                                             TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_ProgramFromLine, false, Origin, [&] {
        return DoCompile(cmmd_ProgramFromLine, QString(), Line, ToolPathMode);
    });
}

bool TProjectManager::CompileProgramForResume(TToolPathMode ToolPathMode, TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_ProgramForResume, false, Origin,
                               [&] { return DoCompile(cmmd_ProgramForResume, QString(), 0, ToolPathMode); });
}

bool TProjectManager::CompileProgramForResumeFromLine(TToolPathMode ToolPathMode, uint32_t Line,
                                                      TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_ProgramForResumeFromLine, false, Origin, [&] {
        return DoCompile(cmmd_ProgramForResumeFromLine, QString(), Line, ToolPathMode);
    });
}

bool TProjectManager::CompileProgramForAnalysis(TToolPathMode ToolPathMode, TCommandOrigin Origin) {
    return RunCompileOperation(cmmd_ProgramForAnalysis, false, Origin, [&] {
        return DoCompile(cmmd_ProgramForAnalysis, QString(), 0, ToolPathMode);
    });
}

bool TProjectManager::RunCompileOperation(TCompileMode Mode, bool RequiresIdle, TCommandOrigin Origin,
                                          const TCompileOperationBody& Body) {
    // Entered from the wait's message pump while another operation waits: the waiting
    // one owns the compile information, so this one touches nothing.
    if (FCompiling) {
        DoCompileError(408);
        return false;
    }
    FCompiling = true;
    FCompileOrigin = Origin;
    struct TFinally {
        TProjectManager* Self;
        TCompileMode Mode;
        ~TFinally() {
            try {
                Self->DoCompileEnd(Mode);
            } catch (...) {
                qCWarning(lcPrograms).noquote()
                    << "TProjectManager: the compile end handler raised:" << CurrentExceptionText();
            }
            Self->FCompiling = false;
        }
    } finally{this, Mode};

    try {
        DoCompileBegin(Mode);
        if (RequiresIdle) {
            const TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
            if (!monitor || monitor->StateMachine() != smIdle) {
                DoCompileError(407);
                return false;
            }
        }
        return Body();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: compile operation raised:" << CurrentExceptionText();
        try {
            ClearCompiledData(true);
            DoCompileError(530);
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "TProjectManager: reporting a failed compilation raised:" << CurrentExceptionText();
        }
        return false;
    }
}

// ---- the dispatcher ----

bool TProjectManager::DoCompile(TCompileMode Mode, const QString& Code, uint32_t Line,
                                TToolPathMode ToolPathMode) {
    // The 3D view draws once, after the whole compilation.
    const TGLSceneUpdateGuard sceneBatch(FGLSceneFrame);
    try {
        const TCompileRuntimeState state = CompileRuntimeState();
        if (state == crtsFirstStepRunning || state == crtsWaitingForDataRunning) {
            DoCompileError(408);
            return false;
        }

        double joints[6] = {};
        if (const TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor())
            for (int i = 0; i < 6; ++i)
                joints[i] = monitor->JointPosition(i);

        QString axes;
        if (FCNCManager->CheckOutOfWorkingAreaAxes(joints[0], joints[1], joints[2], joints[3], joints[4],
                                                   joints[5], axes)) {
            ClearCompiledData(true);
            DoCompileInfo(CompilerMessageText(0, 400).replace(QLatin1String("%s"), axes));
            return false;
        }

        if (Mode == cmmd_None)
            return false;
        if (Mode == cmmd_ProgramForResume && !ResumeWithinReach())
            return false;

        // A job's booking on the compile thread owns the compile information until it ends:
        // wait for it, unless this call runs inside one of the booking's own hand-overs
        // (the booking waits for it) or the program closes.
        if (BookingJob()) {
            if (!ServingMainThreadHandOver())
                ServeMainThreadHandOversUntil([this] {
                    return !BookingJob() || FApplicationClosing || QCoreApplication::closingDown();
                });
            if (BookingJob()) {
                DoCompileError(408);
                return false;
            }
        }
        // The editor and the board are read here on the main thread; the step writes
        // "board.ngc", "board.par" and "board.tol" from these copies. A program as its file
        // holds it goes to the compiler as a copy of that file: the editor's text is not
        // copied out (for a big program that is the longest stop of the screen).
        if (ProgramTextIsItsFile())
            SetGCodeInputSnapshot(QString());
        else
            TakeGCodeInputSnapshot();
        TakeCompileBoardSnapshot();
        // The files are read outside the lock, and only when the rest allows the reuse.
        const bool mayReuse = Mode == cmmd_Program && AnalysisReusable(joints) &&
                              !ProgramTestsCompileMode() && !MacroFoldersTestCompileMode();

        // Checked again where the booking sets it: it may have begun since.
        bool booking = false;
        bool reused = false;
        QString notSaved;
        {
            TSmartLockGuard guard(FCompileRuntimeLock);
            booking = FBookingJob;
            if (!booking) {
                if (mayReuse && AnalysisReusable(joints)) {
                    // A job whose resume data are not on disk is not started: a stop and
                    // a restart of the program would lose where it stopped.
                    FCompileInfo->Arguments().Mode = cmmd_Program;
                    reused = StoreResumeData(*FCompileInfo, notSaved);
                    if (!reused)
                        FCompileInfo->Arguments().Mode = cmmd_ProgramForAnalysis;
                } else {
                    if (!PrepareCompileInfo(Mode, Code, Line, ToolPathMode, joints))
                        return false;
                    FCompileRuntimeState = crtsFirstStep;
                }
            }
        }
        if (booking) {
            DoCompileError(408);
            return false;
        }
        if (reused)
            return true;
        if (!notSaved.isEmpty()) {
            ReportFileNotSaved(FCompileInfoFileName, notSaved);
            return false;
        }
        // The thread takes the step at once, not after the rest of its pause.
        WakeCompileRuntimeThread();
        WakeMainThreadWaiters();
        return WaitForCompile();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: the dispatcher raised:" << CurrentExceptionText();
        return false;
    }
}

bool TProjectManager::AnalysisReusable(const double (&Joints)[6]) const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    const TCompileArguments& args = FCompileInfo->Arguments();
    // A changed origin or position clears Compiled; the analysis's blocks start from the
    // joints it was compiled at, so a machine moved since (a jog) needs them anew.
    if (args.Mode != cmmd_ProgramForAnalysis || !FCanStart || !FCompiled)
        return false;
    const double from[6] = {args.X, args.Y, args.Z, args.A, args.B, args.C};
    for (int i = 0; i < 6; ++i)
        if (from[i] != Joints[i])
            return false;
    const TProgramSettings* settings = FCNCManager->ProgramSettings();
    return settings && settings->BlockDelete == FCompileInfo->ProgramSettings().BlockDelete;
}

bool TProjectManager::ResumeWithinReach() {
    double stop[6] = {};
    double maxDistance = 0;
    int32_t line = 0;
    {
        TSmartLockGuard guard(FCompileRuntimeLock);
        const TNGCParameters& p = FCompileInfoBackup->NGCParameters();
        for (int a = 0; a < 6; ++a)
            stop[a] = p.GetValue(LastStopParameter + a);
        maxDistance = FCompileInfoBackup->ProgramSettings().RestartMaxDistance;
        line = int32_t(FCompileInfoBackup->Arguments().LastLine);
    }
    const TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
    if (!monitor)
        return true;
    double d2 = 0;
    for (int a = 0; a < 6; ++a) {
        if (!FCNCManager->IsAxisEnabled(a, 63))
            continue;
        // Without a stop position the compiler starts from the command's own start.
        if (!std::isfinite(stop[a]))
            return true;
        if (a < 3) {
            const double d = monitor->TCPPosition(a) / 1000.0 - stop[a];
            d2 += d * d;
        }
    }
    if (std::sqrt(d2) <= maxDistance)
        return true;
    DoCompileMessage(line, 1000, RestartTooFarMessageText(line));
    {
        TSmartLockGuard guard(FCompileRuntimeLock);
        std::copy(std::begin(stop), std::end(stop), FRestartPosition.begin());
    }
    PostOperatorWindow(pmrq_RestartPositionMessage, RestartPositionOfStop);
    return false;
}

bool TProjectManager::PrepareCompileInfo(TCompileMode Mode, const QString& Code, uint32_t Line,
                                         TToolPathMode ToolPathMode, const double (&Joints)[6]) {
    TCompileInfoManager& info = *FCompileInfo;
    switch (Mode) {
    case cmmd_MDI:
    case cmmd_Macro:
    case cmmd_Program:
    case cmmd_ProgramFromLine:
    case cmmd_ProgramForAnalysis: {
        ClearCompiledData(true);
        info.Clear();
        info.SetFileName(FFileName);
        info.Arguments().Init(Mode, Code, Joints[0], Joints[1], Joints[2], Joints[3], Joints[4], Joints[5],
                              ToolPathMode, Line, 0, 0, 0);
        info.SetHomingPositionX(FCNCManager->GetAxisPostHomingPosition(0));
        info.SetHomingPositionY(FCNCManager->GetAxisPostHomingPosition(1));
        info.SetHomingPositionZ(FCNCManager->GetAxisPostHomingPosition(2));
        info.SetHomingPositionA(FCNCManager->GetAxisPostHomingPosition(3));
        info.SetHomingPositionB(FCNCManager->GetAxisPostHomingPosition(4));
        info.SetHomingPositionC(FCNCManager->GetAxisPostHomingPosition(5));
        // Clones for the whole compilation: later edits of the live objects do not reach it.
        if (const TControllerSettings* s = FCNCManager->ControllerSettings())
            info.ControllerSettings().Assign(*s);
        if (const TNGCParameters* p = FCNCManager->NGCParameters())
            info.NGCParameters().Assign(*p);
        if (const TNGCTools* t = FCNCManager->NGCTools())
            info.NGCTools().Assign(*t);
        if (const TProgramSettings* s = FCNCManager->ProgramSettings())
            info.ProgramSettings().Assign(*s);
        info.RuntimeDataManager().Clear();
        return true;
    }
    case cmmd_ProgramForResume: {
        ClearCompiledData(true);
        // The compilation goes on from the command at which the stopped job ended.
        FCompileInfoBackup->Arguments().FirstCmdId = FCompileInfoBackup->Arguments().LastCmdId;
        info.Clear();
        info.Assign(*FCompileInfoBackup);
        TCompileArguments& args = info.Arguments();
        args.X = Joints[0];
        args.Y = Joints[1];
        args.Z = Joints[2];
        args.A = Joints[3];
        args.B = Joints[4];
        args.C = Joints[5];
        args.Mode = cmmd_ProgramForResume;
        args.ToolPathMode = ToolPathMode;
        return true;
    }
    case cmmd_ProgramForResumeFromLine:
        ClearCompiledData(true);
        info.Clear();
        info.Assign(*FCompileInfoBackup);
        // The stored command ids go; the settings clones and run-time data stay.
        info.Arguments().Init(cmmd_ProgramForResumeFromLine, QString(), Joints[0], Joints[1], Joints[2],
                              Joints[3], Joints[4], Joints[5], ToolPathMode, Line, 0, 0, 0);
        return true;
    case cmmd_None:
        break;
    }
    return false;
}

// ---- the wait ----

void TProjectManager::InstallCompileEventFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!FCompileEventFilter)
        FCompileEventFilter = std::make_unique<TCompileEventFilter>([this] { return FCompiling; },
                                                                    [this] { FAbortCompile = true; },
                                                                    [this] { FApplicationClosing = true; });
    // Installed again at every wait, so it comes first: a filter that holds the
    // operator's input back meanwhile must not take Esc from it.
    app->installEventFilter(FCompileEventFilter.get());
}

bool TProjectManager::WaitForCompile() {
    InstallCompileEventFilter();
    FAbortCompile = false;
    for (;;) {
        switch (CompileRuntimeState()) {
        case crtsError:
            return false;
        case crtsWaitingForData:
        case crtsFinished:
            return true;
        case crtsInit:
        case crtsReady:
            // The compilation was dropped (a load, an edit or a clear handled in the pump
            // below): nothing more will come of it.
            return false;
        default:
            break;
        }
        // The thread is gone for good (stopped at shut-down): nobody will take the request.
        if (!FCompileRuntimeThread ||
            (FCompileRuntimeThread->Started() && FCompileRuntimeThread->Finished())) {
            qCWarning(lcPrograms)
                << "TProjectManager: the compile thread has ended; the compilation cannot end";
            return false;
        }
        SleepMilliseconds(1);
        // The steps raise their messages through the hand-over; the event loop's own
        // serving is held back when this wait runs inside a handed-over call.
        ServeMainThreadHandOvers();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (FApplicationClosing || QCoreApplication::closingDown())
            return false;
        // Kept set, so an abort asked before the step reached the compiler still lands.
        if (FAbortCompile)
            AbortCoreCompile();
    }
}

// ---- compile mode in the program ----

bool TProjectManager::TextTestsCompileMode(const QString& Text) {
    return Text.contains(QLatin1String(CompileModeName), Qt::CaseInsensitive);
}

bool TProjectManager::ProgramTextIsItsFile() const {
    return !FModified && !FModifiedAfterCompile && !FFileName.isEmpty();
}

bool TProjectManager::ProgramTestsCompileMode() const {
    if (!ProgramTextIsItsFile())
        return TextTestsCompileMode(GCodeInputSnapshot());
    bool tests = false;
    RunBesideMainThread([&] { tests = FileTestsCompileMode(FFileName); });
    return tests;
}

bool TProjectManager::MacroFoldersTestCompileMode() const {
    const TProgramSettings* settings = FCNCManager->ProgramSettings();
    const QString user =
        settings ? CompilerUserMacroFolder(settings->UserMacroPathMode, FFileName, settings->UserMacroPath)
                 : QString();
    return FolderTestsCompileMode(user) || FolderTestsCompileMode(FCNCManager->MachineMacrosPath());
}

// ---- the hidden window ----

void TProjectManager::HandleRequest(int32_t Request, intptr_t WParam, intptr_t LParam) {
    try {
        if (Request == pmrq_RestartPositionMessage) {
            if (WParam == RestartPositionOfStop) {
                std::array<double, 6> stop{};
                {
                    TSmartLockGuard guard(FCompileRuntimeLock);
                    stop = FRestartPosition;
                }
                ShowRestartPosition(stop);
            } else {
                ShowRestartPositionMessage();
            }
            return;
        }
        if (Request == pmrq_FileNotSaved) {
            QString text;
            {
                TSmartLockGuard guard(FCompileRuntimeLock);
                text = FFileNotSavedNotice;
            }
            ShowErrorMessage(ZTr("File not saved"), ZTr("Press OK button to continue"), text, QString());
            return;
        }
        // A handler set from outside takes the window requests instead (tests watch
        // what the compile thread posts).
        if (FRequestHandler) {
            FRequestHandler(Request, WParam, LParam);
            return;
        }
        if (Request == pmrq_UserMediaRequest)
            ShowUserMediaRequest();
        else if (Request == pmrq_UserMessageRequest)
            ShowUserMessageRequest();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: request" << Request << "raised:" << CurrentExceptionText();
    }
}

void TProjectManager::ShowRestartPositionMessage() {
    TCNCAxesData position;
    if (CompilerGetLastTargetPosition(position) != 0)
        return;
    std::array<double, 6> at{};
    std::copy(std::begin(position.Data), std::end(position.Data), at.begin());
    ShowRestartPosition(at);
}

void TProjectManager::ShowRestartPosition(const std::array<double, 6>& Position) {
    static const char* const Names[6] = {"  X: ", "  Y: ", "  Z: ", "  A: ", "  B: ", "  C: "};
    QString lines;
    for (int axis = 0; axis < 6; ++axis) {
        if (!FCNCManager->IsAxisEnabled(axis, 63))
            continue;
        const TUnitsDataType type = axis < 3 ? udtpSpace : udtpAngle;
        lines += QLatin1String(Names[axis]) + FormatUnitsValue(type, 1, -1, Position[size_t(axis)]) +
                 QStringLiteral("\r\n");
    }
    while (lines.endsWith(QLatin1Char('\r')) || lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    if (lines.isEmpty())
        return;
    ShowErrorMessage(
        ZTr("Start From This Line"), QString(),
        ZTr("The current position when restarting is too far away from the position expected by the "
            "program !") +
            QStringLiteral("\r\n\r\n\r\n") +
            ZTr("To restart from this line please move in JOG to following MCS positions:") +
            QStringLiteral("\r\n\r\n") + lines,
        QString());
}
