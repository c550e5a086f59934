// A code typed key by key at a person's speed, with the fake prox-card plug-in answering each
// text as a separate process: the answers pair with their own texts, and none reaches the log.
#include "tst_people_fixture.h"

#include "keyward/base/app_messenger.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"
#include "platform/registry/registry.h"
#include "platform/winmsg/winmsg.h"
#include "tests/support/postwick2.h"

#include <QProcess>

using namespace people_fixture;

class PeoplePluginSlow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(registerPostwick2ForTests()); }

    // The plug-in's answers to the first digits of a long code are of no use (a field of fewer
    // than twelve characters); each still answers its own text, so the last one is the answer
    // to the whole code and Save sends it.
    void longCodeTypedAtPersonsSpeed()
    {
        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(plugin));
        QTRY_VERIFY_WITH_TIMEOUT(
            plugin.state() != QProcess::Running ||
                winmsg::IsWindow(
                    registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt()),
            30000);
        QCOMPARE(plugin.state(), QProcess::Running);

        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(m.objApp);
        int answers = 0;
        connect(m.objApp, &AppMessenger::NewMessage, &m, [&](const QString &from, const QString &) {
            if (from == "ProxCode")
                ++answers;
        });

        emit m.add_button->Click();
        road.fill("Una", "Hart", "053", QString(), {1});
        const QString code = QStringLiteral("98765432");
        m.user_code->setFocus();
        for (QChar digit : code) {
            QTest::keyClick(m.user_code, digit.toLatin1());
            QTest::qWait(200);
        }
        QCOMPARE(m.user_code->text(), code);
        QTRY_COMPARE_WITH_TIMEOUT(answers, int(code.size()), 15000);
        QCOMPARE(m.prox_reply, EncodeCodeDigits(code));

        road.save();
        QCOMPARE(hand.shown.size(), 0);
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages().at(1),
                 cu::setMessage("053", "123456", EncodeCodeDigits(code), "01"));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), code);

        // The answers not used are logged as such, but neither they nor the typed digits are.
        QFile file(road.folder.file("log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(file.readAll());
        QVERIFY(log.contains("Prox-card plug-in answer ignored"));
        QStringList secrets;
        for (qsizetype n = 1; n <= code.size(); ++n) {
            if (n >= 3)
                secrets << code.left(n);
            secrets << EncodeCodeDigits(code.left(n));
        }
        for (const QString &secret : secrets)
            QVERIFY2(!log.contains(secret), qPrintable(secret + " in\n" + log));
    }
};

QTEST_MAIN(PeoplePluginSlow)
#include "tst_people_plugin_slow.moc"
