// Saving with the fake prox-card plug-in running as a separate process, and without it.
#include "tst_people_fixture.h"

#include "keyward/base/app_messenger.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"
#include "platform/registry/registry.h"
#include "platform/winmsg/winmsg.h"
#include "tests/support/postwick2.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace people_fixture;

class PeoplePlugin : public QObject
{
    Q_OBJECT

    // Starts the fake plug-in and waits until it listens under "ProxCode".
    static bool startListeningPlugin(QProcess &plugin, const QStringList &options = {})
    {
        if (!startFakeProxPlugin(plugin, options))
            return false;
        QTest::qWaitFor(
            [&] {
                return plugin.state() != QProcess::Running ||
                       winmsg::IsWindow(
                           registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt());
            },
            30000);
        return plugin.state() == QProcess::Running &&
               winmsg::IsWindow(
                   registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt());
    }

private slots:
    void initTestCase() { QVERIFY(registerPostwick2ForTests()); }

    void secondMessageCarriesThePluginAnswer()
    {
        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(plugin));
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Gil", "Park", "050", QString(), {1, 3});

        // Every change of the code box goes to the plug-in; wait until it listens and answers.
        for (int k = 0; k < 60; ++k) {
            m.user_code->setText(QString::number(100000 + k));
            // Unanswered while the plug-in starts: the next round sends again.
            if (QTest::qWaitFor([&] { return !m.prox_reply.isEmpty(); }, 500))
                break;
        }
        QVERIFY(!m.prox_reply.isEmpty());
        m.user_code->setText("12345");
        QTRY_COMPARE(m.prox_reply, QStringLiteral("Keypad Pin must be 5 Characters"));

