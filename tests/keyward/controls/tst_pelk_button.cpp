/*
 * Checks Pelk_Button, a button whose look is a state from 0 to 4: state 2 is pressed, 4 is
 * disabled, and states 1 to 3 add border strips and a navy frame. init gives each case a new host
 * window and button. cleanup lets go of any pressed mouse button and any grab before deleting the
 * host, so capture never carries over from one case to the next. Cases drive the button with QTest
 * mouse events, setState, setEnabled and property stores. They then check State(), the mouse
 * grabber, signal spies, and pixels from grab().
 */
#include "keyward/controls/pelk_button.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

namespace {

// Renders the widget off screen and drops the alpha byte, so pixels compare with plain 0xRRGGBB
// values.
QRgb rgbAt(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixel(x, y) & 0xFFFFFF;
}

// The expected colour of pixel row y at an inner column, state by state.
QRgb faceRow(int state, int y)
{
    // Column 10 of a face picture is compared with column 140 of the button, so face rows are
    // taken to be uniform across inner columns. States 0 and 4 show face 0 throughout. States 1 to
    // 3 show a fixed colour on row 0, navy on rows 1 and 21, face 0 from row 22 down, and their
    // own picture on rows 2 to 20.
    const QImage normal = Pelk_Button::facePicture(0);
    if (state == 0 || state == 4)
        return normal.pixel(10, y) & 0xFFFFFF;
    if (y == 0)
        return 0xDDECFE;
    if (y == 1 || y == 21)
        return 0x000080;
    if (y >= 22)
        return normal.pixel(10, y) & 0xFFFFFF;
    return Pelk_Button::facePicture(state).pixel(10, y) & 0xFFFFFF;
}

} // namespace

class TestPelkButton : public QObject
{
    Q_OBJECT

