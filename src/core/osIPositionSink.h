#pragma once
// Where the desktop hands the machine's axis positions besides the 3D view: the position
// log of the remote folder. The desktop knows only this interface; the program installs
// the factory that makes the real sink, so the desktop includes nothing of that folder.

#include <functional>
#include <memory>

class QString;

class IPositionSink {
public:
    virtual ~IPositionSink() = default;
    // The six axis positions as the 3D view receives them: millimetres, degrees for A, B
    // and C. Called on the main thread on every position refresh; never blocks for long.
    virtual void SetJoints(double X, double Y, double Z, double A, double B, double C) = 0;
};

// Makes the sink for the position log file FileName, already running; may raise.
using TPositionSinkFactory = std::function<std::unique_ptr<IPositionSink>(const QString& FileName)>;

// Installed once by the program before the desktop is built (null removes it).
void SetPositionSinkFactory(TPositionSinkFactory Factory);
// The installed factory's sink for FileName; null when no factory is installed.
std::unique_ptr<IPositionSink> CreatePositionSink(const QString& FileName);
