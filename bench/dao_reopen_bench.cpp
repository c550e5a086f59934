// Prints what opening a site file costs the first time and on every later open of the same,
// unchanged file (the main window reopens it ten times a second).
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

// Writes a template site file to a temporary folder, averages five timed opens after closing all
// databases, then averages 10000 reopens of the still-open file, and exits 0 only when a first
// open costs at least 100 times a reopen.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString password = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("Bench.mdb"));
    if (!writeTemplateDatabase(site)) {
        std::fprintf(stderr, "cannot write the site file\n");
        return 1;
    }
    auto &ws = dao::Workspace::first();
    constexpr int kFirst = 5;
    constexpr int kReopen = 10000;

    QElapsedTimer t;
    qint64 firstNs = 0;
    for (int i = 0; i < kFirst; ++i) {
        // Closing everything first makes each of the five timed opens a first open.
        ws.closeAll();
        t.start();
        ws.OpenDatabase(site, password).OpenRecordset(QStringLiteral("KW_logins"));
        firstNs += t.nsecsElapsed();
    }
    firstNs /= kFirst;

    // This untimed open leaves the file open, so the loop below times reopens only.
    ws.OpenDatabase(site, password);
    t.start();
    for (int i = 0; i < kReopen; ++i)
        ws.OpenDatabase(site, password);
    const qint64 reopenNs = t.nsecsElapsed() / kReopen;

    // Clamping to 1 ns avoids dividing by zero; for example, 50000 ns first and 400 ns reopen
    // gives a ratio of 125, which passes.
    const double ratio = double(firstNs) / double(std::max<qint64>(reopenNs, 1));
    std::printf("first open (key derivation): %10.1f us\n", firstNs / 1000.0);
    std::printf("reopen of the same file:     %10.1f us\n", reopenNs / 1000.0);
    std::printf("reopen is %.0fx cheaper (must be >= 100x): %s\n", ratio,
                ratio >= 100 ? "ok" : "TOO SLOW");
    return ratio >= 100 ? 0 : 1;
}
