// The site file locked by another program while the panel is being programmed: Save, Edit and
// Delete say what happened, keep the form for a retry and log it. Each refused write waits
// for the engine's 5 s lock timeout. And a panel that answers late: a slow one is waited for,
// and the late answers of a save that timed out are credited to none of the next.
#include "tst_people_fixture.h"

#include "keyward/main_window/user_numbers.h"
#include "keyward/protocol/user_code_commands.h"

using namespace people_fixture;

namespace {

QByteArray reply(const QString &text)
{
    return ("00" + text + "\r\n").toLatin1();
}

// Another program's connection holding a write transaction open on the site file.
class SiteLock
{
public:
    explicit SiteLock(const QString &path, const char *begin = "BEGIN IMMEDIATE")
    {
        const QByteArray key = Password.toUtf8();
        ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                             nullptr) == SQLITE_OK &&
             sqlite3_key(m_db, key.constData(), int(key.size())) == SQLITE_OK &&
             sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SiteLock() { release(); }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    bool ok = false;

private:
    sqlite3 *m_db = nullptr;
};

QString logText(const Road &road)
{
    QFile log(road.folder.file(QStringLiteral("log.txt")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

class PeopleStore : public QObject
{
    Q_OBJECT
private slots:
    void newUserNotStoredIsReported()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        road.panel.codeSlots = false;
        road.panel.addAnswer("cu", reply("CU012"));
        emit m.add_button->Click();
        road.fill("Ann", "Smith", "012", "123456", {1});
        {
            SiteLock lock(road.site);
            QVERIFY(lock.ok);
            road.save();
        }
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QCOMPARE(hand.shown[0].text,
                 QStringLiteral("User Number '012' was sent to the Tavlin, but the site file could "
                                "not be written.\r\n\r\nReason: database is locked\r\n\r\nThe "
                                "Tavlin now holds this code. Make sure the site file can be "
                                "written, then click 'Save' again."));
        QVERIFY(hand.shown[0].modal);
        QVERIFY(logText(road).contains(
            "]  User 012 could not be stored in the site file: database is locked\r\n"));
        QVERIFY(users(road.site).isEmpty());
        // The form as it was, for another Save; the panel's answers show no "changed".
        QVERIFY(m.adding);
        QVERIFY(m.cmdsave->isEnabled() && m.cancel->isEnabled());
        QVERIFY(m.txtLastName->isEnabled() && !m.lstdata->isEnabled());
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Smith"));
        QCOMPARE(m.user_numbers->currentText(), QStringLiteral("012"));
        QVERIFY(m.area1_tick->isChecked());
        QTest::qWait(300);
        QCOMPARE(m.status_line->text(), QString());

        road.panel.clearRecords();
        road.save();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(users(road.site).size(), 1);
        QVERIFY(!m.cmdsave->isEnabled());
        QVERIFY(road.panel.waitForLines(2));
        // Once the master-code watch has ended (it empties the status line as it stops).
        QTRY_VERIFY(!m.check_master_code->isActive());
        road.panel.send(reply("CU012"));
        QTRY_COMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
    }

    void editNotStoredKeepsTheOldNumber()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566", "11000000");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("020"));
        emit m.cmdEdit->Click();
        m.user_numbers->setCurrentIndex(m.user_numbers->findText("021"));
        m.txtLastName->setText("Jonas");
        {
            SiteLock lock(road.site);
            QVERIFY(lock.ok);
            road.save();
        }
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QVERIFY(hand.shown[0].text.startsWith("User Number '021' was sent to the Tavlin"));
        QCOMPARE(users(road.site).value(0)["last_name"].toString(), QStringLiteral("Jones"));
        QVERIFY(m.editing && m.cmdsave->isEnabled());
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Jonas"));
        // The old number was cleared first, then the new one programmed.
        QCOMPARE(road.panel.messages().size(), 3);
        QCOMPARE(road.panel.messages().at(0), cu::deleteMessage("020", "123456"));

        road.panel.clearRecords();
        road.save();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(users(road.site).value(0)["user_number"].toString(), QStringLiteral("021"));
        QCOMPARE(road.panel.messages().size(), 3);
        QCOMPARE(road.panel.messages().at(0), cu::deleteMessage("020", "123456"));
    }

    void deleteNotDoneIsReported()
    {
        Road road;
        addUser(road.site, "Dee", "Lane", "012");
        addUser(road.site, "Eve", "Moss", "013");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("012"));
        auto answerYes = [&] {
            QTimer::singleShot(0, [&] {
                m.findChild<QDialog *>("delete_users")->findChild<QPushButton *>("yes")->click();
            });
        };
        {
            SiteLock lock(road.site);
            QVERIFY(lock.ok);
            answerYes();
            emit m.delete_->Click();
        }
        QCOMPARE(hand.titles(), QStringList{"Delete Error..."});
        QCOMPARE(hand.shown[0].text,
                 QStringLiteral("User Number '012' was deleted from the Tavlin, but the site file "
                                "could not be written.\r\n\r\nReason: database is locked\r\n\r\n"
                                "The Tavlin no longer holds this code. Make sure the site file "
                                "can be written, then click 'Delete User' again."));
        QVERIFY(logText(road).contains(
            "]  User 012 could not be deleted from the site file: database is locked\r\n"));
        QCOMPARE(users(road.site).size(), 2);
        QVERIFY(m.cmdEdit->isEnabled() && m.delete_->isEnabled());
        // The panel's answer, which had the row deleted, shows no "changed".
        QTest::qWait(300);
        QCOMPARE(m.status_line->text(), QString());

        answerYes();
        emit m.delete_->Click();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(road.entries(), QStringList{"Eve Moss (User 013)"});
        QVERIFY(road.panel.waitForLines(2));
    }

    // Held exclusively, the file cannot even be read: Save and Delete send nothing, say the
    // file is in use, and keep the form and the person; once it is free they go through.
    void exclusiveLockIsNotARemovedRow()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("020"));
        emit m.cmdEdit->Click();
        m.txtLastName->setText("Jonas");
        {
            SiteLock lock(road.site, "BEGIN EXCLUSIVE");
            QVERIFY(lock.ok);
            road.save();
        }
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QVERIFY2(hand.shown[0].text.startsWith("The site file is in use by another program, so "
                                               "'Bob Jonas' (User 020) could not be read"),
                 qPrintable(hand.shown[0].text));
        QVERIFY(hand.shown[0].text.contains("Nothing was sent to the Tavlin"));
        QVERIFY(!hand.shown[0].text.contains("removed"));
        QVERIFY(road.panel.lines().isEmpty());
        QVERIFY(m.editing && m.cmdsave->isEnabled());
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Jonas"));
        road.save();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(users(road.site).value(0)["last_name"].toString(), QStringLiteral("Jonas"));

