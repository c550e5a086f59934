/*
 * Drives the change_pass window over a freshly set up site file: each test builds the window over
 * m_site, fills the current password box and the two new ones, presses OK, and checks the message
 * shown and the KW_logins rows read back. init and cleanup build and remove the folder, context
 * and site around every test slot, so each slot starts from a site whose first login's password is
 * quilt. logins and firstPassword read the table again on every call, so a check made after a
 * click sees what was actually stored. Passwords are checked through dao::verifyPassword, because
 * the stored column does not hold the typed text.
 */
#include "keyward/startup/change_password_window.h"
#include "keyward/startup/program_context.h"
#include "tests/keyward/startup/tst_logins_support.h"
#include "tests/support/program_folder.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Exact text of the refusal shown when the current password does not verify. The CRLF pairs are
// part of the compared text.
const QString WrongCurrent = QStringLiteral(
    "The current password you entered does not match with the current password that is being "
    "used.\r\n\r\nPlease check your current password and try again.");
// Refusal text for two new boxes that differ; several data rows share it.
const QString Mismatch = QStringLiteral(
    "Your New Passwords don't match.\r\n\r\nPlease check your new passwords match and try again.");

} // namespace

class ChangePassword : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // The context that every window and MessageHand in this class is built over; setUpSite
    // replaces it for each slot.
    std::unique_ptr<ProgramContext> m_ctx;
    // Path of the site file under test. setUpSite fills it in and the helpers read from it.
    QString m_site;

    QStringList logins() const
    {
        // Each row comes back as the listed columns joined by '|', so the password is the second
        // section. The query has no ORDER BY.
        return testsite::rows(
            m_site, QStringLiteral("Select * from KW_logins"),
            {QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("type")});
    }
    // Takes the middle field of row 0. On an empty table value(0) gives an empty string, so this
    // returns empty instead of failing.
    QString firstPassword() const { return logins().value(0).section(QLatin1Char('|'), 1, 1); }

    // Types the three boxes and presses OK; returns the message shown.
    std::unique_ptr<MessageHand> change(change_pass &w, const QString &current, const QString &one,
                                        const QString &two)
    {
        w.current_pass->setText(current);
        w.new_pass1->setText(one);
        w.new_pass2->setText(two);
        // The expectation is set up before the click, because the message may be shown while
        // click() is still running.
        auto seen = expectMessage(*m_ctx);
        w.login->click();
        // Ownership passes to the caller, which reads the hand after the click, often through
        // QTRY_ so that a message shown a little later is still caught.
        return seen;
    }

