/*
 * Tests the settings window against a site file set up anew for each test. init builds the folder,
 * context and site through testsite::setUpSite, and cleanup tears them down, once per data row.
 * open() shows a window whose reconnect callback only counts calls in m_reconnects, so a test can
 * see whether OK asked for a reconnect. Tests type into the boxes, press OK or Cancel, and read
 * the site file back through stored or raw, after setStored has prepared a value where needed.
 * Messages are watched with MessageHand, or with expectMessage where the test must wait for the
 * message to appear.
 */
#include "keyward/startup/program_context.h"
#include "keyward/startup/settings_window.h"
#include "tests/keyward/startup/tst_logins_support.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

class Settings : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Declared after m_folder, so if both are still set when the object is destroyed, the context
    // goes before the folder.
    std::unique_ptr<ProgramContext> m_ctx;
    QString m_site;
    // Counts calls of the callback given to each window; init sets it back to zero for every test
    // and data row.
    int m_reconnects = 0;

    std::unique_ptr<settings> open()
    {
        // When open is called again while w already holds a window, as at 557, the new window is
        // built before the old one is deleted on assignment.
        auto w = std::make_unique<settings>(*m_ctx, m_site, [this] { ++m_reconnects; });
        w->show();
        return w;
    }
    QString stored(const QString &table, const QString &field) const
    {
        // Returns the first value of field over all rows of table; with no rows, value(0) gives an
        // empty string, so a missing row reads as "".
        return testsite::rows(m_site, QStringLiteral("Select * from ") + table, {field}).value(0);
    }
    QVariant raw(const QString &table, const QString &field) const
    {
        return testsite::open(m_site).OpenRecordset(table).Field(field);
    }
    void setStored(const QString &table, const QString &field, const QVariant &value)
    {
        // There is no WHERE clause, so every row of table gets value; it is passed as a bound
        // parameter, which lets a null QVariant be stored.
        testsite::open(m_site).Execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, field),
                                       {value});
    }

