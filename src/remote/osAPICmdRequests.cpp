// The command group ("cmd"): each command calls the machine control's operation the
// panels call, so the control's own rules hold (each command's available feature among
// them); the checks here run first, in the table's order. Every command that may show a
// window is asked as a client's (TCommandOrigin::Client): it answers and never waits
// for the operator.

#include "osAPIJSONWriter.h"
#include "osAPIRequests.h"
#include "osAPITCPServerContext.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osProjectManager.h"
#include "osRemoteLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The program file extensions; a save without one gets ".ngc".
const char* const kGCodeExtensions[] = {"ngc", "nc", "tap", "txt", "iso", "dnc", "ncc", "dat"};

bool IsGCodeFileName(const QString& Name) {
    const QString suffix = QFileInfo(Name).suffix();
    for (const char* extension : kGCodeExtensions)
        if (suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A client may name only a program file: an absolute name with a G-code extension, no
// control character, that is a regular file and not a link (or, for a save, does not
// exist yet in an existing folder). A link would let a client read or replace a file
// outside the folder it named. Answers the name with its folder resolved (links and "."
// ".." gone), which the work uses and checks again before it acts; empty when refused.
QString CheckedProgramPath(const QString& Name, bool ForSave) {
    QString name = Name;
    if (!QDir::isAbsolutePath(name))
        return QString();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QString();
    // A device or a folder named without extension is refused, not saved beside.
    if (const QFileInfo given(name); given.exists() && !given.isFile())
        return QString();
    if (ForSave && QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('/')))
        name += QStringLiteral(".ngc");
    if (!IsGCodeFileName(name))
        return QString();
    const QFileInfo info(name);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    const QFileInfo resolved(QDir(folder).filePath(info.fileName()));
    if (resolved.isSymLink())
        return QString();
    if (resolved.exists() ? !resolved.isFile() : !ForSave)
        return QString();
    return resolved.filePath();
}

// True when Resolved still names what it named when checked: no link has appeared at any
// step of it since. Logs the refusal.
bool StillResolved(const char* Command, const QString& Resolved, bool ForSave) {
    if (CheckedProgramPath(Resolved, ForSave) == Resolved)
        return true;
    qCWarning(lcRemote).noquote() << "API:" << Command << Resolved
                                  << "dropped: the name changed after it was checked (a link or gone)";
    return false;
}

// The program may change only while no job runs, nothing compiles and no file is loaded
// or saved: the running job is served from the loaded program until its end, whatever
// page the desktop shows. A long command's reply comes before its work, which the
// control checks again.
bool ProgramMayChange(IMachineControl& Control) {
    return Control.FeatureEnabled(cncf_ProgramModification);
}

QByteArray Reply(bool Value) {
    return APIReplyBool(Value);
}

QByteArray DoCmdCncContinue(const TAPIArguments& Args) {
    return Reply(Args.Control.JobContinue());
}

QByteArray DoCmdCncHoming(const TAPIArguments& Args) {
    // The low 8 bits only.
    return Reply(Args.Control.ExecuteHoming(int8_t(uint8_t(Args.Int(0) & 0xff))));
}

QByteArray DoCmdCncJogCommand(const TAPIArguments& Args) {
    const int command = Args.Int(0);
    const bool known = command >= 0 && command < JogCommandCount;
    Args.Control.SetJogSpaceMode(jsmdDisabled);
    // Every jog in progress is let go first, also for a command that is then refused.
    const bool done = Args.Control.JogCommand(known ? TJogCommand(command) : jgcmNone) && known;
    // A continuous jog runs until the next command: the connection releases it at close.
    if (Args.Context)
        Args.Context->JogActive = done && command != jgcmNone;
    return Reply(done);
}

QByteArray DoCmdCncMDICommand(const TAPIArguments& Args) {
    IMachineControl& m = Args.Control;
    const QString command = Args.Text(0);
    if (command.trimmed().isEmpty() || !m.Status().CanExecuteMDI)
        return Reply(false);
    return Reply(m.ExecuteMDI(command, TCommandOrigin::Client));
}

QByteArray DoCmdCncPause(const TAPIArguments& Args) {
    return Reply(Args.Control.JobPause());
}

QByteArray DoCmdCncResume(const TAPIArguments& Args) {
    IMachineControl& m = Args.Control;
    if (!m.Status().CanResume)
        return Reply(false);
    const int line = Args.Int(0);
    return Reply(line < 1 ? m.ExecuteProgramResume(TCommandOrigin::Client)
                          : m.ExecuteProgramResumeFromLine(uint32_t(line), TCommandOrigin::Client));
}

QByteArray DoCmdCncResumeFromLine(const TAPIArguments& Args) {
    const int line = Args.Int(0);
    if (line < 1)
        return Reply(false);
    return Reply(Args.Control.ExecuteProgramResumeFromLine(uint32_t(line), TCommandOrigin::Client));
}

QByteArray DoCmdCncResumeFromPoint(const TAPIArguments& Args) {
    const int point = Args.Int(0);
    if (point < 1)
        return Reply(false);
    return Reply(Args.Control.ExecuteProgramResumeFromPoint(uint32_t(point), TCommandOrigin::Client));
}

QByteArray DoCmdCncStart(const TAPIArguments& Args) {
    return Reply(Args.Control.ExecuteProgram(TCommandOrigin::Client));
}

QByteArray DoCmdCncStartFromLine(const TAPIArguments& Args) {
    const int line = Args.Int(0);
    if (line < 1)
        return Reply(false);
    return Reply(Args.Control.ExecuteProgramFromLine(uint32_t(line), TCommandOrigin::Client));
}

QByteArray DoCmdCncStartFromPoint(const TAPIArguments& Args) {
    const int point = Args.Int(0);
    if (point < 1)
        return Reply(false);
    return Reply(Args.Control.ExecuteProgramFromPoint(uint32_t(point), TCommandOrigin::Client));
}

QByteArray DoCmdCncStop(const TAPIArguments& Args) {
    return Reply(Args.Control.JobStop());
}

// The tool-path modes a client names (lower-cased and trimmed).
struct TToolPathModeName {
    const char* Name;
    TToolPathMode Mode;
};
// clang-format off
const TToolPathModeName kToolPathModes[] = {
    {"mt", tpmd_ModelTool},
    {"rt", tpmd_RealTool},
    {"rf", tpmd_RealFeed},
    {"rv", tpmd_RealVelocity},
    {"rz", tpmd_RealFeedZLevel},
};
// clang-format on

QByteArray DoCmdProgramAnalysis(const TAPIArguments& Args) {
    IMachineControl& m = Args.Control;
    const QString mode = Args.Text(0).trimmed().toLower();
    for (const TToolPathModeName& entry : kToolPathModes)
        if (mode == QLatin1String(entry.Name))
            m.SetToolPathMode(entry.Mode);
    if (!m.ActiveGCodeEditor() || !m.FeatureEnabled(cncf_ProgramAnalysis))
        return Reply(false);
    RunAPILongCommand(
        Args, [](IMachineControl& Control) { Control.ExecuteProgramAnalysis(TCommandOrigin::Client); });
    return Reply(true);
}

QByteArray DoCmdProgramAnalysisAbort(const TAPIArguments& Args) {
    return Reply(Args.Control.AbortCompile());
}

QByteArray DoCmdProgramGCodeAddText(const TAPIArguments& Args) {
    const IGCodeEditor* editor = Args.Control.ActiveGCodeEditor();
    if (!editor)
        return Reply(false);
    QString text = editor->GetText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return Reply(Args.Control.SetProgramText(text + Args.Text(0)));
}

QByteArray DoCmdProgramGCodeClear(const TAPIArguments& Args) {
    return Reply(Args.Control.SetProgramText(QString()));
}

QByteArray DoCmdProgramGCodeSetText(const TAPIArguments& Args) {
    const QString text = Args.Text(0).trimmed();
    if (text.isEmpty())
        return Reply(false);
    return Reply(Args.Control.SetProgramText(text));
}

QByteArray DoCmdProgramLoad(const TAPIArguments& Args) {
    const QString name = CheckedProgramPath(Args.Text(0).trimmed(), false);
    if (name.isEmpty() || !ProgramMayChange(Args.Control))
        return Reply(false);
    RunAPILongCommand(Args, [name](IMachineControl& Control) {
        // A job started or a compilation begun since the reply keeps its program.
        if (!ProgramMayChange(Control)) {
            qCWarning(lcRemote).noquote()
                << "API: program.load" << name << "dropped: a job or a compilation started after the reply";
            return;
        }
        if (!StillResolved("program.load", name, false))
            return;
        Control.ProjectFileLoad(name, TLinkRule::Refuse, TCommandOrigin::Client);
    });
    return Reply(true);
}

QByteArray DoCmdProgramNew(const TAPIArguments& Args) {
    return Reply(Args.Control.ProjectNew());
}

QByteArray DoCmdProgramSave(const TAPIArguments& Args) {
    QString name = Args.Text(0).trimmed();
    if (name.isEmpty())
        name = Args.Control.Status().ProjectFileName;
    name = CheckedProgramPath(name, true);
    if (name.isEmpty())
        return Reply(false);
    // The resolved name is written without following a link there.
    // Saved at once: a client must learn that its program is not on disk (a full disk,
    // a character the file cannot hold), and a save takes no time worth a long command.
    const bool saved = Args.Control.ProjectFileSave(name, TLinkRule::Refuse);
    if (!saved) {
        const TProjectManager* project = Args.Control.ProjectManager();
        qCWarning(lcRemote).noquote()
            << "API: program.save" << name << "failed:" << (project ? project->SaveError() : QString());
    }
    return Reply(saved);
}

} // namespace

