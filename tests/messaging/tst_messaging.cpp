// cAppMessager and its receive path inside one process: results, the message text, the queue,
// the published handles, two instances, the log, and random texts at the receiving control.
#include "messaging/m_app_messager.h"
#include "tests/messaging/messaging_fixture.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Postwick2;

// Exercises cAppMessager inside one process, both through its public properties and by writing
// texts straight into its receiving control with WM_SETTEXT. Each slot builds instances through
// Messager, which advises a RecordingSink, so that NewMessage events collect in sink.received. The
// slots then check send results, the handles published under AppMessage/Handles, queue counts and
// the log file. initTestCase points the settings store at one temporary folder, so values
// published by earlier slots can still be there in later ones. Asynchronous deliveries are awaited
// with QTRY_*, while synchronous ones are checked on the line right after the call.
class tst_messaging : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

    // SendMessage runs the control's handler before it returns, which is why synchronous
    // deliveries can be checked on the very next line. QByteArray keeps its data NUL-terminated,
    // so constData() can be passed as a C string.
    static void setText(winmsg::HWND h, const QByteArray &text)
    {
        winmsg::SendMessage(h, winmsg::WM_SETTEXT, 0, winmsg::LPARAM(text.constData()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // This is set before any Messager exists, so every published handle lands in the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void defaultsAndPublishing()
    {
        Messager a;
        QCOMPARE(a->get_Timeout(), 1000);
        QCOMPARE(a->get_ThreadMode(), ThreadAsync);
        QVERIFY(!a->get_Listening());
        QVERIFY(!a->get_LogEvents());
        QCOMPARE(a->controlHandle(), 0);
        // An empty queue reads as -1, not 0, and the count goes back to -1 once a queue has been
        // drained.
        QCOMPARE(a->queuedCount(), -1);

        // Keyed before listening publishes "0"; listening publishes the control's handle.
        a->put_ApplicationKey(QStringLiteral("Zero"));
        // A key set before listening publishes "0". Sending to it fails with SendErrorInvalidApp,
        // just as sending to a key never published does.
        QCOMPARE(published(QStringLiteral("Zero")), QStringLiteral("0"));
        QCOMPARE(a->SendAppMessage(QStringLiteral("Zero"), QStringLiteral("x")),
                 SendErrorInvalidApp);
        QCOMPARE(a->SendAppMessage(QStringLiteral("Never"), QStringLiteral("x")),
                 SendErrorInvalidApp);
        QVERIFY(!a->AppRunning(QStringLiteral("Never")));
        QCOMPARE(a->GetHandle(QStringLiteral("Never")), 0);

        a->put_ApplicationKey(QStringLiteral("Pub"));
        a->put_Listening(true);
        QVERIFY(a->controlHandle() != 0);
        // Listening creates two windows, a form and a control with distinct handles. Only the
        // control's handle is published.
        QVERIFY(a->windowHandle() != 0 && a->windowHandle() != a->controlHandle());
        QCOMPARE(published(QStringLiteral("Pub")), QString::number(a->controlHandle()));
        QCOMPARE(a->GetHandle(QStringLiteral("Pub")), a->controlHandle());
        QVERIFY(a->AppRunning(QStringLiteral("Pub")));

        // Switching off and on again publishes nothing new and keeps the windows: a value
        // written under the key meanwhile stays.
        const winmsg::HWND control = a->controlHandle();
        a->put_Listening(false);
        registry::SaveSetting(QStringLiteral("AppMessage"), QStringLiteral("Handles"),
                              QStringLiteral("Pub"), QStringLiteral("4242"));
        a->put_Listening(true);
        QCOMPARE(a->controlHandle(), control);
        QCOMPARE(published(QStringLiteral("Pub")), QStringLiteral("4242"));
        // Calling put_Listening(true) again while already listening publishes nothing either.
        a->put_Listening(true);
        QCOMPARE(published(QStringLiteral("Pub")), QStringLiteral("4242"));

        // Numbers that are no 32-bit handle read as 0.
        registry::SaveSetting(QStringLiteral("AppMessage"), QStringLiteral("Handles"),
                              QStringLiteral("Huge"), QStringLiteral("99999999999"));
        // 99999999999 is larger than 2147483647, so it cannot be a 32-bit handle.
        QCOMPARE(a->GetHandle(QStringLiteral("Huge")), 0);
        registry::SaveSetting(QStringLiteral("AppMessage"), QStringLiteral("Handles"),
                              QStringLiteral("Text"), QStringLiteral("abc"));
        // A value that is not a number also gives handle 0, so the send reports an invalid app
        // rather than failing otherwise.
        QCOMPARE(a->SendAppMessage(QStringLiteral("Text"), QStringLiteral("x")),
                 SendErrorInvalidApp);
    }

    void modes()
    {
        RecordingSink sink;
        Messager r(&sink);
        r.listen(QStringLiteral("KW"));
        // s has no sink and never listens. It only sends, under the key "Sender", which arrives as
        // FromApplication.
        Messager s;
        s->put_ApplicationKey(QStringLiteral("Sender"));

        // Omitted: asynchronous, so nothing has arrived when the call returns.
        QCOMPARE(s->SendAppMessage(QStringLiteral("KW"), QStringLiteral("async")),
                 SendErrorNoError);
        QCOMPARE(sink.received.size(), 0);
        // The asynchronous text waits in r's queue, with a count of 1, until its timer raises it.
        QCOMPARE(r->queuedCount(), 1);
        QTRY_COMPARE(sink.received.size(), 1);
        QCOMPARE(sink.received.at(0), qMakePair(QStringLiteral("Sender"), QStringLiteral("async")));
        QCOMPARE(r->queuedCount(), -1);

        // Synchronous: raised inside the send.
        QCOMPARE(s->SendAppMessage(QStringLiteral("KW"), QStringLiteral("sync"), ThreadSync),
                 SendErrorNoError);
        QCOMPARE(sink.received.size(), 2);
        QCOMPARE(sink.received.at(1).second, QStringLiteral("sync"));

        // -1 follows ThreadMode.
        s->put_ThreadMode(ThreadSync);
        // s's ThreadMode was just set to ThreadSync, so this send delivers at once and the count
        // is 3 without waiting.
        QCOMPARE(s->SendAppMessage(QStringLiteral("KW"), QStringLiteral("prop"), -1),
                 SendErrorNoError);
        QCOMPARE(sink.received.size(), 3);

        // Any other mode sends nothing.
        QCOMPARE(s->SendAppMessage(QStringLiteral("KW"), QStringLiteral("five"), 5),
                 SendErrorNoError);
        // Mode 5 still returns SendErrorNoError, but nothing is queued, and the 20 ms wait shows
        // that nothing is raised later.
        QCOMPARE(r->queuedCount(), -1);
        QTest::qWait(20);
        QCOMPARE(sink.received.size(), 3);
    }

    void receivedTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("from");
        // Each text is mode|from|message. Only the first two bars split fields, mode 1 is raised
        // at once and mode 0 is queued.
        QTest::addColumn<QString>("message"); // empty `from`: no event
        QTest::newRow("bars in message") << QByteArray("1|KW|a|b") << "KW"
                                         << "a|b";
        QTest::newRow("empty message") << QByteArray("1|KW|") << "KW"
                                       << "";
        QTest::newRow("probe") << QByteArray("???ALIVE???") << ""
                               << "";
        QTest::newRow("two fields") << QByteArray("KW|x") << ""
                                    << "";
        QTest::newRow("probe as message") << QByteArray("1|KW|???ALIVE???") << ""
                                          << "";
        QTest::newRow("mode 2") << QByteArray("2|KW|x") << ""
                                << "";
        // 4294967297 is 2^32 + 1. No event is expected, so the value is not wrapped down to mode
        // 1.
        QTest::newRow("mode too large") << QByteArray("4294967297|KW|x") << ""
                                        << "";
        // Only the leading digits are read, so "1abc" counts as mode 1.
        QTest::newRow("leading number") << QByteArray("1abc|KW|x") << "KW"
                                        << "x";
        QTest::newRow("no number counts 0 (queued)") << QByteArray("x|KW|y") << "KW"
                                                     << "y";
        // The bytes are read as Latin-1, so each \xe9 becomes é.
        QTest::newRow("Latin-1") << QByteArray("1|KW|\xe9t\xe9") << "KW"
                                 << QString::fromLatin1("\xe9t\xe9");
        const QByteArray longText = "1|KW|" + QByteArray(145, 'm');
        // The text is 5 characters of prefix plus 145 of message, 150 in all. Only 94 characters
        // of message arrive, which makes 5 + 94 = 99 characters of the text in the event.
        QTest::newRow("150 characters") << longText << "KW" << QString(94, QLatin1Char('m'));
    }
    void receivedTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, from);
        QFETCH(QString, message);
        RecordingSink sink;
        Messager r(&sink);
        r.listen(QStringLiteral("KW"));
        setText(r->controlHandle(), text);
        // The control keeps the whole text and answers the set-text in every case.
        char back[300];
        // back holds 300 bytes, more than the longest row of 150, so the length returned must
        // match the whole text.
        QCOMPARE(winmsg::GetWindowText(r->controlHandle(), back, sizeof back), int(text.size()));
        if (from.isEmpty()) {
            // For rows without an event, a queue count of -1 shows the text was not queued either.
            QTest::qWait(10);
            QCOMPARE(sink.received.size(), 0);
            QCOMPARE(r->queuedCount(), -1);
        } else {
            QTRY_COMPARE(sink.received.size(), 1);
            QCOMPARE(sink.received.at(0), qMakePair(from, message));
        }
    }

    void asyncQueue()
    {
        RecordingSink sink;
        Messager r(&sink);
        r.listen(QStringLiteral("KW"));
        // Logging is switched on and the day's file removed, so the counts below cover only this
        // slot.
        r->put_LogEvents(true);
        const QString log = mAppMessager::LogFilePath(QDate::currentDate());
        QFile::remove(log);

        // Three before the tick come in order, in one tick.
        setText(r->controlHandle(), "0|A|one");
        setText(r->controlHandle(), "0|B|two");
        // A trailing "|3" after the third field stays part of the message.
        setText(r->controlHandle(), "0|A|three|3");
        // No event loop has run between the three calls, so all three are still queued.
        QCOMPARE(r->queuedCount(), 3);
        QTRY_COMPARE(sink.received.size(), 3);
        QCOMPARE(sink.received.at(0), qMakePair(QStringLiteral("A"), QStringLiteral("one")));
        QCOMPARE(sink.received.at(1), qMakePair(QStringLiteral("B"), QStringLiteral("two")));
        QCOMPARE(sink.received.at(2), qMakePair(QStringLiteral("A"), QStringLiteral("three|3")));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray lines = f.readAll();
        QCOMPARE(lines.count("3 Messages in collection"), 1);
        // One "Process Async Messages" line shows that the three were raised in a single batch.
        QCOMPARE(lines.count("Process Async Messages"), 1);
        f.close();
        // It holds the texts sent, codes among them: its user's alone.
        QCOMPARE(int(f.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)),
                 int(QFile::ReadOwner | QFile::WriteOwner));

        // Queued while not listening: delivered when listening at the tick, dropped otherwise.
        r->put_Listening(false);
        setText(r->controlHandle(), "0|A|late");
        // Listening is on again before the timer fires, so the text queued while off is still
        // raised.
        r->put_Listening(true);
        QTRY_COMPARE(sink.received.size(), 4);
        r->put_Listening(false);
        setText(r->controlHandle(), "0|A|lost");
        // This time the tick comes while not listening: the queue is drained to -1 without any
        // event.
        QTRY_COMPARE(r->queuedCount(), -1);
        r->put_Listening(true);
        QTest::qWait(10);
        QCOMPARE(sink.received.size(), 4);
        // Synchronous messages while not listening are simply dropped.
        r->put_Listening(false);
        setText(r->controlHandle(), "1|A|gone");
        // A mode-1 text would be raised inside setText, so the unchanged count shows it was
        // dropped.
        QCOMPARE(sink.received.size(), 4);
        r->put_LogEvents(false);
        QFile::remove(log);
    }

    void nestedDeliveryLosesNothing()
    {
        RecordingSink sink;
        Messager r(&sink);
        r.listen(QStringLiteral("KW"));
        // A handler that runs a modal loop while more messages come in.
        bool nested = false;
        // The nested flag makes the handler spin a nested loop only once, for "first".
        sink.onMessage = [&](const QString &, const QString &text) {
            if (text != QLatin1String("first") || nested)
                return;
            nested = true;
            // "during" is queued from inside the event for "first" while "second" is already
            // queued.
            setText(r->controlHandle(), "0|A|during");
            QEventLoop loop;
            QTimer::singleShot(30, &loop, &QEventLoop::quit);
            // The 30 ms loop lets timers fire while the outer delivery is still running.
            loop.exec();
        };
        setText(r->controlHandle(), "0|A|first");
        setText(r->controlHandle(), "0|A|second");
        QTRY_COMPARE(sink.received.size(), 3);
        // The extra wait catches any text raised twice.
        QTest::qWait(20);
        QCOMPARE(sink.received.size(), 3);
        QStringList texts;
        for (const auto &m : sink.received)
            texts << m.second;
        // Only the set of texts is checked, so the order is sorted away.
        texts.sort();
        QCOMPARE(texts, QStringList({"during", "first", "second"}));
    }

    void logFile()
    {
        Messager a;
        a->put_LogEvents(true);
        a->put_ApplicationKey(QStringLiteral("Logged"));
        const QString log = mAppMessager::LogFilePath(QDate::currentDate());
        QFile::remove(log);
        QVERIFY(QFileInfo(log).fileName().startsWith(QStringLiteral("tst_messaging_")));
        // The name is the prefix, then the date as yyyyMMdd, then ".txt".
        QVERIFY(log.endsWith(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".txt"));
        a->put_Listening(true);
        a->SendAppMessage(QStringLiteral("Logged"), QStringLiteral("hi"), ThreadSync);
        a->SendAppMessage(QStringLiteral("Nobody"), QStringLiteral("hi"));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QStringList texts;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            // Each line must have the form "[stamp]  text\r": it starts with a bracket and ends
            // with a carriage return before the newline.
            QVERIFY2(line.startsWith('[') && line.endsWith('\r'), line.constData());
            // close > 1 requires at least one character between the brackets, and the text starts
            // three bytes after the closing bracket.
            const int close = line.indexOf("]  ");
            QVERIFY(close > 1);
            texts << QString::fromLocal8Bit(line.mid(close + 3).chopped(1));
        }
        const QString h = QString::number(a->controlHandle());
        // The window lines appear because windows are created when listening starts, which happens
        // after the file was removed.
        const QStringList expected = {
            "Creating Windows",
            "Registering Class...",
            "Create Form Handle = " + QString::number(a->windowHandle()),
            "Create Control Handle = " + h,
            "Subclass Control..",
            "SendAppMessage(Logged,hi)",
            "SendAppMessage(Logged,hi) Handle = " + h,
            "Sending Message Sync",
            "Got Message : Thread Mode : 1  From App : Logged  Message : hi",
            "Rasing Event For sync message",
            "Last DLL Err = 0",
            "SendAppMessage(Nobody,hi)",
            "SendAppMessage(Nobody,hi) Handle = 0",
            "Error : App handle is invalid",
        };
        QCOMPARE(texts, expected);
        f.close();
        QFile::remove(log);

        // Off: nothing is written.
        a->put_LogEvents(false);
        a->SendAppMessage(QStringLiteral("Nobody"), QStringLiteral("hi"));
        // With logging off, even the failed send creates no file.
        QVERIFY(!QFile::exists(log));
    }

    void twoKeysAndEnding()
    {
        Messager x;
        x.listen(QStringLiteral("First"));
        // Changing the key while listening publishes the same control handle under the new key,
        // and the old key's value is left in place.
        x->put_ApplicationKey(QStringLiteral("Second"));
        const QString h = QString::number(x->controlHandle());
        QCOMPARE(published(QStringLiteral("First")), h);
        QCOMPARE(published(QStringLiteral("Second")), h);
        // x is the receiving target, so dropping the hold does not end it.
        const winmsg::HWND control = x->controlHandle();
        x.release();
        QVERIFY(winmsg::IsWindow(control));
        QCOMPARE(published(QStringLiteral("Second")), h);
        // A newer instance creating its windows ends it: only its last key goes.
        Messager y;
        y.listen(QStringLiteral("Other"));
        QVERIFY(!winmsg::IsWindow(control));
        QCOMPARE(published(QStringLiteral("First")), h);
        QCOMPARE(published(QStringLiteral("Second")), QStringLiteral("<none>"));
    }

    void newerInstanceTakesOver()
    {
        RecordingSink first, second;
        Messager a(&first);
        a.listen(QStringLiteral("KW"));
        const winmsg::HWND aControl = a->controlHandle();
        Messager b(&second);
        b.listen(QStringLiteral("KW"));
        QCOMPARE(published(QStringLiteral("KW")), QString::number(b->controlHandle()));
        // Either control reaches the newest instance.
        setText(aControl, "1|S|to a");
        // Both texts are mode 1, so they are counted at once. Both go to the newer instance's
        // sink, even the one written to the older control.
        setText(b->controlHandle(), "1|S|to b");
        QCOMPARE(first.received.size(), 0);
        QCOMPARE(second.received.size(), 2);
        // The older instance ends without taking the newer one's published value with it.
        a.release();
        // Releasing a destroys its control, even though its key is shared.
        QVERIFY(!winmsg::IsWindow(aControl));
        QCOMPARE(published(QStringLiteral("KW")), QString::number(b->controlHandle()));
    }

    void staleOwnHandle()
    {
        Messager a;
        a.listen(QStringLiteral("Stale"));
        const winmsg::HWND control = a->controlHandle();
        QVERIFY(winmsg::DestroyWindow(control));
        // The published handle is non-zero but names no window, so the result is SendErrorOther
        // rather than SendErrorInvalidApp. This holds in both modes.
        QCOMPARE(a->SendAppMessage(QStringLiteral("Stale"), QStringLiteral("x")), SendErrorOther);
        QCOMPARE(a->SendAppMessage(QStringLiteral("Stale"), QStringLiteral("x"), ThreadSync),
                 SendErrorOther);
        QVERIFY(!a->AppRunning(QStringLiteral("Stale")));
        // A later good send is not spoilt by the earlier error.
        Messager b;
        b.listen(QStringLiteral("Good"));
        QCOMPARE(b->SendAppMessage(QStringLiteral("Good"), QStringLiteral("x")), SendErrorNoError);
    }

    void settingsStoreFailure()
    {
        Messager a;
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // A regular file stands where the settings folder should be, so nothing can be created
        // beneath it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker.fileName()));
        QVERIFY(component::FAILED(a->put_ApplicationKey(QStringLiteral("K"))));
        QVERIFY(component::FAILED(a->put_Listening(true)));
        // When the store cannot be written, the key reads as handle 0.
        QCOMPARE(a->GetHandle(QStringLiteral("K")), 0);
        qputenv("XDG_CONFIG_HOME", saved);
        // The same call succeeds once the variable is restored, so the settings location is not
        // fixed at the first use.
        QVERIFY(component::SUCCEEDED(a->put_ApplicationKey(QStringLiteral("K"))));
    }

    void randomTextsAtTheControl()
    {
        RecordingSink sink;
        Messager r(&sink);
        r.listen(QStringLiteral("Fuzz"));
        // The fixed seed makes every run write the same 3000 texts.
        QRandomGenerator rng(20261215);
        for (int round = 0; round < 3000; ++round) {
            const int length = int(rng.bounded(400));
            QByteArray text(length, Qt::Uninitialized);
            for (char &c : text) {
                const quint32 pick = rng.bounded(10);
                // A bar, a NUL and a digit each come up with odds of 1 in 10. Any other byte comes
                // up 7 times in 10, and a NUL cuts the text short at that point.
                c = pick == 0   ? '|'
                    : pick == 1 ? '\0'
                    : pick == 2 ? char('0' + rng.bounded(10))
                                : char(rng.bounded(256));
            }
            if (round % 7 == 0)
                text.prepend(QByteArray::number(rng.generate64()) + "|");
            setText(r->controlHandle(), text);
            if (round % 100 == 0)
                QCoreApplication::processEvents();
        }
        // Once the queue is empty, whatever the random texts raised is cleared before the final
        // check.
        QTRY_COMPARE(r->queuedCount(), -1);
        sink.received.clear();
        setText(r->controlHandle(), "1|Fuzz|after");
        setText(r->controlHandle(), "0|Fuzz|after async");
        QTRY_COMPARE(sink.received.size(), 2);
        QCOMPARE(sink.received.at(0).second, QStringLiteral("after"));
        // The synchronous text arrives inside setText and the queued one at the next tick, so this
        // order is fixed.
        QCOMPARE(sink.received.at(1).second, QStringLiteral("after async"));
    }
};

QTEST_MAIN(tst_messaging)
#include "tst_messaging.moc"
