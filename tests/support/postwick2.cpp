/*
 * Registers or unregisters Postwick2.so by running the built regsvr tool from the program folder,
 * and copies or starts the fake prox-card plug-in built among the test binaries. Both plug-in
 * paths first put this test's process id in KW_PROXC_WATCH_PID, so a plug-in started from this
 * process afterwards inherits it and can end once the test is gone.
 */
#include "tests/support/postwick2.h"

#include "keyward/base/executable_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// True only when regsvr ends within a minute, normally and with exit code 0; a failed start, a
// timeout or a crash all count as failure.
bool runRegsvr(const QStringList &args)
{
    QProcess p;
    p.start(QDir(QStringLiteral(KW_PROGRAM_DIR)).filePath(executableName(QStringLiteral("regsvr"))),
            args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The plug-in ends with the process that watches it.
void watchThisProcess()
{
    qputenv("KW_PROXC_WATCH_PID", QByteArray::number(QCoreApplication::applicationPid()));
}

} // namespace

QString postwick2LibraryPath()
{
    return QDir(QStringLiteral(KW_PROGRAM_DIR)).filePath(QStringLiteral("Postwick2.so"));
}

bool registerPostwick2ForTests()
{
    return runRegsvr({QStringLiteral("/s"), postwick2LibraryPath()});
}

bool unregisterPostwick2ForTests()
{
    return runRegsvr({QStringLiteral("/u"), QStringLiteral("/s"), postwick2LibraryPath()});
}

QString fakeProxPluginPath()
{
    return QDir(QStringLiteral(KW_TESTBIN_DIR)).filePath(executableName(QStringLiteral("proxc")));
}

QString installFakeProxPlugin(const QString &programFolder)
{
    watchThisProcess();
    QDir(programFolder).mkpath(QStringLiteral("plugins"));
    const QString target =
        QDir(programFolder)
            .filePath(QStringLiteral("plugins/") + executableName(QStringLiteral("proxc")));
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(fakeProxPluginPath(), target))
        return QString();
    // Owner read and execute bits are added so the copy can be started as a program.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner);
    return target;
}

bool startFakeProxPlugin(QProcess &process, const QStringList &options)
{
    watchThisProcess();
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(fakeProxPluginPath(), options);
    // Success means only that the process started, not that it listens yet.
    return process.waitForStarted(30000);
}
