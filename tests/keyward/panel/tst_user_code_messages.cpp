/*
 * Checks the user-code messages and frames that cu builds: where each field sits in a set or
 * delete message, how the second code field is chosen from a plug-in answer or from the typed
 * code, and whether a framed line keeps its length and checksum rules. validFrame checks those
 * rules on its own, without the builder.
 */
#include "keyward/panel/tavlin_checksum.h"
#include "keyward/panel/user_code_commands.h"

#include <QtTest>

namespace {
// The frame's own rules, checked independently of the builder.
bool validFrame(const QString &line)
{
    if (!line.endsWith(QStringLiteral("\r\n")) || line.size() < 6)
        return false;
    const QString body = line.chopped(2);
    bool ok = false;
    // The two leading characters are a hex count of everything after them, message and checksum
    // together. A 33-character message gives a 37-character body, so they must read 35, that is
    // "23".
    const int length = body.left(2).toInt(&ok, 16);
    if (!ok || length != body.size() - 2)
        return false;
    // The sum covers the length digits and the message, which is every character before the
    // checksum.
    int sum = 0;
    for (QChar c : body.chopped(2))
        sum += c.unicode();
    const QString check = body.right(2);
    // The checksum must be upper-case hex and must bring the sum to a multiple of 256: a sum of
    // 0x1A5 needs 0x5B.
    return check == check.toUpper() && (sum + check.toInt(&ok, 16)) % 256 == 0 && ok;
}
} // namespace

class UserCodeMessages : public QObject
{
    Q_OBJECT
private slots:
    void setMessageLayout()
    {
        // Each master code digit takes two characters, so "123456" fills its 12-character field as
        // "010203040506"; the message then ends in "00".
        const QString m = cu::setMessage("012", "123456", "010203040506", "05");
        QCOMPARE(m.size(), 33);
        QCOMPARE(m.mid(0, 2), QStringLiteral("cu"));
        QCOMPARE(m.mid(2, 3), QStringLiteral("012"));
        QCOMPARE(m.mid(5, 12), QStringLiteral("010203040506"));
        QCOMPARE(m.mid(17, 12), QStringLiteral("010203040506"));
        QCOMPARE(m.mid(29, 2), QStringLiteral("05"));
        QCOMPARE(m.mid(31, 2), QStringLiteral("00"));
        // With ClearedCodeField and mask "00", everything from 17 through 30 is zeros: twelve for
        // the field and two for the mask.
        QCOMPARE(cu::setMessage("012", "123456", cu::ClearedCodeField, "00").mid(17, 14),
                 QStringLiteral("00000000000000"));
    }

    void deleteMessageLayout()
    {
        const QString m = cu::deleteMessage("199", "123456");
        // 39 characters: "cu", the three-digit number, the 12-character master field and 22 zeros.
        QCOMPARE(m.size(), 39);
        QCOMPARE(m, QStringLiteral("cu199010203040506") + QString(22, QLatin1Char('0')));
        // A short master code gives a short field, and the message goes as it is.
        QCOMPARE(cu::deleteMessage("199", "1234").size(), 37);
    }

    void secondCodeField_data()
    {
        QTest::addColumn<QString>("proxReply");
        QTest::addColumn<QString>("userCode");
        QTest::addColumn<QString>("field");
        // A 12-character answer is taken as the field unchanged; the other rows build the field
        // from the typed code, two characters per digit.
        QTest::newRow("answer verbatim") << "0a0b0c0d0e0f"
                                         << "123456"
                                         << "0a0b0c0d0e0f";
        QTest::newRow("five pin") << "Keypad Pin must be 5 Characters"
                                  << "012345"
                                  << "000102030405";
        QTest::newRow("no answer encodes") << ""
                                           << "001234"
                                           << "000001020304";
    }
    void secondCodeField()
    {
        QFETCH(QString, proxReply);
        QFETCH(QString, userCode);
        QFETCH(QString, field);
        QCOMPARE(cu::secondCodeField(proxReply, userCode), field);
    }

    void framedLines()
    {
        const QString set = cu::line(cu::setMessage("002", "123456", cu::ClearedCodeField, "FF"));
        QVERIFY(validFrame(set));
        // Two length digits, the 33-character message, two checksum digits and CRLF.
        QCOMPARE(set.size(), 2 + 33 + 2 + 2);
        const QString del = cu::line(cu::deleteMessage("002", "123456"));
        QVERIFY(validFrame(del));
        // The message sits unchanged right after the two length digits.
        QCOMPARE(del.mid(2, 39), cu::deleteMessage("002", "123456"));
    }
};

QTEST_MAIN(UserCodeMessages)
#include "tst_user_code_messages.moc"
