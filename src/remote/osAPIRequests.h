#pragma once
// The requests of the API as data: group, name, the arguments the selector reads, the
// thread the handler runs on and the handler. Each group's unit holds its table.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <vector>

class IMachineControl;
class TAPITCPServerContext;

enum TAPIGroup { apig_Cmd, apig_Get, apig_Set };

enum TAPIArgumentType {
    apat_Integer, // a JSON number with an integral value in the 32-bit range
    apat_String,
};

struct TAPIArgumentInfo {
    const char* Name;
    TAPIArgumentType Type;
    bool Required;
    int Default; // integers only, when not required and absent
};

// What a handler gets: the machine control it commands and reads, the arguments in the
// table's order (an absent optional string is empty), the parsed request (handlers with
// lists parse it again) and the context of the connection that sent it.
struct TAPIArguments {
    explicit TAPIArguments(IMachineControl& AControl) : Control(AControl) {}

    IMachineControl& Control;
    std::vector<QVariant> Values;
    QJsonObject Request;
    TAPITCPServerContext* Context = nullptr;

    int Int(size_t Index) const { return Values.at(Index).toInt(); }
    QString Text(size_t Index) const { return Values.at(Index).toString(); }
};

// Produces the whole reply line (without CR LF). A raised exception answers false.
using TAPIHandler = QByteArray (*)(const TAPIArguments& Args);

struct TAPIRequestInfo {
    const char* Name;
    std::vector<TAPIArgumentInfo> Arguments;
    TAPIHandler Handler;
    // Runs on the connection's thread instead of being handed to the main thread.
    bool OnConnectionThread = false;
    // Takes effect after the long commands asked before it (a load, an analysis): it
    // reads or changes the program they load.
    bool AfterLongCommands = false;
};

// The tables of the three groups (osAPICmdRequests, osAPIGetRequests, osAPISetRequests).
const std::vector<TAPIRequestInfo>& APICmdRequests();
const std::vector<TAPIRequestInfo>& APIGetRequests();
const std::vector<TAPIRequestInfo>& APISetRequests();

// The entry of an exact (case-sensitive) name; null when the group has none.
const TAPIRequestInfo* FindAPIRequest(TAPIGroup Group, const QString& Name);

// Stops the continuous jog the connection started, if any (on its close).
void APIReleaseConnectionJog(TAPITCPServerContext& Context);

// Reads an integer argument: a JSON number with an integral value in the 32-bit range.
bool APIIntegerValue(const QJsonValue& Value, int& Result);

// "vm.geometry.info" of the "get" and "set" groups: the parts of the 3D view's machine
// model (osAPIVMGeometry), through the manager the desktop registers (osAPIVMManager).
QByteArray DoGetVMGeometryInfo(const TAPIArguments& Args);
QByteArray DoSetVMGeometryInfo(const TAPIArguments& Args);
