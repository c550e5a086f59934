#pragma once
// Postwick2 and the fake prox-card plug-in for tests.
//
// registerPostwick2ForTests() registers build/program's Postwick2 in the class table of this
// test's XDG_CONFIG_HOME (running the real regsvr tool), so anything that creates cAppMessager
// by class id (AppMessenger, Form2, Main) gets a real one. Call it before creating them.
//
// installFakeProxPlugin(folder) copies the fake plug-in to <folder>/plugins/proxc, where the
// splash finds and starts it. Started without arguments it listens under "ProxCode", answers
// every code text to "KW" (asynchronously) with EncodeCodeDigits of the code, or "Keypad Pin must
// be 5 Characters" for a five-digit code, and ends on "exit". It also ends when this test
// process ends, so no plug-in outlives its test.
#include <QString>
#include <QStringList>

class QProcess;

QString postwick2LibraryPath();
bool registerPostwick2ForTests();
bool unregisterPostwick2ForTests();

QString fakeProxPluginPath();
// Returns the installed file, empty on failure.
QString installFakeProxPlugin(const QString &programFolder);
// Starts the fake plug-in directly (extra options: --key K, --to K, --sync); the caller owns
// the process. Returns once it is started (not yet listening: wait for AppRunning).
// --record FILE makes it append each text it receives to FILE, one a line; --stall MS makes
// the text "stall" hold its only thread for MS ms; --hold makes it hold each answer until the
// text "next" arrives.
bool startFakeProxPlugin(QProcess &process, const QStringList &options = {});
