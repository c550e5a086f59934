// Controls the user cannot see never take the keyboard: not by Tab or Shift+Tab, not when a
// window takes the focus back after a dialog closes. A plain window and the main window.
#include "keyward/controls/unseen_controls.h"
#include "keyward/main_window/main_window.h"
#include "keyward/startup/login_window.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/postwick2.h"
#include "tests/support/widget_seen.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace fixture;

namespace {

// Every widget that takes the focus in `presses` presses of `key`.
QList<QWidget *> focusRoad(QWidget *window, Qt::Key key, int presses)
{
    QList<QWidget *> road;
    for (int k = 0; k < presses; ++k) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        if (QWidget *f = QApplication::focusWidget())
            road << f;
    }
    return road;
}

// A modal dialog opened and closed over `window`: the focus the window takes back.
QWidget *focusAfterADialog(QWidget *window)
{
    QDialog dialog(window);
    QTimer::singleShot(50, &dialog, &QDialog::accept);
    dialog.exec();
    QApplication::setActiveWindow(window);
    QTest::qWait(20);
    return QApplication::focusWidget();
}

} // namespace

class UnseenControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        guardUnseenControls();
        QVERIFY(registerPostwick2ForTests());
    }

    void aPlainWindow()
    {
        QWidget window;
        window.setFixedSize(300, 200);
        // First in the focus chain: the one a window falls back on when nothing had the focus.
        auto *below = new QPushButton("below", &window);
        below->setGeometry(10, 400, 80, 25);
        auto *right = new QLineEdit(&window);
        right->setGeometry(320, 10, 80, 25);
        auto *hidden = new QLineEdit(&window);
        hidden->setGeometry(10, 100, 80, 25);
        hidden->hide();
        auto *one = new QLineEdit(&window);
        one->setGeometry(10, 10, 80, 25);
        auto *two = new QPushButton("two", &window);
        two->setGeometry(10, 50, 80, 25);
        auto *half = new QLineEdit(&window); // partly in view: the user sees it
        half->setGeometry(260, 150, 80, 25);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QWidget *back = focusAfterADialog(&window);
        QVERIFY(back != below && back != right && back != hidden);
        QList<QWidget *> road = focusRoad(&window, Qt::Key_Tab, 8);
        road += focusRoad(&window, Qt::Key_Backtab, 8);
        QVERIFY(road.contains(one) && road.contains(two) && road.contains(half));
        for (QWidget *w : road)
            QVERIFY2(widgetSeen(w), qPrintable(w->metaObject()->className()));
    }

    void theMainWindow()
    {
        TestProgramFolder folder;
        addSite(folder);
        ProgramContext ctx(folder.path());
        ctx.login = new Form2(ctx);
        ctx.login->endProgram = [] {};
        QTRY_COMPARE(ctx.login->database->currentIndex(), 1);
        ctx.login->txtuser->setText("quilt");
        ctx.login->txtpass->setText("quilt");
        ctx.login->login_Click();
        Main *main = ctx.main;
        QVERIFY(main);
        main->endProgram = [] {};
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The test button below the visible area closes the panel connection on Space.
        auto *Command2 = main->findChild<QPushButton *>("Command2");
        QVERIFY(Command2);
        QCOMPARE(Command2->focusPolicy(), Qt::NoFocus);
        QWidget *back = focusAfterADialog(main);
        QVERIFY(!back || widgetSeen(back));
        QList<QWidget *> road = focusRoad(main, Qt::Key_Backtab, 25);
        road += focusRoad(main, Qt::Key_Tab, 25);
        QVERIFY(!road.isEmpty());
        for (QWidget *w : road)
            QVERIFY2(widgetSeen(w), qPrintable(w->objectName()));
        delete ctx.login;
        dao::Workspace::first().closeAll();
    }
};

QTEST_MAIN(UnseenControls)
#include "tst_unseen_controls.moc"
