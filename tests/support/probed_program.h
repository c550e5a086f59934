#pragma once
// A built program started on an X display with the probe loaded into it (tests/support/probe),
// and the line to the probe, which tells where the program's controls stand and what they show.
// The person's-road tests aim real input (xdotool) at what the probe reports, on an X server of
// their own (TestDisplay).
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>

class ProbedProgram
{
public:
    ProbedProgram() = default;
    ~ProbedProgram();
    ProbedProgram(const ProbedProgram &) = delete;
    ProbedProgram &operator=(const ProbedProgram &) = delete;

    // The built program `name` ("Keyward", "update") linked, or else copied, into `folder`;
    // its path, or empty when it could not be placed.
    static QString place(const QString &name, const QString &folder);

    // Starts `program` on `display` with the probe and connects to it: false, with a warning,
    // when the program did not start or its probe did not answer within a minute.
    [[nodiscard]] bool start(const QString &program, const QString &display);

    // One request to the probe and its answer; {"error": ...} when there is none. Events run
    // while it waits, so servers of the test go on answering the program.
    QJsonObject ask(const QString &request);

    // Ends the program, if it still runs, and drops the probe's line.
    void stop();

    QProcess process;
    QLocalSocket probe;
};

// An X server (Xvfb) of the test's own, on the display that KEYWARD_TEST_DISPLAY names (":21")
// or else on a free one that the server picks and tells.
class TestDisplay
{
public:
    TestDisplay() = default;
    ~TestDisplay();
    TestDisplay(const TestDisplay &) = delete;
    TestDisplay &operator=(const TestDisplay &) = delete;

    // Starts the server with one screen of `screen` ("1280x1024x24") and waits until it takes
    // clients; false, with a warning, when it did not come up.
    [[nodiscard]] bool start(const QString &screen);
    void stop();

    QString name; // ":83"
    QProcess server;
};
