/*
 * Tests the message window that the program context builds on demand. The tests cover its design
 * state, the single copy of the caption into Label1 by Timer1, modal and modeless showing through
 * showMessage, the picture copied from one of four holders that lie out of sight, and the window
 * growing to fit long texts. Every test function except initTestCase makes its own
 * TestProgramFolder and ProgramContext, so each starts with no window loaded. Modal calls are
 * answered by queueing a lambda with whileModal before showMessage; the lambda runs inside the
 * modal loop, checks the window and clicks "OK". Window grabs for a person to inspect are saved as
 * PNG files under KW_ARTEFACT_DIR.
 */
#include "keyward/controls/program_fonts.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/protocol/crlf.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Pictures are compared as images made from each label's pixmap rather than as pixmap objects, so
// two labels that show the same picture compare equal.
QImage imageOf(const QLabel *label)
{
    return label->pixmap().toImage();
}

// Runs `f` inside the modal loop that the next exec() starts.
template<class F> void whileModal(F f)
{
    // A zero-delay single shot is only queued; it runs the first time events are processed. For a
    // modal call that first happens inside the loop that showMessage starts, so this must be
    // called before the blocking showMessage and never after it.
    QTimer::singleShot(0, f);
}

// The first and last names are very long so that Who, the person text the program puts in its save
// and delete messages, is a worst case for line length.
const QString First = QStringLiteral("Anna-Katharina Maximiliane Theodora van der Linden");
const QString Last = QStringLiteral("Montgomery-Fitzwilliam Rutherford-Worthington-Lyle");
const QString Who =
    QStringLiteral("'") + First + QLatin1Char(' ') + Last + QStringLiteral("' (User 123 to 124)");
const QString SiteName = QStringLiteral("Northern Warehouse Group Main Building Site 2026 B");
const QString Login = QStringLiteral("warehouse administrator for the northern buildings");
const QString ReadOnly = QStringLiteral("Cannot update. Database or object is read-only.");
// A file error reason as it appears inside longer texts, with a long folder path and the long site
// name.
const QString FileGone = QStringLiteral("Could not find file '/home/installer/Keyward/databases/") +
                         SiteName + QStringLiteral(".mdb'.");
// Names of 50 characters without a blank: the line breaks inside them.
const QString BlanklessSite = QStringLiteral("NorthernWarehouseGroupMainBuildingSite2026-Annex-B");
// A single letter repeated 50 times gives a name with no blank, so a line must break inside it.
const QString WidestSite = QString(50, QLatin1Char('W'));
const QString BlanklessLogin = QStringLiteral("WAREHOUSE_ADMINISTRATOR_FOR_THE_NORTHERN_BUILDINGS");
// Paragraphs in the program's texts are separated by one blank line, which is CRLF written twice.
const QString TwoLines = CRLF + CRLF;
// The tail that a refused save ends with; rows append it to other texts to build the longest
// messages.
const QString KeptForRetry =
    QStringLiteral("The site file was not changed. What you entered is kept: correct it if "
                   "needed and click 'Save' again.");
// The middle paragraph of a lost-connection save. It is appended together with KeptForRetry to the
// panel's refusals.
const QString BothCleared =
    QStringLiteral("This person now holds no code in the Tavlin: User Number '123' was cleared. "
                   "User Number '124' may be cleared as well.");

} // namespace

// QtTest runs the private slots in the order they are declared, and runs each data-driven slot
// once per row of its _data slot.
class MessageWindow : public QObject
{
    Q_OBJECT

private slots:
    // The program's fonts are installed before any window exists, so layout and text measurements
    // use the same fonts the program uses.
    void initTestCase() { installProgramFonts(); }

