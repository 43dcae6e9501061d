/*
 * Fetches a file below the configured source, over HTTP or HTTPS with Qt's network classes or over
 * FTP with libcurl, and hands each received chunk to a sink. Both transports run on the calling
 * thread and poll an atomic cancel flag. Each aborts after StallTimeoutMs without data and fills
 * TFetchError, marking Unreachable when the server was not reached or went silent.
 * MakeUpdateTransport picks the transport by source type.
 */
#include "osUpdateTransport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>

namespace {

// The folder as configured, then "/": a folder given with its own "/" keeps it ("//").
QString JoinPath(const QString& Folder, const QString& Relative) {
    return Folder + QLatin1Char('/') + Relative;
}

class THttpTransport : public IUpdateTransport {
public:
    explicit THttpTransport(const TUpdateSource& Source) : FSource(Source) {}

    QString Describe(const QString& RelativePath) const override {
        return JoinPath(FSource.Url, RelativePath);
    }

    bool Fetch(const QString& RelativePath, const TTransferSink& Sink, const std::atomic<bool>& Cancel,
               TFetchError& Error) override {
        Error = {};
        const QUrl url(Describe(RelativePath));
        // Only http and https addresses are fetched; anything else fails before any request is
        // made.
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            Error.Text = QStringLiteral("not an http or https address: %1").arg(url.toDisplayString());
            return false;
        }
        // One access manager per fetch, on the fetching thread: its replies belong there.
        QNetworkAccessManager nam;
        QNetworkRequest request(url);
        // Under the user-verified policy a redirect waits until the handler below allows it. Only
        // http and https targets are followed, at most 5 times.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        // Qt's own transfer timeout is off. Instead, the stall timer below restarts on each chunk
        // and aborts only when data stops coming.
        request.setTransferTimeout(0);
        QNetworkReply* reply = nam.get(request);
        QEventLoop loop;
        QTimer stall;
        stall.setSingleShot(true);
        QTimer cancelPoll;
        bool refused = false, stalled = false, cancelled = false;
        qint64 received = 0;
        QString redirectError;
        QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& To) {
            if (To.scheme() == QLatin1String("http") || To.scheme() == QLatin1String("https"))
                emit reply->redirectAllowed();
            else {
                redirectError = QStringLiteral("redirect to %1 refused").arg(To.scheme());
                reply->abort();
            }
        });
        // The body of any status other than 200 never reaches the sink; the status is reported
        // after the loop. Once the sink refuses a chunk, the reply is aborted.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            stall.start(FSource.StallTimeoutMs);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200)
                return;
            const QByteArray chunk = reply->readAll();
            received += chunk.size();
            if (!refused && !Sink(chunk.constData(), chunk.size())) {
                refused = true;
                reply->abort();
            }
        });
        QObject::connect(&stall, &QTimer::timeout, reply, [&] {
            stalled = true;
            reply->abort();
        });
        // The cancel flag is set from another thread and cannot wake this loop, so it is checked
        // every 5 ms.
        QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
            if (Cancel.load()) {
                cancelled = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        stall.start(FSource.StallTimeoutMs);
        cancelPoll.start(5);
        // The loop runs only while the reply is unfinished, because finished would not fire again
        // to quit it.
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bool ok = false;
        // The first cause that applies wins: cancel, stall, refusal, refused redirect, HTTP
        // status, network error, then a short body. Status 0 means no HTTP status was received.
        if (cancelled) {
            Error.Text = QStringLiteral("cancelled");
        } else if (stalled) {
            Error.Text = QStringLiteral("no data for %1 ms").arg(FSource.StallTimeoutMs);
            Error.Unreachable = true;
        } else if (refused) {
            Error.Text = QStringLiteral("refused by the receiver");
        } else if (!redirectError.isEmpty()) {
            Error.Text = redirectError;
        } else if (status != 0 && status != 200) {
            Error.Text = QStringLiteral("HTTP status %1").arg(status);
            Error.HttpStatus = status;
        } else if (reply->error() != QNetworkReply::NoError) {
            // No answer at all, or an answer cut short: the network's own words.
            Error.Text = reply->errorString();
            Error.Unreachable = true;
        } else {
            const QByteArray rest = reply->readAll();
            received += rest.size();
            // A connection closed before the announced length may still end without an error.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // Example: a Content-Length of 1000 with 600 bytes received reports "ended after 600
            // of 1000 bytes" and counts as unreachable.
            if (length.isValid() && received < length.toLongLong()) {
                Error.Text = QStringLiteral("the connection ended after %1 of %2 bytes")
                                 .arg(received)
                                 .arg(length.toLongLong());
                Error.Unreachable = true;
            } else {
                // Data still buffered when the reply finished goes to the sink last. An empty
                // remainder needs no call.
                ok = rest.isEmpty() || Sink(rest.constData(), rest.size());
                if (!ok)
                    Error.Text = QStringLiteral("refused by the receiver");
            }
        }
        delete reply;
        return ok;
    }

