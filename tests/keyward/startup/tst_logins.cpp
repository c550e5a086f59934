/*
 * Drives the logins window Form6 over a fresh site file through its add, edit and delete controls,
 * and checks both the list entries it shows and the KW_logins rows read back. init and cleanup
 * give each slot its own folder, context and site, whose only login is quilt: it lists as
 * Administrator although its stored type is empty. Pelk_Button presses are made by emitting Click
 * and push buttons by click(). Delete questions are answered by a whenModal hand that clicks yes
 * or no on the Form7 that appears. Messages are caught by setting up expectMessage before the
 * press. Several tests block and unblock writes to the site file to reach the failure paths.
 */
#include "keyward/controls/pelk_button.h"
#include "keyward/startup/logins_window.h"
#include "keyward/startup/program_context.h"
#include "tests/keyward/startup/tst_logins_support.h"
#include "tests/support/program_folder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Refusal for a name already in use. The same text covers a duplicate in another case and the
// reserved default name.
const QString Taken = QStringLiteral(
    "The username is already taken.\r\n\r\nYou can only have 1 user with the same username");
// Shown when Save or Delete is pressed with nothing selected in the list.
const QString NoSelection = QStringLiteral("You forgot to select a user from the list");

// Texts of lstdata in list order, as the user sees them, e.g. quilt (Administrator).
QStringList entries(const Form6 &w)
{
    QStringList out;
    for (int i = 0; i < w.lstdata->count(); ++i)
        out << w.lstdata->item(i)->text();
    return out;
}

} // namespace

class Logins : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<ProgramContext> m_ctx;
    QString m_site;

    // The window is shown before it is returned because some tests click at on-screen positions.
    // The unique_ptr destroys it at the end of the slot.
    std::unique_ptr<Form6> open()
    {
        auto w = std::make_unique<Form6>(*m_ctx, m_site);
        w->show();
        return w;
    }
    // Each row reads username|type, so the default login reads quilt| with its empty type.
    QStringList logins() const
    {
        return testsite::rows(m_site, QStringLiteral("Select * from KW_logins"),
                              {QStringLiteral("username"), QStringLiteral("type")});
    }
    // The name goes into the query as a parameter.
    QString storedPassword(const QString &username) const
    {
        return testsite::open(m_site)
            .OpenRecordset(QStringLiteral("Select password from KW_logins where username = ?"),
                           {username})
            .Text(QStringLiteral("password"));
    }
    // "Add a User", fill the boxes, Save.
    static void add(Form6 &w, const QString &user, const QString &pass, const QString &type)
    {
        // Emitting Click is how a Pelk_Button is pressed in these tests; Add a User empties the
        // boxes for a new login.
        emit w.add_button->Click();
        w.txtuser->setText(user);
        w.txtpass->setText(pass);
        w.type_box->setCurrentText(type);
        w.ok_button->click();
    }
    // Selecting an item is what fills the window's boxes in these tests. An item that is already
    // selected does not change, so selecting it again needs a mouse click.
    static void select(Form6 &w, int row) { w.lstdata->item(row)->setSelected(true); }
    // Two overloads, because a QPushButton is pressed by click() and a Pelk_Button by emitting
    // Click. Both set up the expectation first, so a message shown during the press is caught.
    std::unique_ptr<MessageHand> clickExpectingMessage(QPushButton *b)
    {
        auto seen = expectMessage(*m_ctx);
        b->click();
        return seen;
    }
    std::unique_ptr<MessageHand> clickExpectingMessage(Pelk_Button *b)
    {
        auto seen = expectMessage(*m_ctx);
        emit b->Click();
        return seen;
    }

