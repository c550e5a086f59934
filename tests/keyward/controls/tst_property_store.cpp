/*
 * Checks the property bag's rule of keeping a value only while it differs from its default, and
 * the colour helpers: packing and reading channels, and resolving system colours through a
 * palette.
 */
#include "keyward/controls/colour.h"
#include "keyward/controls/property_store.h"

#include <QApplication>
#include <QtTest>

class TestPropertyStore : public QObject
{
    Q_OBJECT
private slots:
    void savesOnlyWhatDiffersFromTheDefault()
    {
        PropertyStore bag;
        bag.write("Caption", QString(), QString());
        bag.write("Enabled", true, true);
        // State alone is kept; Caption and Enabled equal their defaults.
        bag.write("State", 4, 0);
        QCOMPARE(bag.keys(), QStringList{"State"});
        QCOMPARE(bag.read("State", 0).toInt(), 4);
        QCOMPARE(bag.read("Caption", "x").toString(), QString("x"));
        // Writing the default again removes the stored value.
        bag.write("State", 0, 0);
        QVERIFY(!bag.contains("State"));
        bag.writeAlways("Font", QString("Tahoma"));
        QCOMPARE(bag.keys(), QStringList{"Font"});
    }

    void colourChannelsAndSystemColours()
    {
        // Red goes to the low byte and blue to the third: 0x12, 0x34, 0x56 pack to 0x563412.
        QCOMPARE(rgbColour(0x12, 0x34, 0x56), OleColor(0x563412));
        QCOMPARE(redOf(0x563412), 0x12);
        QCOMPARE(blueOf(0x563412), 0x56);
        QCOMPARE(TranslateColor(0x00C0C0C0u), OleColor(0x00C0C0C0u));
        QPalette pal;
        pal.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
        pal.setColor(QPalette::ButtonText, QColor(1, 2, 3));
        // A system colour takes its value from the palette passed in, here the active Highlight.
        QCOMPARE(TranslateColor(kSystemHighlight, pal), rgbColour(10, 20, 30));
        QCOMPARE(toQColor(kSystemButtonText, pal), QColor(1, 2, 3));
        QCOMPARE(toQColor(rgbColour(64, 0, 0)), QColor(64, 0, 0));
    }
};

QTEST_MAIN(TestPropertyStore)
#include "tst_property_store.moc"
