// Two real processes: this test and the fake plug-in exchange messages both ways, synchronously
// and asynchronously; a stale handle after the plug-in ends; a plug-in of another session (its
// own runtime folder, the same settings) is never mistaken for this process; random bytes at
// its window and at its socket do not break it.
#include "platform/winmsg/wire.h"
#include "tests/messaging/messaging_fixture.h"
#include "tests/support/postwick2.h"

#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Postwick2;

class tst_messaging_processes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    // A runtime folder of its own, so this process counts its handles from a fresh folder.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/kw-msg-proc-XXXXXX")};
    RecordingSink m_sink;
    Messager *m_kw = nullptr;

    bool startPlugin(QProcess &p, const QString &key, const QStringList &more = {})
    {
        if (!startFakeProxPlugin(p, QStringList{"--key", key} + more))
            return false;
        QElapsedTimer t;
        t.start();
        while (!(*m_kw)->AppRunning(key)) {
            if (t.hasExpired(30000) || p.state() != QProcess::Running)
                return false;
            QTest::qWait(20);
        }
        return true;
    }
    static void stop(QProcess &p, Messager &via, const QString &key)
    {
        via->SendAppMessage(key, QStringLiteral("exit"));
        if (!p.waitForFinished(30000))
            p.kill();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_kw = new Messager(&m_sink);
        m_kw->listen(QStringLiteral("KW"));
    }
    void cleanupTestCase() { delete m_kw; }
    void init() { m_sink.received.clear(); }

    void asynchronousBothWays()
    {
        QProcess plugin;
        QVERIFY(startPlugin(plugin, QStringLiteral("ProxCode")));
        Messager &kw = *m_kw;
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxCode"), QStringLiteral("123456")),
                 SendErrorNoError);
        QTRY_COMPARE_WITH_TIMEOUT(m_sink.received.size(), 1, 30000);
        QCOMPARE(m_sink.received.at(0),
                 qMakePair(QStringLiteral("ProxCode"), QStringLiteral("010203040506")));
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxCode"), QStringLiteral("12345")),
                 SendErrorNoError);
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxCode"), QString()), SendErrorNoError);
        QTRY_COMPARE_WITH_TIMEOUT(m_sink.received.size(), 3, 30000);
        QCOMPARE(m_sink.received.at(1).second, QStringLiteral("Keypad Pin must be 5 Characters"));
        QCOMPARE(m_sink.received.at(2).second, QStringLiteral("000000"));

        // Handles are unique across the two processes, and each side sees the other's window.
        const qint32 theirs = kw->GetHandle(QStringLiteral("ProxCode"));
        QVERIFY(theirs != 0 && theirs != kw->controlHandle());
        QVERIFY(winmsg::IsWindow(theirs));

        // "exit" ends it; its value stays behind with a handle that names no window.
        stop(plugin, kw, QStringLiteral("ProxCode"));
        QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plugin.exitCode(), 0);
        QCOMPARE(kw->GetHandle(QStringLiteral("ProxCode")), theirs);
        QVERIFY(!winmsg::IsWindow(theirs));
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxCode"), QStringLiteral("1")),
                 SendErrorOther);
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxCode"), QStringLiteral("1"), ThreadSync),
                 SendErrorOther);
        QVERIFY(!kw->AppRunning(QStringLiteral("ProxCode")));
    }

    void synchronousBothWays()
    {
        // The plug-in answers synchronously from inside its handler, which runs inside this
        // process's blocking send: the answer's NewMessage has run here before the send returns.
        QProcess plugin;
        QVERIFY(startPlugin(plugin, QStringLiteral("ProxSync"), {"--sync"}));
        Messager &kw = *m_kw;
        QCOMPARE(
            kw->SendAppMessage(QStringLiteral("ProxSync"), QStringLiteral("654321"), ThreadSync),
            SendErrorNoError);
        QCOMPARE(m_sink.received.size(), 1);
        QCOMPARE(m_sink.received.at(0),
                 qMakePair(QStringLiteral("ProxSync"), QStringLiteral("060504030201")));
        // Asynchronous out, synchronous back: the answer arrives later, raised at once here.
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxSync"), QStringLiteral("111111")),
                 SendErrorNoError);
        QTRY_COMPARE_WITH_TIMEOUT(m_sink.received.size(), 2, 30000);
        QCOMPARE(m_sink.received.at(1).second, QStringLiteral("010101010101"));
        stop(plugin, kw, QStringLiteral("ProxSync"));
    }

    // Two sessions of one user: one settings folder, so one table of handles, and two runtime
    // folders, so two messaging folders. The other session's handle is never one of this
    // process's: texts for its plug-in are refused here, not delivered to this process.
    void otherSessionSharesTheTable()
    {
        QTemporaryDir otherRuntime(QStringLiteral("/tmp/kw-msg-other-XXXXXX"));
        QVERIFY(otherRuntime.isValid());
        const QString record = m_config.filePath(QStringLiteral("other-session.txt"));
        QProcess plugin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
        env.insert(QStringLiteral("KW_PROXC_WATCH_PID"),
                   QString::number(QCoreApplication::applicationPid()));
        plugin.setProcessEnvironment(env);
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(plugin, {"--key", "ProxOther", "--record", record}));
        Messager &kw = *m_kw;
        QTRY_VERIFY_WITH_TIMEOUT(plugin.state() != QProcess::Running ||
                                     kw->GetHandle(QStringLiteral("ProxOther")) != 0,
                                 30000);
        QCOMPARE(plugin.state(), QProcess::Running);

        const qint32 theirs = kw->GetHandle(QStringLiteral("ProxOther"));
        QVERIFY(theirs != kw->controlHandle() && theirs != kw->windowHandle());
        QCOMPARE(
            kw->SendAppMessage(QStringLiteral("ProxOther"), QStringLiteral("123456"), ThreadSync),
            SendErrorOther);
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxOther"), QStringLiteral("654321")),
                 SendErrorOther);
        QVERIFY(!kw->AppRunning(QStringLiteral("ProxOther")));
        QTest::qWait(100); // an asynchronous text would be raised from a 1 ms timer
        QCOMPARE(m_sink.received, (QList<QPair<QString, QString>>{}));
        QVERIFY(!QFile::exists(record));
        QCOMPARE(plugin.state(), QProcess::Running);
    }

    // A flood of idle local connections: only a bounded number stay open (the oldest idle ones
    // are dropped), and a plug-in with too few file handles even for those serves its socket
    // again; either way it still answers afterwards.
    void floodOfConnections_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("bounded");
        QTest::newRow("bounded") << QStringList{} << true;
        QTest::newRow("short of handles") << QStringList{"--max-files", "40"} << false;
    }
    void floodOfConnections()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, bounded);
        QProcess plugin;
        QVERIFY(startPlugin(plugin, QStringLiteral("ProxFlood"), options));
        Messager &kw = *m_kw;
        const winmsg::HWND target = kw->GetHandle(QStringLiteral("ProxFlood"));
        const QString socketPath =
            winmsg::privateFolderPath() + "/s" + QString::number(quint32(target) >> 10);

        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int k = 0; k < 120; ++k) {
            auto s = std::make_unique<QLocalSocket>();
            s->connectToServer(socketPath);
            s->waitForConnected(2000);
            flood.push_back(std::move(s));
        }
        if (bounded) {
            // A connection stays open here until the plug-in has taken it and dropped it again,
            // which a busy machine may delay.
            const auto open = [&] {
                return std::count_if(flood.begin(), flood.end(), [](const auto &s) {
                    return s->state() == QLocalSocket::ConnectedState;
                });
            };
            QTRY_VERIFY2_WITH_TIMEOUT(open() <= 40, qPrintable(QString::number(open())), 30000);
        } else {
            QTest::qWait(1000);
        }
        QVERIFY(plugin.state() == QProcess::Running);
        // The flood stays connected while the plug-in is asked again.
        QTRY_VERIFY_WITH_TIMEOUT(
            (kw->SendAppMessage(QStringLiteral("ProxFlood"), QStringLiteral("123456")),
             m_sink.received.contains(
                 qMakePair(QStringLiteral("ProxFlood"), QStringLiteral("010203040506")))),
            15000);
        QVERIFY(QFile::exists(socketPath));
        stop(plugin, kw, QStringLiteral("ProxFlood"));
    }

    // A serving socket whose file is removed is served again under the same name at once (the
    // private folder is watched, nothing polls it), and the plug-in still answers through it.
    void removedSocketFileIsServedAgain()
    {
        QProcess plugin;
        QVERIFY(startPlugin(plugin, QStringLiteral("ProxGone")));
        Messager &kw = *m_kw;
        const winmsg::HWND target = kw->GetHandle(QStringLiteral("ProxGone"));
        const QString socketPath =
            winmsg::privateFolderPath() + "/s" + QString::number(quint32(target) >> 10);
        QVERIFY(QFile::exists(socketPath));
        for (int round = 0; round < 3; ++round) {
            QVERIFY(QFile::remove(socketPath));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), 5000);
        }
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxGone"), QStringLiteral("123456")),
                 SendErrorNoError);
        QTRY_VERIFY_WITH_TIMEOUT(m_sink.received.contains(qMakePair(
                                     QStringLiteral("ProxGone"), QStringLiteral("010203040506"))),
                                 15000);
        stop(plugin, kw, QStringLiteral("ProxGone"));
    }

    void randomBytesAtTheWindowAndSocket()
    {
        QProcess plugin;
        QVERIFY(startPlugin(plugin, QStringLiteral("ProxFuzz"), {"--to", "Nobody"}));
        Messager &kw = *m_kw;
        const winmsg::HWND target = kw->GetHandle(QStringLiteral("ProxFuzz"));
        QRandomGenerator rng(151226);

        // Arbitrary texts at its receiving window, blocking and timed.
        for (int round = 0; round < 300; ++round) {
            QByteArray text(int(rng.bounded(300)), Qt::Uninitialized);
            for (char &c : text)
                c = rng.bounded(6) == 0 ? '|' : char(rng.bounded(1, 256));
            if (round % 5 == 0)
                text.prepend(QByteArray::number(rng.generate64()) + "|");
            if (text.contains("exit"))
                continue;
            if (round % 2)
                winmsg::SendMessage(target, winmsg::WM_SETTEXT, 0,
                                    winmsg::LPARAM(text.constData()));
            else
                winmsg::SendMessageTimeout(target, winmsg::WM_SETTEXT, 0,
                                           winmsg::LPARAM(text.constData()), 5000, nullptr);
            QVERIFY(winmsg::GetLastError() == 0);
        }

        // Arbitrary bytes at its socket: broken frames, huge lengths, half frames left open.
        const QString socketPath =
            winmsg::privateFolderPath() + "/s" + QString::number(quint32(target) >> 10);
        QVERIFY(QFile::exists(socketPath));
        for (int round = 0; round < 200; ++round) {
            QLocalSocket s;
            s.connectToServer(socketPath);
            QVERIFY(s.waitForConnected(5000));
            QByteArray bytes(int(rng.bounded(2000)), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(rng.bounded(256));
            if (round % 3 == 0) {
                winmsg::wire::Request r;
                r.handle = qint32(rng.generate());
                r.msg = rng.bounded(3) == 0 ? winmsg::WM_GETTEXT : rng.generate();
                r.wParam = rng.generate64();
                r.text = bytes;
                bytes = winmsg::wire::encode(r);
                if (round % 2)
                    bytes.truncate(rng.bounded(int(bytes.size()) + 1));
            } else if (round % 3 == 1) {
                bytes = QByteArray("KWM1\x01", 5) + bytes;
            }
            s.write(bytes);
            s.waitForBytesWritten(5000);
            if (round % 10 == 0)
                continue; // left open until the socket goes out of scope
            s.disconnectFromServer();
        }

        // A request that asks for a window's text would carry a pointer: it is refused.
        {
            QLocalSocket s;
            s.connectToServer(socketPath);
            QVERIFY(s.waitForConnected(5000));
            winmsg::wire::Request r;
            r.handle = target;
            r.msg = winmsg::WM_GETTEXT;
            r.wParam = 100;
            s.write(winmsg::wire::encode(r));
            QTRY_VERIFY_WITH_TIMEOUT(s.bytesAvailable() >= winmsg::wire::AnswerSize ||
                                         (s.waitForReadyRead(10), false),
                                     30000);
            QCOMPARE(int(s.read(1).at(0)), int(winmsg::wire::Refused));
        }

        // It still works, and answers valid messages.
        QVERIFY(plugin.state() == QProcess::Running);
        QVERIFY(kw->AppRunning(QStringLiteral("ProxFuzz")));
        QCOMPARE(kw->SendAppMessage(QStringLiteral("ProxFuzz"), QStringLiteral("exit"), ThreadSync),
                 SendErrorNoError);
        QVERIFY(plugin.waitForFinished(30000));
        QCOMPARE(plugin.exitCode(), 0);
    }
};

QTEST_MAIN(tst_messaging_processes)
#include "tst_messaging_processes.moc"
