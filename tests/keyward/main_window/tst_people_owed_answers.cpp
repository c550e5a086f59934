// A save or a delete whose try ended without the panel's answer, and what comes after it: the
// user's retry at once is answered by its own frames' answers (the link is opened anew), a
// refusal of another person's save is that save's own, an answer the panel cuts short still
// answers its frame, and an acceptance that comes after its try ended is told for what it is.
#include "tst_people_fixture.h"

#include "keyward/protocol/user_code_commands.h"

using namespace people_fixture;

namespace {
bool logHas(const Road &road, const QString &text)
{
    const QStringList lines = logLines(road);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString &l) { return l.contains(text); });
}

// "Delete User" and "Yes", as the user answers the question; returns when it has closed.
void deleteByYes(Main &m)
{
    QTimer::singleShot(0, &m, [&m] {
        m.findChild<QDialog *>("delete_users")->findChild<QPushButton *>("yes")->click();
    });
    emit m.delete_->Click();
}

// Every text the status line showed while it lived.
class StatusSeen : public QObject
{
public:
    explicit StatusSeen(QLabel *status)
    {
        connect(&m_poll, &QTimer::timeout, this, [this, status] {
            if (!status->text().isEmpty() && !texts.contains(status->text()))
                texts << status->text();
        });
        m_poll.start(1);
    }
    QStringList texts;

private:
    QTimer m_poll;
};

const QString Field123456 = QStringLiteral("010203040506");
} // namespace

class PeopleOwedAnswers : public QObject
{
    Q_OBJECT
private slots:
    // A panel silent for one Save that answers from then on, and the user's "Save" again at
    // once: the retry is stored on its own answers, over a link opened anew before its first
    // frame; a save after an answered one keeps the link.
    void retryAtOnceAfterASilentSaveStores()
    {
        Road road;
        road.panel.silent = true;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const int links = road.panel.connectionCount();
        emit m.add_button->Click();
        road.fill("Ann", "Smith", "012", "123456", {1});
        road.save();
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QVERIFY(hand.shown[0].text.startsWith(
            "The Tavlin did not answer the code sent for 'Ann Smith' (User 012)."));
        QVERIFY(users(road.site).isEmpty());

        road.panel.silent = false;
        road.save();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(users(road.site)[0]["user_code"].toString(), QStringLiteral("123456"));
        QCOMPARE(road.panel.heldCodes, (QHash<QString, QString>{{"012", Field123456}}));
        QCOMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
        QCOMPARE(road.panel.connectionCount(), links + 1);
        QCOMPARE(road.panel.messages().size(), 4);
        QVERIFY(logHas(road, "anew: 2 earlier command(s) may still be answered"));

        QVERIFY(road.pick("012"));
        emit m.cmdEdit->Click();
        m.txtFirstName->setText("Anna");
        road.save();
        QCOMPARE(users(road.site)[0]["first_name"].toString(), QStringLiteral("Anna"));
        QCOMPARE(road.panel.connectionCount(), links + 1);
        QCOMPARE(hand.shown.size(), 1);
    }

    void retryAtOnceAfterASilentDeleteDeletes()
    {
        Road road;
        addUser(road.site, "Kim", "Ash", "007");
        road.panel.heldCodes.insert("007", Field123456);
        road.panel.silent = true;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const int links = road.panel.connectionCount();
        QVERIFY(road.pick("007"));
        deleteByYes(m);
        QCOMPARE(hand.titles(), QStringList{"Delete Error..."});
        QVERIFY(hand.shown[0].text.startsWith(
            "The Tavlin did not answer the delete sent for 'Kim Ash' (User 007)."));
        QCOMPARE(users(road.site).size(), 1);

        road.panel.silent = false;
        QVERIFY(road.pick("007"));
        deleteByYes(m);
        QCOMPARE(hand.shown.size(), 1);
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(road.panel.heldCodes.isEmpty());
        QCOMPARE(m.status_line->text(), QStringLiteral("User '007' was changed."));
        QCOMPARE(road.panel.connectionCount(), links + 1);
        QVERIFY(m.findChildren<QDialog *>("delete_users").isEmpty());
    }

