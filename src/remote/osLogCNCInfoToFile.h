#pragma once
// The position log: one small file that another program reads to know where the machine
// is. A worker rewrites it with "X..Y..Z..A..C.." (three decimals) at most once a period,
// and only when a position changed. The file belongs to the reader: it must exist and is
// never created, and a reader never finds it empty.

#include "osIPositionSink.h"
#include "osSysUtils.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TThreadWrapper;

class TLogCNCInfoToFile : public IPositionSink {
public:
    static constexpr uint32_t DefaultUpdateTimeMs = 500;
    // How often the worker looks at the clock.
    static constexpr int64_t PassPauseMs = 20;

    // Disabled, no file name, a period of 500 ms.
    TLogCNCInfoToFile();
    // Stops the worker first.
    ~TLogCNCInfoToFile() override;
    TLogCNCInfoToFile(const TLogCNCInfoToFile&) = delete;
    TLogCNCInfoToFile& operator=(const TLogCNCInfoToFile&) = delete;

    bool Enabled() const { return FEnabled; }
    // Only a change acts: true starts the worker, false stops it and waits for it.
    void SetEnabled(bool Value);
    QString FileName() const;
    void SetFileName(const QString& Value);
    uint32_t UpdateTime() const;
    // 0 keeps the period it has.
    void SetUpdateTime(uint32_t Value);

    // IPositionSink: stores the six positions for the worker.
    void SetJoints(double X, double Y, double Z, double A, double B, double C) override;

    // The file's whole text for these positions (B is not written).
    static QByteArray PositionText(double X, double Y, double Z, double A, double C);

    // Diagnostics: the worker's passes, and the files it rewrote, since creation.
    uint64_t Passes() const { return FPasses.load(); }
    uint64_t Writes() const { return FWrites.load(); }

private:
    struct TJoints {
        double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0;
        bool operator==(const TJoints&) const = default;
    };

    void LoggingLoop(TThreadWrapper* Thread);
    // Rewrites FileName with Text in place; raises when the file is missing or cannot be
    // written.
    static void RewriteFile(const QString& FileName, const QByteArray& Text);

    bool FEnabled = false;
    std::unique_ptr<TThreadWrapper> FThread;
    // Guards the file name, the period and the positions.
    mutable TSmartCriticalSection FLock;
    QString FFileName;
    uint32_t FUpdateTime = DefaultUpdateTimeMs;
    TJoints FJoints;
    std::atomic<uint64_t> FPasses{0};
    std::atomic<uint64_t> FWrites{0};
};

// The program's position log on FileName: a period of 500 ms, running (the factory that
// the program installs for the desktop).
std::unique_ptr<IPositionSink> CreateLogCNCInfoToFile(const QString& FileName);
