/*
 * Drives the two user-code windows against FakeHost, which plays the main window's side and
 * records every frame, check and outcome: Form3 for a save and delete_users for a delete. Form3
 * works on its Timer1 ticks, moving its bar. It checks the connection and the site file, may open
 * the link anew and wait for it, and builds the code field once. It then sends a message with a
 * cleared code field and one carrying the code. delete_users sends one delete frame after "Yes"
 * and stays open until the answer comes or the link is lost. Boxes a window shows are read back
 * through MessageHand.
 */
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"

#include "keyward/controls/uc_progress_bar.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The main window's side as the two windows see it, recording what they do.
class FakeHost : public UserCodeHost
{
public:
    // Holds the context by reference, so each test declares ctx before the host and keeps it alive
    // while the windows run.
    explicit FakeHost(ProgramContext &ctx)
        : m_ctx(ctx)
    {}
    ProgramContext &context() override { return m_ctx; }
    bool panelConnected() const override { return connected; }
    bool panelConnecting() const override { return connecting; }
    // Opens anew only while answers are owed, so a test that sets owed sees one reopening.
    // connected drops at once and connecting stays set until the test flips both, which is what
    // keeps a window waiting.
    bool openLinkAnew() override
    {
        if (!owed)
            return false;
        // The old link goes at once; the new one comes when the test says.
        owed = false;
        connected = false;
        connecting = true;
        ++linksAnew;
        return true;
    }
    // Answers at once, like a panel that takes the frame. Only a SaveFrame::Code frame with
    // answers set stores or deletes. stored keeps how many lines had gone by then, so {2} means
    // the second line carried the code. Clearing waiting ends the window's wait. onSend runs last,
    // with the line count, so a test can change the mask, reply or link between frames.
    void sendToPanel(const QString &userNumber, const QString &line, SaveFrame frame) override
    {
        sentNumbers << userNumber;
        sent << line;
        // A panel that takes the code at once: the record is stored (or deleted) on its answer.
        if (frame == SaveFrame::Code && answers) {
            if (deleting)
                deleted << number;
            else
                stored << sent.size();
            waiting = false;
        }
        if (onSend)
            onSend(sent.size());
    }
    QString masterCode() const override { return master; }
    QString qdCommand() const override { return mask; }
    void setLastUserFrame(const QString &line) override { lastFrame = line; }
    // Counted through a mutable field because the override is const; the count shows how often a
    // save built its field. The result is whatever cu::panelCode gives for the code and reply at
    // the moment of the call.
    std::optional<cu::PanelCode> codeToSend() const override
    {
        ++codeBuilt;
        return cu::panelCode(code, reply);
    }
    bool siteFileReady() override
    {
        ++fileChecks;
        return fileReady;
    }
    // Records the field the window fixed and starts the wait that a Code frame's answer or
    // saveUnanswered ends.
    bool beginSave(const cu::PanelCode &fixed) override
    {
        begun << fixed.field;
        waiting = true;
        return true;
    }
    bool beginDelete(const QString &userNumber) override
    {
        begunDeletes << userNumber;
        deleting = true;
        waiting = true;
        return true;
    }
    bool saveWaiting() const override { return waiting; }
    // Each entry is the linkLost flag the window passed, so {true} means the wait ended because
    // the link went.
    void saveUnanswered(bool linkLost) override
    {
        unanswered << linkLost;
        waiting = false;
    }
    bool selectedRowGone() override { return gone; }
    // Delete frames and the deleted list use this text, so tests set number to try numbers the
    // panel has no slot for.
    QString userNumbersText() const override { return number; }

    bool answers = true;   // the panel takes the frame that carries the code
    bool fileReady = true; // the site file is the one listed
    int fileChecks = 0;
    bool deleting = false;
    QStringList begunDeletes;
    bool waiting = false;
    bool gone = false;
    mutable int codeBuilt = 0;
    QStringList begun;
    QList<bool> unanswered;
    bool connected = true;
    bool connecting = false;
    bool owed = false; // answers to earlier commands may still come
    int linksAnew = 0;
    QString master = QStringLiteral("123456");
    QString reply;
    QString code = QStringLiteral("123456");
    QString mask = QStringLiteral("05");
    QString number = QStringLiteral("012");
    std::function<void(int)> onSend;

