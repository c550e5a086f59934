/*
 * Tests the builders of the user-code messages: the fixed-width set and delete bodies, the refusal
 * of bad user numbers and code fields, and the choice between a locally encoded code and the
 * plug-in's answer. It also tests the framing that panelLine adds. Bodies are checked by character
 * position. Framed lines are checked with validFrame, which works out the length and checksum
 * again on its own.
 */
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"

#include <QtTest>

namespace {
// The frame's own rules, checked independently of the builder.
bool validFrame(const QString &line)
{
    // A frame is a two-digit hex length, the message, a two-digit checksum and CRLF; six
    // characters is the least that holds length, checksum and line end.
    if (!line.endsWith(QStringLiteral("\r\n")) || line.size() < 6)
        return false;
    const QString body = line.chopped(2);
    bool ok = false;
    // The length counts what follows it, message plus checksum: a 33-character set message gives a
    // 37-character body and a length of 35, written "23".
    const int length = body.left(2).toInt(&ok, 16);
    if (!ok || length != body.size() - 2)
        return false;
    // The sum runs over the length field and the message but not the checksum, and is only reduced
    // by the final modulo.
    int sum = 0;
    for (QChar c : body.chopped(2))
        sum += c.unicode();
    const QString check = body.right(2);
    // The checksum must be upper-case hex and bring the sum to a multiple of 256; ok is read last,
    // after check.toInt has set it.
    return check == check.toUpper() && (sum + check.toInt(&ok, 16)) % 256 == 0 && ok;
}
} // namespace

class UserCodeMessages : public QObject
{
    Q_OBJECT
private slots:
    void setMessageLayout()
    {
        // Set layout: "cu", the three-digit user number, the master code with each digit written
        // as two characters ("123456" becomes "010203040506"), the twelve-character code field,
        // the last argument and a trailing "00": 2+3+12+12+2+2 = 33.
        const QString m = cu::setMessage("012", "123456", "010203040506", "05");
        QCOMPARE(m.size(), 33);
        QCOMPARE(m.mid(0, 2), QStringLiteral("cu"));
        QCOMPARE(m.mid(2, 3), QStringLiteral("012"));
        QCOMPARE(m.mid(5, 12), QStringLiteral("010203040506"));
        QCOMPARE(m.mid(17, 12), QStringLiteral("010203040506"));
        QCOMPARE(m.mid(29, 2), QStringLiteral("05"));
        QCOMPARE(m.mid(31, 2), QStringLiteral("00"));
        // The cleared field followed by "00" makes the 14 characters from position 17 all zeros.
        QCOMPARE(cu::setMessage("012", "123456", cu::ClearedCodeField, "00").mid(17, 14),
                 QStringLiteral("00000000000000"));
    }

    void deleteMessageLayout()
    {
        const QString m = cu::deleteMessage("199", "123456");
        // A delete message is the prefix, the number and the encoded master code, then 22 zeros:
        // 2+3+12+22 = 39.
        QCOMPARE(m.size(), 39);
        QCOMPARE(m, QStringLiteral("cu199010203040506") + QString(22, QLatin1Char('0')));
        // A short master code gives a short field, and the message goes as it is.
        QCOMPARE(cu::deleteMessage("199", "1234").size(), 37);
    }

