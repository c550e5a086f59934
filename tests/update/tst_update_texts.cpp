/*
 * Checks the byte and speed texts and the version comparison from update/byte_texts.h against
 * tables of expected strings. Each byte case calls SetBytes and SetBytes1 on the same value.
 * Expected figures are written with '.' and turned into the system locale's decimal point before
 * comparing. The version cases hold the installed text fixed and vary only what the server offers.
 */
#include "update/byte_texts.h"

#include <QLocale>
#include <QtTest>

class TestUpdateTexts : public QObject
{
    Q_OBJECT
private slots:
    // The rows mark where the units step at 1024. Below 1024 whole bytes are shown and fractions
    // are cut off (1023.9 gives 1023). The text stays in KB up to 1048575 (1024.00 KB) and turns
    // to MB at exactly 1048576. Text holding a number is read as that number, and text with none
    // counts as 0. Speed texts use lower-case kb, mb and gb with "/s", but " /s" after Bytes.
    void byteAndSpeedTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("speed");
        QTest::newRow("0") << QVariant(0) << "0 Bytes"
                           << "0 Bytes /s";
        QTest::newRow("512") << QVariant(512) << "512 Bytes"
                             << "512 Bytes /s";
        QTest::newRow("1023.9 truncates") << QVariant(1023.9) << "1023 Bytes"
                                          << "1023 Bytes /s";
        QTest::newRow("1024") << QVariant(1024) << "1.00 KB"
                              << "1.00 kb/s";
        QTest::newRow("1536") << QVariant(1536) << "1.50 KB"
                              << "1.50 kb/s";
        QTest::newRow("1048575") << QVariant(1048575) << "1024.00 KB"
                                 << "1024.00 kb/s";
        QTest::newRow("1048576") << QVariant(1048576) << "1.00 MB"
                                 << "1.00 mb/s";
        QTest::newRow("3145728") << QVariant(3145728) << "3.00 MB"
                                 << "3.00 mb/s";
        QTest::newRow("1073741824") << QVariant(qint64(1073741824)) << "1.00 GB"
                                    << "1.00 gb/s";
        QTest::newRow("text holding a number") << QVariant("2048") << "2.00 KB"
                                               << "2.00 kb/s";
        QTest::newRow("no number") << QVariant("abc") << "0 Bytes"
                                   << "0 Bytes /s";
    }
    void byteAndSpeedTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, bytes);
        QFETCH(QString, speed);
        // The point is replaced so the same table passes under a locale that writes 1,50 instead
        // of 1.50.
        const QString point = QLocale::system().decimalPoint();
        QCOMPARE(SetBytes(value), QString(bytes).replace(".", point));
        QCOMPARE(SetBytes1(value), QString(speed).replace(".", point));
    }

    // The progress figure is two SetBytes texts joined by " of ", so each half keeps its own unit,
    // here KB and MB.
    void downloadFigure()
    {
        const QString point = QLocale::system().decimalPoint();
        QCOMPARE(SetBytes(1536) + " of " + SetBytes(3145728),
                 QString("1.50 KB of 3.00 MB").replace(".", point));
    }

    // The rows show the order is plain text, not numeric: "10.0.0" sorts below "2.0.1" because '1'
    // < '2'. A longer text with the same start counts as newer, and letters and upper case count
    // above digits. An empty build and the " - " left when nothing was fetched are not newer.
    void versionOrderIsPlainText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("newer");
        QTest::newRow("next build") << "2.0.1 - 0009" << true;
        QTest::newRow("equal") << "2.0.1 - 0008" << false;
        QTest::newRow("10.0.0 sorts below 2") << "10.0.0 - 0001" << false;
        QTest::newRow("empty build") << "2.0.1 - " << false;
        QTest::newRow("nothing fetched") << " - " << false;
        QTest::newRow("longer text with the same start") << "2.0.1 - 00080" << true;
        QTest::newRow("letters sort above digits") << "2.0.1 - a" << true;
        QTest::newRow("case counts") << "2.0.1 - 0008A" << true;
    }
    // The installed text "2.0.1 - 0008" is fixed, and newer is what versionIsOlder(installed,
    // server) must return.
    void versionOrderIsPlainText()
    {
        QFETCH(QString, server);
        QFETCH(bool, newer);
        QCOMPARE(versionIsOlder("2.0.1 - 0008", server), newer);
    }
};

QTEST_MAIN(TestUpdateTexts)
#include "tst_update_texts.moc"
