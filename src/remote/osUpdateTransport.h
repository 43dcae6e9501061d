#pragma once
// Fetching the files of an update: HTTP and HTTPS through Qt's network access (system
// certificates, TLS errors never ignored, redirects only to http or https) and FTP through
// libcurl (passive, the server's PASV address ignored, FTP only). A fetch blocks the
// calling worker thread; the bytes go to a sink as they arrive so the caller checks the
// size and hash on the way. The FTP password never appears in an error text or a log.

#include "osUpdateManagerTypes.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct TUpdateSource {
    TWebUpdateType Type = wutyNone;
    QString Url; // HTTP(S): the folder of the control file
    QString Host;
    int Port = 21;
    QString UserID;
    QString Password;
    QString Path; // FTP folder, "/" separated
    // No data for this long ends a transfer.
    int StallTimeoutMs = 10000;
};

// Receives the bytes as they arrive; false ends the transfer (the caller says why).
using TTransferSink = std::function<bool(const char* Data, qint64 Size)>;

// Why a fetch ended early: the text for the log, and what the operator is told apart.
struct TFetchError {
    QString Text;
    // The server was not reached, or it stopped answering in the middle.
    bool Unreachable = false;
    // The server's answer when it refused the file (HTTP), else 0.
    int HttpStatus = 0;
};

class IUpdateTransport {
public:
    virtual ~IUpdateTransport() = default;
    // Fetches RelativePath ("/" separated, relative to the source's folder). Returns when
    // the whole file arrived (true) or on a fault, a refusal of the sink or Cancel (false,
    // Error says which).
    virtual bool Fetch(const QString& RelativePath, const TTransferSink& Sink,
                       const std::atomic<bool>& Cancel, TFetchError& Error) = 0;
    // Where a file comes from, for the log (never with a password).
    virtual QString Describe(const QString& RelativePath) const = 0;
};

std::unique_ptr<IUpdateTransport> MakeUpdateTransport(const TUpdateSource& Source);