    // Each row breaks one rule: the number must be three decimal digits from 001 to 199, and the
    // field twelve decimal digits, so hex letters and an embedded CRLF are refused.
    void frameBuilderRefuses_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("codeField");
        QTest::newRow("empty number") << ""
                                      << "010203040506";
        QTest::newRow("000") << "000"
                             << "010203040506";
        QTest::newRow("200") << "200"
                             << "010203040506";
        QTest::newRow("two digits") << "12"
                                    << "010203040506";
        QTest::newRow("four digits") << "0012"
                                     << "010203040506";
        QTest::newRow("not digits") << "1a2"
                                    << "010203040506";
        QTest::newRow("short field") << "012"
                                     << "01020304050";
        QTest::newRow("hex field") << "012"
                                   << "0a0b0c0d0e0f";
        QTest::newRow("injected field") << "012"
                                        << "0102\r\n09ld0";
    }
    void frameBuilderRefuses()
    {
        QFETCH(QString, number);
        QFETCH(QString, codeField);
        QCOMPARE(cu::setMessage(number, "123456", codeField, "05"), QString());
        // Rows whose only fault is the field have a good number, and deleteMessage takes no field,
        // so only bad numbers are checked against it.
        if (!cu::isUserNumber(number))
            QCOMPARE(cu::deleteMessage(number, "123456"), QString());
    }

    void numbersAtTheEdges()
    {
        QVERIFY(cu::isUserNumber("001") && cu::isUserNumber("199"));
        QCOMPARE(cu::deleteMessage("001", "123456").size(), 39);
    }

    void panelCode_data()
    {
        QTest::addColumn<QString>("proxReply");
        QTest::addColumn<QString>("userCode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field"); // empty: no field can be made
        // A code of up to six digits is left-padded with zeros to six and encoded digit by digit:
        // "1234" is stored as "001234" and sent as "000001020304".
        QTest::newRow("six digits") << ""
                                    << "123456"
                                    << "123456"
                                    << "010203040506";
        QTest::newRow("five digits, no plug-in") << ""
                                                 << "55555"
                                                 << "055555"
                                                 << "000505050505";
        QTest::newRow("four digits") << ""
                                     << "1234"
                                     << "001234"
                                     << "000001020304";
        QTest::newRow("five pin") << "Keypad Pin must be 5 Characters"
                                  << "012345"
                                  << "012345"
                                  << "000102030405";
        // A code that fits six digits is always encoded here: a stale answer cannot go out.
        QTest::newRow("answer for another code") << "090909090909"
                                                 << "123456"
                                                 << "123456"
                                                 << "010203040506";
        // Leading zeros beyond six digits are dropped first, so "00001234" fits and is handled as
        // "001234".
        QTest::newRow("leading zeros beyond six") << ""
                                                  << "00001234"
                                                  << "001234"
                                                  << "000001020304";
        // A code still longer than six digits can only travel as the plug-in's twelve-digit
        // answer; without one there is no field.
        QTest::newRow("eight digits, plug-in field") << "112233445566"
                                                     << "12345678"
                                                     << "12345678"
                                                     << "112233445566";
        QTest::newRow("eight digits, no field") << ""
                                                << "12345678"
                                                << ""
                                                << "";
        // The field of twelve zeros clears the user: no code that would travel as it is sent.
        for (const char *zeros : {"0", "000", "000000", "00000000"})
            QTest::addRow("only zeros, %s", zeros) << "" << zeros << ""
                                                   << "";
        // The five-character answer does not make an all-zero code usable either.
        QTest::newRow("five pin, only zeros") << "Keypad Pin must be 5 Characters"
                                              << "00000"
                                              << ""
                                              << "";
        QTest::newRow("eight digits, plug-in field of zeros") << "000000000000"
                                                              << "12345678"
                                                              << ""
                                                              << "";
        // Anything but ASCII digits gives no code, whatever the answer.
        QTest::newRow("letters") << "010203040506"
                                 << "12a456"
                                 << ""
                                 << "";
        QTest::newRow("non-ASCII") << ""
                                   << "12\u20ac456"
                                   << ""
                                   << "";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void panelCode()
    {
        QFETCH(QString, proxReply);
        QFETCH(QString, userCode);
        QFETCH(QString, stored);
        QFETCH(QString, field);
        const auto code = cu::panelCode(userCode, proxReply);
        // A value must come back exactly when the row expects a field.
        QCOMPARE(code.has_value(), !field.isEmpty());
        if (!code)
            return;
        QCOMPARE(code->stored, stored);
        QCOMPARE(code->field, field);
        // Every field panelCode hands out builds a full-length set message, so setMessage never
        // refuses it.
        QCOMPARE(cu::setMessage("012", "123456", code->field, "05").size(), 33);
    }

    void usableAnswers()
    {
        // A usable answer is exactly twelve digits or the exact, case-sensitive notice; a shorter
        // reply, or one carrying CRLF and more, is refused.
        QVERIFY(cu::usableProxAnswer("010203040506"));
        QVERIFY(cu::usableProxAnswer("Keypad Pin must be 5 Characters"));
        QVERIFY(!cu::usableProxAnswer("0102030405"));
        QVERIFY(!cu::usableProxAnswer("010203040506\r\n09ld00100D6"));
        QVERIFY(!cu::usableProxAnswer("keypad pin must be 5 characters"));
        QVERIFY(!cu::usableProxAnswer(""));
    }

    void framedLines()
    {
        // Framed size: two-character length, 33-character message, two-character checksum, CRLF.
        const QString set = panelLine(cu::setMessage("002", "123456", cu::ClearedCodeField, "FF"));
        QVERIFY(validFrame(set));
        QCOMPARE(set.size(), 2 + 33 + 2 + 2);
        const QString del = panelLine(cu::deleteMessage("002", "123456"));
        QVERIFY(validFrame(del));
        // The message sits unchanged right after the length field.
        QCOMPARE(del.mid(2, 39), cu::deleteMessage("002", "123456"));
    }
};

QTEST_MAIN(UserCodeMessages)
#include "tst_user_code_messages.moc"