private slots:
    void init() { QVERIFY(testsite::setUpSite(m_folder, m_ctx, m_site)); }
    void cleanup() { testsite::tearDownSite(m_folder, m_ctx); }

    void newSiteListsOnlyTheProtectedDefaultLogin()
    {
        auto w = open();
        // A new site lists one entry, and save_type holds add until a login is selected.
        QCOMPARE(entries(*w), QStringList{"quilt (Administrator)"});
        QCOMPARE(w->save_type->text(), "add");

        // The default login fills the boxes, but all of them stay disabled, so it cannot be
        // edited.
        select(*w, 0);
        QCOMPARE(w->txtuser->text(), "quilt");
        // The password box holds some text that is neither the password nor the stored value.
        QVERIFY(!w->txtpass->text().isEmpty());
        QVERIFY(!w->txtpass->text().contains("quilt"));
        QVERIFY(!w->txtpass->text().contains(storedPassword("quilt")));
        for (QWidget *off : {(QWidget *)w->txtuser, (QWidget *)w->txtpass, (QWidget *)w->type_box,
                             (QWidget *)w->ok_button})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QVERIFY(w->add_button->isEnabled());
        // Delete stays enabled for the default login and refuses it with a message instead.
        QVERIFY(w->delete_->isEnabled());

        auto seen = clickExpectingMessage(w->delete_);
        QCOMPARE(seen->title(), "Error...");
        QCOMPARE(seen->text(), "This user account cannot be deleted as it's the main user account "
                               "for the Keyward software");
        QCOMPARE(logins(), QStringList{"quilt|"});
    }

    void addingRefusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("text");
        // Each row fills the Add form and expects one refusal; typeIndex -1 leaves no type chosen.
        QTest::newRow("no name") << ""
                                 << "p" << 0 << "You forgot to enter in a username";
        QTest::newRow("no password") << "bob"
                                     << "" << 0 << "You forgot to enter in a password";
        QTest::newRow("no type") << "bob"
                                 << "p" << -1
                                 << "You forgot to select the account type for this user";
        // quilt is taken by the default row; the rows after it show that other cases are refused
        // too.
        QTest::newRow("quilt taken") << "quilt"
                                     << "x" << 1 << Taken;
        // Taken whatever the case, as the queries compare names.
        QTest::newRow("Quilt taken") << "Quilt"
                                     << "x" << 0 << Taken;
        QTest::newRow("QUILT taken") << "QUILT"
                                     << "x" << 2 << Taken;
    }
    void addingRefusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(int, typeIndex);
        QFETCH(QString, text);
        auto w = open();
        emit w->add_button->Click();
        // After Add a User the OK button reads Add user and the type box starts on Administrator.
        QCOMPARE(w->ok_button->text(), "Add user");
        QCOMPARE(w->type_box->currentText(), "Administrator");
        w->txtuser->setText(user);
        w->txtpass->setText(pass);
        // Sets the type by index, so -1 clears the choice.
        w->type_box->setCurrentIndex(typeIndex);
        auto seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->text(), text);
        QCOMPARE(seen->title(), "Error...");
        // After any refusal the table still holds only the default row.
        QCOMPARE(logins(), QStringList{"quilt|"});
    }

    void addedLoginsListInOrderAndStoreOnlyAHash()
    {
        auto w = open();
        // Two logins added through the form; the entries and rows follow the order they were added
        // in.
        add(*w, "anna", "s3cret anna", "Supervisor");
        add(*w, "uma", "pw", "User");
        QCOMPARE(entries(*w),
                 (QStringList{"quilt (Administrator)", "anna (Supervisor)", "uma (User)"}));
        QCOMPARE(logins(), (QStringList{"quilt|", "anna|Supervisor", "uma|User"}));
        // A second login differing only in case is the same name, as the queries see it.
        auto seen = expectMessage(*m_ctx);
        add(*w, "Anna", "x", "User");
        QTRY_COMPARE(seen->text(), Taken);
        QCOMPARE(logins().size(), 3);

        // anna's stored value holds no part of the typed text, yet the typed text verifies against
        // it.
        const QString stored = storedPassword("anna");
        QVERIFY(!stored.contains("s3cret"));
        QVERIFY(dao::verifyPassword("s3cret anna", stored));

        select(*w, 1);
        QCOMPARE(w->type_box->currentText(), "Supervisor");
        // Selecting a login switches save_type to edit and enables the password box and Save.
        QCOMPARE(w->save_type->text(), "edit");
        QVERIFY(w->txtpass->isEnabled() && w->ok_button->isEnabled());
        select(*w, 2);
        QCOMPARE(w->type_box->currentText(), "User");
        // Nothing of a stored password shows anywhere in the window.
        for (auto *box : w->findChildren<QLineEdit *>())
            QVERIFY(!box->text().contains("s3cret") && !box->text().contains(stored.mid(3, 10)));
        for (auto *l : w->findChildren<QLabel *>())
            QVERIFY(!l->text().contains("s3cret") && !l->text().contains(stored.mid(3, 10)));
        // Successful adds write no log file.
        QVERIFY(!QFile::exists(m_folder->file("log.txt")));
    }

    void editKeepsTheStoredPasswordUnlessRetyped()
    {
        auto w = open();
        add(*w, "anna", "first", "Supervisor");
        const QString before = storedPassword("anna");

        // Only the type changes and the password box is left as shown, so the stored value stays
        // the same.
        select(*w, 1);
        w->type_box->setCurrentText("User");
        w->ok_button->click();
        QCOMPARE(logins(), (QStringList{"quilt|", "anna|User"}));
        QCOMPARE(storedPassword("anna"), before);

        select(*w, 1);
        // Retyping replaces the box's text, and the name is changed in the same Save.
        w->txtpass->selectAll();
        QTest::keyClicks(w->txtpass, "second");
        w->txtuser->setText("anne");
        w->ok_button->click();
        QCOMPARE(logins(), (QStringList{"quilt|", "anne|User"}));
        QVERIFY(dao::verifyPassword("second", storedPassword("anne")));
        // After a Save the list is built again and no entry is selected.
        QCOMPARE(w->lstdata->selectedItems().size(), 0);

        // The list was built again, so no login is selected: a further Save writes nothing.
        const QString after = storedPassword("anne");
        w->type_box->setCurrentText("Administrator");
        // Save with no selection is refused, and nothing changes.
        auto seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->text(), NoSelection);
        QCOMPARE(logins(), (QStringList{"quilt|", "anne|User"}));
        QCOMPARE(storedPassword("anne"), after);

        // A cleared password box is refused.
        select(*w, 1);
        w->txtpass->clear();
        seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->text(), "You forgot to enter in a password");
    }

    void editUserAfterAddLeavesNoNameToSave()
    {
        auto w = open();
        emit w->add_button->Click();
        // Edit User straight after Add a User: with no selected login the name box stays empty and
        // disabled, and save_type remains add.
        emit w->cmdEdit->Click();
        QVERIFY(w->txtuser->text().isEmpty() && !w->txtuser->isEnabled());
        QCOMPARE(w->ok_button->text(), "Save");
        QCOMPARE(w->save_type->text(), "add");
        w->txtpass->setText("p");
        auto seen = clickExpectingMessage(w->ok_button);
        // Save is then refused for want of a name.
        QTRY_COMPARE(seen->text(), "You forgot to enter in a username");
    }

    // A rename may not take a name that another login has, whatever its case (all letters),
    // nor the default login's name; the login's own name in another case is still its own.
    void renameRefusesATakenName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another's name") << "anna" << true;
        QTest::newRow("another's, other case") << "ANNA" << true;
        // É and é differ outside ASCII; the name check folds case for such letters too.
        QTest::newRow("another's, non-ASCII case") << "ÉLAN" << true;
        QTest::newRow("the default login's") << "quilt" << true;
        QTest::newRow("the default login's, other case") << "QUILT" << true;
        // Bob is bob's own name in another case, so the rename is accepted.
        QTest::newRow("its own, other case") << "Bob" << false;
        QTest::newRow("a free one") << "bobby" << false;
    }
    void renameRefusesATakenName()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        auto w = open();
        // After the default row at 0, rows 1 to 3 are anna, élan and bob.
        add(*w, "anna", "p", "Supervisor");
        add(*w, "élan", "p", "User");
        add(*w, "bob", "p", "User");
        const QStringList before = logins();
        select(*w, 3);
        QCOMPARE(w->txtuser->text(), "bob");
        w->txtuser->setText(name);
        // Set up before the click, so an accepted rename can be shown to produce no message.
        auto seen = expectMessage(*m_ctx);
        w->ok_button->click();
        if (refused) {
            // A refused rename leaves every row as it was.
            QTRY_COMPARE(seen->text(), Taken);
            QCOMPARE(logins(), before);
            // Still the selected login's data, to correct and save again.
            QCOMPARE(w->txtuser->text(), name);
            // After the refusal the same selection can be saved again under a free name.
            w->txtuser->setText("robert");
            w->ok_button->click();
            QCOMPARE(logins().value(3), "robert|User");
        } else {
            // Waits so that a late message would reach the hand before it is checked for being
            // empty.
            QTest::qWait(50);
            QVERIFY(seen->title().isEmpty());
            // Row 3 now holds the new name, with its type unchanged.
            QCOMPARE(logins().value(3), name + "|User");
        }
    }

    // The default login's name stays reserved even in a file that has lost that row.
    void defaultNameIsNeverFree()
    {
        // Removes every row, the default login's included.
        testsite::open(m_site).Execute("DELETE FROM KW_logins");
        auto w = open();
        QCOMPARE(w->lstdata->count(), 0);
        auto seen = expectMessage(*m_ctx);
        // Quilt is refused as taken even though the file has no quilt row.
        add(*w, "Quilt", "p", "User");
        QTRY_COMPARE(seen->text(), Taken);
        QVERIFY(logins().isEmpty());
    }

    // "Add a User" empties the boxes but the list keeps its highlight; a click on it selects
    // that login again.
    void clickOnTheHighlightedLoginSelectsIt()
    {
        auto w = open();
        add(*w, "bob", "p", "User");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Clicks the centre of the row's rectangle in the list's viewport.
        auto click = [&](int row) {
            const QRect r = w->lstdata->visualItemRect(w->lstdata->item(row));
            QTest::mouseClick(w->lstdata->viewport(), Qt::LeftButton, {}, r.center());
        };
        // The first click selects bob and fills the boxes.
        click(1);
        QCOMPARE(w->txtuser->text(), "bob");
        emit w->add_button->Click();
        QVERIFY(w->txtuser->text().isEmpty());
        // Add a User cleared the boxes, yet row 1 is still selected.
        QVERIFY(w->lstdata->item(1)->isSelected());
        // Clicking the row that is already selected fills the boxes again and returns to edit
        // mode.
        click(1);
        QCOMPARE(w->txtuser->text(), "bob");
        QCOMPARE(w->save_type->text(), "edit");
        QCOMPARE(w->ok_button->text(), "Save");
        QCOMPARE(w->type_box->currentText(), "User");
        QVERIFY(w->delete_->isEnabled() && w->add_button->isEnabled());
        // A second click changes nothing that was typed.
        w->txtpass->setText("typed");
        click(1);
        QCOMPARE(w->txtpass->text(), "typed");
    }

    // Add, Save and Delete that cannot reach the file say so, log it and keep what was typed
    // and selected, so the same click works once the file can be written again.
    void failedStoresSaySoAndKeepTheData()
    {
        auto w = open();
        add(*w, "anna", "p", "Supervisor");
        const QStringList before = logins();
        // Reads log.txt again on each call, and gives an empty string while the file does not
        // exist.
        auto logText = [&] {
            QFile f(m_folder->file("log.txt"));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };

        // Save in edit mode.
        select(*w, 1);
        w->type_box->setCurrentText("User");
        // From here writes to the site file fail until unblockWrites.
        QVERIFY(testsite::blockWrites(m_site));
        auto seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->title(), "Error...");
        // The message starts with the login's name and the cause; the detail in brackets varies.
        QVERIFY2(seen->text().startsWith("The login 'anna' could not be saved: the site file "
                                         "could not be written ("),
                 qPrintable(seen->text()));
        QVERIFY(logText().contains("Login 'anna' could not be saved: "));
        QVERIFY(testsite::unblockWrites(m_site));
        // Unblocked before the rows are read, since reads fail too while writes are blocked.
        QCOMPARE(logins(), before);
        // The selection and the changed type survive the failure, so the same Save can be pressed
        // again.
        QCOMPARE(w->lstdata->selectedItems().value(0), w->lstdata->item(1));
        QCOMPARE(w->type_box->currentText(), "User");
        // The same click, now that writes are allowed, stores the change.
        w->ok_button->click();
        QCOMPARE(logins(), (QStringList{"quilt|", "anna|User"}));

        // Add.
        emit w->add_button->Click();
        // No type is set, so the new login takes the box's starting type, Administrator, as the
        // rows below show.
        w->txtuser->setText("carl");
        w->txtpass->setText("s3cr3t");
        QVERIFY(testsite::blockWrites(m_site));
        seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->title(), "Error...");
        QVERIFY2(seen->text().startsWith("The login 'carl' could not be added: "),
                 qPrintable(seen->text()));
        QVERIFY(logText().contains("Login 'carl' could not be added: "));
        QVERIFY(testsite::unblockWrites(m_site));
        // Still two rows: the failed add wrote nothing.
        QCOMPARE(logins().size(), 2);
        QCOMPARE(w->txtuser->text(), "carl");
        QCOMPARE(w->txtpass->text(), "s3cr3t");
        w->ok_button->click();
        QCOMPARE(logins(), (QStringList{"quilt|", "anna|User", "carl|Administrator"}));

        // Delete.
        select(*w, 1);
        QVERIFY(testsite::blockWrites(m_site));
        seen = expectMessage(*m_ctx);
        // The hand answers the delete question with yes as soon as the modal appears; it is
        // replaced below for the second attempt.
        auto hand = whenModal<Form7>([](Form7 *f) { f->yes->click(); });
        emit w->delete_->Click();
        QTRY_COMPARE(seen->title(), "Error...");
        QVERIFY2(seen->text().startsWith("The login 'anna' could not be deleted: "),
                 qPrintable(seen->text()));
        QVERIFY(logText().contains("Login 'anna' could not be deleted: "));
        QVERIFY(testsite::unblockWrites(m_site));
        // Three rows remain, and row 1 is still selected for the retry.
        QCOMPARE(logins().size(), 3);
        QCOMPARE(w->lstdata->selectedItems().value(0), w->lstdata->item(1));
        hand = whenModal<Form7>([](Form7 *f) { f->yes->click(); });
        emit w->delete_->Click();
        QCOMPARE(logins(), (QStringList{"quilt|", "carl|Administrator"}));
        // Nothing of a password is logged.
        QVERIFY(!logText().contains("s3cr3t"));
    }

    // A write that failed, and a login then selected while the site file cannot be read:
    // Save and Delete say the store could not be done and why, never that no login was
    // selected, and the boxes stay; once the file can be read, a click on the entry reads the
    // login and Save stores.
    void aSelectionTheFileCannotReadIsToldAsAFailedStore()
    {
        auto w = open();
        add(*w, "anna", "p", "Supervisor");
        add(*w, "bob", "p", "User");
        const QStringList before = logins();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        select(*w, 1);
        // While writes are blocked the site file cannot be read either. This first Save fails with
        // anna selected, before bob is selected.
        QVERIFY(testsite::blockWrites(m_site));
        auto seen = clickExpectingMessage(w->ok_button);
        QTRY_VERIFY(seen->text().startsWith("The login 'anna' could not be saved: "));

        // Selecting bob now cannot read his row, because the file is blocked.
        select(*w, 2);
        w->type_box->setCurrentText("Administrator");
        seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->title(), "Error...");
        QVERIFY2(seen->text().startsWith("The login 'bob' could not be saved: the site file "
                                         "could not be read ("),
                 qPrintable(seen->text()));
        // The message ends by asking the user to select the login again.
        QVERIFY(seen->text().endsWith("Please check the site file, then select the login "
                                      "again."));
        // The failure resets nothing that was typed or selected.
        QCOMPARE(w->type_box->currentText(), "Administrator");
        QCOMPARE(w->lstdata->selectedItems().value(0), w->lstdata->item(2));
        // Delete reports the same read failure, not NoSelection.
        seen = clickExpectingMessage(w->delete_);
        QTRY_VERIFY2(seen->text().startsWith("The login 'bob' could not be deleted: the site "
                                             "file could not be read ("),
                     qPrintable(seen->text()));
        QVERIFY(testsite::unblockWrites(m_site));
        QCOMPARE(logins(), before);

        // A mouse click is needed because bob is already selected; with the file readable again,
        // it reads the login.
        const QRect r = w->lstdata->visualItemRect(w->lstdata->item(2));
        QTest::mouseClick(w->lstdata->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w->txtuser->text(), "bob");
        w->type_box->setCurrentText("Supervisor");
        w->ok_button->click();
        // anna keeps Supervisor, since her failed Save stored nothing, and bob becomes Supervisor.
        QCOMPARE(logins(), (QStringList{"quilt|", "anna|Supervisor", "bob|Supervisor"}));
    }

    // The password box never shows its text, whatever state the window is in.
    void passwordBoxIsMasked()
    {
        auto w = open();
        QCOMPARE(w->txtpass->echoMode(), QLineEdit::Password);
        QCOMPARE(w->txtuser->echoMode(), QLineEdit::Normal);
        add(*w, "anna", "p", "User");
        QCOMPARE(w->txtpass->echoMode(), QLineEdit::Password);
        select(*w, 1);
        QCOMPARE(w->txtpass->echoMode(), QLineEdit::Password);
        // Still masked while the default login's boxes are disabled.
        select(*w, 0);
        QCOMPARE(w->txtpass->echoMode(), QLineEdit::Password);
        // Still masked after Edit User.
        emit w->cmdEdit->Click();
        QCOMPARE(w->txtpass->echoMode(), QLineEdit::Password);
    }

    void deleteNeedsASelection()
    {
        auto w = open();
        // Delete is enabled by hand, so its Click reaches the window's own check for a selection.
        w->delete_->setEnabled(true);
        auto seen = clickExpectingMessage(w->delete_);
        QTRY_COMPARE(seen->text(), NoSelection);
        add(*w, "bob", "p", "User");
        select(*w, 1);
        add(*w, "carl", "p", "User"); // the list is built again: nothing selected
        w->delete_->setEnabled(true);
        seen = clickExpectingMessage(w->delete_);
        QTRY_COMPARE(seen->text(), NoSelection);
        // bob and carl were added, and the refused deletes removed nothing.
        QCOMPARE(logins().size(), 3);
    }

    void deleteAsksWithoutBlanksAndRemovesTheSelectedRow()
    {
        auto w = open();
        add(*w, "John Smith", "p", "User");
        add(*w, "zed", "p", "Supervisor");
        select(*w, 1);
        QCOMPARE(w->txtuser->text(), "John Smith");

        QString question;
        QString caption;
        // Records the question and the caption, checks that Check1 is disabled, and answers no.
        auto hand = whenModal<Form7>([&](Form7 *f) {
            question = f->mess->text();
            caption = f->windowTitle();
            QVERIFY(!f->Check1->isEnabled());
            f->no->click();
        });
        emit w->delete_->Click();
        QCOMPARE(caption, "Delete User...");
        // The question shows the name without its blanks, so 'John Smith' is asked as 'JohnSmith'.
        QCOMPARE(question,
                 "Are you sure you want to delete the user 'JohnSmith' from the Keyward software?");
        // Answering no leaves all three rows.
        QCOMPARE(logins().size(), 3);

        hand = whenModal<Form7>([](Form7 *f) { f->yes->click(); });
        emit w->delete_->Click();
        QCOMPARE(logins(), (QStringList{"quilt|", "zed|Supervisor"}));
        QCOMPARE(entries(*w), (QStringList{"quilt (Administrator)", "zed (Supervisor)"}));
    }

    // Add, rename and delete judge a name by one rule: a name that only looks like the default
    // login's in the list (blanks, a type word, brackets), or that is a type word itself, is a
    // login of its own that can be deleted as it was added, and the question names it.
    void namesLikeTheDefaultOnesCanBeDeleted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("asked");
        // The asked column is the name with its blanks removed: ' quilt' and 'quilt ' are both
        // asked as quilt, and 'Qu ilt' as Quilt.
        QTest::newRow("blank before") << " quilt"
                                      << "User"
                                      << "quilt";
        QTest::newRow("blank after") << "quilt "
                                     << "Administrator"
                                     << "quilt";
        QTest::newRow("blank inside") << "Qu ilt"
                                      << "Supervisor"
                                      << "Quilt";
        // quiltUser of type User lists as quiltUser (User), which is not the default login's
        // entry.
        QTest::newRow("type word") << "quiltUser"
                                   << "User"
                                   << "quiltUser";
        QTest::newRow("brackets") << "(quilt)"
                                  << "Supervisor"
                                  << "(quilt)";
        QTest::newRow("a type word alone") << "Supervisor"
                                           << "User"
                                           << "Supervisor";
    }
    void namesLikeTheDefaultOnesCanBeDeleted()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, asked);
        auto w = open();
        add(*w, name, "p", type);
        // Stored exactly as typed, blanks included.
        QCOMPARE(logins(), (QStringList{"quilt|", name + "|" + type}));
        select(*w, 1);
        QCOMPARE(w->txtuser->text(), name);
        // Save is enabled, so the login is handled as an ordinary one, not as the protected
        // default.
        QVERIFY(w->ok_button->isEnabled());

        QString question;
        auto hand = whenModal<Form7>([&](Form7 *f) {
            question = f->mess->text();
            f->yes->click();
        });
        // Set up across the delete to prove that no message at all was shown.
        auto seen = expectMessage(*m_ctx);
        emit w->delete_->Click();
        QVERIFY2(seen->title().isEmpty(), qPrintable(seen->text()));
        seen.reset();
        QCOMPARE(question, "Are you sure you want to delete the user '" + asked +
                               "' from the Keyward software?");
        QCOMPARE(logins(), QStringList{"quilt|"});

        // The default login itself stays protected.
        select(*w, 0);
        seen = clickExpectingMessage(w->delete_);
        QTRY_COMPARE(seen->text(), "This user account cannot be deleted as it's the main user "
                                   "account for the Keyward software");
        QCOMPARE(logins(), QStringList{"quilt|"});
    }

    // Names that differ only in case, or that hold a type word, are each their own login: a
    // selection works on its entry's own row, and the default login stays protected whatever
    // its case (here a "Quilt" that an older version let in).
    void selectionWorksOnTheEntrysOwnRow()
    {
        dao::Database db = testsite::open(m_site);
        // Rows are inserted directly, without the window's checks, to put look-alike names into
        // the file. Quilt has an empty type, like the default row.
        const QList<QStringList> rows = {{"Quilt", ""}, {"anna", "User"},  {"Anna", "Supervisor"},
                                         {"a", "User"}, {"Usera", "User"}, {"änna", "User"}};
        for (const QStringList &r : rows)
            db.Execute("INSERT INTO KW_logins (username, password, type) VALUES (?, ?, ?)",
                       {r[0], dao::hashPassword("p"), r[1]});
        // Rows follow insertion order after the default row, so list indexes 1 to 6 match the
        // inserted rows.
        const QStringList all = {"quilt|", "Quilt|",     "anna|User", "Anna|Supervisor",
                                 "a|User", "Usera|User", "änna|User"};
        QCOMPARE(logins(), all);
        auto w = open();

        select(*w, 1);
        QCOMPARE(w->txtuser->text(), "Quilt");
        // Quilt is treated as the default login, so Save and the password box are disabled.
        QVERIFY(!w->ok_button->isEnabled() && !w->txtpass->isEnabled());
        auto seen = clickExpectingMessage(w->delete_);
        QTRY_COMPARE(seen->text(), "This user account cannot be deleted as it's the main user "
                                   "account for the Keyward software");
        w->DeleteUser(); // even asked directly, it stays
        QCOMPARE(logins(), all);

        // Row 3 is Anna, not the anna at row 2: the selection acts on its own entry's row even
        // though the two names differ only in case.
        select(*w, 3);
        QCOMPARE(w->txtuser->text(), "Anna");
        QCOMPARE(w->type_box->currentText(), "Supervisor");
        w->type_box->setCurrentText("Administrator");
        w->ok_button->click();
        // Rows 2 and 3 show that only Anna changed.
        QCOMPARE(logins().mid(2, 2), (QStringList{"anna|User", "Anna|Administrator"}));

        // Usera contains the type word User and is deleted as a login of its own.
        select(*w, 5);
        QCOMPARE(w->txtuser->text(), "Usera");
        auto hand = whenModal<Form7>([](Form7 *f) { f->yes->click(); });
        emit w->delete_->Click();
        QCOMPARE(logins(), (QStringList{"quilt|", "Quilt|", "anna|User", "Anna|Administrator",
                                        "a|User", "änna|User"}));

        seen = expectMessage(*m_ctx);
        // ÄNNA is taken by änna, so non-ASCII case is folded when adding as well.
        add(*w, "ÄNNA", "p", "User");
        QTRY_COMPARE(seen->text(), Taken);
        QCOMPARE(logins().size(), 6);
    }

    // A hand-edited type is none of the box's: the box shows no type rather than the one of
    // the login selected before, and Save asks for one.
    void unknownTypeShowsNoTypeToSave()
    {
        // The type text user differs from the box's User only in case; the list shows it exactly
        // as stored.
        testsite::open(m_site).Execute(
            "INSERT INTO KW_logins (username, password, type) VALUES (?, ?, ?)",
            {"hand", dao::hashPassword("h"), "user"});
        auto w = open();
        add(*w, "anna", "p", "Administrator");
        QCOMPARE(entries(*w).value(1), "hand (user)");
        // anna is selected first, so the box holds Administrator before hand is selected.
        select(*w, 2);
        QCOMPARE(w->type_box->currentText(), "Administrator");
        select(*w, 1);
        QCOMPARE(w->txtuser->text(), "hand");
        // Index -1: the box shows no type for hand instead of keeping Administrator.
        QCOMPARE(w->type_box->currentIndex(), -1);
        w->txtpass->setText("new pw");
        auto seen = clickExpectingMessage(w->ok_button);
        QTRY_COMPARE(seen->text(), "You forgot to select the account type for this user");
        // hand keeps its type user, and the refusal stored nothing.
        QCOMPARE(logins(), (QStringList{"quilt|", "hand|user", "anna|Administrator"}));
    }

    void rowsWithoutTypeListAsAdministrator()
    {
        dao::Database db = testsite::open(m_site);
        db.Execute("INSERT INTO KW_logins (username, password, type) VALUES (?, ?, ?)",
                   {"amy", dao::hashPassword("a"), "User"});
        // A NULL type and an empty type both list as Administrator, like the default row.
        db.Execute("INSERT INTO KW_logins (username, password, type) VALUES (?, ?, NULL)",
                   {"o'neil", dao::hashPassword("b")});
        db.Execute("INSERT INTO KW_logins (username, password, type) VALUES (?, ?, '')",
                   {"cy", dao::hashPassword("c")});
        auto w = open();
        QCOMPARE(entries(*w), (QStringList{"quilt (Administrator)", "amy (User)",
                                           "o'neil (Administrator)", "cy (Administrator)"}));
        // A quote in the name is a query parameter like any other text.
        select(*w, 2);
        QCOMPARE(w->txtuser->text(), "o'neil");
        // The box shows Administrator for o'neil's NULL type, and Save is enabled.
        QCOMPARE(w->type_box->currentText(), "Administrator");
        QVERIFY(w->ok_button->isEnabled());
    }
};

QTEST_MAIN(Logins)
#include "tst_logins.moc"