const std::vector<TAPIRequestInfo>& APICmdRequests() {
    // The program's starts and changes (true in the last member) take effect after the
    // loads and analyses asked before them.
    // clang-format off
    static const std::vector<TAPIRequestInfo> table = {
        {"cnc.continue",           {},                                   DoCmdCncContinue},
        {"cnc.homing",             {{"axes.mask", apat_Integer, true, 0}}, DoCmdCncHoming},
        {"cnc.jog.command",        {{"command", apat_Integer, false, 0}},  DoCmdCncJogCommand},
        {"cnc.mdi.command",        {{"command", apat_String, true, 0}},    DoCmdCncMDICommand},
        {"cnc.pause",              {},                                   DoCmdCncPause},
        {"cnc.resume",             {{"line", apat_Integer, false, 0}},     DoCmdCncResume, false, true},
        {"cnc.resume.from.line",   {{"line", apat_Integer, true, 0}},      DoCmdCncResumeFromLine, false, true},
        {"cnc.resume.from.point",  {{"point", apat_Integer, true, 0}},     DoCmdCncResumeFromPoint, false, true},
        {"cnc.start",              {},                                   DoCmdCncStart, false, true},
        {"cnc.start.from.line",    {{"line", apat_Integer, true, 0}},      DoCmdCncStartFromLine, false, true},
        {"cnc.start.from.point",   {{"point", apat_Integer, true, 0}},     DoCmdCncStartFromPoint, false, true},
        {"cnc.stop",               {},                                   DoCmdCncStop},
        {"program.analysis",       {{"mode", apat_String, false, 0}},      DoCmdProgramAnalysis},
        {"program.analysis.abort", {},                                   DoCmdProgramAnalysisAbort},
        {"program.gcode.add.text", {{"text", apat_String, true, 0}},       DoCmdProgramGCodeAddText, false, true},
        {"program.gcode.clear",    {},                                   DoCmdProgramGCodeClear, false, true},
        {"program.gcode.set.text", {{"text", apat_String, true, 0}},       DoCmdProgramGCodeSetText, false, true},
        {"program.load",           {{"name", apat_String, true, 0}},       DoCmdProgramLoad},
        {"program.new",            {},                                   DoCmdProgramNew, false, true},
        {"program.save",           {{"name", apat_String, false, 0}},      DoCmdProgramSave, false, true},
    };
    // clang-format on
    return table;
}

void APIReleaseConnectionJog(TAPITCPServerContext& Context) {
    if (!Context.JogActive.exchange(false))
        return;
    qCInfo(lcRemote) << "API connection closed during a continuous jog: the jog is released";
    IMachineControl& control = Context.Control();
    RunAPIHandlerOnMainThread([&control] {
        control.JogCommand(jgcmNone);
        return APIReplyBool(true);
    });
}