        road.panel.clearRecords();
        QVERIFY(road.pick("020"));
        auto answerYes = [&] {
            QTimer::singleShot(0, [&] {
                m.findChild<QDialog *>("delete_users")->findChild<QPushButton *>("yes")->click();
            });
        };
        {
            SiteLock lock(road.site, "BEGIN EXCLUSIVE");
            QVERIFY(lock.ok);
            answerYes();
            emit m.delete_->Click();
        }
        QCOMPARE(hand.titles(), (QStringList{"Save Error...", "Delete Error..."}));
        QVERIFY2(hand.shown[1].text.startsWith("The site file is in use by another program"),
                 qPrintable(hand.shown[1].text));
        QVERIFY(road.panel.lines().isEmpty());
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(m.txtFirstName->text(), QStringLiteral("Bob"));
        QVERIFY(m.delete_->isEnabled());
        answerYes();
        emit m.delete_->Click();
        QCOMPARE(hand.shown.size(), 2);
        QVERIFY(users(road.site).isEmpty());
    }

    // A panel that takes seconds to answer: the save waits for the answer to its code.
    void slowPanelIsWaitedFor()
    {
        Road road;
        road.panel.answerDelayMs = 2500;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ann", "Smith", "012", "123456", {1});
        road.save();
        QVERIFY(hand.shown.isEmpty());
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
        QCOMPARE(road.panel.heldCodes.value("012"), QStringLiteral("010203040506"));
    }

    // A save the panel did not answer in time: its late answers say no "changed", the late
    // acceptance of its code is told as the Tavlin's taking it after all, and the next save,
    // over a link opened anew, is stored or refused only on its own answers.
    void lateAnswersBelongToTheSaveThatTimedOut()
    {
        Road road;
        road.panel.silent = true;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ann", "Smith", "012", "123456", {1});
        road.save();
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QVERIFY(hand.shown[0].text.startsWith("The Tavlin did not answer the code sent for"));

        // The late answer to the first frame: no "changed", no message.
        road.panel.send(reply("CU012"));
        QTest::qWait(300);
        QCOMPARE(m.status_line->text(), QString());
        // The master-code watch empties the status line; the footer timer would still run.
        QVERIFY(!m.footer_clear_timer->isActive());
        QCOMPARE(hand.shown.size(), 1);
        // The late answer to the code frame: told, and still no "changed".
        road.panel.send(reply("CU012"));
        QTRY_COMPARE(hand.shown.size(), 2);
        QCOMPARE(hand.shown[1].title, QStringLiteral("Late Tavlin Answer..."));
        QCOMPARE(m.status_line->text(), QString());
        QVERIFY(!m.footer_clear_timer->isActive());
        QVERIFY(users(road.site).isEmpty());

        // The next save, whose code the panel refuses.
        road.panel.silent = false;
        road.panel.codeSlots = false;
        int frames = 0;
        road.panel.answer = [&](const QString &) {
            return ++frames == 1 ? reply("CU012") : reply("CU255");
        };
        const int links = road.panel.connectionCount();
        road.save();
        QTRY_COMPARE(hand.shown.size(), 3);
        QCOMPARE(hand.shown[2].title, QStringLiteral("User Code Denied..."));
        QVERIFY(hand.shown[2].text.contains("The site file was not changed."));
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(!m.status_line->text().contains("was changed"));
        QVERIFY(!m.footer_clear_timer->isActive());
        QVERIFY(m.adding && m.cmdsave->isEnabled());
        // Its refusal named no number and may have been another's: the one after opens the
        // link anew as well, and is stored on its own answers.
        road.panel.codeSlots = true;
        road.save();
        QCOMPARE(road.panel.connectionCount(), links + 1);
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
    }
};

QTEST_MAIN(PeopleStore)
#include "tst_people_store_slow.moc"