    // Checks the window as it is built, before any caller changes it.
    void designState()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        // The context builds the window only on the first messageWindow() call; until then
        // messageLoaded() is false.
        QVERIFY(!ctx.messageLoaded());
        message &m = ctx.messageWindow();
        QVERIFY(ctx.messageLoaded());
        QCOMPARE(&ctx.messageWindow(), &m); // one instance
        QCOMPARE(m.windowTitle(), QStringLiteral("Keyward..."));
        QCOMPARE(m.mess->text(), QStringLiteral("message"));
        QCOMPARE(m.Label1->text(), QString());
        QCOMPARE(m.ok->text(), QStringLiteral("OK"));
        // Equal minimum and maximum sizes mean the user cannot resize the window by hand.
        QCOMPARE(m.size(), QSize(421, 254));
        QCOMPARE(m.minimumSize(), m.maximumSize());
        QCOMPARE(m.mess->geometry(), QRect(88, 64, 305, 113));
        QCOMPARE(m.Image1->geometry(), QRect(16, 56, 56, 56));
        QCOMPARE(m.ok->geometry(), QRect(320, 192, 73, 25));
        // QVERIFY2 reports the missing child's name if findChild fails.
        for (const char *name :
             {"Label1", "mess", "Image1", "Image2", "Image3", "Image4", "Image5", "Timer1", "ok"})
            QVERIFY2(m.findChild<QObject *>(QLatin1String(name)), name);