    QWidget *host = nullptr;
    // Counts init calls so each case's first mouse move goes to a different point.
    int moves = 0;
    Pelk_Button *button = nullptr;
    // Both points are in button coordinates. (75, 12) lies inside the 150 × 25 button. (-30, 12)
    // lies left of it but still inside the host, since the button sits at x 40.
    const QPoint inside{75, 12};
    const QPoint outside{-30, 12};

private slots:
    void init()
    {
        host = new QWidget;
        host->resize(400, 120);
        button = new Pelk_Button(host);
        button->setObjectName("button");
        button->move(40, 40);
        button->resize(150, 25);
        host->show();
        // Mouse events reach the button only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(host));
        // Qt drops a move to the position of the last one; start each case from a new place.
        QTest::mouseMove(host, QPoint(5 + (++moves % 50), 100));
    }
    void cleanup()
    {
        // Let go of any button a case left pressed, away from the button.
        QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(300, 100));
        // A grab left by this case's button would still be held while the host is deleted.
        if (QWidget::mouseGrabber())
            QWidget::mouseGrabber()->releaseMouse();
        delete host;
        host = nullptr;
    }

    void faceRowsAndNavyFramePerState_data()
    {
        QTest::addColumn<int>("state");
        for (int s = 0; s <= 4; ++s)
            QTest::addRow("state %d", s) << s;
    }
    // The face is 150 pixels wide. On a 200-pixel button, column 140 lies inside the face and
    // column 170 shows the back colour.
    void faceRowsAndNavyFramePerState()
    {
        QFETCH(int, state);
        button->resize(200, 25);
        button->setState(short(state));
        const QImage img = button->grab().toImage();
        QCOMPARE(img.size(), QSize(200, 25));
        for (int y = 0; y < 25; ++y)
            QCOMPARE(img.pixel(140, y) & 0xFFFFFF, faceRow(state, y));
        // Right of the 150-pixel face the back colour shows.
        const bool strips = state >= 1 && state <= 3;
        QCOMPARE(img.pixel(170, 10) & 0xFFFFFF, QRgb(0xC0C0C0));
        // The frame's sides sit at columns 1 and width - 2 = 198. Its top and bottom lines stop at
        // column 149, the face's last column.
        if (strips) {
            // The navy rectangle from (1, 1) to (width - 2, 21); top and bottom end at column 149.
            for (int y = 1; y <= 21; ++y) {
                QCOMPARE(img.pixel(1, y) & 0xFFFFFF, QRgb(0x000080));
                QCOMPARE(img.pixel(198, y) & 0xFFFFFF, QRgb(0x000080));
            }
            QCOMPARE(img.pixel(149, 1) & 0xFFFFFF, QRgb(0x000080));
            QCOMPARE(img.pixel(149, 21) & 0xFFFFFF, QRgb(0x000080));
            QCOMPARE(img.pixel(150, 1) & 0xFFFFFF, QRgb(0xC0C0C0));
            // Outside the frame, the normal face's colours.
            QCOMPARE(img.pixel(0, 10) & 0xFFFFFF, faceRow(0, 10));
            // Row 0 and row 24 lie outside the frame and keep face 0's edge colours.
            QCOMPARE(img.pixel(199, 10) & 0xFFFFFF, faceRow(0, 10));
            QCOMPARE(img.pixel(60, 0) & 0xFFFFFF, QRgb(0xDDECFE));
            QCOMPARE(img.pixel(60, 24) & 0xFFFFFF, QRgb(0x3B619C));
        } else {
            QCOMPARE(img.pixel(1, 10) & 0xFFFFFF, faceRow(0, 10));
        }
    }

    // The disabled look leaves the border strips as the state before it left them: shown and
    // drawn after a hover, a press or a checked hover, hidden after the normal face.
    void disabledLookLeavesTheStrips_data()
    {
        QTest::addColumn<int>("before");
        for (int s = 0; s <= 3; ++s)
            QTest::addRow("from state %d", s) << s;
        QTest::addRow("hovered by the mouse") << -1;
    }
    void disabledLookLeavesTheStrips()
    {
        QFETCH(int, before);
        // before -1 reaches state 1 through real hover events, not setState. The state is polled
        // because the move is delivered through the event queue.
        if (before < 0) {
            QTest::mouseMove(button, inside);
            QTRY_COMPARE(button->State(), short(1));
        } else {
            button->setState(short(before));
        }
        // Only after state 0 are the strips hidden, so the disabled look shows them for every
        // other earlier state.
        const bool shown = before != 0;
        button->setState(4);
        QCOMPARE(button->State(), short(4));
        for (const char *strip : {"picUp", "picBottom", "picLeft", "picRight"})
            QVERIFY2(button->findChild<QWidget *>(strip)->isVisible() == shown, strip);
        const QImage img = button->grab().toImage();
        // The navy frame stays where the strips show; inside it, the normal face.
        QCOMPARE(img.pixel(1, 10) & 0xFFFFFF, shown ? QRgb(0x000080) : faceRow(0, 10));
        QCOMPARE(img.pixel(148, 10) & 0xFFFFFF, shown ? QRgb(0x000080) : faceRow(0, 10));
        QCOMPARE(img.pixel(60, 1) & 0xFFFFFF, shown ? QRgb(0x000080) : faceRow(0, 1));
        QCOMPARE(img.pixel(60, 10) & 0xFFFFFF, faceRow(4, 10));
    }

    // The height stays 25 pixels whatever the resize asks for. picRight follows the width, sitting
    // at 220 - 2 = 218.
    void heightIsAlways375Twips()
    {
        button->resize(220, 60);
        QCOMPARE(button->height(), 25);
        QCOMPARE(button->findChild<QWidget *>("picRight")->x(), 218);
    }

    // Push button: from each state, each input, the state that follows and whether it clicks.
    void pushButtonStateTable_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("clicks");
        // Rows are the starting state; columns are press, move over, move elsewhere and release.
        // For example, from state 3 a press gives 2, a move over keeps 3, a move elsewhere gives
        // 2, and a release gives 0. A release from states 0 to 3 clicks; state 4 never changes and
        // never clicks.
        const int table[5][4] = {
            {2, 1, 0, 0}, {2, 1, 0, 0}, {2, 2, 2, 0}, {2, 3, 2, 0}, {4, 4, 4, 4}};
        const char *inputs[4] = {"press", "move over", "move elsewhere", "release"};
        for (int from = 0; from < 5; ++from)
            for (int i = 0; i < 4; ++i)
                QTest::addRow("%d %s", from, inputs[i])
                    << from << QString(inputs[i]) << table[from][i] << (i == 3 && from != 4);
    }
    void pushButtonStateTable()
    {
        QFETCH(int, from);
        QFETCH(QString, input);
        QFETCH(int, to);
        QFETCH(bool, clicks);
        // A first move over the button gives it the capture; then the state is set.
        QTest::mouseMove(button, inside);
        QCOMPARE(button->State(), short(1));
        QCOMPARE(QWidget::mouseGrabber(), button);
        button->setState(short(from));
        QSignalSpy click(button, &Pelk_Button::Click);
        if (input == "press")
            QTest::mousePress(button, Qt::LeftButton, {}, inside);
        else if (input == "move over")
            QTest::mouseMove(button, inside + QPoint(1, 0));
        else if (input == "move elsewhere")
            QTest::mouseMove(button, outside);
        else
            QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(button->State(), short(to));
        QCOMPARE(click.count(), clicks ? 1 : 0);
    }

    // A right press emits no MouseDown and leaves state 0. The right release still emits MouseUp,
    // with button 2, and a Click.
    void rightReleaseClicksAlthoughRightPressIsIgnored()
    {
        QSignalSpy down(button, &Pelk_Button::MouseDown);
        QSignalSpy up(button, &Pelk_Button::MouseUp);
        QSignalSpy click(button, &Pelk_Button::Click);
        QTest::mousePress(button, Qt::RightButton, {}, inside);
        QCOMPARE(down.count(), 0);
        QCOMPARE(button->State(), short(0));
        QTest::mouseRelease(button, Qt::RightButton, {}, inside);
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.at(0).at(0).toInt(), 2);
        QCOMPARE(click.count(), 1);
    }

    // The press sets state 2 and the pressed face. MouseDown carries the shift state 1 and an x of
    // pixels × 15 twips (75 × 15 = 1125). The release returns to state 0, not 1, even with the
    // pointer still inside. Only the next move brings state 1 back.
    void pressAndReleaseWithoutMovingLeavesTheNormalFace()
    {
        QSignalSpy down(button, &Pelk_Button::MouseDown);
        QSignalSpy up(button, &Pelk_Button::MouseUp);
        QSignalSpy click(button, &Pelk_Button::Click);
        QTest::mousePress(button, Qt::LeftButton, Qt::ShiftModifier, inside);
        QCOMPARE(button->State(), short(2));
        QCOMPARE(rgbAt(button, 140, 10), QRgb(0xFFB16D));
        QCOMPARE(down.at(0).at(1).toInt(), 1);
        QCOMPARE(down.at(0).at(2).toFloat(), float(inside.x() * 15));
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(down.count(), 1);
        QCOMPARE(up.count(), 1);
        QCOMPARE(click.count(), 1);
        QCOMPARE(button->State(), short(0));
        QCOMPARE(rgbAt(button, 140, 10), QRgb(0xCCE2FC));
        QTest::mouseMove(button, inside + QPoint(2, 0));
        QCOMPARE(button->State(), short(1));
    }

    // Dragging off gives up the capture but keeps state 2, and a release outside does not click.
    // Back over the button it is still state 2. A release there clicks although no new press came.
    void dragOffKeepsThePressedFaceAndDoesNotClick()
    {
        QSignalSpy click(button, &Pelk_Button::Click);
        QTest::mouseMove(button, inside);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QTest::mouseMove(button, outside);
        QVERIFY(QWidget::mouseGrabber() != button);
        QCOMPARE(button->State(), short(2));
        QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
        QCOMPARE(click.count(), 0);
        QCOMPARE(button->State(), short(2));
        QCOMPARE(rgbAt(button, 140, 10), QRgb(0xFFB16D));
        // Back on the button: still pressed; a release on it clicks.
        QTest::mouseMove(button, inside);
        QCOMPARE(button->State(), short(2));
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(click.count(), 1);
        QCOMPARE(button->State(), short(0));
    }

    // Row 1 of the button lies under picUp. With the strips shown, the pointer there is over the
    // strip, so the button falls back to state 0.
    void pointerOnAShownBorderStripIsNotOver()
    {
        QTest::mouseMove(button, inside);
        QCOMPARE(button->State(), short(1));
        // Row 1 lies under picUp: the window under the pointer is the strip.
        QTest::mouseMove(button, QPoint(75, 1));
        QCOMPARE(button->State(), short(0));
    }

    // Disabling while hovered greys the caption but keeps the state-1 face. Presses, moves and
    // releases then emit nothing and do not change the state.
    void disabledGreysTheCaptionKeepsTheFaceAndIgnoresInput()
    {
        button->setCaption("Close");
        auto *label = button->findChild<QLabel *>("Label1");
        QCOMPARE(label->text(), QString("Close"));
        QTest::mouseMove(button, inside);
        QCOMPARE(button->State(), short(1));
        button->setEnabled(false);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QCOMPARE(rgbAt(button, 140, 10), QRgb(0xFFE1AC));
        QSignalSpy down(button, &Pelk_Button::MouseDown);
        QSignalSpy move(button, &Pelk_Button::MouseMove);
        QSignalSpy click(button, &Pelk_Button::Click);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QTest::mouseMove(button, outside);
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(down.count() + move.count() + click.count(), 0);
        QCOMPARE(button->State(), short(1));
        button->setEnabled(true);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    // While the button shows state 1, a new caption is stored but not shown. Turning it into a
    // check button redraws in state 0, and the stored caption appears.
    void captionShowsAtOnceOnlyInTheNormalState()
    {
        auto *label = button->findChild<QLabel *>("Label1");
        button->setCaption("One");
        QCOMPARE(label->text(), QString("One"));
        QTest::mouseMove(button, inside);
        button->setCaption("Two");
        QCOMPARE(label->text(), QString("One"));
        // A check button showing state 1 redraws in state 0.
        button->setIsCheckButton(true);
        QCOMPARE(button->State(), short(0));
        QCOMPARE(label->text(), QString("Two"));
    }

    // A check button pressed from hover shows state 0, unlike a push button's 2. The release
    // toggles Value to 1 and shows state 2, and moving over it then shows 3. A later release
    // toggles Value back to 0 and returns to state 0.
    void checkButtonTogglesOnRelease()
    {
        button->setIsCheckButton(true);
        QSignalSpy click(button, &Pelk_Button::Click);
        QTest::mouseMove(button, inside);
        QCOMPARE(button->State(), short(1));
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QCOMPARE(button->State(), short(0));
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(button->Value(), short(1));
        QCOMPARE(button->State(), short(2));
        QCOMPARE(click.count(), 1);
        QTest::mouseMove(button, inside + QPoint(1, 0));
        QCOMPARE(button->State(), short(3));
        QCOMPARE(rgbAt(button, 140, 10), QRgb(0xFFAF27));
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(button->Value(), short(0));
        QCOMPARE(button->State(), short(0));
    }

    // Loading state 4 with a PictureDisabled shows that picture at its own 14 × 15 size at (3, 4).
    // Mouse input is ignored in state 4. Switching to state 0 swaps in the 16 × 16 Picture.
    void loadedDisabledLookShowsItsPictureAndIgnoresTheMouse()
    {
        QPixmap icon(16, 16), disabledIcon(14, 15);
        icon.fill(Qt::red);
        disabledIcon.fill(Qt::gray);
        PropertyStore bag;
        bag.write("State", 4, 0);
        bag.write("Caption", QString("Users"), QString());
        bag.writeAlways("Picture", icon);
        bag.writeAlways("PictureDisabled", disabledIcon);
        button->ReadProperties(bag);
        auto *image = button->findChild<QLabel *>("Image1");
        QCOMPARE(image->size(), QSize(14, 15));
        QCOMPARE(image->pos(), QPoint(3, 4));
        QSignalSpy click(button, &Pelk_Button::Click);
        QTest::mouseMove(button, inside);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(click.count(), 0);
        QCOMPARE(button->State(), short(4));
        button->setState(0);
        QCOMPARE(image->size(), QSize(16, 16));
    }

    // The timer fires every 1000 ms. It is armed on a move only when a tooltip text is set. Once
    // the capture goes, it stops no later than its next tick, which QTRY waits up to 5 s for.
    void toolTipTimerRunsWhileTheButtonHoldsTheCapture()
    {
        auto *timer = button->findChild<QTimer *>("tmrToolTip");
        QCOMPARE(timer->interval(), 1000);
        QTest::mouseMove(button, inside);
        QVERIFY(!timer->isActive()); // no tooltip text: nothing to arm
        button->setToolTip("Close the window");
        QTest::mouseMove(button, inside + QPoint(1, 0));
        QVERIFY(timer->isActive());
        // Off the button the capture goes; the next tick switches the timer off.
        QTest::mouseMove(button, outside);
        QVERIFY(QWidget::mouseGrabber() != button);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    }

    // The icon and the caption have no windows of their own: input over them is the button's,
    // delivered through the window as a person's pointer would be.
    void inputOverTheCaptionAndTheIcon_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("caption") << "Label1";
        QTest::newRow("icon") << "Image1";
    }
    // Events go to the QWindow, so Qt's own hit testing picks the target. childAt returning the
    // button, not the label or image, shows that those parts take no mouse input themselves. Event
    // positions are in button coordinates, since onPart comes from the part's geometry within the
    // button.
    void inputOverTheCaptionAndTheIcon()
    {
        QFETCH(QString, part);
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        button->setPicture(icon);
        button->setCaption("Close");
        QWidget *w = button->findChild<QWidget *>(part);
        QVERIFY(w && !w->size().isEmpty());
        const QPoint onPart = w->geometry().center();
        const QPoint inWindow = button->mapTo(host, onPart);
        QCOMPARE(host->childAt(inWindow), button);
        QSignalSpy down(button, &Pelk_Button::MouseDown);
        QSignalSpy move(button, &Pelk_Button::MouseMove);
        QSignalSpy up(button, &Pelk_Button::MouseUp);
        QSignalSpy click(button, &Pelk_Button::Click);
        QWindow *window = host->windowHandle();
        QTest::mouseMove(window, inWindow);
        QCOMPARE(button->State(), short(1)); // over the button
        QCOMPARE(move.count(), 1);
        QCOMPARE(move.at(0).at(2).toFloat(), float(onPart.x() * 15));
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
        QCOMPARE(button->State(), short(2));
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(3).toFloat(), float(onPart.y() * 15));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
        QCOMPARE(up.count(), 1);
        QCOMPARE(click.count(), 1);
        QCOMPARE(button->State(), short(0));
    }

    // MouseMove carries the buttons held, the shift state and the position in twips.
    void mouseMoveArguments_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("shift");
        QTest::newRow("nothing held") << int(Qt::NoButton) << int(Qt::NoModifier) << 0 << 0;
        QTest::newRow("left, shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << 1 << 1;
        QTest::newRow("right, ctrl") << int(Qt::RightButton) << int(Qt::ControlModifier) << 2 << 2;
        QTest::newRow("middle, alt") << int(Qt::MiddleButton) << int(Qt::AltModifier) << 4 << 4;
        QTest::newRow("left and right, shift and ctrl")
            << int(Qt::LeftButton | Qt::RightButton) << int(Qt::ShiftModifier | Qt::ControlModifier)
            << 3 << 3;
    }
    // The fetched int named button hides the member, hence this->button. The event changes no
    // button, only the held set. Left, right and middle map to 1, 2 and 4; Shift, Ctrl and Alt map
    // to 1, 2 and 4. A combination is the sum, so left with right gives 3.
    void mouseMoveArguments()
    {
        QFETCH(int, held);
        QFETCH(int, modifiers);
        QFETCH(int, button);
        QFETCH(int, shift);
        QSignalSpy move(this->button, &Pelk_Button::MouseMove);
        const QPoint at(33, 7);
        QMouseEvent e(QEvent::MouseMove, QPointF(at), this->button->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::MouseButtons(held), Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(this->button, &e);
        QCOMPARE(move.count(), 1);
        QCOMPARE(move.at(0).at(0).toInt(), button);
        QCOMPARE(move.at(0).at(1).toInt(), shift);
        QCOMPARE(move.at(0).at(2).toFloat(), 33.0f * 15);
        QCOMPARE(move.at(0).at(3).toFloat(), 7.0f * 15);
    }

    // The caption is drawn black, or grey (128, 128, 128) while disabled, in every state.
    void captionColourInPixels_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("state");
        QTest::addColumn<QRgb>("ink");
        for (int state : {0, 1, 2}) {
            QTest::addRow("enabled, state %d", state) << true << state << QRgb(0x000000);
            QTest::addRow("disabled, state %d", state) << false << state << QRgb(0x808080);
        }
    }
    void captionColourInPixels()
    {
        QFETCH(bool, enabled);
        QFETCH(int, state);
        QFETCH(QRgb, ink);
        button->setCaption("Delete User");
        button->setState(short(state));
        button->setEnabled(enabled);
        auto *label = button->findChild<QLabel *>("Label1");
        const QImage img = button->grab().toImage();
        // Full strokes take the ink exactly, edges blend it with the face; nothing is darker.
        int inked = 0;
        // The label's rectangle is clipped to the image so pixel reads stay in range.
        const QRect r = label->geometry().intersected(img.rect());
        QVERIFY(r.width() > 20);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // In states 1 and 2 the navy frame lines cross the caption's area on these rows, so
            // they are left out.
            if (y == 1 || y == 21) // the navy frame's lines
                continue;
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                inked += c == ink;
                // Anti-aliased edges blend the ink with the lighter face. A pixel darker than the
                // ink by qGray means some other colour was drawn. For black ink nothing can be
                // darker, so only the count is checked.
                if (qGray(c) < qGray(ink))
                    QFAIL(qPrintable(QString("(%1, %2) is %3").arg(x).arg(y).arg(c, 6, 16)));
            }
        }
        QVERIFY(inked > 3);
    }

    // Only the caption greys: a disabled button's icon keeps its colours, in every state.
    void disabledIconKeepsItsColours_data()
    {
        QTest::addColumn<int>("state");
        for (int state : {0, 1, 2})
            QTest::addRow("state %d", state) << state;
    }
    void disabledIconKeepsItsColours()
    {
        QFETCH(int, state);
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        button->setCaption("Cancel");
        button->setPicture(icon);
        button->setState(short(state));
        button->setEnabled(false);
        auto *image = button->findChild<QLabel *>("Image1");
        const QImage img = button->grab().toImage();
        const QRect r = image->geometry();
        QCOMPARE(r.size(), QSize(16, 16));
        // The red fill must survive at the corners and the centre. Any tint applied on disabling
        // would change these pixels.
        for (const QPoint &p : {r.topLeft(), r.center(), r.bottomRight()})
            QCOMPARE(img.pixel(p) & 0xFFFFFF, QRgb(0xFF0000));
    }

    // The capture a move over the button takes is let go whenever the button can no longer
    // take input, so every other control keeps the mouse.
    void captureGoesWhenTheButtonCannotTakeInput_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how :
             {"disabled through QWidget", "disabled as Pelk_Button", "parent disabled", "hidden",
              "window hidden", "destroyed", "modal window opens"})
            QTest::newRow(how) << QString(how);
    }
    // Each way of ending input must leave no grabber. Once enabled and shown again, the button
    // must take the capture back and click.
    void captureGoesWhenTheButtonCannotTakeInput()
    {
        QFETCH(QString, how);
        QTest::mouseMove(button, inside);
        QCOMPARE(QWidget::mouseGrabber(), button);
        QCOMPARE(button->State(), short(1));
        if (how == "disabled through QWidget") {
            QWidget *plain = button;
            plain->setEnabled(false);
            // Disabling the parent alone also makes Enabled() report false.
            QVERIFY(!button->Enabled());
            auto *label = button->findChild<QLabel *>("Label1");
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(128, 128, 128));
            QCOMPARE(button->State(), short(1)); // the face stays as it was
        } else if (how == "disabled as Pelk_Button") {
            button->setEnabled(false);
        } else if (how == "parent disabled") {
            host->setEnabled(false);
            QVERIFY(!button->Enabled());
        } else if (how == "hidden") {
            button->hide();
        } else if (how == "window hidden") {
            host->hide();
        } else if (how == "destroyed") {
            delete button;
            button = nullptr;
        } else {
            QDialog dialog(host);
            dialog.setModal(true);
            dialog.show();
            // The grab is let go only once the dialog is shown, which may come after show()
            // returns, so this polls. It returns early because the dialog is local to this branch.
            QTRY_VERIFY(QWidget::mouseGrabber() != button);
            dialog.close();
            return;
        }
        QVERIFY(QWidget::mouseGrabber() == nullptr);
        // The button is gone, so there is nothing left to re-enable.
        if (!button)
            return;
        // Enabled and shown again, the button works as before.
        host->setEnabled(true);
        button->setEnabled(true);
        host->show();
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QSignalSpy click(button, &Pelk_Button::Click);
        // The move goes 3 pixels off the first one, so Qt does not drop it as a repeat of the last
        // position.
        QTest::mouseMove(button, inside + QPoint(3, 0));
        QCOMPARE(QWidget::mouseGrabber(), button);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(click.count(), 1);
    }

    // A Click that opens a modal window (the release keeps the capture: the pointer is still
    // on the button) leaves the dialog clickable.
    void modalWindowFromTheClickGetsTheMouse()
    {
        QDialog dialog(host);
        auto *ok = new QPushButton("OK", &dialog);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // Starts true, so the check fails if the timer's lambda never ran.
        bool grabbedWhileOpen = true;
        connect(button, &Pelk_Button::Click, this, [&] {
            // exec() blocks inside the Click handler. The zero-time timer runs in the dialog's own
            // event loop, records who holds the grab, then clicks OK to end exec().
            QTimer::singleShot(0, &dialog, [&] {
                grabbedWhileOpen = QWidget::mouseGrabber() == button;
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            dialog.exec();
        });
        QTest::mouseMove(button, inside);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QVERIFY(!grabbedWhileOpen);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A fresh button writes no keys. After the changes only Enabled and Caption are written, in
    // that order. Value 1 is not saved, so a button reading the store keeps Value 0.
    void savesOnlyChangedValues()
    {
        PropertyStore bag;
        button->WriteProperties(bag);
        QVERIFY(bag.keys().isEmpty());
        button->setCaption("Save");
        button->setEnabled(false);
        button->setValue(1);
        button->WriteProperties(bag);
        QCOMPARE(bag.keys(), (QStringList{"Enabled", "Caption"}));
        Pelk_Button other;
        other.ReadProperties(bag);
        QCOMPARE(other.Caption(), QString("Save"));
        QCOMPARE(other.Enabled(), false);
        QCOMPARE(other.Value(), short(0));
    }
};

// Creates the QApplication the widgets need and runs every private slot, with init and cleanup
// around each one.
QTEST_MAIN(TestPelkButton)
#include "tst_pelk_button.moc"