private slots:
    void init()
    {
        // A failing init keeps the test function from running for that row.
        QVERIFY(testsite::setUpSite(m_folder, m_ctx, m_site));
        m_reconnects = 0;
    }
    void cleanup() { testsite::tearDownSite(m_folder, m_ctx); }

    void loadShowsTheNewSitesSettings()
    {
        auto w = open();
        // These are the values a freshly set-up site holds; the code box masks what it shows.
        QCOMPARE(w->ip_address->text(), "192.168.0.251");
        QCOMPARE(w->port_number->text(), "2101");
        QCOMPARE(w->master_code->text(), "583914");
        QCOMPARE(w->master_code->echoMode(), QLineEdit::Password);
        QCOMPARE(w->show_codes->currentText(), "Yes");
        QCOMPARE(w->date_format->currentText(), "DD/MM/YY");
        QCOMPARE(w->date_format->count(), 4);
        // The site starts without a KW_Future row (emailIsStoredOnlyWhereARowExists reads none
        // back), and the e-mail box is hidden here.
        QVERIFY(w->email_address->isHidden());
    }

    void showCodesFollowsTheStoredValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        // Only "1" shows Yes; "2", empty text and null all show No.
        QTest::newRow("1") << QVariant("1") << "Yes";
        QTest::newRow("2") << QVariant("2") << "No";
        QTest::newRow("empty") << QVariant("") << "No";
        QTest::newRow("no value") << QVariant() << "No";
    }
    void showCodesFollowsTheStoredValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        setStored("KW_master_codes", "show_code1", value);
        auto w = open();
        QCOMPARE(w->show_codes->currentText(), shown);
        w->ok_button->click();
        // OK writes "1" for Yes and "2" for No, so empty text and null come back as "2".
        QCOMPARE(stored("KW_master_codes", "show_code1"), shown == "Yes" ? "1" : "2");
    }

    void okStoresWithDefaultsAndZeroFill_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("storedIp");
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("storedCode");
        // An empty IP and port fall back to the new site's values; an empty code is stored empty.
        QTest::newRow("empty boxes") << ""
                                     << ""
                                     << ""
                                     << "192.168.0.251"
                                     << "2101"
                                     << "";
        // The code is zero-filled to six digits: "1234" is stored as "001234" and "7" as "000007";
        // six digits are kept as typed.
        QTest::newRow("four digits") << "10.0.0.7"
                                     << "3001"
                                     << "1234"
                                     << "10.0.0.7"
                                     << "3001"
                                     << "001234";
        QTest::newRow("one digit") << "h"
                                   << "1"
                                   << "7"
                                   << "h"
                                   << "1"
                                   << "000007";
        QTest::newRow("six digits") << "h"
                                    << "1"
                                    << "000123"
                                    << "h"
                                    << "1"
                                    << "000123";
        QTest::newRow("highest port") << "h"
                                      << "65535"
                                      << "000000"
                                      << "h"
                                      << "65535"
                                      << "000000";
    }
    void okStoresWithDefaultsAndZeroFill()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, code);
        auto w = open();
        w->ip_address->setText(ip);
        w->port_number->setText(port);
        w->master_code->setText(code);
        // Index 1 is "No", which is stored as "2".
        w->show_codes->setCurrentIndex(1);
        w->date_format->setCurrentText("YY/DD/MM");
        w->ok_button->click();
        QTEST(stored("KW_connection", "ip1"), "storedIp");
        QTEST(stored("KW_connection", "port1"), "storedPort");
        QTEST(stored("KW_master_codes", "master1"), "storedCode");
        // After OK the box shows the zero-filled code, not what was typed.
        QTEST(w->master_code->text(), "storedCode");
        QCOMPARE(stored("KW_master_codes", "show_code1"), "2");
        QCOMPARE(stored("KW_master_codes", "date_format"), "YY/DD/MM");
        // One reconnect per accepted OK, and the window closes.
        QCOMPARE(m_reconnects, 1);
        QVERIFY(!w->isVisible());
    }

    // What the panel link or its frames cannot use is refused through the message window:
    // nothing is stored, the link is left as it is, and the window keeps what was typed.
    void refusesWhatTheLinkCannotUse_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QString port = "The Tavlin Port Number must be a number from 1 to 65535.\r\n\r\n"
                             "Please correct the port number and click OK again.";
        const QString code = "The Master Code must be made of 1 to 6 digits.\r\n\r\nPlease "
                             "correct the master code and click OK again.";
        QTest::newRow("port of letters") << "abc"
                                         << "1234" << port;
        QTest::newRow("port 0") << "0"
                                << "1234" << port;
        QTest::newRow("port 65536") << "65536"
                                    << "1234" << port;
        QTest::newRow("negative port") << "-1"
                                       << "1234" << port;
        QTest::newRow("port with a blank") << " 2101"
                                           << "1234" << port;
        QTest::newRow("port beyond any number") << "99999999999999999999"
                                                << "1234" << port;
        // With both port and code bad, only the port message is shown, so the port is checked
        // first.
        QTest::newRow("port refused first") << "x"
                                            << "x" << port;
        QTest::newRow("code with letters") << "3001"
                                           << "12a" << code;
        QTest::newRow("code of seven digits") << "3001"
                                              << "1234567" << code;
        // An empty port is not refused here (empty boxes take the defaults), so this row gets as
        // far as the code check.
        QTest::newRow("code with a sign") << ""
                                          << "-123" << code;
        QTest::newRow("code with a blank") << "3001"
                                           << "12 4" << code;
    }
    void refusesWhatTheLinkCannotUse()
    {
        QFETCH(QString, port);
        QFETCH(QString, code);
        QFETCH(QString, text);
        auto w = open();
        w->ip_address->setText("10.1.2.3");
        w->port_number->setText(port);
        w->master_code->setText(code);
        w->date_format->setCurrentText("YY/MM/DD");
        MessageHand hand(*m_ctx);
        w->ok_button->click();
        QCOMPARE(hand.titles(), QStringList{"Error..."});
        QCOMPARE(hand.text(), text);
        QCOMPARE(int(hand.picture()), int(MessagePicture::Stop));
        QVERIFY(hand.shown[0].modal);
        QVERIFY(w->isVisible());
        QCOMPARE(w->port_number->text(), port);
        QCOMPARE(w->master_code->text(), code);
        // Nothing is stored and no reconnect is asked for; the stored values stay those of the new
        // site.
        QCOMPARE(m_reconnects, 0);
        QCOMPARE(stored("KW_connection", "ip1"), "192.168.0.251");
        QCOMPARE(stored("KW_connection", "port1"), "2101");
        QCOMPARE(stored("KW_master_codes", "master1"), "583914");
        QCOMPARE(stored("KW_master_codes", "date_format"), "DD/MM/YY");
    }

    // Every box holds at most what its column holds, so a row is stored whole.
    void boxesHoldFiftyCharacters()
    {
        // A KW_Future row is added first so the e-mail has a row to be stored in.
        testsite::open(m_site).Execute("INSERT INTO KW_Future (Future1) VALUES ('old@x')");
        auto w = open();
        const QString sixty = QString("abcdefghij").repeated(6);
        for (QLineEdit *box : {w->ip_address, w->port_number, w->master_code, w->email_address}) {
            box->clear();
            // Sixty characters are typed key by key; only the first fifty stay in each box.
            QTest::keyClicks(box, sixty);
            QCOMPARE(box->text(), sixty.left(50));
        }
        // Port and code are set back to values OK accepts, so the fifty-character IP and e-mail
        // get stored.
        w->port_number->setText("3001");
        w->master_code->setText("4321");
        MessageHand hand(*m_ctx);
        w->ok_button->click();
        QVERIFY(hand.shown.isEmpty());
        QCOMPARE(stored("KW_connection", "ip1"), sixty.left(50));
        QCOMPARE(stored("KW_Future", "Future1"), sixty.left(50));
    }

    void storedDateFormat_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("after");
        // An empty stored text stays empty after OK even with "MM/DD/YY" chosen; null and another
        // format are replaced by the choice.
        QTest::newRow("empty text is kept") << QVariant("") << QVariant("");
        QTest::newRow("no value is replaced") << QVariant() << QVariant("MM/DD/YY");
        QTest::newRow("a format is replaced") << QVariant("YY/MM/DD") << QVariant("MM/DD/YY");
    }
    void storedDateFormat()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, after);
        setStored("KW_master_codes", "date_format", value);
        auto w = open();
        w->date_format->setCurrentText("MM/DD/YY");
        w->ok_button->click();
        QCOMPARE(raw("KW_master_codes", "date_format").toString(), after.toString());
    }

    // A stored format other than the four is shown as it stands and kept by OK; chosen away
    // from, it is replaced like any other.
    void otherStoredDateFormatIsKept()
    {
        setStored("KW_master_codes", "date_format", "D.M.YYYY");
        auto w = open();
        QCOMPARE(w->date_format->currentText(), "D.M.YYYY");
        w->ok_button->click();
        QCOMPARE(raw("KW_master_codes", "date_format").toString(), "D.M.YYYY");
        // A second window reads the kept format back as it stands.
        w = open();
        QCOMPARE(w->date_format->currentText(), "D.M.YYYY");
        w->date_format->setCurrentText("YY/MM/DD");
        w->ok_button->click();
        QCOMPARE(raw("KW_master_codes", "date_format").toString(), "YY/MM/DD");
    }

    void emailIsStoredOnlyWhereARowExists()
    {
        auto w = open();
        w->email_address->setText("a@b.c");
        w->ok_button->click();
        // Without a KW_Future row, OK stores no e-mail and adds no row, yet still asks for one
        // reconnect.
        QCOMPARE(testsite::rows(m_site, "Select * from KW_Future", {"Future1"}), QStringList{});
        QCOMPARE(m_reconnects, 1);

        testsite::open(m_site).Execute("INSERT INTO KW_Future (Future1) VALUES ('old@x')");
        w = open();
        QCOMPARE(w->email_address->text(), "old@x");
        w->email_address->setText("new@x");
        w->ok_button->click();
        QCOMPARE(stored("KW_Future", "Future1"), "new@x");
    }

    void cancelStoresNothing()
    {
        auto w = open();
        w->ip_address->setText("10.9.9.9");
        w->master_code->setText("1");
        // The changes typed are dropped with the window.
        w->zbButtons_H2->click();
        QCOMPARE(stored("KW_connection", "ip1"), "192.168.0.251");
        QCOMPARE(stored("KW_master_codes", "master1"), "583914");
        QCOMPARE(m_reconnects, 0);
    }

    void okWithoutRowsStillReconnects()
    {
        testsite::open(m_site).Execute("DELETE FROM KW_master_codes");
        testsite::open(m_site).Execute("DELETE FROM KW_connection");
        auto w = open();
        // With no rows, the window shows "Yes" and an empty code.
        QCOMPARE(w->show_codes->currentText(), "Yes");
        QVERIFY(w->master_code->text().isEmpty());
        // Rows that are not there cannot hold what was typed: said, not dropped.
        auto seen = expectMessage(*m_ctx);
        w->ok_button->click();
        // QTRY_COMPARE waits, since the message may appear only after the click has returned.
        QTRY_COMPARE(seen->title(), "Error...");
        QVERIFY2(seen->text().startsWith("These settings could not be stored in the site file: "
                                         "Tavlin IP Address, Tavlin Port Number, Master Code, Show "
                                         "User Codes, Date Format."),
                 qPrintable(seen->text()));
        // The reconnect is asked for even though nothing could be stored, and the window stays
        // open.
        QCOMPARE(m_reconnects, 1);
        QVERIFY(w->isVisible());
        // OK does not insert a master-codes row to hold the values.
        QCOMPARE(testsite::rows(m_site, "Select * from KW_master_codes", {"master1"}),
                 QStringList{});
    }

    // A file that cannot be written: OK says what was not stored and why, logs it, and keeps
    // the window with what was typed; once the file can be written the same OK stores it.
    void failedStoreSaysSoAndKeepsTheWindow()
    {
        auto w = open();
        w->ip_address->setText("10.1.2.3");
        w->master_code->setText("4321");
        w->date_format->setCurrentText("YY/MM/DD");
        // blockWrites makes the site file refuse writes until unblockWrites.
        QVERIFY(testsite::blockWrites(m_site));
        auto seen = expectMessage(*m_ctx);
        w->ok_button->click();
        QTRY_COMPARE(seen->title(), "Error...");
        QVERIFY2(seen->text().startsWith("These settings could not be stored in the site file: "
                                         "Tavlin IP Address, Tavlin Port Number, Master Code, Show "
                                         "User Codes, Date Format.\r\n\r\nReason: "),
                 qPrintable(seen->text()));
        QVERIFY(w->isVisible());
        QCOMPARE(w->ip_address->text(), "10.1.2.3");
        QCOMPARE(w->date_format->currentText(), "YY/MM/DD");
        QFile log(m_folder->file("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains("Settings not stored in the site file (Tavlin IP Address, "),
                 qPrintable(logged));
        // The master code typed must never reach the log.
        QVERIFY(!logged.contains("4321"));
        QVERIFY(testsite::unblockWrites(m_site));
        // Nothing from the failed OK was stored.
        QCOMPARE(stored("KW_connection", "ip1"), "192.168.0.251");

        // Same window and same typed values: with writes allowed again, this OK stores them, the
        // code zero-filled to "004321".
        w->ok_button->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(stored("KW_connection", "ip1"), "10.1.2.3");
        QCOMPARE(stored("KW_master_codes", "master1"), "004321");
        QCOMPARE(stored("KW_master_codes", "date_format"), "YY/MM/DD");
    }
};

// Each private slot runs as a test, with init and cleanup around every data row.
QTEST_MAIN(Settings)
#include "tst_settings.moc"
