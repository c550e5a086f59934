// The people road against the fake panel: new, save, the panel's answers, edit, delete, the
// checks of Save, the search, and the link's faults.
#include "keyward/protocol/crlf.h"
#include "tst_people_fixture.h"

#include "keyward/main_window/user_numbers.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/login_window.h"

using namespace people_fixture;

class PeopleRoad : public QObject
{
    Q_OBJECT
private slots:
    void newUserSavedThroughThePanel()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;

        emit m.add_button->Click();
        QVERIFY(m.adding);
        QVERIFY(m.cmdsave->isEnabled());
        QVERIFY(!m.lstdata->isEnabled());
        road.fill("Ann", "Smith", "012", "123456", {1, 3});
        m.txtPhone->setText("555 0101");
        m.txtNotes->setPlainText("night shift");
        QTRY_COMPARE(m.qd_command, QStringLiteral("05"));

        road.save();
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(road.panel.violations(), QStringList());
        // No plug-in: the second message carries the typed code encoded.
        QCOMPARE(road.panel.messages(),
                 (QStringList{cu::setMessage("012", "123456", "000000000000", "05"),
                              cu::setMessage("012", "123456", "010203040506", "05")}));
        QCOMPARE(m.last_user_frame, panelLine(road.panel.messages().at(1)));
        QCOMPARE(m.pending_user_number, QStringLiteral("012"));

