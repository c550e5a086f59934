// The site file locked by another program while the panel is being programmed: Save, Edit and
// Delete say what happened, keep the form for a retry and log it. Each refused write waits
// for the engine's 5 s lock timeout. And a panel that answers late: a slow one is waited for,
// and the late answers of a save that timed out are credited to none of the next.
#include "tst_people_fixture.h"

#include "keyward/main_window/user_numbers.h"
#include "keyward/protocol/user_code_commands.h"

using namespace people_fixture;

namespace {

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

// Another program takes the site file's write lock as the first frame reaches the panel: after
// the save has found the file writable, before it stores.
class LockAtFirstFrame
{
public:
    LockAtFirstFrame(FakePanel &panel, const QString &site)
    {
        m_taking = QObject::connect(&panel, &FakePanel::lineReceived, &panel, [this, site] {
            if (!m_lock)
                m_lock = std::make_unique<SiteLock>(site);
        });
    }
    ~LockAtFirstFrame() { QObject::disconnect(m_taking); }
    bool ok() const { return m_lock && m_lock->ok; }

private:
    std::unique_ptr<SiteLock> m_lock;
    QMetaObject::Connection m_taking;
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
            LockAtFirstFrame lock(road.panel, road.site);
            road.save();
            QVERIFY(lock.ok());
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
            LockAtFirstFrame lock(road.panel, road.site);
            road.save();
            QVERIFY(lock.ok());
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
            LockAtFirstFrame lock(road.panel, road.site);
            answerYes();
            emit m.delete_->Click();
            QVERIFY(lock.ok());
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
        // The row still holds its number: nobody else can be saved under it.
        QVERIFY(!isItemEnabled(*m.user_numbers, 12));
        emit m.add_button->Click();
        QVERIFY(!isItemEnabled(*m.user_numbers, 12));
        emit m.cancel->Click();
        QVERIFY(road.pick("012"));

        answerYes();
        emit m.delete_->Click();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(road.entries(), QStringList{"Eve Moss (User 013)"});
        QVERIFY(road.panel.waitForLines(2));
        // Gone from the file, the number is free again.
        QVERIFY(isItemEnabled(*m.user_numbers, 12));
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

    // Locked by another program before the first frame, whether it holds the file to itself
    // or only its write lock: a new person, an edit and a delete send nothing, say so and keep
    // the form and the person; once the file is free the same click goes through.
    void lockedBeforeTheFirstFrameSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("begin");
        QTest::addColumn<QString>("what");
        QTest::newRow("new person, exclusive") << QByteArray("BEGIN EXCLUSIVE") << "new";
        QTest::newRow("new person, write lock") << QByteArray("BEGIN IMMEDIATE") << "new";
        QTest::newRow("edit, write lock") << QByteArray("BEGIN IMMEDIATE") << "edit";
        QTest::newRow("delete, write lock") << QByteArray("BEGIN IMMEDIATE") << "delete";
    }
    void lockedBeforeTheFirstFrameSendsNothing()
    {
        QFETCH(QByteArray, begin);
        QFETCH(QString, what);
        Road road;
        addUser(road.site, "Dee", "Lane", "012", "445566");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const bool deleting = what == "delete";
        if (what == "new") {
            emit m.add_button->Click();
            road.fill("Ann", "Smith", "013", "123456", {1});
        } else {
            QVERIFY(road.pick("012"));
            if (!deleting) {
                emit m.cmdEdit->Click();
                m.txtLastName->setText("Lake");
            }
        }
        const QString who = what == "new"    ? QStringLiteral("'Ann Smith' (User 013)")
                            : what == "edit" ? QStringLiteral("'Dee Lake' (User 012)")
                                             : QStringLiteral("'Dee Lane' (User 012)");
        const auto act = [&] {
            if (deleting) {
                QTimer::singleShot(0, [&] {
                    m.findChild<QDialog *>("delete_users")
                        ->findChild<QPushButton *>("yes")
                        ->click();
                });
                emit m.delete_->Click();
            } else {
                road.save();
            }
        };
        const QList<QVariantMap> before = users(road.site);
        {
            SiteLock lock(road.site, begin.constData());
            QVERIFY(lock.ok);
            act();
        }
        QCOMPARE(hand.titles(), QStringList{deleting ? "Delete Error..." : "Save Error..."});
        QCOMPARE(hand.shown[0].text,
                 QStringLiteral("The site file is in use by another program, so ") + who +
                     (deleting ? QStringLiteral(" could not be deleted from it.")
                               : QStringLiteral(" could not be stored in it.")) +
                     QStringLiteral("\r\n\r\nNothing was sent to the Tavlin and the site file "
                                    "was not changed. ") +
                     (deleting ? QStringLiteral("Click 'Delete User' again once the other "
                                                "program has finished.")
                               : QStringLiteral("What you entered is kept: click 'Save' again "
                                                "once the other program has finished.")));
        QVERIFY(logText(road).contains("could not be written to the site file: nothing was sent"));
        QTest::qWait(200);
        QVERIFY(road.panel.lines().isEmpty());
        QCOMPARE(users(road.site), before);
        QVERIFY(!QFile::exists(road.folder.file("save_in_progress.txt")));
        if (deleting) {
            QCOMPARE(m.txtLastName->text(), QStringLiteral("Lane"));
            QVERIFY(m.delete_->isEnabled());
        } else {
            QVERIFY(m.cmdsave->isEnabled() && m.txtLastName->isEnabled());
            QCOMPARE(m.txtLastName->text(), what == "new" ? "Smith" : "Lake");
        }

        // Free again: the same click goes through.
        act();
        QCOMPARE(hand.shown.size(), 1);
        QVERIFY(road.panel.waitForLines(1));
        if (what == "new")
            QTRY_COMPARE(users(road.site).size(), 2);
        else if (what == "edit")
            QTRY_COMPARE(users(road.site).value(0)["last_name"].toString(), "Lake");
        else
            QTRY_VERIFY(users(road.site).isEmpty());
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