        // Image1 starts as the warning picture; the four holders differ and lie out of sight.
        QCOMPARE(imageOf(m.Image1), imageOf(m.Image3));
        // Every holder has a picture, each one sits at or below the window's bottom edge and so is
        // hidden, and no two holders show the same picture.
        const QList<QLabel *> holders{m.Image2, m.Image3, m.Image4, m.Image5};
        for (int i = 0; i < holders.size(); ++i) {
            QVERIFY(!imageOf(holders[i]).isNull());
            QVERIFY(holders[i]->y() >= m.height());
            for (int j = i + 1; j < holders.size(); ++j)
                QVERIFY(imageOf(holders[i]) != imageOf(holders[j]));
        }
    }

    // Setting the caption starts Timer1 at 300 ms. Label1 stays empty until the timer fires, then
    // takes the caption, and the timer stops.
    void titleBandOnce()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        message &m = ctx.messageWindow();
        m.setWindowTitle(QStringLiteral("Login Error..."));
        QVERIFY(m.Timer1->isActive());
        QCOMPARE(m.Timer1->interval(), 300);
        QCOMPARE(m.Label1->text(), QString());
        // QTRY_COMPARE keeps processing events until the label changes or its timeout passes,
        // which lets the 300 ms timer fire.
        QTRY_COMPARE(m.Label1->text(), QStringLiteral("Login Error..."));
        QVERIFY(!m.Timer1->isActive());
        // A later caption changes the caption bar only.
        m.setWindowTitle(QStringLiteral("Connection..."));
        // Waiting 400 ms, longer than one timer interval, shows that a second caption does not
        // restart Timer1, so Label1 keeps the first caption.
        QTest::qWait(400);
        QCOMPARE(m.windowTitle(), QStringLiteral("Connection..."));
        QCOMPARE(m.Label1->text(), QStringLiteral("Login Error..."));
    }

    // A modal call blocks until "OK" is clicked, and the window is unloaded afterwards.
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
            // Image2 is read inside the loop, because the window exists only while the call is
            // running.
            stop = imageOf(m.Image2);
            seen = m.isVisible() && m.isModal() && m.windowTitle() == "Login Error..." &&
                   m.mess->text() == text && imageOf(m.Image1) == stop;
            m.ok->click();
        });
        // The final true makes the call modal: it returns only after the queued lambda has clicked
        // "OK", so seen has already been set when it returns.
        showMessage(ctx, QStringLiteral("Login Error..."), text, MessagePicture::Stop, true);
        QVERIFY(seen);
        // After "OK" the context no longer holds the window, so the next messageWindow() call
        // builds a new one.
        QVERIFY(!ctx.messageLoaded());

        // Loaded anew: design state again, warning picture unless a caller copies a holder.
        seen = false;
        // The second window shows Image3's picture and an empty Label1, so nothing set on the
        // first window carries over.
        whileModal([&] {
            message &m = ctx.messageWindow();
            seen = imageOf(m.Image1) == imageOf(m.Image3) && m.Label1->text().isEmpty() &&
                   m.mess->text() == "second";
            m.ok->click();
        });
        showMessage(ctx, QStringLiteral("Second..."), QStringLiteral("second"));
        QVERIFY(seen);
    }

    // The picture is stored as an int and cast back in the test, so the column needs no registered
    // enum type. Each row names the holder whose picture Image1 must copy.
    void picturesByName_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("holder");
        QTest::newRow("stop") << int(MessagePicture::Stop) << "Image2";
        QTest::newRow("warning") << int(MessagePicture::Warning) << "Image3";
        QTest::newRow("cross") << int(MessagePicture::Cross) << "Image4";
        QTest::newRow("tick") << int(MessagePicture::Tick) << "Image5";
    }
    // The call is modeless, so it returns at once and the window can be inspected straight away.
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
        // The caption band is filled only after Timer1 fires, so the test polls for it before the
        // grab. The grab then shows the finished window.
        QTRY_COMPARE(m.Label1->text(), QStringLiteral("Title..."));
        // The artefact folder may not exist yet. Each grab is named after its data tag, for
        // example message_stop.png.
        QDir().mkpath(QStringLiteral(KW_ARTEFACT_DIR));
        m.grab().save(
            QStringLiteral(KW_ARTEFACT_DIR "/message_%1.png").arg(QTest::currentDataTag()));
        m.ok->click();
    }

    // A modeless call leaves a visible, non-modal window, and a later caller shares that same
    // instance.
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
        // The modal call is expected to reuse the modeless window already shown. Comparing
        // pointers proves that no second window was built.
        whileModal([&] {
            same = &ctx.messageWindow() == first.data() && first->mess->text() == "modal";
            first->ok->click();
        });
        showMessage(ctx, QStringLiteral("Save..."), QStringLiteral("modal"));
        QVERIFY(same);
        // When the modal "OK" is clicked, the context drops the window at once, but the object is
        // destroyed later. QTRY_VERIFY waits for the QPointer to become null.
        QVERIFY(!ctx.messageLoaded());
        QTRY_VERIFY(first.isNull());

        // A modeless one closed by "OK" is gone at once for every later caller.
        showMessage(ctx, QStringLiteral("A..."), QStringLiteral("a"), MessagePicture::Tick, false);
        // Clicking "OK" on a modeless window unloads it immediately. The next messageWindow() call
        // returns a different object, back at Image3's picture, while the old one is still being
        // destroyed.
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
        // The window must be exposed before the key is sent, or the Escape press could reach no
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QTest::keyClick(&third, Qt::Key_Escape);
        QVERIFY(!ctx.messageLoaded());
    }

    // The longest of every kind of text the program shows: the window keeps its width and
    // grows until the whole text and "OK" show, in the window's own fonts.
    void everyTextShowsWhole_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // n numbers the rows so their tags stay unique when titles repeat. Tags take the form
        // "%02d title": the first row written out below is tagged "13 Save Error...", after 4
        // refusal rows and 8 saveCheck rows.
        int n = 0;
        const auto row = [&n](const QString &title, const QString &text) {
            QTest::addRow("%02d %s", ++n, qPrintable(title)) << title << text;
        };
        // A failed QVERIFY inside this lambda returns only from the lambda. That refusal row is
        // then left out and the data function goes on.
        const auto refusal = [&](const std::optional<people::Refusal> &r, const QString &more) {
            QVERIFY(r);
            row(r->title, r->text + more);
        };
        // The panel's refusals, alone and at the end of a save.
        for (const char *code : {"000", "255"}) {
            refusal(people::codeReplyRefusal(QString::fromLatin1(code), "124"), {});
            refusal(people::codeReplyRefusal(QString::fromLatin1(code), "124"),
                    TwoLines + BothCleared + TwoLines + KeptForRetry);
        }
        // Save's own refusals.
        const people::SaveInput fine{Last, "124", "123456", "583914", true, {}};
        for (int k = 0; k < 8; ++k) {
            people::SaveInput in = fine;
            switch (k) {
            case 0:
                in.lastName.clear();
                break;
            case 1:
                in.userNumber.clear();
                break;
            case 2:
                in.userCode.clear();
                break;
            case 3:
                in.userCode = "12a4";
                break;
            case 4:
                in.userCode = "1234567";
                break;
            case 5:
                in.masterCode = people::FactoryMasterCode;
                break;
            case 6:
                in.connected = false;
                break;
            case 7:
                in.userCode = "000000";
                break;
            }
            refusal(people::saveCheck(in), {});
        }
        // The rows from here on are written out in full, in the same wording the program builds
        // them.
        row("Save Error...", "The connection to the Tavlin was lost while " + Who +
                                 " was being saved." + TwoLines + BothCleared + TwoLines +
                                 KeptForRetry);
        row("Save Error...", "The Tavlin did not answer the code sent for " + Who + "." + TwoLines +
                                 "The Tavlin may hold the new code for User Number "
                                 "'124', or no code for this person." +
                                 TwoLines + KeptForRetry);
        row("Delete Error...", Who +
                                   " is no longer in the site file: another program has "
                                   "removed this person." +
                                   TwoLines + "Nothing was sent to the Tavlin.");
        // A delete the panel did not take, and a site file another program holds or replaced.
        const QString stillHeld = TwoLines +
                                  "The person is still in the site file, and the Tavlin still "
                                  "holds the code of User Number '124' unless it took the delete "
                                  "without answering." +
                                  TwoLines + "Click 'Delete User' to try again.";
        row("Delete Error...", "The Tavlin refused to delete " + Who +
                                   ": the master code was not accepted. Please make sure that "
                                   "the master code is correct." +
                                   TwoLines +
                                   "The person is still in the site file, and the Tavlin still "
                                   "holds the code of User Number '124'." +
                                   TwoLines + "Click 'Delete User' to try again.");
        row("Delete Error...", "The connection to the Tavlin was lost while " + Who +
                                   " was being deleted." + stillHeld);
        row("Delete Error...",
            "The Tavlin did not answer the delete sent for " + Who + "." + stillHeld);
        row("Save Error...", "The site file could not be read (" + FileGone + "), so " + Who +
                                 " could not be read from it." + TwoLines +
                                 "Nothing was sent to the Tavlin and the site file was not "
                                 "changed. What you entered is kept: click 'Save' again once the "
                                 "other program has finished.");
        // A site file that would not take the store, found before the first frame.
        row("Save Error...", "The site file cannot be written (" + FileGone + "), so " + Who +
                                 " could not be stored in it." + TwoLines +
                                 "Nothing was sent to the Tavlin and the site file was not "
                                 "changed. What you entered is kept: click 'Save' again once the "
                                 "site file can be written.");
        row("Delete Error...", "The site file cannot be written (" + FileGone + "), so " + Who +
                                   " could not be deleted from it." + TwoLines +
                                   "Nothing was sent to the Tavlin and the site file was not "
                                   "changed. Click 'Delete User' again once the site file can be "
                                   "written.");
        row("Interrupted Delete...", "The delete of " + Who + " in the site file '" + SiteName +
                                         ".mdb' was interrupted before it ended." + TwoLines +
                                         "The Tavlin may no longer hold the code of this person, "
                                         "who is still in the site file. Check the person, then "
                                         "delete the person again.");
        row("Database Error...", "The site file '" + SiteName +
                                     ".mdb' was replaced by another program since it was opened. "
                                     "It has been opened again, and the list shows the people it "
                                     "holds now." +
                                     TwoLines + "Nothing was sent to the Tavlin. " + Who +
                                     " was read from the file that was replaced: select the "
                                     "person again.");
        row("Database Error...", "The people of the site file '" + SiteName +
                                     ".mdb' cannot be read." + TwoLines + "Reason: " + FileGone +
                                     TwoLines +
                                     "No one can be saved or deleted in this site file, and "
                                     "nothing is sent to the Tavlin, until its people can be "
                                     "read.");
        row("Save Error...", "User Number '124' was sent to the Tavlin, but the site file could "
                             "not be written." +
                                 TwoLines + "Reason: " + FileGone + TwoLines +
                                 "The Tavlin now holds this code. Make sure the site file can "
                                 "be written, then click 'Save' again.");
        row("Delete Error...", "User Number '124' was deleted from the Tavlin, but the site file "
                               "could not be written." +
                                   TwoLines + "Reason: " + FileGone + TwoLines +
                                   "The Tavlin no longer holds this code. Make sure the site "
                                   "file can be written, then click 'Delete User' again.");
        row("Interrupted Save...", "The save of " + Who + " in the site file '" + SiteName +
                                       ".mdb' was interrupted before it ended." + TwoLines +
                                       "The Tavlin may not hold what the site file shows for "
                                       "this person. Check the person's code and areas, then "
                                       "save the person again.");
        row("User Code Error...", "The code of User Number '124' could not be prepared for the "
                                  "Tavlin: the prox-card plug-in has not answered for exactly "
                                  "this code." +
                                      TwoLines +
                                      "Nothing was sent to the Tavlin and nothing was stored. "
                                      "Click 'Save' again.");
        row("Connection Error...", "You are not connected to the Tavlin." + TwoLines +
                                       "You must be connected to the Tavlin when sending Tavlin "
                                       "user codes.");
        row("Delete Error...", "Nothing was sent to the Tavlin: the stored user number '12a' is "
                               "not a Tavlin user number (001 to 199)." +
                                   TwoLines + "The user was not deleted.");
        row("Connection...", "Not connected to the Tavlin." + TwoLines +
                                 "You must be connected to the Tavlin before you can delete a "
                                 "user.");
        row("Connection...", "Tavlin in programming mode." + TwoLines +
                                 "You cannot receive events from the Tavlin when its in "
                                 "programming mode.");
        row("Database version...", "Your database version does not support this feature." +
                                       TwoLines +
                                       "Please create a new database before logging in and it "
                                       "will support this feature.");
        // The only row built with a single CRLF line break inside a paragraph.
        row("Database Error...", "Keyward" + TwoLines + "Version: 2.2.1" + CRLF + "Build: 2204" +
                                     TwoLines + "Version Released: 22 April 2014");
        row("Keyward...", "Users Last Name must contain data");
        // Start-up windows.
        row("Login Error...", "Invaild username or password." + TwoLines +
                                  "Please check your username and password and try again.");
        row("Database Error...", "No database was selected." + TwoLines +
                                     "You must select a database before you can login.");
        row("Error...", "A database name cannot hold the characters / or \\." + TwoLines +
                            "Please select another database name.");
        row("Error...", "The database file could not be written." + TwoLines +
                            "Please select another database name.");
        // The same text with a site name that has blanks, one without blanks, and the 50-letter
        // name, so each way of line breaking is measured.
        for (const QString &site : {SiteName, BlanklessSite, WidestSite})
            row("New Database...", "Your new database '" + site + "' was created successfully." +
                                       TwoLines + "Logon Details:" + TwoLines + "Username: quilt" +
                                       CRLF + "Password: quilt");
        row("Interrupted Save...", "The save of " + Who + " in the site file '" + BlanklessSite +
                                       ".mdb' was interrupted before it ended." + TwoLines +
                                       "The Tavlin may not hold what the site file shows for "
                                       "this person. Check the person's code and areas, then "
                                       "save the person again.");
        row("Database Error...", "The people of the site file '" + WidestSite +
                                     ".mdb' cannot be read." + TwoLines +
                                     "Reason: Could not find file "
                                     "'/home/installer/Keyward/databases/" +
                                     BlanklessSite + ".mdb'." + TwoLines +
                                     "No one can be saved or deleted in this site file, and "
                                     "nothing is sent to the Tavlin, until its people can be "
                                     "read.");
        // The login text is checked with a login that has blanks and with the same length login
        // without blanks.
        for (const QString &login : {Login, BlanklessLogin})
            row("Error...", "The login '" + login +
                                "' could not be saved: the database file could "
                                "not be written (" +
                                FileGone + ")." + TwoLines +
                                "Please check the database file and try again.");
        row("Error...", "The login '" + Login +
                            "' could not be deleted: the site file could not "
                            "be read (" +
                            FileGone + ")." + TwoLines +
                            "Please check the site file, then select the login again.");
        row("Error...", "The username is already taken." + TwoLines +
                            "You can only have 1 user with the same username");
        row("Error...", "This user account cannot be deleted as it's the main user account for "
                        "the Keyward software");
        row("Error...", "The current password you entered does not match with the current "
                        "password that is being used." +
                            TwoLines + "Please check your current password and try again.");
        row("Error...", "Your password could not be changed: the database file could not be "
                        "written (" +
                            FileGone + ")." + TwoLines +
                            "Please check the database file and try again.");
        row("Successful...", "Your password has been successfully changed.");
        row("Error...", "These settings could not be stored in the database file: Tavlin IP "
                        "Address, Tavlin Port Number, Master Code, Show User Codes, Date Format." +
                            TwoLines + "Reason: " + FileGone + TwoLines +
                            "Please check the database file and click OK again.");
    }
    // Every row is shown modelessly, checked for size and fit, and then closed with "OK".
    void everyTextShowsWhole()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        showMessage(ctx, title, text, MessagePicture::Stop, false);
        message &m = ctx.messageWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // Label1 is set directly instead of waiting for Timer1, so the caption band is filled for
        // the checks and the grab without a 300 ms wait.
        m.Label1->setText(title);
        // The width never changes; only the height may grow past the design height of 254.
        QCOMPARE(m.width(), 421);
        QVERIFY(m.height() >= 254);
        QCOMPARE(m.minimumSize(), m.maximumSize()); // still not resizable by hand
        // The text as it wraps at the label's width, in the label's font, fits the label.
        const QFontMetrics fm(m.mess->font());
        // The rectangle is 100000 pixels tall, so the measured height is never cut short.
        // TextWordWrap wraps at the label's width as the label does. need is the height the whole
        // text takes.
        const int need =
            fm.boundingRect(QRect(0, 0, m.mess->width(), 100000), Qt::TextWordWrap, text).height();
        QVERIFY2(need <= m.mess->height(),
                 qPrintable(QStringLiteral("needs %1 px, has %2").arg(need).arg(m.mess->height())));
        // Any faults found by messageFaults are printed one per line if the check fails.
        const QStringList faults = messageFaults(m);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Two of them, for a person to look at.
        if ((title == "User Code Denied..." && text.endsWith(KeptForRetry)) ||
            title == "Interrupted Save..." || text.contains(WidestSite))
            m.grab().save(QStringLiteral(KW_ARTEFACT_DIR "/message_long_%1_%2.png")
                              .arg(title.section(QLatin1Char(' '), 0, 0),
                                   QString::fromLatin1(QTest::currentDataTag()).left(2)));
        // The window is closed so that it does not outlive this row's folder and context.
        m.ok->click();
    }

    // A text that fits the design gives exactly the design; a longer one moves "OK" down with
    // the window's bottom, and the holders stay out of sight; shown in place, the window
    // follows its text both ways.
    void growsWithItsTextAndBack()
    {
        // A text that fits the design gives the design size exactly; a longer text makes the
        // window and its controls grow.
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        const QString longText = "The connection to the Tavlin was lost while " + Who +
                                 " was being saved." + TwoLines + BothCleared + TwoLines +
                                 KeptForRetry;
        showMessage(ctx, "Save Error...", longText, MessagePicture::Stop, false);
        message &m = ctx.messageWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // grown is the number of pixels added beyond the design height of 254.
        const int grown = m.height() - 254;
        QVERIFY(grown > 0);
        // The text label grows by exactly grown and "OK" moves down by the same amount, so the
        // space below "OK" stays as designed. Image1 keeps its place.
        QCOMPARE(m.mess->geometry(), QRect(88, 64, 305, 113 + grown));
        QCOMPARE(m.ok->geometry(), QRect(320, 192 + grown, 73, 25));
        QCOMPARE(m.Image1->geometry(), QRect(16, 56, 56, 56));
        // The holders still lie at or below the new bottom edge, so none of them comes into view.
        for (const char *holder : {"Image2", "Image3", "Image4", "Image5"})
            QVERIFY(m.findChild<QLabel *>(holder)->y() >= m.height());

        // Changing the text of a window already on screen shrinks it back to the design size and
        // layout. QTRY_COMPARE lets events run until the resize has happened.
        m.mess->setText("short");
        QTRY_COMPARE(m.size(), QSize(421, 254));
        QCOMPARE(m.mess->geometry(), QRect(88, 64, 305, 113));
        QCOMPARE(m.ok->geometry(), QRect(320, 192, 73, 25));
        // Setting the long text again gives the same grown height, so the growth depends only on
        // the text.
        m.mess->setText(longText);
        QTRY_COMPARE(m.height(), 254 + grown);
        m.ok->click();
    }
};

// QTEST_MAIN provides main() and creates the application object the widgets need. The included
// .moc file is required because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MessageWindow)
#include "tst_message_window.moc"
