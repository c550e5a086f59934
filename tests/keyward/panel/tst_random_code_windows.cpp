// The random-code windows: Form4's check boxes, marks and scrolled frame; Form5's silence.
#include "keyward/controls/ct_scrollbar.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/uc_progress_bar.h"
#include "keyward/panel/random_code_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Each slot makes its own Form4Instance, and its own parent QWidget where exec() is run, so no
// window, tick or timer state carries over from one test to the next.
class TestRandomCodeWindows : public QObject
{
    Q_OBJECT
private slots:
    void loadsTheBoxesOnTheFrame()
    {
        Form4Instance instance;
        Form4 &f = instance.get();
        QVERIFY(!f.isVisible());
        // Box 0 is hidden, so the indexes 1 to 199 match the user numbers in the captions (index 2
        // reads "User 2").
        QCOMPARE(f.Check1.size(), 200);
        QVERIFY(f.Check1[0]->isHidden());
        QCOMPARE(f.Check1[2]->text(), QString("User 2"));
        QCOMPARE(f.Check1[199]->text(), QString("User 199"));
        // The boxes sit 300 twips apart: box 100 is at 100 × 300 = 30000 and box 199 at 59700. The
        // 60000-twip frame leaves room for all 200 rows.
        QCOMPARE(f.Check1[199]->y(), twips(59700));
        QCOMPARE(f.Check1[100]->y(), twips(30000));
        QCOMPARE(f.Frame3->height(), twips(60000));
        QCOMPARE(f.Label6->text(), QString("60000"));

        // Box 1 is the master code. It is red and disabled, so even a real mouse click on the
        // shown window leaves it unchecked.
        QCheckBox *master = f.Check1[1];
        QCOMPARE(master->text(), QString("User 1 (Master Code)"));
        QCOMPARE(master->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor(255, 0, 0));
        QVERIFY(!master->isEnabled());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(master, Qt::LeftButton);
        QVERIFY(!master->isChecked());
    }

    void theScrollRangeMovesTheFrame()
    {
        Form4Instance instance;
        Form4 &f = instance.get();
        ctlScrollbar *bar = f.ctlScrollbar1;
        // The frame's top is the negated bar value. At the start, 200 puts it at -200. 55000 puts
        // it at -55000. -10 is below Min and ends at -200.
        QCOMPARE(bar->Min(), 200.0);
        QCOMPARE(bar->Max(), 55000.0);
        QCOMPARE(bar->Value(), 200.0);
        QCOMPARE(bar->SmallChange(), qint16(300));
        QCOMPARE(bar->LargeChange(), qint16(100));
        QTRY_COMPARE(f.frame3TopTwips(), -200);
        QCOMPARE(f.Frame3->y(), twips(-200));
        f.show();             // the frame follows the bar while the window is shown
        bar->setValue(55000); // the thumb at the end of the track
        QTRY_COMPARE(f.frame3TopTwips(), -55000);
        QCOMPARE(f.Frame3->y(), twips(-55000));
        bar->setValue(-10);
        QTRY_COMPARE(f.frame3TopTwips(), -200);
    }

