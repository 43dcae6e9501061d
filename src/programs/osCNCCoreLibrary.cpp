#include "osCNCCoreLibrary.h"
#include "cnccore.h"
#include "osNumberFormat.h"
#include <cmath>
#include <cstring>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

TCNCCoreLibraryApi& CurrentApi() {
    static TCNCCoreLibraryApi api = CNCCoreLibraryDefaultApi();
    return api;
}

// The library reads a NUL-terminated text: never hand it a null pointer.
const char* Bytes(const QByteArray& data) {
    return data.constData();
}

} // namespace

TCNCCoreLibraryApi CNCCoreLibraryDefaultApi() {
    TCNCCoreLibraryApi a;
    a.CompilerInit = ZelvaneCncCompilerInit;
    a.CompilerSetParameter = ZelvaneCncCompilerSetParameter;
    a.CompilerSetGcodeNamedParameter = ZelvaneCncCompilerSetGcodeNamedParameter;
    a.CompilerSetUserMacroDirectory = ZelvaneCncCompilerSetUserMacroDirectory;
    a.CompilerCompileFromFile = ZelvaneCncCompilerCompileFromFile;
    a.CompilerAbortCompilation = ZelvaneCncCompilerAbortCompilation;
    a.CompilerGetCanonCmdBuffer = ZelvaneCncCompilerGetCanonCmdBuffer;
    a.CompilerWriteCanonCmdBufferToFile = ZelvaneCncCompilerWriteCanonCmdBufferToFile;
    a.CompilerGetErrorInfoEvo = ZelvaneCncCompilerGetErrorInfoEvo;
    a.CompilerGetCanonLayerErrorCode = ZelvaneCncCompilerGetCanonLayerErrorCode;
    a.CompilerGetUserCompileTimeErrorMessage = ZelvaneCncCompilerGetUserCompileTimeErrorMessage;
    a.CompilerGetEndLineNumber = ZelvaneCncCompilerGetEndLineNumber;
    a.CompilerGetFirstCommandId = ZelvaneCncCompilerGetFirstCommandId;
    a.CompilerGetExternalDataCmdCount = ZelvaneCncCompilerGetExternalDataCmdCount;
    a.CompilerGetExternalDataRequestInfo = ZelvaneCncCompilerGetExternalDataRequestInfo;
    a.CompilerAddRuntimeDataInfo = ZelvaneCncCompilerAddRuntimeDataInfo;
    a.CompilerSetAutoremoveRuntimeData = ZelvaneCncCompilerSetAutoremoveRuntimeData;
    a.CompilerGetGcodeParameter = ZelvaneCncCompilerGetGcodeParameter;
    a.CompilerGetLastTargetPosition = ZelvaneCncCompilerGetLastTargetPosition;
    a.CompilerGetMessage = ZelvaneCncCompilerGetMessage;
    a.CompilerGetMediaPath = ZelvaneCncCompilerGetMediaPath;
    a.CompilerGetVersion = ZelvaneCncCompilerGetVersion;
    return a;
}

const TCNCCoreLibraryApi& CNCCoreLibraryApi() {
    return CurrentApi();
}

TCNCCoreLibraryApi SetCNCCoreLibraryApi(const TCNCCoreLibraryApi& Api) {
    TCNCCoreLibraryApi old = CurrentApi();
    CurrentApi() = Api;
    return old;
}

QString CompilerParameterBooleanText(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

QString CompilerParameterIntegerText(int32_t Value) {
    return QString::number(Value);
}

QString CompilerParameterRealText(double Value) {
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = FormatFixed(Value, 6);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype end = text.size();
        while (end > dot + 1 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end == dot + 1)
            --end;
        text.truncate(end);
    }
    // A value that rounds to zero keeps no sign.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QByteArray CNCCoreAnsiText(const QString& Text) {
    QStringEncoder encoder("windows-1252");
    QByteArray data = encoder.encode(Text);
    return data;
}

QString CNCCoreAnsiToString(const char* Text) {
    if (!Text)
        return QString();
    QStringDecoder decoder("windows-1252");
    return decoder.decode(QByteArrayView(Text, qsizetype(std::strlen(Text))));
}

QByteArray CNCCoreFileName(const QString& FileName) {
    return QFile::encodeName(FileName);
}

QString CNCCoreFileNameToString(const char* Text) {
    return Text ? QFile::decodeName(Text) : QString();
}

int32_t CompilerInit(const QString& ParametersFile, const QString& ToolsFile, const QString& MacrosFolder,
                     const QString& CanonDumpFile, const QString& ErrorFile, uint32_t AxesMask) {
    const QByteArray p = CNCCoreFileName(ParametersFile), t = CNCCoreFileName(ToolsFile),
                     m = CNCCoreFileName(MacrosFolder), c = CNCCoreFileName(CanonDumpFile),
                     e = CNCCoreFileName(ErrorFile);
    return CNCCoreLibraryApi().CompilerInit(Bytes(p), Bytes(t), Bytes(m), Bytes(c), Bytes(e), AxesMask);
}

int32_t CompilerSetParameter(const QString& Name, int32_t Kind, const QString& Value) {
    const QByteArray n = CNCCoreAnsiText(Name), v = CNCCoreAnsiText(Value);
    return CNCCoreLibraryApi().CompilerSetParameter(Bytes(n), Kind, Bytes(v));
}