        // Save pads the code to six digits; the plug-in's answer to that goes to the panel.
        road.save();
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages().at(1),
                 cu::setMessage("050", "123456", "000102030405", "05"));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), QStringLiteral("012345"));
    }

    // What reaches "ProxCode": the code box's whole text on every change, by the program too.
    void codeTextsReachThePlugin()
    {
        Road road;
        addUser(road.site, "Ann", "Lee", "012", "445566");
        const QString record = road.folder.file("received.txt");
        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(plugin, {"--record", record}));
        QTRY_VERIFY_WITH_TIMEOUT(
            plugin.state() != QProcess::Running ||
                winmsg::IsWindow(
                    registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt()),
            30000);
        QCOMPARE(plugin.state(), QProcess::Running);
        QVERIFY(winmsg::IsWindow(
            registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt()));
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const auto received = [&] {
            QFile f(record);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
            lines.removeLast(); // after the last line end
            return lines;
        };
        struct Step
        {
            const char *what;
            std::function<void()> act;
            QStringList texts; // everything received so far
        };
        const QList<Step> steps = {
            {"selecting Ann sends her stored code", [&] { QVERIFY(road.pick("012")); }, {"445566"}},
            {"New User empties the box: the empty text",
             [&] { emit m.add_button->Click(); },
             {"445566", ""}},
            {"typing sends each text",
             [&] { QTest::keyClicks(m.user_code, "78"); },
             {"445566", "", "7", "78"}},
            {"Cancel empties the box",
             [&] { emit m.cancel->Click(); },
             {"445566", "", "7", "78", ""}},
        };
        for (const Step &step : steps) {
            step.act();
            QTRY_COMPARE_WITH_TIMEOUT(received(), step.texts, 10000);
        }
        QVERIFY(hand.shown.isEmpty());
    }

    // Another program posing as the plug-in: its answer never reaches a frame.
    void answerOfAnotherShapeIsIgnored()
    {
        QProcess impostor;
        auto end = qScopeGuard([&] {
            impostor.kill();
            impostor.waitForFinished(30000);
        });
        const QString injected = QStringLiteral("010203040506\r\n09ld00100D6\r\n");
        QVERIFY(startFakeProxPlugin(impostor, {"--answer", injected}));
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ida", "West", "052", QString(), {1});
        auto log = [&] {
            QFile file(road.folder.file("log.txt"));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Logged as not used, without the answer: it may carry a code's digits.
        auto logHas = [&] { return log().contains("Prox-card plug-in answer ignored"); };
        for (int k = 0; k < 60; ++k) {
            m.user_code->setText(QString::number(k));
            // Unanswered while the plug-in starts: the next round sends again.
            if (QTest::qWaitFor(logHas, 500))
                break;
        }
        QVERIFY(logHas());
        QVERIFY2(!log().contains("010203040506") && !log().contains("09ld"), qPrintable(log()));
        QCOMPARE(m.prox_reply, QString());

        m.user_code->setText("654321");
        QTest::qWait(200);
        road.save();
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(road.panel.waitForLines(2));
        QTest::qWait(100);
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages(),
                 (QStringList{cu::setMessage("052", "123456", cu::ClearedCodeField, "01"),
                              cu::setMessage("052", "123456", "060504030201", "01")}));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), QStringLiteral("654321"));
    }

    // A program under another key: even an answer of a usable shape leaves `prox_reply`.
    void answerFromAnotherKeyIsIgnored()
    {
        QProcess other;
        auto end = qScopeGuard([&] {
            other.kill();
            other.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(other, {"--key", "Other"}));
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(m.objApp);
        // Connected after the main window's own filter, so this runs once it has taken the message.
        QStringList seen;
        connect(m.objApp, &AppMessenger::NewMessage, &m,
                [&](const QString &from, const QString &text) {
                    if (from == "Other")
                        seen << text + " -> " + m.prox_reply;
                });
        AppMessenger sender;
        for (int k = 0; k < 60; ++k) {
            sender.send("Other", "123456");
            // Unanswered while the plug-in starts: the next round sends again.
            if (QTest::qWaitFor([&] { return !seen.isEmpty(); }, 500))
                break;
        }
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), QStringLiteral("010203040506 -> "));
        QCOMPARE(m.prox_reply, QString());
        QVERIFY(hand.shown.isEmpty());
    }

    void withoutPluginTheTypedCodeIsEncoded()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Hal", "Reed", "051", "12345", {});
        road.save();
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(m.prox_reply, QString());
        QCOMPARE(road.panel.messages().at(0),
                 cu::setMessage("051", "123456", "000000000000", "00"));
        // The field encodes exactly the six digits that are stored.
        QCOMPARE(road.panel.messages().at(1),
                 cu::setMessage("051", "123456", "000102030405", "00"));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), QStringLiteral("012345"));
    }

    // A reader that types: a long code keyed in at 0 to 10 ms a key, faster than the plug-in
    // answers, so several texts wait for their answers at once. Each answer still pairs with
    // its own text: the last is the answer to the whole code, and Save sends it.
    void longCodeTypedFasterThanThePluginAnswers()
    {
        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startListeningPlugin(plugin));
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(m.objApp);
        int sent = 0, answers = 0;
        connect(m.user_code, &QLineEdit::textChanged, &m, [&] { ++sent; });
        connect(m.objApp, &AppMessenger::NewMessage, &m, [&](const QString &from, const QString &) {
            if (from == "ProxCode")
                ++answers;
        });

        emit m.add_button->Click();
        road.fill("Vic", "Dane", "054", QString(), {2});
        const QString code = QStringLiteral("98765432");
        // The pause after each key; the last keys come with none between them.
        const int pauseMs[] = {0, 10, 0, 5, 0, 10, 0, 0};
        m.user_code->setFocus();
        for (int k = 0; k < code.size(); ++k) {
            QTest::keyClick(m.user_code, code[k].toLatin1());
            if (pauseMs[k] > 0)
                QTest::qWait(pauseMs[k]);
        }
        QCOMPARE(m.user_code->text(), code);
        QCOMPARE(sent, int(code.size()));
        QTRY_COMPARE_WITH_TIMEOUT(answers, sent, 15000);
        QCOMPARE(m.prox_reply, EncodeCodeDigits(code));

        road.save();
        QCOMPARE(hand.titles(), QStringList());
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages().at(1),
                 cu::setMessage("054", "123456", EncodeCodeDigits(code), "02"));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), code);
    }

    // A plug-in that answers late: its answer to one code comes after the next code is in the
    // box. That answer is the earlier code's, so Save sends nothing until the answer to the
    // code in the box has come, and then sends that one.
    void lateAnswerPairsWithItsOwnCode()
    {
        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.filePath("received.txt");
        QVERIFY(startListeningPlugin(plugin, {"--hold", "--record", record}));
        const auto received = [&] {
            QFile f(record);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
            lines.removeLast(); // after the last line end
            return lines;
        };
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        AppMessenger release; // lets the plug-in send its oldest held answer
        emit m.add_button->Click();
        road.fill("Wes", "Ford", "055", QString(), {1});

        const QString first = QStringLiteral("1234567"), second = QStringLiteral("7654321");
        m.user_code->setText(first);
        m.user_code->setText(second);
        QTRY_COMPARE_WITH_TIMEOUT(received(), (QStringList{first, second}), 10000);
        release.send("ProxCode", "next");
        QTRY_COMPARE_WITH_TIMEOUT(m.prox_reply, EncodeCodeDigits(first), 10000);

        road.save();
        QCOMPARE(hand.titles(), QStringList{"User Code Error..."});
        QVERIFY(hand.shown[0].text.contains("has not answered for exactly this code"));
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(m.cmdsave->isEnabled());

        release.send("ProxCode", "next");
        QTRY_COMPARE_WITH_TIMEOUT(m.prox_reply, EncodeCodeDigits(second), 10000);
        road.save();
        QCOMPARE(hand.shown.size(), 1);
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages(),
                 (QStringList{cu::setMessage("055", "123456", cu::ClearedCodeField, "01"),
                              cu::setMessage("055", "123456", EncodeCodeDigits(second), "01")}));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), second);
    }
};

QTEST_MAIN(PeoplePlugin)
#include "tst_people_plugin.moc"
