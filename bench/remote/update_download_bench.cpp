// One 64 MiB update file from a loopback HTTP server through the update engine: fetched,
// written to staging and hashed with SHA-256 as it arrives, then checked against the
// signed control file. Reports MB/s (median of the runs). Target: at least 100 MB/s.
//
//   update_download_bench [--runs=<n>]   (default 5)

#include "osUpdateControlFile.h"
#include "osUpdateEngine.h"
#include "ZcUpdateServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

// Builds a 64 MiB payload and a control file that lists it with its SHA-256, signs the control
// file and serves all three from a loopback HTTP fixture. Each run then sets up a fresh update
// engine and goes through connection, control file and file details. Only GetFileUpdates is timed,
// and the run's rate and the median of all runs are printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    // A --runs value below 1, or one atoi cannot read (it gives 0), becomes 1, so rates is never
    // empty and the median index stays valid.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));

    const qint64 size = 64LL * 1024 * 1024;
    QByteArray data(size, Qt::Uninitialized);
    // The payload is filled once, before any run, so making it is never timed; each byte is
    // computed from its index, so the content is not one repeated value.
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    QByteArray pub, sec;
    MakeUpdateKeyPair(pub, sec);
    TUpdateControlFile control;
    control.Version = QStringLiteral("99.0");
    control.Date = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    TUpdateFileEntry e;
    e.Name = QStringLiteral("big.bin");
    e.Url = QStringLiteral("files/big.bin");
    e.Size = size;
    // The entry's hash covers the whole payload, so the served bytes must be the same data that
    // was hashed.
    TSha256 h;
    h.Add(data.constData(), size);
    e.Sha256 = h.Final();
    control.Files.append(e);
    const QByteArray text = WriteUpdateControlFile(control);

    // The paths under /u are source.Url joined with the control file's name and with the entry's
    // Url.
    zctest::THttpFixture http;
    http.Put(QStringLiteral("/u/zelvane.inf"), text);
    http.Put(QStringLiteral("/u/zelvane.inf.sig"), SignUpdateData(text, sec));
    http.Put(QStringLiteral("/u/files/big.bin"), data);

    std::vector<double> rates;
    for (int r = 0; r < runs; ++r) {
        // The folder and the engine are new for each run, so nothing staged in an earlier run is
        // reused.
        QTemporaryDir folder;
        TUpdateEngine engine;
        TUpdateSource source;
        source.Type = wutyHTTP;
        source.Url = http.BaseUrl() + QStringLiteral("/u");
        engine.SetSource(source, QStringLiteral("zelvane.inf"));
        engine.SetPublicKey(pub);
        engine.SetProgramFolder(folder.path());
        engine.SetCurrentVersion(QStringLiteral("1.0"), QDate(2020, 1, 1));
        if (engine.StartConnection() != 0 || engine.GetControlFile() != 0) {
            std::fprintf(stderr, "update_download_bench: control file not read\n");
            return 1;
        }
        engine.GetFileDetails();
        engine.ProcessFileDetails();
        const auto begin = std::chrono::steady_clock::now();
        const int result = engine.GetFileUpdates({});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (result != 0) {
            std::fprintf(stderr, "update_download_bench: download failed: %s\n",
                         qPrintable(engine.LastError()));
            return 1;
        }
        // 64 MiB is 67,108,864 bytes, about 67.1 MB, so a run of 0.5 s reports 134.2 MB/s.
        rates.push_back(size / 1e6 / seconds);
        std::printf("run %d: %.1f MB/s\n", r + 1, rates.back());
    }
    std::sort(rates.begin(), rates.end());
    // With an even count this takes the upper middle: of 4 sorted runs, index 2, the third.
    const double median = rates[rates.size() / 2];
    std::printf(
        "update download, 64 MiB, fetched + staged + SHA-256: %.1f MB/s (median of %d; target >= 100)\n",
        median, runs);
    return 0;
}