int32_t CompilerSetGcodeNamedParameter(const QString& Name, uint8_t Type, double Value) {
    const QByteArray n = CNCCoreAnsiText(Name);
    return CNCCoreLibraryApi().CompilerSetGcodeNamedParameter(Bytes(n), Type, Value);
}

int32_t CompilerSetUserMacroDirectory(const QString& Folder) {
    const QByteArray f = CNCCoreFileName(Folder);
    return CNCCoreLibraryApi().CompilerSetUserMacroDirectory(Bytes(f));
}

int32_t CompilerCompileFromFile(const QString& FileName, bool BlockDelete, uint32_t StartLine) {
    const QByteArray f = CNCCoreFileName(FileName);
    return CNCCoreLibraryApi().CompilerCompileFromFile(Bytes(f), BlockDelete ? 1u : 0u, StartLine);
}

int32_t CompilerAbortCompilation() {
    return CNCCoreLibraryApi().CompilerAbortCompilation();
}

bool CompilerGetCanonCmdBuffer(std::vector<int32_t>& Buffer) {
    Buffer.clear();
    int32_t count = 0;
    const int32_t* data = CNCCoreLibraryApi().CompilerGetCanonCmdBuffer(&count);
    if (!data || count <= 0)
        return false;
    Buffer.assign(data, data + count);
    return true;
}

int32_t CompilerWriteCanonCmdBufferToFile(const QString& FileName) {
    const QByteArray f = CNCCoreFileName(FileName);
    return CNCCoreLibraryApi().CompilerWriteCanonCmdBufferToFile(Bytes(f));
}

int32_t CompilerGetErrorInfoEvo(int32_t& Code, int32_t& Line, int32_t& FileLine, int32_t BufferLength,
                                QString& FileName) {
    // One spare NUL so that a library filling every byte still ends the text.
    QByteArray buffer(qMax<int32_t>(BufferLength, 0) + 1, '\0');
    const int32_t result =
        CNCCoreLibraryApi().CompilerGetErrorInfoEvo(&Code, &Line, &FileLine, BufferLength, buffer.data());
    if (BufferLength != 0)
        FileName = CNCCoreFileNameToString(buffer.constData());
    return result;
}

int32_t CompilerGetCanonLayerErrorCode() {
    return CNCCoreLibraryApi().CompilerGetCanonLayerErrorCode();
}

int32_t CompilerGetUserCompileTimeErrorMessage(QString& Text) {
    constexpr int32_t length = 256;
    QByteArray buffer(length + 1, '\0');
    const int32_t result = CNCCoreLibraryApi().CompilerGetUserCompileTimeErrorMessage(length, buffer.data());
    Text = CNCCoreAnsiToString(buffer.constData());
    return result;
}

int32_t CompilerGetEndLineNumber(int32_t& Line) {
    return CNCCoreLibraryApi().CompilerGetEndLineNumber(&Line);
}

int32_t CompilerGetFirstCommandId(int32_t& Id) {
    return CNCCoreLibraryApi().CompilerGetFirstCommandId(&Id);
}

int32_t CompilerGetExternalDataCmdCount() {
    return CNCCoreLibraryApi().CompilerGetExternalDataCmdCount();
}

int32_t CompilerGetExternalDataRequestInfo(int32_t& Id, int32_t& CanonCode, int32_t& GCodeLine,
                                           int32_t& CanonSegmentNum) {
    return CNCCoreLibraryApi().CompilerGetExternalDataRequestInfo(&Id, &CanonCode, &GCodeLine,
                                                                  &CanonSegmentNum);
}

int32_t CompilerAddRuntimeDataInfo(int32_t Id, int32_t CanonCode, const TCNCRuntimeData& Data) {
    return CNCCoreLibraryApi().CompilerAddRuntimeDataInfo(Id, CanonCode, Data.Data.data());
}

int32_t CompilerSetAutoremoveRuntimeData(bool Enable) {
    return CNCCoreLibraryApi().CompilerSetAutoremoveRuntimeData(Enable ? 1u : 0u);
}

int32_t CompilerGetGcodeParameter(int32_t Index, double& Value) {
    return CNCCoreLibraryApi().CompilerGetGcodeParameter(Index, &Value);
}

int32_t CompilerGetLastTargetPosition(TCNCAxesData& Position) {
    return CNCCoreLibraryApi().CompilerGetLastTargetPosition(Position.Data.data());
}

bool CompilerGetMessage(int32_t Id, QString& Text) {
    const char* text = CNCCoreLibraryApi().CompilerGetMessage(Id);
    if (!text)
        return false;
    Text = CNCCoreAnsiToString(text);
    return true;
}

bool CompilerGetMediaPath(int32_t Id, QString& Path) {
    const char* text = CNCCoreLibraryApi().CompilerGetMediaPath(Id);
    if (!text)
        return false;
    Path = CNCCoreAnsiToString(text);
    return true;
}

TCNCVersion CompilerGetVersion() {
    TCNCVersion version;
    const char* text = CNCCoreLibraryApi().CompilerGetVersion();
    try {
        if (text)
            version.Init(CNCCoreAnsiToString(text));
        else
            version.Init();
    } catch (...) {
        version.Init();
    }
    return version;
}

int32_t TCompilerErrorInfoEvo::Update() {
    Code = 0;
    Line = 0;
    FileName.clear();
    FileLine = 0;
    const int32_t result = CompilerGetErrorInfoEvo(Code, Line, FileLine, 256, FileName);
    if (result != 1) {
        Code = 0;
        Line = 0;
        FileName.clear();
        FileLine = 0;
    }
    return result;
}
