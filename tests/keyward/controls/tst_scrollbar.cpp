// The scroll bar's position model and its pointer and timer handling, driven through real mouse
// events with the cursor placed where each event happens.
#include "keyward/controls/ct_scrollbar.h"
#include "keyward/controls/property_store.h"

#include <QApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// A vertical bar 17 x 200: arrows of 17, a track of 166 and a free length of 149, so with
// Max 149 one unit is one pixel.
struct Bar
{
    // Parent window that is shown, so the parts are exposed and mapToGlobal gives real screen
    // points for the cursor.
    QWidget window;
    ctlScrollbar *sb;
    // Parts found by object name: Picture1 is the up arrow, Picture3 the down arrow, Picture4 the
    // track and Picture2 the thumb; each stays null if the name is absent.
    QWidget *up, *down, *track, *thumb;
    // The default Max of 149 equals the free length, giving one unit per pixel; orientation 0
    // builds the vertical 17 x 200 bar, any other value a horizontal 200 x 17 one.
    explicit Bar(double max = 149, int orientation = 0)
    {
        window.resize(300, 300);
        sb = new ctlScrollbar(&window);
        sb->setOrientation(orientation);
        if (orientation == 0)
            sb->setGeometry(20, 20, 17, 200);
        else
            sb->setGeometry(20, 20, 200, 17);
        sb->setMax(max);
        up = sb->findChild<QWidget *>("Picture1");
        down = sb->findChild<QWidget *>("Picture3");
        track = sb->findChild<QWidget *>("Picture4");
        thumb = sb->findChild<QWidget *>("Picture2");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each test starts with the pointer away from the bar, so no part begins under it.
        park();
    }
    // The pointer somewhere outside the bar.
    void park() { at(&window, QPoint(200, 250)); }
    // Moves the pointer over `w` at `p`: the screen cursor (what the bar asks for "under the
    // pointer") and a move event.
    void at(QWidget *w, QPoint p)
    {
        // Cursor first, event second: a handler that reads the cursor during the move finds it
        // already at p.
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
    }
    void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        at(w, p);
        QTest::mousePress(w, b, {}, p);
    }
    void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        // Only the cursor is moved, with no move event, so the release is the first event the bar
        // gets at the new point.
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseRelease(w, b, {}, p);
    }
    // Timers looked up by object name: tmUp and tmDn repeat the arrows, tmUp2 and tmDn2 the track
    // paging, as the tests below use them.
    QTimer *timer(const char *name) { return sb->findChild<QTimer *>(name); }
};

} // namespace

