#pragma once
// A published update for the tests: a key pair made at run time, a control file listing
// files with their real sizes and hashes, signed, and served by a loopback fixture; an
// engine pointed at it with a temporary program folder.

#include "osUpdateControlFile.h"
#include "osUpdateEngine.h"
#include "ZcTestEnv.h"
#include "ZcUpdateServers.h"

#include <QDir>
#include <QMap>

#include <memory>

namespace zctest {

struct TUpdatePublication {
    QByteArray PublicKey;
    QByteArray SecretKey;
    TUpdateControlFile Control;
    QMap<QString, QByteArray> Contents; // by url

    TUpdatePublication() {
        MakeUpdateKeyPair(PublicKey, SecretKey);
        Control.Version = QStringLiteral("99.0.0");
        Control.Date = QDateTime(QDate(2030, 5, 6), QTime(0, 0));
        Control.Description = QStringLiteral("A better program");
    }
    void AddFile(const QString& Name, const QByteArray& Data, bool Executable = false) {
        TUpdateFileEntry e;
        e.Name = Name;
        e.Url = QStringLiteral("files/") + Name;
        e.Size = Data.size();
        TSha256 h;
        h.Add(Data.constData(), Data.size());
        e.Sha256 = h.Final();
        e.Executable = Executable;
        e.Description = Name;
        Control.Files.append(e);
        Contents[e.Url] = Data;
    }
    QByteArray Text() const { return WriteUpdateControlFile(Control); }
    // Serves the control file, its signature and the files under Folder ("/upd").
    void Serve(THttpFixture& Http, const QString& Folder) const {
        const QByteArray text = Text();
        Http.Put(Folder + QStringLiteral("/zelvane.inf"), text);
        Http.Put(Folder + QStringLiteral("/zelvane.inf.sig"), SignUpdateData(text, SecretKey));
        for (auto it = Contents.begin(); it != Contents.end(); ++it)
            Http.Put(Folder + QLatin1Char('/') + it.key(), it.value());
    }
    void Serve(TFtpFixture& Ftp, const QString& Folder) const {
        const QByteArray text = Text();
        Ftp.Put(Folder + QStringLiteral("/zelvane.inf"), text);
        Ftp.Put(Folder + QStringLiteral("/zelvane.inf.sig"), SignUpdateData(text, SecretKey));
        for (auto it = Contents.begin(); it != Contents.end(); ++it)
            Ftp.Put(Folder + QLatin1Char('/') + it.key(), it.value());
    }
};

inline std::unique_ptr<TUpdateEngine> MakeEngine(const TUpdateSource& Source, const QByteArray& PublicKey,
                                                 const QString& ProgramFolder) {
    auto engine = std::make_unique<TUpdateEngine>();
    engine->SetSource(Source, QStringLiteral("zelvane.inf"));
    engine->SetPublicKey(PublicKey);
    engine->SetProgramFolder(ProgramFolder);
    engine->SetCurrentVersion(QStringLiteral("1.12.0.0"), QDate(2026, 12, 1));
    return engine;
}

inline TUpdateSource HttpSource(const THttpFixture& Http, const QString& Folder, int StallMs = 10000) {
    TUpdateSource s;
    s.Type = wutyHTTP;
    s.Url = Http.BaseUrl() + Folder;
    s.StallTimeoutMs = StallMs;
    return s;
}

} // namespace zctest
