/*
 * Places a built program in a test folder, starts it on an X display with the probe plug-in named
 * through the environment, and then connects to the probe's abstract local socket, exchanging one
 * JSON line per request. stop() or the destructor kills the program and drops the line.
 * TestDisplay runs Xvfb and learns the display number it reports on stdout. start() must succeed
 * before ask() is used; otherwise ask() answers {"error": "no probe"}.
 */
#include "tests/support/probed_program.h"

#include "keyward/base/executable_name.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <unistd.h>

ProbedProgram::~ProbedProgram()
{
    stop();
}

QString ProbedProgram::place(const QString &name, const QString &folder)
{
    const QString program = QDir(folder).filePath(executableName(name));
    const QString built = QDir(QStringLiteral(KW_PROGRAM_DIR)).filePath(executableName(name));
    // A hard link runs the program from the test's folder without a copy of its bytes.
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) != 0 &&
        !QFile::copy(built, program))
        return QString();
    return program;
}

bool ProbedProgram::start(const QString &program, const QString &display)
{
    // A name of its own for every start: a program still ending must not answer for the next.
    const QString probeName = QStringLiteral("kwprobe-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QRandomGenerator::global()->generate());
    // The program inherits this process's environment. QT_QPA_GENERIC_PLUGINS together with
    // QT_PLUGIN_PATH makes Qt load the probe from the test plug-in folder, and KW_PROBE_SOCKET
    // names the socket that the probe listens on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kwprobe"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KW_TESTPLUGIN_DIR));
    env.insert(QStringLiteral("KW_PROBE_SOCKET"), probeName);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    if (!process.waitForStarted(30000)) {
        qWarning() << "did not start:" << program << process.errorString();
        return false;
    }
    // The probe only listens once the program's event loop runs, so the connection is retried.
    // Each try aborts the previous attempt, waits up to 200 ms to connect, and then runs events
    // for 20 ms, for at most a minute.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        probe.abort();
        probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        probe.connectToServer(probeName);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(20);
    }
    qWarning() << "the probe did not answer in" << program;
    return false;
}

QJsonObject ProbedProgram::ask(const QString &request)
{
    if (probe.state() != QLocalSocket::ConnectedState)
        return {{"error", "no probe"}};
    // Only one line is read per request, so the probe's answer is taken to be a single line.
    probe.write(request.toUtf8() + '\n');
    QDeadlineTimer deadline(10000);
    while (!probe.canReadLine() && !deadline.hasExpired()) {
        probe.waitForReadyRead(50);
        QCoreApplication::processEvents();
    }
    if (!probe.canReadLine())
        return {{"error", "no answer"}};
    // A line that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(probe.readLine()).object();
}

void ProbedProgram::stop()
{
    // The program is killed outright, with no chance to close itself, and waited for up to ten
    // seconds.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    probe.abort();
}

TestDisplay::~TestDisplay()
{
    stop();
}

bool TestDisplay::start(const QString &screen)
{
    const QString chosen = qEnvironmentVariable("KEYWARD_TEST_DISPLAY");
    // -displayfd 1: the server writes its display's number to stdout once it takes clients,
    // on the display named or, without one, on a free display it picks.
    QStringList arguments{QStringLiteral("-displayfd"),
                          QStringLiteral("1"),
                          QStringLiteral("-screen"),
                          QStringLiteral("0"),
                          screen,
                          QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"),
                          QStringLiteral("-noreset")};
    // Xvfb takes the display name, such as ":21", as its first argument.
    if (!chosen.isEmpty())
        arguments.prepend(chosen);
    server.start(QStringLiteral("Xvfb"), arguments);
    if (!server.waitForStarted(10000)) {
        qWarning() << "Xvfb did not start:" << server.errorString();
        return false;
    }
    // Waits up to a minute for the number line, stopping early if Xvfb exits.
    QDeadlineTimer deadline(60000);
    while (!server.canReadLine() && server.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(20);
    if (!server.canReadLine()) {
        qWarning() << "Xvfb told no display" << chosen << server.readAllStandardError();
        return false;
    }
    // A stdout line "83\n" gives the name ":83".
    name = QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();
    return true;
}

void TestDisplay::stop()
{
    if (server.state() == QProcess::NotRunning)
        return;
    // Asks Xvfb to end with SIGTERM, and kills it if it is still running after ten seconds.
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}
