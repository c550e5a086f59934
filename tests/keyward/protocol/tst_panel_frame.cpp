/*
 * Checks the panel's outgoing frame helpers against fixed tables: AddLengthAndChecksum prefixes a
 * two-hex-digit length field and appends a two-hex-digit checksum, EncodeCodeDigits turns a code
 * into its digit field, and BuildAreaMask turns eight area flags into a hex byte. Each data
 * function feeds rows to the slot of the same name, which compares the output of one call with the
 * expected text.
 */
#include "keyward/protocol/qd_command_module.h"
#include "keyward/protocol/tavlin_checksum.h"

#include <QtTest>

class PanelFrame : public QObject
{
    Q_OBJECT
private slots:
    void frames_data()
    {
        // The length field is the message size plus two, in hex: seven characters give 9, written
        // "09". The checksum makes the byte sum of the whole frame a multiple of 256; for
        // "09ld00100" the sum is 554, 554 mod 256 = 42, and 256 - 42 = 214 = "D6".
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("frame");
        QTest::newRow("entry 1") << "ld00100"
                                 << "09ld00100D6";
        QTest::newRow("entry 2") << "ld00200"
                                 << "09ld00200D5";
        QTest::newRow("entry 10") << "ld01000"
                                  << "09ld01000D6";
        QTest::newRow("entry 512") << "ld51200"
                                   << "09ld51200CF";
        // "02": 48 + 50 = 98; 256 - 98 = 158 = "9E".
        QTest::newRow("empty message") << ""
                                       << "029E";
    }
    void frames()
    {
        QFETCH(QString, message);
        QFETCH(QString, frame);
        QCOMPARE(AddLengthAndChecksum(message), frame);
    }

    void lengthField_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("length");
        QTest::newRow("7") << 7 << "09";
        QTest::newRow("14") << 14 << "10";
        // 253 is the largest size whose length field, 255, still fits in two hex digits as "FF".
        QTest::newRow("253") << 253 << "FF";
    }
    void lengthField()
    {
        QFETCH(int, size);
        QFETCH(QString, length);
        // Only the first two characters, the length field, are compared.
        QCOMPARE(AddLengthAndChecksum(QString(size, QLatin1Char('a'))).left(2), length);
    }

    void checksumEdges()
    {
        // Sum a multiple of 256: "03" (48 + 51 = 99) + a message character 157 -> 256.
        QCOMPARE(AddLengthAndChecksum(QString(QChar(157))).right(2), QStringLiteral("00"));
        // A checksum below 16 keeps its leading zero: 48 + 51 + 147 = 246 -> 10 = "0A".
        QCOMPARE(AddLengthAndChecksum(QString(QChar(147))).right(2), QStringLiteral("0A"));
    }

    void checksumOverTheBytesSent()
    {
        // The connection sends one byte per character ("?" for what has none); the checksum
        // is over exactly those bytes.
        for (const QString &message : {QStringLiteral("cu\u00e9"), QStringLiteral("cu\u20ac")}) {
            // toLatin1 keeps é as one byte but turns € into "?", so the "cu€" row passes only if
            // the checksum was computed over "?" rather than over the character itself.
            const QByteArray sent = AddLengthAndChecksum(message).toLatin1();
            int sum = 0;
            for (char c : sent.chopped(2))
                sum += static_cast<unsigned char>(c);
            bool ok = false;
            // Adding the checksum's value to the sum of every other byte must land on a multiple
            // of 256; ok confirms that the last two characters parse as hex.
            QCOMPARE((sum + sent.right(2).toInt(&ok, 16)) % 256, 0);
            QVERIFY(ok);
        }
    }

    void codeDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("field");
        // Each character becomes "0" followed by itself; the eight-digit row keeps only six, and
        // shorter codes gain "00" pairs as the rows show.
        QTest::newRow("six") << "583914"
                             << "050803090104";
        QTest::newRow("four") << "1234"
                              << "0102030400";
        QTest::newRow("eight") << "12345678"
                               << "010203040506";
        QTest::newRow("empty") << ""
                               << "000000";
        QTest::newRow("not digits") << "ab"
                                    << "0a0b0000";
    }
    void codeDigits()
    {
        QFETCH(QString, code);
        QFETCH(QString, field);
        QCOMPARE(EncodeCodeDigits(code), field);
    }

    void areaMask_data()
    {
        QTest::addColumn<QString>("areas");
        QTest::addColumn<QString>("mask");
        // Character i of the eight sets bit i, so area 1 is the low bit and area 8 is 0x80;
        // anything other than exactly eight '0' or '1' characters gives no mask.
        QTest::newRow("area 1") << "10000000"
                                << "01";
        QTest::newRow("area 2") << "01000000"
                                << "02";
        QTest::newRow("areas 1 and 3") << "10100000"
                                       << "05";
        QTest::newRow("area 8") << "00000001"
                                << "80";
        QTest::newRow("all") << "11111111"
                             << "FF";
        QTest::newRow("none") << "00000000"
                              << "00";
        QTest::newRow("short") << "1010000"
                               << "";
        QTest::newRow("long") << "101000000"
                              << "";
        QTest::newRow("other character") << "1010000x"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void areaMask()
    {
        QFETCH(QString, areas);
        QFETCH(QString, mask);
        const auto result = BuildAreaMask(areas);
        QCOMPARE(result.value_or(QString()), mask);
        // An empty expected mask stands for no value, and this check keeps a returned empty string
        // apart from a missing one.
        QCOMPARE(result.has_value(), !mask.isEmpty());
    }
};

QTEST_APPLESS_MAIN(PanelFrame)
#include "tst_panel_frame.moc"
