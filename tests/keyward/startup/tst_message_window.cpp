#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "tests/support/program_folder.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

QImage imageOf(const QLabel *label)
{
    return label->pixmap().toImage();
}

// Runs `f` inside the modal loop that the next exec() starts.
template<class F> void whileModal(F f)
{
    QTimer::singleShot(0, f);
}

} // namespace

class MessageWindow : public QObject
{
    Q_OBJECT

private slots:
    void designState()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        QVERIFY(!ctx.messageLoaded());
        message &m = ctx.messageWindow();
        QVERIFY(ctx.messageLoaded());
        QCOMPARE(&ctx.messageWindow(), &m); // one instance
        QCOMPARE(m.windowTitle(), QStringLiteral("Keyward..."));
        QCOMPARE(m.mess->text(), QStringLiteral("message"));
        QCOMPARE(m.Label1->text(), QString());
        QCOMPARE(m.ok->text(), QStringLiteral("OK"));
        QCOMPARE(m.size(), QSize(421, 254));
        QCOMPARE(m.minimumSize(), m.maximumSize());
        QCOMPARE(m.Image1->geometry(), QRect(16, 56, 56, 56));
        QCOMPARE(m.ok->geometry(), QRect(320, 192, 73, 25));
        for (const char *name :
             {"Label1", "mess", "Image1", "Image2", "Image3", "Image4", "Image5", "Timer1", "ok"})
            QVERIFY2(m.findChild<QObject *>(QLatin1String(name)), name);

        // Image1 starts as the warning picture; the four holders differ and lie out of sight.
        QCOMPARE(imageOf(m.Image1), imageOf(m.Image3));
        const QList<QLabel *> holders{m.Image2, m.Image3, m.Image4, m.Image5};
        for (int i = 0; i < holders.size(); ++i) {
            QVERIFY(!imageOf(holders[i]).isNull());
            QVERIFY(holders[i]->y() >= m.height());
            for (int j = i + 1; j < holders.size(); ++j)
                QVERIFY(imageOf(holders[i]) != imageOf(holders[j]));
        }
    }

    void titleBandOnce()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        message &m = ctx.messageWindow();
        m.setWindowTitle(QStringLiteral("Login Error..."));
        QVERIFY(m.Timer1->isActive());
        QCOMPARE(m.Timer1->interval(), 300);
        QCOMPARE(m.Label1->text(), QString());
        QTRY_COMPARE(m.Label1->text(), QStringLiteral("Login Error..."));
        QVERIFY(!m.Timer1->isActive());
        // A later caption changes the caption bar only.
        m.setWindowTitle(QStringLiteral("Connection..."));
        QTest::qWait(400);
        QCOMPARE(m.windowTitle(), QStringLiteral("Connection..."));
        QCOMPARE(m.Label1->text(), QStringLiteral("Login Error..."));
    }

    void modalWaitsForOkAndUnloads()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        const QString text =
            QStringLiteral("Invaild username or password.\r\n\r\nPlease check your "
                           "username and password and try again.");
        QImage stop;
        bool seen = false;
        whileModal([&] {
            message &m = ctx.messageWindow();
            stop = imageOf(m.Image2);
            seen = m.isVisible() && m.isModal() && m.windowTitle() == "Login Error..." &&
                   m.mess->text() == text && imageOf(m.Image1) == stop;
            m.ok->click();
        });
        showMessage(ctx, QStringLiteral("Login Error..."), text, MessagePicture::Stop, true);
        QVERIFY(seen);
        QVERIFY(!ctx.messageLoaded());

        // Loaded anew: design state again, warning picture unless a caller copies a holder.
        seen = false;
        whileModal([&] {
            message &m = ctx.messageWindow();
            seen = imageOf(m.Image1) == imageOf(m.Image3) && m.Label1->text().isEmpty() &&
                   m.mess->text() == "second";
            m.ok->click();
        });
        showMessage(ctx, QStringLiteral("Second..."), QStringLiteral("second"));
        QVERIFY(seen);
    }

    void picturesByName_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("holder");
        QTest::newRow("stop") << int(MessagePicture::Stop) << "Image2";
        QTest::newRow("warning") << int(MessagePicture::Warning) << "Image3";
        QTest::newRow("cross") << int(MessagePicture::Cross) << "Image4";
        QTest::newRow("tick") << int(MessagePicture::Tick) << "Image5";
    }
    void picturesByName()
    {
        QFETCH(int, picture);
        QFETCH(QString, holder);
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        showMessage(ctx, QStringLiteral("Title..."), QStringLiteral("Text"),
                    MessagePicture(picture), false);
        message &m = ctx.messageWindow();
        QCOMPARE(imageOf(m.Image1), imageOf(m.findChild<QLabel *>(holder)));
        QTRY_COMPARE(m.Label1->text(), QStringLiteral("Title..."));
        QDir().mkpath(QStringLiteral(KW_ARTEFACT_DIR));
        m.grab().save(
            QStringLiteral(KW_ARTEFACT_DIR "/message_%1.png").arg(QTest::currentDataTag()));
        m.ok->click();
    }

    void modelessReturnsAtOnce()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        showMessage(ctx, QStringLiteral("Tavlin..."), QStringLiteral("User Code Denied..."),
                    MessagePicture::Cross, false);
        QPointer<message> first = &ctx.messageWindow();
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());

        // A modal caller meanwhile uses the same window and waits for its "OK".
        bool same = false;
        whileModal([&] {
            same = &ctx.messageWindow() == first.data() && first->mess->text() == "modal";
            first->ok->click();
        });
        showMessage(ctx, QStringLiteral("Save..."), QStringLiteral("modal"));
        QVERIFY(same);
        QVERIFY(!ctx.messageLoaded());
        QTRY_VERIFY(first.isNull());

        // A modeless one closed by "OK" is gone at once for every later caller.
        showMessage(ctx, QStringLiteral("A..."), QStringLiteral("a"), MessagePicture::Tick, false);
        QPointer<message> second = &ctx.messageWindow();
        second->ok->click();
        QVERIFY(!ctx.messageLoaded());
        message &third = ctx.messageWindow();
        QVERIFY(&third != second.data());
        QCOMPARE(imageOf(third.Image1), imageOf(third.Image3));
        QTRY_VERIFY(second.isNull());
        QVERIFY(ctx.messageLoaded());

        // Escape closes it like "OK".
        third.show();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QTest::keyClick(&third, Qt::Key_Escape);
        QVERIFY(!ctx.messageLoaded());
    }
};

QTEST_MAIN(MessageWindow)
#include "tst_message_window.moc"