// Drives a ctlScrollbar through property storage, setters and real mouse events; most tests use
// the one unit per pixel bar, so values and thumb pixels read alike.
class TestScrollbar : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAndStoredKeys()
    {
        ctlScrollbar sb;
        QCOMPARE(sb.Orientation(), 0);
        QCOMPARE(sb.StateOver(), 0);
        QCOMPARE(sb.StateNormal(), 0);
        QCOMPARE(sb.StateDown(), 1);
        QCOMPARE(sb.Min(), 0.0);
        QCOMPARE(sb.Max(), 100.0);
        QCOMPARE(sb.SmallChange(), qint16(1));
        QCOMPARE(sb.LargeChange(), qint16(10));
        QCOMPARE(sb.TrackColor(), OleColor(0x80000014u));
        QVERIFY(!sb.UsePictureUp() && !sb.UsePictureDown() && !sb.UsePictureThumb());

        // Every property is still at its default, so saving writes no key at all.
        PropertyStore empty;
        sb.save(empty);
        QVERIFY(empty.keys().isEmpty());

        sb.setOrientation(1);
        sb.setStateDown(3);
        sb.setMax(500);
        sb.setSmallChange(300);
        QPixmap pic(4, 4);
        pic.fill(Qt::red);
        sb.setThumbButtonHover(pic);
        PropertyStore bag;
        sb.save(bag);
        // Only the five changed properties are stored, in the order save writes them, Orientation
        // last.
        QCOMPARE(bag.keys(), (QStringList{"StateDown", "Max", "SmallChange", "ThumbButtonHover",
                                          "Orientation"}));
        ctlScrollbar copy;
        // Loading the bag into a fresh control brings back each changed value, the picture with
        // its size.
        copy.load(bag);
        QCOMPARE(copy.Orientation(), 1);
        QCOMPARE(copy.StateDown(), 3);
        QCOMPARE(copy.SmallChange(), qint16(300));
        QCOMPARE(copy.ThumbButtonHover().size(), QSize(4, 4));
    }

    void everySetterMarksItsPropertyChanged()
    {
        ctlScrollbar sb;
        QSignalSpy changed(&sb, &ctlScrollbar::PropertyChanged);
        const QPixmap pic(4, 4);
        // Each entry pairs a property name with a call of its setter; several set the value the
        // control already has.
        const QList<std::pair<QString, std::function<void()>>> setters = {
            {"Orientation", [&] { sb.setOrientation(0); }},
            {"BackgroundPicture", [&] { sb.setBackgroundPicture(pic); }},
            {"UsePictureUp", [&] { sb.setUsePictureUp(false); }},
            {"UsePictureDown", [&] { sb.setUsePictureDown(false); }},
            {"UsePictureThumb", [&] { sb.setUsePictureThumb(false); }},
            {"UpButtonNormal", [&] { sb.setUpButtonNormal(pic); }},
            {"UpButtonHover", [&] { sb.setUpButtonHover(pic); }},
            {"UpButtonDown", [&] { sb.setUpButtonDown(pic); }},
            {"DownButtonNormal", [&] { sb.setDownButtonNormal(pic); }},
            {"DownButtonHover", [&] { sb.setDownButtonHover(pic); }},
            {"DownButtonDown", [&] { sb.setDownButtonDown(pic); }},
            {"ThumbButtonNormal", [&] { sb.setThumbButtonNormal(pic); }},
            {"ThumbButtonHover", [&] { sb.setThumbButtonHover(pic); }},
            {"ThumbButtonDown", [&] { sb.setThumbButtonDown(pic); }},
            {"StateOver", [&] { sb.setStateOver(2); }},
            {"StateNormal", [&] { sb.setStateNormal(2); }},
            {"StateDown", [&] { sb.setStateDown(2); }},
            {"Value", [&] { sb.setValue(5); }},
            {"Min", [&] { sb.setMin(0); }},
            {"Max", [&] { sb.setMax(50); }},
            {"SmallChange", [&] { sb.setSmallChange(2); }},
            {"LargeChange", [&] { sb.setLargeChange(20); }},
            {"TrackColor", [&] { sb.setTrackColor(0xFFu); }},
        };
        for (const auto &[name, set] : setters) {
            changed.clear();
            set(); // also when the value stays the same
            // Exactly one PropertyChanged per setter call, carrying the property's name as its
            // first argument.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toString(), name);
        }
        // Loading and the refresh's own value update mark nothing.
        changed.clear();
        PropertyStore bag;
        // Max 300 differs from the current 50, so load does change the range, yet raises no
        // PropertyChanged.
        bag.writeAlways("Max", 300.0);
        sb.load(bag);
        sb.RedrawScrollbar();
        QCOMPARE(changed.count(), 0);
    }

    void changesAreWholeNumbersRoundedHalfToEven()
    {
        PropertyStore bag;
        // Fractional changes in the bag are turned into qint16 whole numbers on load.
        bag.writeAlways("SmallChange", 2.5);
        bag.writeAlways("LargeChange", 3.5);
        ctlScrollbar sb;
        sb.load(bag);
        QCOMPARE(sb.SmallChange(), qint16(2));
        QCOMPARE(sb.LargeChange(), qint16(4));
    }

    void settingTheValue_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("reads");
        // Values outside Min..Max are clamped to the nearer bound.
        QTest::newRow("below Min") << 0.0 << 100.0 << -5.0 << 0.0;
        QTest::newRow("above Max") << 0.0 << 100.0 << 250.0 << 100.0;
        QTest::newRow("10.4 reads 10") << 0.0 << 100.0 << 10.4 << 10.0;
        // Setting the value rounds half up, unlike the half-to-even rounding of loaded changes.
        QTest::newRow("10.5 rounds up") << 0.0 << 100.0 << 10.5 << 11.0;
        QTest::newRow("offset Min") << 200.0 << 55000.0 << 300.0 << 300.0;
        // With Min 50 above Max 10, a value of 30 reads as Max.
        QTest::newRow("Min above Max keeps Max") << 50.0 << 10.0 << 30.0 << 10.0;
    }
    void settingTheValue()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, set);
        QFETCH(double, reads);
        Bar b(max);
        b.sb->setMin(min);
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        b.sb->setValue(set);
        QCOMPARE(b.sb->Value(), reads);
        QCOMPARE(change.count(), 0);
    }

    void aLoadedControlStartsAtMin()
    {
        PropertyStore bag;
        bag.writeAlways("Min", 200.0);
        bag.writeAlways("Value", 900.0);
        bag.writeAlways("Max", 55000.0);
        ctlScrollbar sb;
        sb.resize(17, 300);
        sb.load(bag);
        // The stored Value of 900 is not taken: loading leaves the control at Min and the thumb at
        // the top.
        QCOMPARE(sb.Value(), 200.0);
        QCOMPARE(sb.thumbPosition(), 0.0);
    }

    void changingTheRangeKeepsTheThumb()
    {
        Bar b;
        b.sb->setValue(50);
        const double tp = b.sb->thumbPosition();
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        QSignalSpy scroll(b.sb, &ctlScrollbar::Scroll);
        // Doubling Max to 298 keeps the thumb at its 50th pixel; the value is recomputed from it,
        // 50 x 298 / 149 = 100.
        b.sb->setMax(298);
        QCOMPARE(b.sb->thumbPosition(), tp);
        QCOMPARE(b.sb->Value(), 100.0);
        // A range change raises neither Change nor Scroll.
        QCOMPARE(change.count() + scroll.count(), 0);
    }

    void equalBoundsKeepTheValueAndStepNothing()
    {
        Bar b;
        b.sb->setValue(40);
        b.sb->setMax(0); // Min 0 = Max 0
        // With Min equal to Max the old value 40 is kept though it lies outside the range, and the
        // scale is zero.
        QCOMPARE(b.sb->Value(), 40.0);
        QCOMPARE(b.sb->pixelsPerUnit(), 0.0);
        const double tp = b.sb->thumbPosition();
        b.press(b.down, QPoint(8, 8));
        b.release(b.down, QPoint(8, 8));
        // A down-arrow click then moves neither the thumb nor the value.
        QCOMPARE(b.sb->thumbPosition(), tp);
        QCOMPARE(b.sb->Value(), 40.0);
    }

    void arrowClickStepsAtTheReleaseAndChangeSeesTheOldValue()
    {
        Bar b(298); // two units per pixel... half a pixel per unit
        b.sb->setSmallChange(5);
        // At half a pixel per unit, value 3 sits 1.5 pixels down the track.
        b.sb->setValue(3);
        QList<double> seen;
        connect(b.sb, &ctlScrollbar::Change, b.sb, [&] { seen << b.sb->Value(); });
        b.press(b.up, QPoint(8, 8));
        QCOMPARE(b.sb->Value(), 3.0); // nothing on the press
        b.release(b.up, QPoint(8, 8));
        // Change fires before the step lands, so the handler still reads 3; the step of 5 then
        // clamps at Min 0.
        QCOMPARE(seen, QList<double>{3.0});
        QCOMPARE(b.sb->thumbPosition(), 0.0);
        QCOMPARE(b.sb->Value(), 0.0);

        b.press(b.down, QPoint(8, 8));
        b.release(b.down, QPoint(8, 8));
        // Again the handler sees the value before the step, 0, and the step takes it to 5.
        QCOMPARE(seen, (QList<double>{3.0, 0.0}));
        QCOMPARE(b.sb->Value(), 5.0);
    }

    void releasingAwayFromTheArrowStillSteps()
    {
        Bar b;
        b.press(b.down, QPoint(8, 8));
        b.release(b.down, QPoint(40, 8)); // outside, the arrow holds the pointer
        QCOMPARE(b.sb->Value(), 1.0);
    }

    void heldDownArrowRepeatsWithoutChange()
    {
        Bar b;
        // The down arrow repeats every 100 ms while held.
        QCOMPARE(b.timer("tmDn")->interval(), 100);
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        b.press(b.down, QPoint(8, 8));
        // Repeat ticks step the value but raise no Change on the way down.
        QTRY_VERIFY(b.sb->Value() >= 3);
        QCOMPARE(change.count(), 0);
        b.release(b.down, QPoint(8, 8));
        // The release adds one step and the only Change, and stops the repeat.
        QCOMPARE(change.count(), 1);
        QVERIFY(!b.timer("tmDn")->isActive());
    }

    void heldUpArrowRaisesChangeOnEveryTick()
    {
        Bar b;
        QCOMPARE(b.timer("tmUp")->interval(), 100);
        b.sb->setValue(100);
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        b.press(b.up, QPoint(8, 8));
        QCOMPARE(change.count(), 0);
        // Unlike the down arrow, each tick of the up arrow raises Change.
        QTRY_VERIFY(change.count() >= 3);
        b.release(b.up, QPoint(8, 8));
        // With SmallChange 1 the distance travelled from 100 counts the steps taken, each with one
        // Change.
        const int steps = int(100 - b.sb->Value());
        QCOMPARE(change.count(), steps); // one per tick, one at the release
    }

    void heldArrowPausesWhileThePointerIsOff()
    {
        Bar b;
        b.press(b.down, QPoint(8, 8));
        QTRY_VERIFY(b.sb->Value() >= 1);
        // Off the arrow with the button still held: the arrow keeps the pointer, but the
        // window under it is another one, so the ticks make no step.
        b.at(b.down, QPoint(60, 8));
        const double v = b.sb->Value();
        QSignalSpy tick(b.timer("tmDn"), &QTimer::timeout);
        // Two whole ticks pass while the pointer is off, so a pause is told apart from slow
        // timing.
        QVERIFY(tick.wait(1000) && tick.wait(1000));
        QCOMPARE(b.sb->Value(), v);
        b.at(b.down, QPoint(8, 8));
        // Back over the arrow, the held timer steps again without a new press.
        QTRY_VERIFY(b.sb->Value() > v);
        b.release(b.down, QPoint(8, 8));
    }

    void rightButtonRepeatsButItsReleaseDoesNothing()
    {
        Bar b;
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        b.press(b.down, QPoint(8, 8), Qt::RightButton);
        QTRY_VERIFY(b.sb->Value() >= 2);
        b.release(b.down, QPoint(8, 8), Qt::RightButton);
        // The right button's repeat ticks step the value, but its release neither steps nor raises
        // Change, and it stops the timer.
        const double v = b.sb->Value();
        QCOMPARE(change.count(), 0);
        QVERIFY(!b.timer("tmDn")->isActive());
        QCOMPARE(b.sb->Value(), v);
    }

    void doubleClickOnAnArrowStepsTwice()
    {
        Bar b;
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        b.at(b.down, QPoint(8, 8));
        QTest::mousePress(b.down, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseRelease(b.down, Qt::LeftButton, {}, QPoint(8, 8));
        // The double-click event counts as a second press, so with the two releases there are two
        // steps and two Changes.
        QTest::mouseDClick(b.down, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseRelease(b.down, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(change.count(), 2);
        QCOMPARE(b.sb->Value(), 2.0);
    }

    void trackPressPagesOnlyBeyondTheThumb()
    {
        Bar b;
        // Pages of 20 units, that is 20 pixels here.
        b.sb->setLargeChange(20);
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        // Thumb at 0..17: 17 is the first pixel after it.
        b.press(b.track, QPoint(8, 17));
        b.release(b.track, QPoint(8, 17));
        QCOMPARE(b.sb->Value(), 0.0);
        // A press on the track at the thumb's edge neither pages nor raises Change.
        QCOMPARE(change.count(), 0);
        // Another button does nothing either.
        b.press(b.track, QPoint(8, 100), Qt::RightButton);
        b.release(b.track, QPoint(8, 100), Qt::RightButton);
        QCOMPARE(b.sb->Value(), 0.0);
        // One pixel further pages forward at the release.
        b.press(b.track, QPoint(8, 18));
        b.release(b.track, QPoint(8, 18));
        QCOMPARE(b.sb->Value(), 20.0);
        QCOMPARE(change.count(), 1);
        // Before the thumb pages back.
        b.press(b.track, QPoint(8, 5));
        b.release(b.track, QPoint(8, 5));
        // From 20 a page back lands on Min 0 and raises the second Change.
        QCOMPARE(b.sb->Value(), 0.0);
        QCOMPARE(change.count(), 2);
    }

    void heldTrackPagesToTheEndAndAReleaseAwayOnlyStops()
    {
        Bar b;
        b.sb->setLargeChange(40);
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        // The press is near the end, at pixel 160 of the 166-pixel track.
        b.press(b.track, QPoint(8, 160));
        // It pages under the pointer, the thumb covers the pointer and the paging pauses; once
        // it has passed it goes on to the end.
        QTRY_COMPARE(b.sb->Value(), 149.0);
        // Pages of 40 run 40, 80, 120, then clamp at 149, where the thumb spans 149..166 and
        // covers pixel 160.
        const int changes = change.count();
        QVERIFY(changes >= 3);
        // Only the release position is away from the track; the cursor also moves there, so the
        // track is not under the pointer.
        b.release(b.track, QPoint(60, 160)); // away from the track: no final step
        QCOMPARE(change.count(), changes);
        QVERIFY(!b.timer("tmDn2")->isActive());
    }

    void heldTrackBeforeTheThumbPagesBackWithChangeOnEveryTick()
    {
        Bar b;
        QCOMPARE(b.timer("tmUp2")->interval(), 100);
        b.sb->setLargeChange(40);
        b.sb->setValue(149); // thumb at 149..166
        QList<double> seen;
        // The handler reads the thumb's pixel position, already moved when Change fires.
        connect(b.sb, &ctlScrollbar::Change, b.sb, [&] { seen << b.sb->thumbPosition(); });
        b.press(b.track, QPoint(8, 10));
        QCOMPARE(seen.size(), 0); // nothing on the press
        // 109, 69, 29, then clamped at 0, where the thumb covers the pointer and paging stops.
        QTRY_COMPARE(b.sb->Value(), 0.0);
        // Each tick moves 40 pixels back and raises one Change, ending at 0 where the thumb spans
        // 0..17 and covers pixel 10.
        QCOMPARE(seen, (QList<double>{109, 69, 29, 0}));
        QSignalSpy tick(b.timer("tmUp2"), &QTimer::timeout);
        // A further tick with the thumb under the pointer steps nothing and raises no Change.
        QVERIFY(tick.wait(1000));
        QCOMPARE(seen.size(), 4);
        // Released over the thumb: the track is not under the pointer, no final step.
        b.release(b.track, QPoint(8, 10));
        QCOMPARE(seen.size(), 4);
        QVERIFY(!b.timer("tmUp2")->isActive());
    }

    void heldTrackPausesWhileTheThumbIsUnderThePointer()
    {
        Bar b;
        b.sb->setLargeChange(10);
        b.press(b.track, QPoint(8, 100));
        // Steps of 10 pixels: the thumb at 90..106 covers the pointer and paging pauses there.
        QTRY_COMPARE(b.sb->Value(), 90.0);
        QSignalSpy tick(b.timer("tmDn2"), &QTimer::timeout);
        // Two ticks with the value still 90 show the timer runs on while paging is held back.
        QVERIFY(tick.wait(1000) && tick.wait(1000));
        QCOMPARE(b.sb->Value(), 90.0);
        b.release(b.track, QPoint(8, 100));
        QVERIFY(!b.timer("tmDn2")->isActive());
    }

    void draggingPastTheEndsClampsAndScrolls()
    {
        Bar b;
        QSignalSpy scroll(b.sb, &ctlScrollbar::Scroll);
        QSignalSpy change(b.sb, &ctlScrollbar::Change);
        // The thumb is grabbed 5 pixels below its top.
        b.press(b.thumb, QPoint(8, 5));
        QTest::mouseMove(b.thumb, QPoint(8, 45)); // 40 down
        // The drag offset is taken from the grab point in thumb coordinates: 45 - 5 = 40 pixels
        // down.
        QCOMPARE(b.sb->thumbPosition(), 40.0);
        QCOMPARE(scroll.count(), 1);
        QTest::mouseMove(b.thumb, QPoint(8, 400)); // far past the end
        QCOMPARE(b.sb->thumbPosition(), 149.0);
        QTest::mouseMove(b.thumb, QPoint(8, 300)); // still below the end
        QCOMPARE(b.sb->thumbPosition(), 149.0);
        // Each of the three moves away from the grab point raises Scroll, the one that leaves the
        // clamped thumb at 149 as well.
        QCOMPARE(scroll.count(), 3);
        QTest::mouseMove(b.thumb, QPoint(8, 5)); // no movement relative to the grab: no event
        QCOMPARE(scroll.count(), 3);
        QTest::mouseMove(b.thumb, QPoint(8, -500));
        QCOMPARE(b.sb->thumbPosition(), 0.0);
        QCOMPARE(scroll.count(), 4);
        // The release ends the drag at 0 without a Change; this drag raised only Scroll events.
        b.release(b.thumb, QPoint(8, -500));
        QCOMPARE(b.sb->Value(), 0.0);
        QCOMPARE(change.count(), 0);
    }

    void horizontalBarFollowsX()
    {
        Bar b(149, 1);
        // In the horizontal bar the same Picture3 arrow steps forward by one unit.
        b.press(b.down, QPoint(8, 8));
        b.release(b.down, QPoint(8, 8));
        QCOMPARE(b.sb->Value(), 1.0);
        // One unit moves the thumb one pixel along x, with y kept at 0.
        QCOMPARE(b.thumb->pos(), QPoint(1, 0));
        b.press(b.thumb, QPoint(3, 8));
        // Moving 10 pixels right from the grab adds 10 to the value, 1 + 10 = 11.
        QTest::mouseMove(b.thumb, QPoint(13, 30)); // y does not matter
        b.release(b.thumb, QPoint(13, 30));
        QCOMPARE(b.sb->Value(), 11.0);
    }

    void noWheelInput()
    {
        Bar b;
        b.at(b.track, QPoint(8, 100));
        // One notch of the wheel downward, delivered straight to the track under the pointer.
        QWheelEvent wheel(QPointF(8, 100), b.track->mapToGlobal(QPointF(8, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(b.track, &wheel);
        // The value stays at 0; the bar also takes no keyboard focus.
        QCOMPARE(b.sb->Value(), 0.0);
        QCOMPARE(b.sb->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TestScrollbar)
#include "tst_scrollbar.moc"