    QStringList sent;
    QStringList sentNumbers;
    QString lastFrame;
    QList<int> stored; // lines sent when the record was stored
    QStringList deleted;

private:
    ProgramContext &m_ctx;
};

} // namespace

class UserCodeWindows : public QObject
{
    Q_OBJECT
private slots:
    // The first message goes with a cleared code field and the mask read then ("05"). onSend
    // changes the mask after line one, so the second message shows "07" with the plug-in answer as
    // its field. Only Code frames are answered, so stored {2} shows the record stored on the
    // second line. The bar then rests at 95 with Timer1 stopped.
    void saveSendsTwoMessagesThenStores()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        // More than six digits: the plug-in's code field goes as it came.
        host.code = QStringLiteral("12345678");
        host.reply = QStringLiteral("090807060504");
        // The mask is read again for the second message.
        host.onSend = [&](int n) {
            if (n == 1)
                host.mask = QStringLiteral("07");
        };
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Saving..."));
        // Ten-millisecond ticks pace the bar that later tests watch to time link changes.
        QCOMPARE(f.Timer1->interval(), 10);
        f.exec();

        QCOMPARE(host.sent.size(), 2);
        // The cleared field is written here as twelve zeros, the same as ClearedCodeField gives in
        // the message tests.
        QCOMPARE(host.sent[0], panelLine(cu::setMessage("012", "123456", "000000000000", "05")));
        QCOMPARE(host.sent[1], panelLine(cu::setMessage("012", "123456", "090807060504", "07")));
        QCOMPARE(host.sentNumbers, (QStringList{"012", "012"}));
        QCOMPARE(host.lastFrame, host.sent[1]);
        QVERIFY(host.lastFrame.endsWith(QStringLiteral("\r\n")));
        QCOMPARE(host.stored, QList<int>{2});
        QCOMPARE(f.Bar->Value(), 95);
        QVERIFY(!f.Timer1->isActive());
    }

    void secondCodeFieldFromTypedCode_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("five pin") << "Keypad Pin must be 5 Characters";
        QTest::newRow("no plug-in") << "";
    }
    // With the five-pin answer or no plug-in answer, the second field comes from the typed code:
    // "012345" gives "000102030405". After the two length digits come cu, the number, both code
    // fields, mask "00" and a closing "00".
    void secondCodeFieldFromTypedCode()
    {
        QFETCH(QString, reply);
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.reply = reply;
        host.code = QStringLiteral("012345");
        host.mask = QStringLiteral("00");
        Form3 f(host);
        f.Label3->setText(QStringLiteral("002"));
        f.exec();
        QCOMPARE(host.sent.size(), 2);
        QCOMPARE(host.sent[1].mid(2, 33), QStringLiteral("cu002010203040506000102030405") + "0000");
    }

    // Besides the unanswered call with linkLost true, the window shows no box of its own, and the
    // bar still stops at 95.
    void offlineAtTheEndStoresNothing()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        // The link drops after the first message: the host tells what the panel may hold.
        host.onSend = [&](int) { host.connected = false; };
        MessageHand hand(ctx);
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        f.exec();
        QCOMPARE(host.sent.size(), 1);
        QVERIFY(host.stored.isEmpty());
        QCOMPARE(host.unanswered, QList<bool>{true});
        QVERIFY(hand.titles().isEmpty());
        QCOMPARE(f.Bar->Value(), 95);
    }

    // Offline at the start: nothing is begun or sent, a Stop box says why, and the bar is run up
    // to 100.
    void offlineFromTheStartSaysNotConnected()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.connected = false;
        MessageHand hand(ctx);
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        f.exec();
        QVERIFY(host.sent.isEmpty() && host.begun.isEmpty());
        QCOMPARE(hand.titles(), QStringList{QStringLiteral("Connection Error...")});
        QCOMPARE(hand.pictures(), QList<MessagePicture>{MessagePicture::Stop});
        QCOMPARE(hand.texts().value(0),
                 QStringLiteral("You are not connected to the Tavlin.\r\n\r\nYou must be connected "
                                "to the Tavlin when sending Tavlin user codes."));
        QCOMPARE(f.Bar->Value(), 100);
    }

    // The second frame's field is built once, before the first frame: a plug-in answer that
    // changes between the frames changes nothing, and one that cannot be used sends nothing.
    void codeFieldFixedBeforeTheFirstFrame()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.code = QStringLiteral("1234567");
        host.reply = QStringLiteral("090807060504");
        host.onSend = [&](int n) {
            if (n == 1)
                host.reply = QStringLiteral("Keypad Pin must be 5 Characters");
        };
        {
            // Scoped so the first window is gone before the second one uses the same host.
            Form3 f(host);
            f.Label3->setText(QStringLiteral("012"));
            f.exec();
        }
        QCOMPARE(host.codeBuilt, 1);
        QCOMPARE(host.sent.size(), 2);
        QCOMPARE(host.sent[1], panelLine(cu::setMessage("012", "123456", "090807060504", "05")));
        QCOMPARE(host.stored, QList<int>{2});

        // The second run starts with the reply that onSend left behind, the five-pin text, beside
        // a seven-digit typed code. No code can be sent for that pair, so a User Code Error box
        // comes and no frame goes.
        host.sent.clear();
        host.stored.clear();
        host.onSend = {};
        MessageHand hand(ctx);
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        f.exec();
        QVERIFY(host.sent.isEmpty());
        QVERIFY(host.stored.isEmpty());
        QCOMPARE(hand.titles(), QStringList{QStringLiteral("User Code Error...")});
        QVERIFY(hand.texts().value(0).contains("Nothing was sent to the Tavlin"));
    }

    // The link is down at the start and comes back once the bar reaches 91. The cleared-field
    // message is not sent. The one line that goes is the Code frame, whose second field starts at
    // 19 (two length digits plus 17 message characters), hence stored {1}.
    void linkBackBeforeTheSecondMessage()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.connected = false;
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        // Polls every millisecond so the link returns soon after the bar passes 91.
        QTimer back;
        QObject::connect(&back, &QTimer::timeout, [&] {
            if (f.Bar->Value() >= 91)
                host.connected = true;
        });
        back.start(1);
        f.exec();
        QCOMPARE(host.sent.size(), 1);
        QCOMPARE(host.sent[0].mid(19, 12), QStringLiteral("010203040506"));
        QCOMPARE(host.stored, QList<int>{1});
    }

    // Answers may still come to an earlier command: the link is opened anew before the first
    // frame, which waits for the connect while the bar stands still.
    void saveWaitsForALinkOpenedAnew()
    {
        // The watch samples the bar and the sent lines only while the link is still down, and the
        // link comes after 1.5 seconds. The bar must have stood at 89 with nothing sent before
        // both messages go.
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.owed = true;
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        int most = 0;
        bool sentUnconnected = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (host.connected)
                return;
            most = std::max(most, f.Bar->Value());
            sentUnconnected = sentUnconnected || !host.sent.isEmpty();
        });
        watch.start(1);
        QTimer::singleShot(1500, [&] {
            host.connected = true;
            host.connecting = false;
        });
        f.exec();
        QCOMPARE(host.linksAnew, 1);
        QCOMPARE(most, 89);
        QVERIFY(!sentUnconnected);
        QCOMPARE(host.sent.size(), 2);
        QCOMPARE(host.stored, QList<int>{2});
    }

    // A link opened anew that does not come, given up at once or never: the save ends as one
    // without a connection, sending and storing nothing.
    void saveWhoseLinkAnewFailsSaysNotConnected_data()
    {
        QTest::addColumn<int>("givenUpAfterMs");
        QTest::newRow("refused") << 200;
        QTest::newRow("never") << -1;
    }
    // "refused" ends the connect after 200 ms. "never" leaves connecting set, and the window still
    // gives up by itself with the same Connection Error box and the bar at 100.
    void saveWhoseLinkAnewFailsSaysNotConnected()
    {
        QFETCH(int, givenUpAfterMs);
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.owed = true;
        MessageHand hand(ctx);
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        if (givenUpAfterMs >= 0)
            QTimer::singleShot(givenUpAfterMs, [&] { host.connecting = false; });
        f.exec();
        QCOMPARE(host.linksAnew, 1);
        QVERIFY(host.sent.isEmpty() && host.begun.isEmpty() && host.stored.isEmpty());
        QCOMPARE(hand.titles(), QStringList{QStringLiteral("Connection Error...")});
        QCOMPARE(f.Bar->Value(), 100);
    }

    // The same for a delete: the question stays up, its buttons off, until the link is there;
    // one that does not come is told as no connection and the question stays open.
    void deleteWaitsForALinkOpenedAnew()
    {
        // At 300 ms the test presses "No", Escape and the close box while the buttons are off.
        // tried holds only if the question is still up with nothing sent. The link then arrives,
        // and the delete goes on to Accepted with one frame.
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.owed = true;
        delete_users d(host);
        bool tried = false;
        // A zero-delay shot clicks "Yes" only once exec() has started the dialog's loop.
        QTimer::singleShot(0, d.yes, &QPushButton::click);
        QTimer::singleShot(300, [&] {
            QVERIFY(!d.yes->isEnabled() && !d.no->isEnabled());
            d.no->click();
            QTest::keyClick(&d, Qt::Key_Escape);
            d.close();
            tried = d.isVisible() && host.sent.isEmpty();
            host.connected = true;
            host.connecting = false;
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY(tried);
        QCOMPARE(host.linksAnew, 1);
        QCOMPARE(host.sent, QStringList{panelLine(cu::deleteMessage("012", "123456"))});
        QCOMPARE(host.deleted, QStringList{"012"});
    }
    // The title here is "Connection...", not the save's "Connection Error...". QTRY_COMPARE spins
    // the event loop until the box appears; both buttons are then back on, and "No" ends the
    // question as Rejected.
    void deleteWhoseLinkAnewFailsStaysOpen()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.owed = true;
        MessageHand hand(ctx);
        delete_users d(host);
        QTimer::singleShot(0, d.yes, &QPushButton::click);
        QTimer::singleShot(200, [&] { host.connecting = false; });
        QTimer::singleShot(0, [&] {
            QTRY_COMPARE(hand.titles().size(), 1);
            QVERIFY(d.isVisible() && d.yes->isEnabled() && d.no->isEnabled());
            d.no->click();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(hand.titles(), QStringList{QStringLiteral("Connection...")});
        QVERIFY(host.sent.isEmpty() && host.begunDeletes.isEmpty() && host.deleted.isEmpty());
    }

    void deleteYes()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.number = QStringLiteral("012");
        delete_users d(host);
        QCOMPARE(d.windowTitle(), QStringLiteral("Delete User..."));
        QVERIFY(!d.Check1->isEnabled());
        QTimer::singleShot(0, d.yes, &QPushButton::click);
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(host.sent, QStringList{panelLine(cu::deleteMessage("012", "123456"))});
        // Two length digits, the 39-character delete message, two checksum digits and CRLF.
        QCOMPARE(host.sent[0].size(), 2 + 39 + 2 + 2);
        QCOMPARE(host.begunDeletes, QStringList{"012"});
        QCOMPARE(host.deleted, QStringList{"012"});

        // A row another program removed: no frame, nothing deleted.
        FakeHost gone(ctx);
        // With selectedRowGone set, "Yes" still ends as Accepted, but nothing is begun or sent.
        gone.gone = true;
        delete_users again(gone);
        QTimer::singleShot(0, again.yes, &QPushButton::click);
        QCOMPARE(again.exec(), int(QDialog::Accepted));
        QVERIFY(gone.sent.isEmpty() && gone.deleted.isEmpty() && gone.begunDeletes.isEmpty());

        // The site file replaced while the question was open: checked at "Yes", no frame.
        FakeHost replaced(ctx);
        replaced.fileReady = false;
        delete_users third(replaced);
        QTimer::singleShot(0, third.yes, &QPushButton::click);
        QCOMPARE(third.exec(), int(QDialog::Rejected));
        QCOMPARE(replaced.fileChecks, 1);
        QVERIFY(replaced.sent.isEmpty() && replaced.begunDeletes.isEmpty());
    }

    // Form3 checks the site file again just before its first frame; a replaced one gets none.
    void saveChecksTheFileBeforeTheFirstFrame()
    {
        // A file that is not ready ends the save before anything is begun, so no unanswered call
        // follows either; the file is checked once.
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.fileReady = false;
        Form3 f(host);
        f.Label3->setText(QStringLiteral("012"));
        f.exec();
        QCOMPARE(host.fileChecks, 1);
        QVERIFY(host.sent.isEmpty() && host.begun.isEmpty() && host.stored.isEmpty());
        QVERIFY(host.unanswered.isEmpty());
    }

    // A stored number the panel has no slot for: no frame, nothing deleted, and a word why.
    void deleteOfANumberOutsideThePanel_data()
    {
        // Each of these is outside 001 to 199 or not three digits long. Each ends as Rejected with
        // a Stop box naming the number as stored.
        QTest::addColumn<QString>("number");
        QTest::newRow("000") << "000";
        QTest::newRow("200") << "200";
        QTest::newRow("two digits") << "12";
        QTest::newRow("empty") << "";
    }
    void deleteOfANumberOutsideThePanel()
    {
        QFETCH(QString, number);
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.number = number;
        MessageHand hand(ctx);
        delete_users d(host);
        QTimer::singleShot(0, d.yes, &QPushButton::click);
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(hand.titles(), QStringList{QStringLiteral("Delete Error...")});
        QCOMPARE(hand.pictures(), QList<MessagePicture>{MessagePicture::Stop});
        QCOMPARE(hand.texts().value(0),
                 QStringLiteral("Nothing was sent to the Tavlin: the stored user number '") +
                     number +
                     QStringLiteral("' is not a Tavlin user number (001 to 199).\r\n\r\nThe "
                                    "user was not deleted."));
        QVERIFY(host.sent.isEmpty());
        QVERIFY(host.deleted.isEmpty());
        QVERIFY(host.begunDeletes.isEmpty());
    }

    // After "Yes" the question waits for the panel's answer: "No", Escape and the close box do
    // not end it; the link lost ends it as unanswered, and nothing is deleted.
    void deleteWaitsForTheAnswer()
    {
        // answers is off, so the frame goes but no answer ends the wait. At 50 ms every way out is
        // tried, and a second "Yes" adds no line. Dropping the link then ends the question as
        // Accepted, with unanswered {true} and nothing deleted.
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.answers = false;
        delete_users d(host);
        bool tried = false;
        QTimer::singleShot(0, d.yes, &QPushButton::click);
        QTimer::singleShot(50, [&] {
            QVERIFY(d.isVisible());
            QVERIFY(!d.yes->isEnabled() && !d.no->isEnabled());
            d.no->click();
            QTest::keyClick(&d, Qt::Key_Escape);
            d.close();
            d.yes->click(); // a second "Yes" sends nothing more
            tried = d.isVisible();
            host.connected = false;
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY(tried);
        QCOMPARE(host.sent, QStringList{panelLine(cu::deleteMessage("012", "123456"))});
        QCOMPARE(host.unanswered, QList<bool>{true});
        QVERIFY(host.deleted.isEmpty());
    }

    // Offline at "Yes": a Stop box titled "Connection...", nothing begun, and the question stays
    // up until "No" rejects it.
    void deleteOfflineStaysOpen()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        FakeHost host(ctx);
        host.connected = false;
        MessageHand hand(ctx);
        delete_users d(host);
        QTimer::singleShot(0, d.yes, &QPushButton::click);
        QTimer::singleShot(0, [&] {
            QTRY_COMPARE(hand.titles().size(), 1);
            QVERIFY(d.isVisible());
            d.no->click();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(hand.titles(), QStringList{QStringLiteral("Connection...")});
        QCOMPARE(hand.pictures(), QList<MessagePicture>{MessagePicture::Stop});
        QCOMPARE(hand.texts().value(0),
                 QStringLiteral("Not connected to the Tavlin.\r\n\r\nYou must be connected to the "
                                "Tavlin before you can delete a user."));
        QVERIFY(host.sent.isEmpty());
        QVERIFY(host.deleted.isEmpty());
        QVERIFY(host.begunDeletes.isEmpty());
    }
};

QTEST_MAIN(UserCodeWindows)
#include "tst_user_code_windows.moc"