private slots:
    // Runs before every slot, giving each one a fresh folder, context and site. A failure here
    // fails the slot before its body runs.
    void init() { QVERIFY(testsite::setUpSite(m_folder, m_ctx, m_site)); }
    // Runs after every slot, so no site or context is carried into the next one.
    void cleanup() { testsite::tearDownSite(m_folder, m_ctx); }

    void changesTheDefaultLoginsPassword()
    {
        change_pass w(*m_ctx, m_site);
        w.show();
        QCOMPARE(w.Label7->text(), "quilt");
        // Nothing of the stored password is held in the window.
        const QString stored = firstPassword();
        // The last twelve characters of the stored value act as a sample: a label that showed the
        // stored text would contain them. The label's object name is printed if the check fails.
        for (auto *l : w.findChildren<QLabel *>())
            QVERIFY2(!l->text().contains(stored.right(12)), qPrintable(l->objectName()));
        QVERIFY(w.Label11->text().isEmpty());

        // The window has closed before the success is told, and the tick shows with it.
        w.current_pass->setText("quilt");
        w.new_pass1->setText("Fresh pw 7");
        w.new_pass2->setText("Fresh pw 7");
        // Starts true, so the check below fails if the callback never runs.
        bool openAtMessage = true;
        // The callback runs while the message is being shown, so it records whether the window was
        // visible at that moment, not after click() returns.
        MessageHand seen(*m_ctx, [&](message &) { openAtMessage = w.isVisible(); });
        w.login->click();
        QCOMPARE(seen.titles(), QStringList{"Successful..."});
        QCOMPARE(seen.text(), "Your password has been successfully changed.");
        QCOMPARE(int(seen.picture()), int(MessagePicture::Tick));
        // shown[0] is the only message: the titles check above matched a one-element list.
        QVERIFY(seen.shown[0].modal);
        QVERIFY(!openAtMessage);
        // Accepted shows that the dialog closed by accepting, not merely by being hidden.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());

        const QString now = firstPassword();
        // The old password must no longer verify against the new stored value, and the new one
        // must.
        QVERIFY(!dao::verifyPassword("quilt", now));
        QVERIFY(dao::verifyPassword("Fresh pw 7", now));
        // No column of the table holds anything of what was typed.
        for (const QString &row : logins())
            QVERIFY(!row.contains("Fresh") && !row.contains("pw 7"));
        // A successful change writes nothing to log.txt.
        QVERIFY(!QFile::exists(m_folder->file("log.txt")));
    }

    void refusalsWriteNothing_data()
    {
        // Each row types current, one and two into the three boxes and expects text as the refusal
        // message.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong current") << "wrong"
                                       << "a"
                                       << "a" << WrongCurrent;
        // Case and a trailing blank each make the current password wrong: it is compared exactly,
        // with no trimming or case folding.
        QTest::newRow("current in another case") << "Quilt"
                                                 << "a"
                                                 << "a" << WrongCurrent;
        QTest::newRow("current with a blank") << "quilt "
                                              << "a"
                                              << "a" << WrongCurrent;
        // From here the current password is right, so only the mismatch between the new boxes can
        // cause the refusal.
        QTest::newRow("new ones differ") << "quilt"
                                         << "abc"
                                         << "abd" << Mismatch;
        // abc and ABC count as different, so the new boxes are compared case for case.
        QTest::newRow("new ones differ in case") << "quilt"
                                                 << "abc"
                                                 << "ABC" << Mismatch;
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, current);
        QFETCH(QString, one);
        QFETCH(QString, two);
        QFETCH(QString, text);
        // Snapshot taken before the click and compared at the end, to show that the refusal wrote
        // nothing.
        const QStringList before = logins();
        change_pass w(*m_ctx, m_site);
        w.show();
        auto seen = change(w, current, one, two);
        // QTRY_ waits in case the message appears after click() returns.
        QTRY_COMPARE(seen->text(), text);
        QCOMPARE(seen->title(), "Error...");
        // On a refusal the window stays open with the typed text in place, ready to be corrected.
        QVERIFY(w.isVisible());
        QCOMPARE(w.current_pass->text(), current);
        QCOMPARE(w.new_pass2->text(), two);
        QCOMPARE(logins(), before);
    }

    void onlyTheFirstRowChanges()
    {
        dao::Database db = testsite::open(m_site);
        // Anna's row goes in after the default row, so she is row 1 and the first row is still the
        // default login.
        db.Execute("INSERT INTO KW_logins (username, password, type) VALUES (?, ?, ?)",
                   {"anna", dao::hashPassword("anna pw"), "Supervisor"});
        // Anna's whole row before any change.
        const QString annaBefore = logins().value(1);
        change_pass w(*m_ctx, m_site);
        w.show();
        // Anna's password is not the first login's.
        auto seen = change(w, "anna pw", "x", "x");
        QTRY_COMPARE(seen->text(), WrongCurrent);
        // Two empty boxes store the empty password.
        seen = change(w, "quilt", "", "");
        QTRY_COMPARE(seen->title(), "Successful...");
        QVERIFY(dao::verifyPassword("", firstPassword()));
        // Row 1 is unchanged, so the change wrote only to the first row.
        QCOMPARE(logins().value(1), annaBefore);
    }

    // A change that cannot be stored says so and leaves the window open; once the file can be
    // written again the same OK stores it.
    void aFailedStoreSaysSoAndStaysOpen()
    {
        // Stored value before the attempt; it must still be there after the failed store.
        const QString before = firstPassword();
        change_pass w(*m_ctx, m_site);
        w.show();
        // From here the site file cannot be written, so the store started by OK fails.
        QVERIFY(testsite::blockWrites(m_site));
        auto seen = change(w, "quilt", "new one", "new one");
        // Waits for any message to arrive, then checks that it was the error and not the success.
        QTRY_VERIFY(!seen->title().isEmpty());
        QCOMPARE(seen->title(), "Error...");
        // Only the start of the text is fixed. The reason in brackets comes from the failed write.
        QVERIFY2(seen->text().startsWith("Your password could not be changed: the site file "
                                         "could not be written ("),
                 qPrintable(seen->text()));
        QVERIFY(w.isVisible());
        // The new password stays typed, so the same OK can be pressed again.
        QCOMPARE(w.new_pass1->text(), "new one");
        // Writes are allowed again before the table is read back, because a blocked site file
        // cannot be read either.
        QVERIFY(testsite::unblockWrites(m_site));
        QCOMPARE(firstPassword(), before);
        // The failure is logged, without anything that was typed.
        QFile log(m_folder->file("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains("Password of the first login not changed in the site file: "),
                 qPrintable(logged));
        QVERIFY(!logged.contains("new one"));

        // The same OK on the same window, now that writes work, stores the change.
        seen = change(w, "quilt", "new one", "new one");
        QTRY_COMPARE(seen->title(), "Successful...");
        QVERIFY(dao::verifyPassword("new one", firstPassword()));
    }

    // The three password boxes never show their text; the hidden name boxes are plain.
    void passwordBoxesAreMasked()
    {
        change_pass w(*m_ctx, m_site);
        w.show();
        // All three password boxes must be masked and enabled. The box's object name is printed if
        // the check fails.
        for (QLineEdit *box : {w.current_pass, w.new_pass1, w.new_pass2}) {
            QVERIFY2(box->echoMode() == QLineEdit::Password, qPrintable(box->objectName()));
            QVERIFY(box->isEnabled());
        }
        // Only the password boxes are masked; these two keep Normal echo.
        for (QLineEdit *box : {w.current_user, w.txtnewuser})
            QCOMPARE(box->echoMode(), QLineEdit::Normal);
        // Still masked after a refusal.
        auto seen = change(w, "wrong", "a", "a");
        QTRY_COMPARE(seen->text(), WrongCurrent);
        for (QLineEdit *box : {w.current_pass, w.new_pass1, w.new_pass2})
            QCOMPARE(box->echoMode(), QLineEdit::Password);
    }

    void noFirstLoginRefusesTheChange()
    {
        // Empties KW_logins, so there is no first login to compare against.
        testsite::open(m_site).Execute("DELETE FROM KW_logins");
        change_pass w(*m_ctx, m_site);
        w.show();
        // With no first login even an empty current password is refused, and nothing is added to
        // the empty table.
        auto seen = change(w, "", "a", "a");
        QTRY_COMPARE(seen->text(), WrongCurrent);
        QVERIFY(logins().isEmpty());

        // A site path that does not exist: the window is still built over it, and the change gets
        // the same wrong-current refusal, not some other error.
        change_pass missing(*m_ctx, m_folder->file("databases/gone.mdb"));
        seen = change(missing, "quilt", "a", "a");
        QTRY_COMPARE(seen->text(), WrongCurrent);
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// one.
QTEST_MAIN(ChangePassword)
#include "tst_change_password.moc"