private:
    TUpdateSource FSource;
};

class TFtpTransport : public IUpdateTransport {
public:
    explicit TFtpTransport(const TUpdateSource& Source) : FSource(Source) {
        // The function-local static runs curl_global_init only for the first FTP transport
        // created.
        static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)ready;
    }

    // The address carries no user or password, so neither appears in the description.
    QString Describe(const QString& RelativePath) const override {
        return Url(RelativePath).toDisplayString();
    }

    bool Fetch(const QString& RelativePath, const TTransferSink& Sink, const std::atomic<bool>& Cancel,
               TFetchError& Error) override {
        Error = {};
        CURL* curl = curl_easy_init();
        if (!curl) {
            Error.Text = QStringLiteral("FTP not available");
            return false;
        }
        // LastData starts at the beginning of the fetch, so connecting and logging in also count
        // toward the stall limit.
        TState state{Sink, Cancel, FSource.StallTimeoutMs, Now(), false, false};
        const QByteArray url = Url(RelativePath).toEncoded();
        const QByteArray user = FSource.UserID.toUtf8();
        QByteArray password = FSource.Password.toUtf8();
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        // Only FTP is allowed, both for the first address and for any redirect.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // The data connection goes to the control connection's address, not to an address the
        // server names in its passive reply.
        curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
        // Timeouts use no signals, because the fetch runs on a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FSource.StallTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TFtpTransport::Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
        // Progress calls are turned on so that Progress can stop a cancelled or stalled transfer.
        // A non-zero return there, or a short count from Write, makes curl_easy_perform fail.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TFtpTransport::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // The UTF-8 copy of the password is overwritten once the transfer has ended.
        password.fill('\0');
        if (rc == CURLE_OK)
            return true;
        // The flag itself is read, so a cancel also outranks a failure that happened at the same
        // time.
        if (Cancel.load()) {
            Error.Text = QStringLiteral("cancelled");
        } else if (state.Stalled) {
            Error.Text = QStringLiteral("no data for %1 ms").arg(FSource.StallTimeoutMs);
            Error.Unreachable = true;
        } else if (state.Refused) {
            Error.Text = QStringLiteral("refused by the receiver");
        } else {
            Error.Text = QStringLiteral("FTP: %1").arg(
                QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc)));
            Error.Unreachable = Unreachable(rc);
        }
        return false;
    }

private:
    // Shared with the callbacks through their user pointer. The references stay valid because the
    // state lives only for the duration of curl_easy_perform.
    struct TState {
        const TTransferSink& Sink;
        const std::atomic<bool>& Cancel;
        int StallMs;
        int64_t LastData;
        bool Stalled;
        bool Refused;
    };

    // The server was not found, took no connection or went silent: a login refused or a
    // missing file means it was reached.
    static bool Unreachable(CURLcode Code) {
        switch (Code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_FTP_ACCEPT_TIMEOUT:
        case CURLE_FTP_CANT_GET_HOST:
            return true;
        default:
            return false;
        }
    }

    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Any data, even a chunk the sink refuses, counts as activity for the stall check.
    static size_t Write(char* Data, size_t Size, size_t Count, void* User) {
        auto* s = static_cast<TState*>(User);
        s->LastData = Now();
        if (s->Cancel.load())
            return 0;
        if (!s->Sink(Data, static_cast<qint64>(Size * Count))) {
            s->Refused = true;
            return 0;
        }
        return Size * Count;
    }

    // Example: with StallMs 30000 and the last data at 1000 ms, the first call after 31000 ms
    // stops the transfer as stalled.
    static int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* s = static_cast<TState*>(User);
        if (s->Cancel.load())
            return 1;
        if (Now() - s->LastData > s->StallMs) {
            s->Stalled = true;
            return 1;
        }
        return 0;
    }

    QUrl Url(const QString& RelativePath) const {
        QUrl url;
        url.setScheme(QStringLiteral("ftp"));
        url.setHost(FSource.Host);
        // A port of 0 or less means the FTP default, 21.
        url.setPort(FSource.Port > 0 ? FSource.Port : 21);
        QString path = FSource.Path;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        url.setPath(QLatin1Char('/') +
                    JoinPath(path, RelativePath).remove(QRegularExpression(QStringLiteral("^/+"))));
        return url;
    }

    TUpdateSource FSource;
};

} // namespace

std::unique_ptr<IUpdateTransport> MakeUpdateTransport(const TUpdateSource& Source) {
    if (Source.Type == wutyFTP)
        return std::make_unique<TFtpTransport>(Source);
    if (Source.Type == wutyHTTP)
        return std::make_unique<THttpTransport>(Source);
    // wutyNone or any other type gets no transport: the caller receives nullptr.
    return nullptr;
}