    void theTimerRunsWhileShownAndDoesNothingWhenUnchanged()
    {
        Form4Instance instance;
        Form4 &f = instance.get();
        // The 1 ms timer runs only while the window is shown, so a Form4 loaded hidden causes no
        // wake-ups.
        QCOMPARE(f.Timer1->interval(), 1);
        QVERIFY(!f.Timer1->isActive()); // loaded hidden by the listing: no wake-ups
        f.show();
        QVERIFY(f.Timer1->isActive());
        QSignalSpy tick(f.Timer1, &QTimer::timeout);
        QTRY_VERIFY(tick.count() > 2);
        // Repositioning to the same place sends the frame no move at all.
        int moves = 0;
        // Counts Move events on the frame. The filter returns false, so the frame still handles
        // every event it gets.
        struct MoveCounter : QObject
        {
            int &n;
            MoveCounter(int &n)
                : n(n)
            {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Move)
                    ++n;
                return false;
            }
        } counter(moves);
        f.Frame3->installEventFilter(&counter);
        const int before = tick.count();
        // Waits for more than five further ticks while the bar stays put. Each tick repositions
        // the frame to where it already is, and none of them may post a Move.
        QTRY_VERIFY(tick.count() > before + 5);
        QCOMPARE(moves, 0);
        f.Frame3->removeEventFilter(&counter);
    }

    void marksOfTheUserList()
    {
        Form4Instance instance;
        Form4 &f = instance.get();
        // A listing of two people: 005 and 120.
        for (auto [number, first, last] :
             {std::tuple{"005", "Ann", "Lee"}, std::tuple{"120", "Bob", "Ray"}}) {
            // markUserNumber turns the box red and markUserInUse adds the name to the caption.
            // Both return true here because 005 and 120 name real boxes.
            QVERIFY(f.markUserNumber(number));
            QVERIFY(f.markUserInUse(number, first, last));
        }
        const QColor red(255, 0, 0), black(0, 0, 0);
        auto colour = [&](int n) {
            return f.Check1[n]->palette().color(QPalette::Active, QPalette::WindowText);
        };
        QCOMPARE(f.Check1[5]->text(), QString("User 005 (Ann Lee)"));
        QCOMPARE(colour(5), red);
        QCOMPARE(f.Check1[120]->text(), QString("User 120 (Bob Ray)"));
        QCOMPARE(colour(120), red);
        // Boxes that are not listed keep the application palette's text colour, which is checked
        // to be black.
        for (int n : {2, 6, 119, 199}) {
            QCOMPARE(colour(n), QApplication::palette().color(QPalette::WindowText));
            QCOMPARE(colour(n), black);
        }
        // A number that names no box is skipped; a name without value keeps the plain caption.
        QVERIFY(!f.markUserNumber("abc"));
        // 250 is past the last box (199), so it is rejected like the non-number "abc".
        QVERIFY(!f.markUserNumber("250"));
        QVERIFY(f.markUserNumber("007"));
        QVERIFY(!f.markUserInUse("007", QString(), "Kim"));
        QCOMPARE(f.Check1[7]->text(), QString("User 007"));
        QCOMPARE(colour(7), red);
    }

    // Here the login button acts as cancel. The window hides, but the instance keeps the same
    // Form4 with its ticks. The timer stops because the window is hidden.
    void cancelHidesAndKeepsTheTicks()
    {
        QWidget main;
        Form4Instance instance(&main);
        Form4 &f = instance.get();
        f.Check1[3]->setChecked(true);
        // Queued with a zero delay, so the click runs inside the loop that exec() starts, and that
        // ends exec().
        QTimer::singleShot(0, &f, [&] { f.login->click(); });
        f.exec();
        QVERIFY(!f.isVisible());
        QVERIFY(instance.isLoaded());
        QCOMPARE(&instance.get(), &f);
        QVERIFY(f.Check1[3]->isChecked());
        QVERIFY(!f.Timer1->isActive());
    }

    // zbButtons_H1 unloads Form4 and shows a Form5 under the same parent, which is found by object
    // name.
    void generateCodesOpensForm5AndUnloads()
    {
        QWidget main;
        Form4Instance instance(&main);
        QPointer<Form4> f = &instance.get();
        f->Check1[3]->setChecked(true);
        QTimer::singleShot(0, f, [&] { f->zbButtons_H1->click(); });
        f->exec();
        QVERIFY(!instance.isLoaded());
        Form5 *form5 = main.findChild<Form5 *>("Form5");
        QVERIFY(form5);
        QVERIFY(form5->isVisible());
        // The old Form4 may be deleted only through the event loop, so the QPointer is polled
        // until it turns null.
        QTRY_VERIFY(f.isNull());
        // The next touch loads it anew: the ticks are gone.
        Form4 &again = instance.get();
        QVERIFY(!again.Check1[3]->isChecked());
        form5->close();
    }

    // With a local server listening, Form5 opens no connection over two 1 s ticks and at least
    // five 100 ms ticks. Its labels and progress keep their first values.
    void form5SendsNothing()
    {
        QTcpServer panel;
        QVERIFY(panel.listen(QHostAddress::LocalHost));
        Form4Instance instance;
        instance.get().Check1[2]->setChecked(true); // the number Form5 starts at
        auto *f = new Form5(instance);
        f->show();
        QCOMPARE(f->windowTitle(), QString("Creating codes..."));
        QCOMPARE(f->Label1->text(), QString("Creating Codes"));
        // Label4 shows the first checked number, padded to three digits (2 gives "002").
        QCOMPARE(f->Label4->text(), QString("002"));
        QCOMPARE(f->Label6->text(), QString());
        // The bar's maximum, 199, is the highest box index.
        QCOMPARE(f->ucProgressBar1->Max(), 199);
        QCOMPARE(f->Timer1->interval(), 1000);
        QCOMPARE(f->Timer2->interval(), 100);
        QSignalSpy slow(f->Timer1, &QTimer::timeout);
        QSignalSpy fast(f->Timer2, &QTimer::timeout);
        QVERIFY(slow.wait(3000));
        QVERIFY(slow.wait(3000));
        QVERIFY(fast.count() >= 5);
        QCOMPARE(f->Winsock1->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!panel.hasPendingConnections());
        QCOMPARE(f->Label3->text(), QString("Connecting to Tavlin..."));
        QCOMPARE(f->Label4->text(), QString("002"));
        QCOMPARE(f->ucProgressBar1->Value(), 0);
        f->close(); // deletes itself
    }
};

// QTEST_MAIN supplies the QApplication the widgets need. The .moc include builds the meta-object
// code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestRandomCodeWindows)
#include "tst_random_code_windows.moc"
