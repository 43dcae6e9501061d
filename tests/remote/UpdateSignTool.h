#pragma once
// The signing tool "zelvanecnc-update-sign" as a publisher runs it, for the remote tests
// (their build names the tool's path).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zctest {

// The tool's exit code with Args (-1 when it did not end by itself); its output in Output.
inline int RunUpdateSignTool(const QStringList& Args, QString* Output = nullptr) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZC_UPDATE_SIGN_TOOL), Args);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (Output)
        *Output = QString::fromLocal8Bit(tool.readAll());
    return tool.exitCode();
}

} // namespace zctest