        const QList<QVariantMap> rows = users(road.site);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["first_name"].toString(), QStringLiteral("Ann"));
        QCOMPARE(rows[0]["last_name"].toString(), QStringLiteral("Smith"));
        QCOMPARE(rows[0]["Phone_number"].toString(), QStringLiteral("555 0101"));
        QCOMPARE(rows[0]["user_number"].toString(), QStringLiteral("012"));
        QCOMPARE(rows[0]["user_code"].toString(), QStringLiteral("123456"));
        QCOMPARE(rows[0]["area_access"].toString(), QStringLiteral("10100000"));
        QCOMPARE(rows[0]["Future_1"].toString(), QStringLiteral("night shift"));
        QVERIFY(rows[0]["Future_2"].isNull());
        QVERIFY(rows[0]["middle_name"].toString().isEmpty());

        // The panel is browsing again, the new person listed and the number taken.
        QVERIFY(m.add_button->isEnabled());
        QVERIFY(!m.cmdsave->isEnabled());
        QVERIFY(!m.txtLastName->isEnabled());
        QCOMPARE(m.txtLastName->text(), QString());
        QCOMPARE(road.entries(), QStringList{"Ann Smith (User 012)"});
        QCOMPARE(m.Label31->text(), QStringLiteral("1"));
        QVERIFY(!isItemEnabled(*m.user_numbers, 12));
        // The random-code window marks the number in use with the person's name.
        QCheckBox *box = m.form4->get().Check1.value(12);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("User 012 (Ann Smith)"));

        road.panel.send(reply("CU012"));
        QTRY_COMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
        QVERIFY(m.footer_clear_timer->isActive());
        QCOMPARE(m.footer_clear_timer->interval(), 9000);
        // The second frame is still unanswered: its number stays for its answer.
        QCOMPARE(m.pending_user_number, QStringLiteral("012"));
        road.panel.send(reply("CU012"));
        QTRY_COMPARE(m.pending_user_number, QString());
        QVERIFY(m.lstdata->selectedItems().isEmpty());

        // Refusals name the number being saved, without waiting for the user.
        m.pending_user_number = "012";
        road.panel.send(reply("CU000"));
        QTRY_COMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QStringLiteral("Invalid Authorization code..."));
        QCOMPARE(hand.shown[0].text, QStringLiteral("User Number '012' was not changed due to "
                                                    "invaild authorization.\r\n\r\nPlease make "
                                                    "sure that the master code is correct."));
        QVERIFY(!hand.shown[0].modal);
        QCOMPARE(m.pending_user_number, QString());
        m.pending_user_number = "013";
        road.panel.send(reply("CU255"));
        QTRY_COMPARE(hand.shown.size(), 2);
        QCOMPARE(hand.shown[1].title, QStringLiteral("User Code Denied..."));
        QVERIFY(hand.shown[1].text.startsWith("User Number '013' was Not changed due to code "
                                              "already in use."));
        QVERIFY(!hand.shown[1].modal);
        // Both refusals of the panel show the cross.
        QCOMPARE(hand.pictures(), QList<MessagePicture>(2, MessagePicture::Cross));
        // Nothing is undone.
        QCOMPARE(users(road.site).size(), 1);
    }

    // The listed set holds only what the list shows; a new person is still stored whole and
    // joins whichever set is listed, at its end, also one that the person would not match.
    void newUserJoinsTheListedSet()
    {
        Road road;
        addUser(road.site, "Bo", "Zed", "002");
        addUser(road.site, "Cy", QString(), "003");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        QCOMPARE(road.entries(), QStringList{"Bo Zed (User 002)"});
        m.Check1->click(); // unticked: every row, also the one without a last name
        QCOMPARE(road.entries(), (QStringList{"Bo Zed (User 002)", "Cy  (User 003)"}));
        road.fill("Ann", "Smith", "012", "123456", {2});
        m.txtMiddleName->setText("Jo");
        m.txtPhone->setText("555 0101");
        m.txtfax->setText("555 0102");
        m.txtemail->setText("ann@example.org");
        m.txtNotes->setPlainText("night shift");
        road.save();
        QVERIFY(hand.shown.isEmpty());

        const QVariantMap stored = users(road.site).value(2);
        const QVariantMap expected{
            {"first_name", "Ann"},       {"last_name", "Smith"},
            {"middle_name", "Jo"},       {"Phone_number", "555 0101"},
            {"Fax_number", "555 0102"},  {"email_address", "ann@example.org"},
            {"user_number", "012"},      {"user_code", "123456"},
            {"area_access", "01000000"}, {"Future_1", "night shift"},
            {"Future_2", QVariant()}};
        QCOMPARE(stored, expected);
        QCOMPARE(road.entries(),
                 (QStringList{"Bo Zed (User 002)", "Cy  (User 003)", "Ann Smith (User 012)"}));
        QCOMPARE(m.Label31->text(), QStringLiteral("3"));
        QCOMPARE(m.form4->get().Check1.value(12)->text(), QStringLiteral("User 012 (Ann Smith)"));

        // Another added while "Show All" lists joins that set.
        m.Check1->click();
        emit m.add_button->Click();
        road.fill("Di", "Abel", "013", "654321", {1});
        road.save();
        QCOMPARE(road.entries(),
                 (QStringList{"Bo Zed (User 002)", "Ann Smith (User 012)", "Di Abel (User 013)"}));
        QCOMPARE(users(road.site).size(), 4);
    }

    // The same road from the login, on a site file made from the template.
    void fromTheLoginOnTheTemplate()
    {
        TestProgramFolder folder;
        FakePanel panel;
        QDir().mkpath(folder.file("databases"));
        const QString site = folder.file("databases/Default.mdb");
        QVERIFY(QFile::copy(QStringLiteral(KW_PROGRAM_DIR) + "/databases/Default.mdb", site));
        QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner);
        {
            dao::Database db = open(site);
            dao::Recordset c = db.OpenRecordset("KW_connection");
            c.Edit();
            c.SetField("ip1", "127.0.0.1");
            c.SetField("port1", panel.portText());
            c.Update();
            dao::Recordset mc = db.OpenRecordset("KW_master_codes");
            mc.Edit();
            mc.SetField("master1", "000042");
            mc.Update();
        }
        panel.codeSlots = true;
        panel.masterCode = "000042";
        ProgramContext ctx(folder.path());
        MessageHand hand(ctx);
        {
            Form2 login(ctx);
            login.endProgram = [] {};
            ctx.login = &login;
            QTRY_COMPARE(login.database->currentText(), QStringLiteral("Default.mdb"));
            login.txtuser->setText("quilt");
            login.txtpass->setText("quilt");
            login.login_Click();
            QVERIFY(ctx.main);
            Main &m = *ctx.main;
            m.endProgram = [] {};
            QVERIFY(panel.waitForClient());
            QTRY_VERIFY(m.Winsock1->isConnected());
            QCOMPARE(m.master_code, QStringLiteral("000042"));

            emit m.add_button->Click();
            m.txtFirstName->setText("Jo");
            m.txtLastName->setText("Kerr");
            m.user_numbers->setCurrentIndex(m.user_numbers->findText("199"));
            m.user_code->setText("975310");
            m.area1_tick->setChecked(true);
            m.area3_tick->setChecked(true);
            QTRY_COMPARE(m.qd_command, QStringLiteral("05"));
            emit m.cmdsave->Click();
            QVERIFY(panel.waitForLines(2));
            QCOMPARE(panel.violations(), QStringList());
            QCOMPARE(panel.messages(),
                     (QStringList{cu::setMessage("199", "000042", "000000000000", "05"),
                                  cu::setMessage("199", "000042", "090705030100", "05")}));
            QCOMPARE(hand.shown.size(), 0);
            m.hide();
            ctx.login = nullptr;
        }
        const QList<QVariantMap> rows = users(site);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["last_name"].toString(), QStringLiteral("Kerr"));
        QCOMPARE(rows[0]["user_code"].toString(), QStringLiteral("975310"));
        QCOMPARE(rows[0]["area_access"].toString(), QStringLiteral("10100000"));
        dao::Workspace::first().closeAll();
    }

    void editMovesToAnotherNumber()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566", "11000000");
        addUser(road.site, "Cy", "Young", "030");
        // The spare columns of Bob's row hold values that no window writes.
        const auto spare = [&] {
            QStringList values;
            dao::Recordset rs = open(road.site).OpenRecordset("KW_users");
            for (int i = 2; i <= 10; ++i)
                values << rs.Field(QStringLiteral("Future_%1").arg(i)).toString();
            return values;
        };
        QStringList kept;
        {
            dao::Recordset rs = open(road.site).OpenRecordset("KW_users");
            rs.Edit();
            for (int i = 2; i <= 10; ++i) {
                rs.SetField(QStringLiteral("Future_%1").arg(i), QStringLiteral("spare %1").arg(i));
                kept << QStringLiteral("spare %1").arg(i);
            }
            rs.Update();
        }
        QCOMPARE(spare(), kept);
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(!isItemEnabled(*m.user_numbers, 20));

        QVERIFY(road.pick("020"));
        QCOMPARE(m.txtFirstName->text(), QStringLiteral("Bob"));
        QCOMPARE(m.user_code->text(), QStringLiteral("445566"));
        QCOMPARE(m.user_numbers->currentText(), QStringLiteral("020"));
        QVERIFY(m.area1_tick->isChecked() && m.area2_tick->isChecked());
        QVERIFY(!m.area3_tick->isChecked());
        QVERIFY(m.cmdEdit->isEnabled() && m.delete_->isEnabled());
        QVERIFY(!m.txtFirstName->isEnabled());

        emit m.cmdEdit->Click();
        QVERIFY(m.editing && !m.adding);
        QVERIFY(isItemEnabled(*m.user_numbers, 20));
        QVERIFY(!isItemEnabled(*m.user_numbers, 30));
        // A reply that lists the users between does not change the row being edited.
        road.panel.send(reply("CU030"));
        // The master-code watch of the editing state empties the status line every 100 ms, so
        // the reply is seen by the footer timer it arms.
        QTRY_VERIFY(m.footer_clear_timer->isActive());
        m.user_numbers->setCurrentIndex(m.user_numbers->findText("021"));
        m.txtLastName->setText("Jonas");
        m.user_code->setText("1234");
        road.save();
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(!m.editing);

        const QList<QVariantMap> rows = users(road.site);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]["last_name"].toString(), QStringLiteral("Jonas"));
        QCOMPARE(rows[0]["user_number"].toString(), QStringLiteral("021"));
        // No plug-in answer ever came: the stored code has six digits.
        QCOMPARE(rows[0]["user_code"].toString(), QStringLiteral("001234"));
        QCOMPARE(rows[1]["last_name"].toString(), QStringLiteral("Young"));
        QVERIFY(!isItemEnabled(*m.user_numbers, 21));
        // The edit left the spare columns as they were.
        QCOMPARE(spare(), kept);
    }

    void selectionNewEditAndCancel()
    {
        Road road;
        addUser(road.site, "Kim", "Ash", "007", "111111", "11111111");
        addUser(road.site, "Lou", "Birch", "008", "222222", "101");
        addUser(road.site, "Max", "Cole", "009");
        {
            dao::Recordset rs = open(road.site).OpenRecordset("KW_users");
            rs.Edit();
            rs.SetField("middle_name", "Q");
            rs.SetField("Future_1", "keyholder");
            rs.Update();
        }
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;

        // Columns without value empty their boxes; a short area text clears the rest.
        QVERIFY(road.pick("007"));
        QCOMPARE(m.txtMiddleName->text(), QStringLiteral("Q"));
        QCOMPARE(m.txtNotes->toPlainText(), QStringLiteral("keyholder"));
        QVERIFY(road.pick("008"));
        QCOMPARE(m.txtMiddleName->text(), QString());
        QCOMPARE(m.txtNotes->toPlainText(), QString());
        QVERIFY(m.area1_tick->isChecked() && !m.area2_tick->isChecked() &&
                m.area3_tick->isChecked() && !m.area4_tick->isChecked());

        // A row removed by someone else shows nobody's data.
        open(road.site).Execute("DELETE FROM KW_users WHERE user_number = ?", {"009"});
        QVERIFY(road.pick("009"));
        QCOMPARE(m.txtFirstName->text(), QString());
        QCOMPARE(m.user_code->text(), QString());
        QCOMPARE(m.user_numbers->currentText(), QString());

        // Not connected: the message, and the panel as it was.
        m.Winsock1->close();
        QVERIFY(road.pick("007"));
        emit m.add_button->Click();
        emit m.cmdEdit->Click();
        QCOMPARE(hand.titles(), (QStringList{"Connection...", "Connection..."}));
        QVERIFY(hand.shown[0].text.endsWith("before you can add a user."));
        QVERIFY(hand.shown[1].text.endsWith("before you can Edit a user."));
        QCOMPARE(hand.pictures(), QList<MessagePicture>(2, MessagePicture::Stop));
        QVERIFY(!m.adding && !m.editing);
        QVERIFY(!m.txtFirstName->isEnabled());
        QVERIFY(m.check_master_code->isActive());

        // Connected again: Edit, then Cancel empties the panel and leaves the flags.
        m.Connect_to_tavlin();
        QTRY_VERIFY(m.Winsock1->isConnected());
        QVERIFY(road.pick("007"));
        emit m.cmdEdit->Click();
        QVERIFY(m.editing);
        QVERIFY(m.txtFirstName->isEnabled() && m.cancel->isEnabled());
        QVERIFY(!m.lstdata->isEnabled() && !m.txtSearch->isEnabled());
        emit m.cancel->Click();
        QVERIFY(m.editing);
        QVERIFY(!m.check_master_code->isActive());
        QCOMPARE(m.txtFirstName->text(), QString());
        QVERIFY(!m.txtFirstName->isEnabled() && !m.cmdsave->isEnabled());
        QVERIFY(m.lstdata->isEnabled() && m.add_button->isEnabled());
        QCOMPARE(road.entries().size(), 2);

        // Text boxes hold no more than their column does.
        emit m.add_button->Click();
        m.txtemail->setText(QString(60, 'e'));
        m.txtNotes->setPlainText(QString(60, 'n'));
        m.user_code->setText("1234567890");
        QCOMPARE(m.txtemail->text().size(), 50);
        QCOMPARE(m.txtNotes->toPlainText().size(), 50);
        QCOMPARE(m.user_code->text(), QStringLiteral("12345678"));
    }

    // Tab and Shift+Tab leave Notes for the next and the previous control; no tab is typed.
    void tabLeavesTheNotesBox()
    {
        Road road;
        QVERIFY(road.load());
        Main &m = *road.main;
        emit m.add_button->Click();
        QVERIFY(m.txtNotes->isEnabled());
        m.txtNotes->setFocus();
        QCOMPARE(m.focusWidget(), m.txtNotes);
        QTest::keyClick(m.txtNotes, Qt::Key_Tab);
        QCOMPARE(m.focusWidget(), m.user_numbers);
        m.txtNotes->setFocus();
        QTest::keyClick(m.txtNotes, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m.focusWidget(), m.txtemail);
        QCOMPARE(m.txtNotes->toPlainText(), QString());
    }

    void deleteClearsTheCodeAndTheRow()
    {
        Road road;
        addUser(road.site, "Dee", "Lane", "012");
        addUser(road.site, "Eve", "Moss", "013");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("012"));

        QString question;
        QTimer::singleShot(0, [&] {
            auto *d = m.findChild<QDialog *>("delete_users");
            QVERIFY(d);
            question = d->findChild<QLabel *>("mess")->text();
            d->findChild<QPushButton *>("yes")->click();
        });
        emit m.delete_->Click();
        QVERIFY(m.check_master_code->isActive());
        QCOMPARE(question, QStringLiteral("Are you sure you want to delete 'Dee Lane' (User 012) "
                                          "from the Tavlin?"));
        QVERIFY(road.panel.waitForLines(1));
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages(), QStringList{cu::deleteMessage("012", "123456")});
        QCOMPARE(road.panel.messages().at(0).size(), 39);

        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(road.entries(), QStringList{"Eve Moss (User 013)"});
        QVERIFY(isItemEnabled(*m.user_numbers, 12));
        // The panel still shows the deleted person, disabled.
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Lane"));
        QVERIFY(!m.txtLastName->isEnabled());
        QVERIFY(!m.cmdEdit->isEnabled() && !m.delete_->isEnabled());
        QVERIFY(hand.shown.isEmpty());

        // "No" sends and deletes nothing, and the master-code watch was armed all the same.
        QTRY_VERIFY(!m.check_master_code->isActive()); // it stopped itself after the delete
        QVERIFY(road.pick("013"));
        bool armedWhileAsking = false;
        QTimer::singleShot(0, [&] {
            armedWhileAsking = m.check_master_code->isActive();
            m.findChild<QDialog *>("delete_users")->findChild<QPushButton *>("no")->click();
        });
        emit m.delete_->Click();
        QVERIFY(armedWhileAsking);
        QCOMPARE(m.check_master_code->interval(), 100);
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(road.panel.messages().size(), 1);
    }

    void saveChecksInOrder()
    {
        Road road(QStringLiteral("583914"));
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();

        road.save();
        m.txtLastName->setText("Smith");
        road.save();
        m.user_numbers->setCurrentIndex(m.user_numbers->findText("002"));
        road.save();
        m.user_code->setText("1234");
        road.save();
        m.master_code.clear();
        road.save();
        m.master_code = "123456";
        m.Winsock1->close();
        road.save();
        QCOMPARE(hand.titles(), (QStringList{"Last Name Error...", "User Number Error...",
                                             "User Code Error...", "Master Code Error...",
                                             "Master Code Error...", "Connection Error..."}));
        // Every refusal of Save shows the stop picture.
        QCOMPARE(hand.pictures(), QList<MessagePicture>(6, MessagePicture::Stop));
        QVERIFY(hand.shown[0].modal);
        QCOMPARE(hand.shown[1].text, QStringLiteral("No User number was selected.\r\n\r\nYou must "
                                                    "select a user number before you can save."));
        QVERIFY(hand.shown[3].text.contains("set to '583914' which"));
        QVERIFY(hand.shown[4].text.contains("set to '' which"));
        QCOMPARE(hand.shown[5].text, QStringLiteral("You are not connected to the Tavlin.\r\n\r\n"
                                                    "You must be connected to the Tavlin before "
                                                    "you can save."));
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(road.panel.lines().isEmpty());
        QCOMPARE(m.pending_user_number, QString());
        QCOMPARE(m.user_code->text(), QStringLiteral("1234"));
    }

    void search()
    {
        Road road;
        addUser(road.site, "A", "Smith", "002");
        addUser(road.site, "B", "smith", "003");
        addUser(road.site, "C", "Osmith", "004");
        addUser(road.site, "D", QString(), "005");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        // Show All: everyone with a last name.
        QVERIFY(m.Check1->isChecked());
        QCOMPARE(road.entries().size(), 3);

        m.txtSearch->setText("Smi");
        QVERIFY(!m.Check1->isChecked());
        QCOMPARE(road.entries(), (QStringList{"A Smith (User 002)", "B smith (User 003)"}));
        QCOMPARE(m.txtSearch->palette().color(QPalette::Text), QColor(0x1F, 0x18, 0xA0));

        // Outside text is a parameter: quotes find nobody and leave the last listing.
        for (const QString &text :
             {QStringLiteral("'"), QStringLiteral("\"; DROP TABLE KW_users; --"),
              QStringLiteral("' OR '1'='1")}) {
            m.txtSearch->setText(text);
            QCOMPARE(road.entries(), (QStringList{"A Smith (User 002)", "B smith (User 003)"}));
            QCOMPARE(m.txtSearch->palette().color(QPalette::Text), QColor(255, 0, 0));
        }
        // The engine's own wildcards keep their meaning inside the parameter.
        m.txtSearch->setText("%mith");
        QCOMPARE(road.entries().size(), 3);
        m.txtSearch->setText("_smith");
        QCOMPARE(road.entries(), QStringList{"C Osmith (User 004)"});
        QCOMPARE(users(road.site).size(), 4);

        // Emptying the search lists everyone, also the one without a last name.
        m.txtSearch->setText(QString());
        QCOMPARE(road.entries().size(), 4);
        QCOMPARE(m.Label31->text(), QStringLiteral("4"));

        // The version text shows the box and never reaches a query: a search for it would
        // find this person and list only them.
        addUser(road.site, "E", "txcyrmnq-bfxkpoa-wvgf", "006");
        m.txtSearch->setText("txcyrmnq-bfxkpoa-wvgf");
        QCOMPARE(hand.titles(), QStringList{"Database Error..."});
        QVERIFY(hand.shown[0].text.startsWith("Keyward\r\n\r\nVersion: "));
        QCOMPARE(m.txtSearch->text(), QString());
        QCOMPARE(road.entries().size(), 5);
    }

    // Cancel lists every row, also a person without a last name, whom Show All and New User
    // leave out; the Show All tick stays as it was.
    void cancelListsEveryone()
    {
        Road road;
        addUser(road.site, "A", "Smith", "002");
        addUser(road.site, "D", QString(), "005");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(m.Check1->isChecked());
        QCOMPARE(road.entries(), QStringList{"A Smith (User 002)"});
        emit m.add_button->Click();
        QCOMPARE(road.entries(), QStringList{"A Smith (User 002)"});
        emit m.cancel->Click();
        QCOMPARE(road.entries(), (QStringList{"A Smith (User 002)", "D  (User 005)"}));
        QCOMPARE(m.Label31->text(), QStringLiteral("2"));
        QVERIFY(m.Check1->isChecked());
        QVERIFY(hand.shown.isEmpty());
    }

    // The prompt is no text to search for: focus selects it, so what is typed replaces it; set
    // again (as a new site does), the next focus selects it again.
    void typingOverThePrompt_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<int>("x");
        QTest::newRow("click in the prompt") << true << 30;
        QTest::newRow("click after the prompt") << true << 170;
        QTest::newRow("tab") << false << 0;
    }
    void typingOverThePrompt()
    {
        QFETCH(bool, byMouse);
        QFETCH(int, x);
        Road road;
        addUser(road.site, "A", "Smith", "002");
        addUser(road.site, "C", "Osmith", "004");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        m.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        // The control before the box in the tab order.
        QWidget *before = m.txtSearch;
        do
            before = before->previousInFocusChain();
        while (before != m.txtSearch && (!(before->focusPolicy() & Qt::TabFocus) ||
                                         !before->isEnabled() || !before->isVisible()));
        QVERIFY(before != m.txtSearch);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(m.txtSearch->text(), QStringLiteral("<enter user here>"));
            before->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), before);
            if (byMouse)
                QTest::mouseClick(m.txtSearch, Qt::LeftButton, {},
                                  QPoint(x, m.txtSearch->height() / 2));
            else
                QTest::keyClick(before, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), m.txtSearch);
            QTest::keyClicks(m.txtSearch, "smi");
            QCOMPARE(m.txtSearch->text(), QStringLiteral("smi"));
            QCOMPARE(road.entries(), QStringList{"A Smith (User 002)"});
            QCOMPARE(m.txtSearch->palette().color(QPalette::Text), QColor(0x1F, 0x18, 0xA0));
            m.txtSearch->setText(QStringLiteral("<enter user here>"));
        }
        // A click into a real search places the cursor as usual.
        m.txtSearch->setText("Smi");
        QTest::mouseClick(m.txtSearch, Qt::LeftButton, {}, QPoint(2, m.txtSearch->height() / 2));
        QVERIFY(!m.txtSearch->hasSelectedText());
        QVERIFY(hand.shown.isEmpty());
    }

    void splitAndJoinedReplies()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;

        // Two replies in one write are both handled, in order.
        road.panel.joinReplies = true;
        road.panel.send(reply("RP0100"));
        road.panel.send(reply("CU000"));
        QTRY_COMPARE(hand.shown.size(), 1);
        QVERIFY(m.programming_mode_banner->isVisible());
        QCOMPARE(m.programming_mode_banner->text(), QStringLiteral("Tavlin in Programming Mode"));
        QVERIFY(!m.status_line->isVisible());
        road.panel.joinReplies = false;

        // A reply split over two writes is one reply.
        road.panel.splitReplies = true;
        road.panel.send(reply("RP0000"));
        QTRY_VERIFY(!m.programming_mode_banner->isVisible());
        road.panel.splitReplies = false;
        QVERIFY(m.status_line->isVisible());
        QCOMPARE(hand.shown.size(), 1);
    }

    // Each change of the panel's mode writes its log line; leaving programming mode lists the
    // users again.
    void programmingModeRepliesLogAndList()
    {
        Road road;
        addUser(road.site, "Ann", "Lee", "012");
        QVERIFY(road.load());
        Main &m = *road.main;
        const auto logged = [&](const QString &text) {
            QFile f(road.folder.file("log.txt"));
            if (!f.open(QIODevice::ReadOnly))
                return -1;
            int n = 0;
            for (const QByteArray &line : f.readAll().split('\n'))
                n += line.endsWith("]  " + text.toUtf8() + '\r');
            return n;
        };
        QCOMPARE(road.entries(), QStringList{"Ann Lee (User 012)"});
        // With the list emptied, entering the mode does not list again; leaving it does.
        m.lstdata->clear();

        road.panel.send(reply("RP0100"));
        QTRY_COMPARE(logged("Tavlin Entered Programming Mode"), 1);
        QVERIFY(m.programming_mode_banner->isVisible());
        QVERIFY(!m.status_line->isVisible());
        QCOMPARE(logged("Tavlin Exit from Programming Mode"), 0);
        QVERIFY(road.entries().isEmpty());

        road.panel.send(reply("RP0000"));
        QTRY_COMPARE(logged("Tavlin Exit from Programming Mode"), 1);
        QVERIFY(!m.programming_mode_banner->isVisible());
        QVERIFY(m.status_line->isVisible());
        QCOMPARE(road.entries(), QStringList{"Ann Lee (User 012)"});
    }

    void linkDroppedDuringSaving()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Fay", "Hill", "040", "654321", {2});
        road.panel.closeAfterCommand = true;
        road.save();
        QCOMPARE(road.panel.lines().size(), 1);
        // The clearing frame went out: the message says what the panel may now hold.
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QCOMPARE(hand.pictures(), QList<MessagePicture>{MessagePicture::Stop});
        QCOMPARE(hand.shown[0].text,
                 QStringLiteral("The connection to the Tavlin was lost while 'Fay Hill' (User "
                                "040) was being saved.\r\n\r\nThe code of User Number '040' may "
                                "be cleared in the Tavlin.\r\n\r\nThe site file was not changed. "
                                "What you entered is kept: correct it if needed and click 'Save' "
                                "again."));
        QVERIFY(users(road.site).isEmpty());
        // Still adding: the user can save again once the link is back.
        QVERIFY(m.cmdsave->isEnabled());
    }
};

QTEST_MAIN(PeopleRoad)
#include "tst_people_road.moc"