    // After a silent save, another person's save whose code another number holds: its refusal
    // is its own, not "did not answer".
    void refusalOfAnotherSaveAfterASilentOneIsItsOwn()
    {
        Road road;
        addUser(road.site, "Cy", "Young", "030", "112233");
        road.panel.heldCodes.insert("030", "010102020303");
        road.panel.silent = true;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ann", "Smith", "012", "123456", {1});
        road.save();
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});

        road.panel.silent = false;
        emit m.cancel->Click();
        emit m.add_button->Click();
        road.fill("Bob", "Birch", "013", "112233", {2});
        road.save();
        QTRY_COMPARE(hand.shown.size(), 2);
        QCOMPARE(hand.shown[1].title, QStringLiteral("User Code Denied..."));
        const QString text = hand.shown[1].text;
        QVERIFY2(text.startsWith("User Number '013' was Not changed due to code already in use."),
                 qPrintable(text));
        QVERIFY2(text.contains("This person now holds no code in the Tavlin: User Number '013' "
                               "was cleared."),
                 qPrintable(text));
        QCOMPARE(users(road.site).size(), 1);
        QVERIFY(m.adding && m.cmdsave->isEnabled());
    }

    // An answer the panel cuts short answers the oldest frame still unanswered: the code
    // frame's acceptance that follows is the save's, which is stored.
    void answerCutShortStillAnswersItsFrame()
    {
        Road road;
        road.panel.codeSlots = false;
        int frames = 0;
        road.panel.answer = [&](const QString &message) {
            road.panel.slotAnswer(message);
            return ++frames == 1 ? reply("CU0") : reply("CU012");
        };
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ann", "Smith", "012", "123456", {1});
        road.save();
        QVERIFY(hand.shown.isEmpty());
        QCOMPARE(users(road.site).size(), 1);
        QCOMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
    }

    // A refusal that answers no frame, then the panel's own acceptance of the frame that
    // carries the code (or the delete): the try ends as refused, then the acceptance is told as
    // the Tavlin's taking it after all, with what the site file still holds, and logged; the
    // status line never says "was changed". The same for an acceptance after a silent try, and
    // for the clearing frame of a save refused at once.
    void acceptanceAfterItsTryEndedIsToldAsLate_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("clearFrame");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("late");
        QTest::newRow("save after a stray refusal")
            << false << false << false << "User Code Denied..."
            << "The Tavlin has taken the code sent for 'Kim Ash' (User 007) after all: its answer "
               "came after the save had ended.\r\n\r\nThe Tavlin now holds the new code for "
               "User Number '007'.\r\n\r\nThe site file was not changed by this save, so it does "
               "not hold this code. Save the person again so that the site file holds what the "
               "Tavlin holds.";
        QTest::newRow("delete after a stray refusal")
            << true << false << false << "Delete Error..."
            << "The Tavlin has deleted 'Kim Ash' (User 007) after all: its answer came after the "
               "delete had ended.\r\n\r\nThe Tavlin no longer holds the code of User Number "
               "'007', but the person is still in the site file.\r\n\r\nClick 'Delete User' to "
               "delete the person from the site file as well.";
        QTest::newRow("save after silence") << false << true << false << "Save Error..."
                                            << "The Tavlin has taken the code sent for 'Kim Ash' "
                                               "(User 007) after all";
        QTest::newRow("delete after silence") << true << true << false << "Delete Error..."
                                              << "The Tavlin has deleted 'Kim Ash' (User 007) "
                                                 "after all";
        QTest::newRow("clearing frame after a stray refusal")
            << false << false << true << "User Code Denied..."
            << "The Tavlin has cleared User Number '007' for 'Kim Ash' (User 007) after all: its "
               "answer came after the save had ended.\r\n\r\nThis person now holds no code in "
               "the Tavlin: User Number '007' was cleared.\r\n\r\nThe site file was not changed "
               "by this save, so it does not show what the Tavlin now holds.";
    }
    void acceptanceAfterItsTryEndedIsToldAsLate()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, silent);
        QFETCH(bool, clearFrame);
        QFETCH(QString, first);
        QFETCH(QString, late);
        Road road;
        addUser(road.site, "Kim", "Ash", "007");
        road.panel.heldCodes.insert("007", Field123456);
        // The panel takes every frame; its answer to the one that carries the code comes after
        // a refusal of nothing in flight, or after the try gave up waiting.
        road.panel.codeSlots = false;
        QByteArray held;
        road.panel.answer = [&](const QString &message) -> QByteArray {
            const QByteArray taken = road.panel.slotAnswer(message);
            if (!deleting && (message.mid(17, 12) == cu::ClearedCodeField) != clearFrame)
                return taken;
            held = taken;
            if (silent)
                return {};
            QTimer::singleShot(300, &road.panel, [&road, taken] { road.panel.send(taken); });
            return reply("CU255");
        };
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        StatusSeen status(m.status_line);
        const QList<QVariantMap> before = users(road.site);
        QVERIFY(road.pick("007"));
        if (deleting) {
            deleteByYes(m);
        } else {
            emit m.cmdEdit->Click();
            m.user_code->setText("654321");
            road.save();
        }
        QTRY_VERIFY(!hand.shown.isEmpty());
        QCOMPARE(hand.shown[0].title, first);
        if (silent)
            road.panel.send(held);
        QTRY_COMPARE(hand.shown.size(), 2);
        QTest::qWait(200);
        QCOMPARE(hand.shown.size(), 2);
        QCOMPARE(hand.shown[1].title, QStringLiteral("Late Tavlin Answer..."));
        QVERIFY2(hand.shown[1].text.startsWith(late), qPrintable(hand.shown[1].text));
        QVERIFY(!hand.shown[1].modal);
        QCOMPARE(users(road.site), before);
        using Held = QHash<QString, QString>;
        const Held now = deleting || clearFrame ? Held() : Held{{"007", "060504030201"}};
        QCOMPARE(road.panel.heldCodes, now);
        QVERIFY2(status.texts.filter("was changed").isEmpty(), qPrintable(status.texts.join('|')));
        QVERIFY(!m.footer_clear_timer->isActive());
        QVERIFY(logHas(road, deleting ? "Delete of User 007 taken by the Tavlin after it had ended"
                             : clearFrame
                                 ? "Save of User 007: the Tavlin cleared User 007 after the "
                                   "save had ended"
                                 : "Save of User 007 taken by the Tavlin after it had ended"));
    }
};

QTEST_MAIN(PeopleOwedAnswers)
#include "tst_people_owed_answers.moc"
