/*
 * Checks how panel replies are split out of the link's text and decoded. ReplyAssembler collects
 * reads, cuts a reply at each CR LF, and hands completed replies out through take() in order;
 * endUnended turns what is still waiting into a last reply. parseReply reads a reply by fixed
 * positions after its two-character length field and returns its kind, a three-character CU
 * result, or an event log entry whose time comes from eventTimeText and whose date order comes
 * from a format string. The ld helper builds event entries field by field, so each test can vary
 * one field at a time.
 */
#include "keyward/protocol/reply_parser.h"

#include <QtTest>

namespace {
// An "LD" reply as the panel frames it: length field, fields, four unread characters, year,
// checksum.
QString ld(const QString &code, const QString &number, const QString &area, const QString &hour,
           const QString &minute, const QString &month, const QString &day, const QString &year)
{
    // Positions, counting from 1: 1-2 length, 3-4 "LD", 5-8 code, 9-11 number, 12 area, 13-14
    // hour, 15-16 minute, 17-18 month, 19-20 day, 21-24 filler, 25-26 year, 27-28 checksum.
    return QStringLiteral("1E") + QStringLiteral("LD") + code + number + area + hour + minute +
           month + day + QStringLiteral("0000") + year + QStringLiteral("7F");
}
const QString ddmmyy = QStringLiteral("DD/MM/YY");
} // namespace

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for a
// column of this type.
Q_DECLARE_METATYPE(PanelReplyKind)

class ReplyParser : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PanelReplyKind>("kind");
        QTest::addColumn<QString>("result");
        // The kind is read from positions 3-4 and is case-sensitive; trailing characters are not
        // checked, so "XX" and "AA" endings parse like real checksums. RP replies need four
        // characters after "RP": "0000" means left, "0100" means entered, and anything else, or
        // fewer characters, is ignored.
        QTest::newRow("programming left")
            << "08RP0000XX" << PanelReplyKind::ProgrammingModeLeft << "";
        QTest::newRow("programming entered")
            << "08RP0100" << PanelReplyKind::ProgrammingModeEntered << "";
        QTest::newRow("other RP") << "08RP0200AB" << PanelReplyKind::Ignored << "";
        QTest::newRow("RP short") << "08RP000" << PanelReplyKind::Ignored << "";
        // A CU result is the up to three characters after "CU", kept even when unreadable; three
        // digits from 000 to 199 and 255 count as code results, while 200, 254, a sign, a letter
        // or fewer than three characters give UnreadableCodeResult.
        QTest::newRow("CU 000") << "07CU000C5" << PanelReplyKind::CodeResult << "000";
        QTest::newRow("CU 255") << "07CU255C0" << PanelReplyKind::CodeResult << "255";
        QTest::newRow("CU number") << "07CU012AA" << PanelReplyKind::CodeResult << "012";
        QTest::newRow("CU first user") << "07CU001AA" << PanelReplyKind::CodeResult << "001";
        QTest::newRow("CU last user") << "07CU199AA" << PanelReplyKind::CodeResult << "199";
        // Anything else is a reply cut short or garbled: no result.
        QTest::newRow("CU cut after six")
            << "07CU00" << PanelReplyKind::UnreadableCodeResult << "00";
        QTest::newRow("CU short") << "07CU0" << PanelReplyKind::UnreadableCodeResult << "0";
        QTest::newRow("CU bare") << "07CU" << PanelReplyKind::UnreadableCodeResult << "";
        QTest::newRow("CU above users")
            << "07CU200AA" << PanelReplyKind::UnreadableCodeResult << "200";
        QTest::newRow("CU 254") << "07CU254AA" << PanelReplyKind::UnreadableCodeResult << "254";
        QTest::newRow("CU not digits")
            << "07CU0A1" << PanelReplyKind::UnreadableCodeResult << "0A1";
        QTest::newRow("CU signed") << "07CU+12" << PanelReplyKind::UnreadableCodeResult << "+12";
        QTest::newRow("LD") << ld("1174", "007", "1", "13", "05", "11", "09", "14")
                            << PanelReplyKind::EventLogEntry << "";
        // Without the length field, "RP" sits at positions 1-2, where the kind is not looked for.
        QTest::newRow("positions 1-2 not read") << "RP0000" << PanelReplyKind::Ignored << "";
        QTest::newRow("lower case") << "07cu012" << PanelReplyKind::Ignored << "";
        QTest::newRow("three characters") << "07C" << PanelReplyKind::Ignored << "";
        QTest::newRow("empty") << "" << PanelReplyKind::Ignored << "";
        QTest::newRow("noise") << "hello panel" << PanelReplyKind::Ignored << "";
    }
    void kinds()
    {
        QFETCH(QString, text);
        QFETCH(PanelReplyKind, kind);
        QFETCH(QString, result);
        const PanelReply r = parseReply(text, ddmmyy);
        QCOMPARE(r.kind, kind);
        QCOMPARE(r.result, result);
    }

    void hourTable_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("time");
        // Hours 00 to 24 become a 12-hour clock without a leading zero: 00 is 12 AM, and both 12
        // and 24 are 12 PM; other values, blanks, letters or a sign give an empty hour and an
        // empty suffix, leaving just ":45 ".
        QTest::newRow("00") << "00"
                            << "12:45 AM";
        QTest::newRow("01") << "01"
                            << "1:45 AM";
        QTest::newRow("07") << "07"
                            << "7:45 AM";
        QTest::newRow("11") << "11"
                            << "11:45 AM";
        QTest::newRow("12") << "12"
                            << "12:45 PM";
        QTest::newRow("13") << "13"
                            << "1:45 PM";
        QTest::newRow("23") << "23"
                            << "11:45 PM";
        QTest::newRow("24") << "24"
                            << "12:45 PM";
        QTest::newRow("25") << "25"
                            << ":45 ";
        QTest::newRow("99") << "99"
                            << ":45 ";
        QTest::newRow("7 blank") << "7 "
                                 << ":45 ";
        QTest::newRow("blank 7") << " 7"
                                 << ":45 ";
        QTest::newRow("letters") << "AB"
                                 << ":45 ";
        QTest::newRow("sign") << "+1"
                              << ":45 ";
    }
    void hourTable()
    {
        QFETCH(QString, hour);
        QFETCH(QString, time);
        QCOMPARE(eventTimeText(hour, QStringLiteral("45")), time);
        // The event log path must give the same text, so entry.time comes from the same
        // conversion.
        QCOMPARE(
            parseReply(ld("1500", "001", "1", hour, "45", "11", "09", "14"), ddmmyy).entry.time,
            time);
    }

    void examples()
    {
        QCOMPARE(eventTimeText(QStringLiteral("13"), QStringLiteral("05")),
                 QStringLiteral("1:05 PM"));
        QCOMPARE(eventTimeText(QStringLiteral("00"), QStringLiteral("30")),
                 QStringLiteral("12:30 AM"));
    }

    void dateOrders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("date");
        // Day "09", month "11", year "14".
        QTest::newRow("DD/MM/YY") << "DD/MM/YY"
                                  << "09/11/14";
        // Each recognised order rearranges the same day, month and year fields, with slashes
        // between them.
        QTest::newRow("MM/DD/YY") << "MM/DD/YY"
                                  << "11/09/14";
        QTest::newRow("YY/MM/DD") << "YY/MM/DD"
                                  << "14/11/09";
        QTest::newRow("YY/DD/MM") << "YY/DD/MM"
                                  << "14/09/11";
    }
    void dateOrders()
    {
        QFETCH(QString, format);
        QFETCH(QString, date);
        const PanelReply r =
            parseReply(ld("1500", "001", "1", "13", "05", "11", "09", "14"), format);
        QVERIFY(r.entry.date.has_value());
        QCOMPARE(*r.entry.date, date);
    }

    void unknownDateOrderWritesNoDate_data()
    {
        QTest::addColumn<QString>("format");
        // Only the four exact format strings are known; lower case or a four-digit year leaves the
        // entry readable but its date unset.
        QTest::newRow("empty") << "";
        QTest::newRow("lower case") << "dd/mm/yy";
        QTest::newRow("four-digit year") << "DD/MM/YYYY";
    }
    void unknownDateOrderWritesNoDate()
    {
        QFETCH(QString, format);
        const PanelReply r =
            parseReply(ld("1500", "001", "1", "13", "05", "11", "09", "14"), format);
        QCOMPARE(r.kind, PanelReplyKind::EventLogEntry);
        QVERIFY(!r.entry.date.has_value());
    }

    void entryFields()
    {
        const PanelReply r =
            parseReply(ld("1174", "007", "3", "13", "05", "11", "09", "14"), ddmmyy);
        QCOMPARE(r.kind, PanelReplyKind::EventLogEntry);
        QCOMPARE(r.entry.code, QStringLiteral("1174"));
        QCOMPARE(r.entry.number, QStringLiteral("007")); // leading zeros kept
        QCOMPARE(r.entry.area, QStringLiteral("3"));
        QCOMPARE(r.entry.time, QStringLiteral("1:05 PM"));
        QCOMPARE(*r.entry.date, QStringLiteral("09/11/14"));
        // Positions 21-24 and 27 on are not read.
        QString other = ld("1174", "007", "3", "13", "05", "11", "09", "14");
        // Index 20 starts position 21, so this overwrites the filler "0000".
        other.replace(20, 4, QStringLiteral("WXYZ"));
        other += QStringLiteral("trailing");
        const PanelReply o = parseReply(other, ddmmyy);
        QCOMPARE(o.entry.code, r.entry.code);
        QCOMPARE(o.entry.time, r.entry.time);
        QCOMPARE(o.entry.date, r.entry.date);
        // The area is one character, whatever it is.
        QCOMPARE(
            parseReply(ld("1174", "007", "A", "13", "05", "11", "09", "14"), ddmmyy).entry.area,
            QStringLiteral("A"));
    }

    void shortEntryTakesWhatThereIs()
    {
        // Nine characters: fields are cut by position and whatever is missing comes back empty, so
        // the time is only its colon and space, and the DD/MM/YY date is only its slashes.
        const PanelReply r = parseReply(QStringLiteral("1ELD11740"), ddmmyy);
        QCOMPARE(r.kind, PanelReplyKind::EventLogEntry);
        QCOMPARE(r.entry.code, QStringLiteral("1174"));
        QCOMPARE(r.entry.number, QStringLiteral("0"));
        QCOMPARE(r.entry.area, QString());
        QCOMPARE(r.entry.time, QStringLiteral(": "));
        QCOMPARE(*r.entry.date, QStringLiteral("//"));
    }

    void severalRepliesInOneText()
    {
        const QString text = QStringLiteral("08RP0100\r\n07CU012AA\r\n") +
                             ld("1174", "007", "1", "13", "05", "11", "09", "14") +
                             QStringLiteral("\r\n");
        ReplyAssembler assembler;
        // add returns how many replies the text completed; take then gives them in arrival order
        // until it returns nothing.
        QCOMPARE(assembler.add(text), 3);
        const QList<PanelReply> rs = takeAll(assembler);
        QCOMPARE(rs.size(), 3);
        QCOMPARE(rs[0].kind, PanelReplyKind::ProgrammingModeEntered);
        QCOMPARE(rs[1].kind, PanelReplyKind::CodeResult);
        QCOMPARE(rs[1].result, QStringLiteral("012"));
        QCOMPARE(rs[2].kind, PanelReplyKind::EventLogEntry);
        QCOMPARE(rs[2].entry.code, QStringLiteral("1174"));
        QVERIFY(!assembler.hasUnended());
        // Once everything is taken and nothing waits for CR LF, the assembler holds no characters.
        QCOMPARE(assembler.held(), 0);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        // One "CU" result per parsed CU reply: those ended by CR LF, then what the owner ends.
        QTest::addColumn<QStringList>("ended");
        QTest::addColumn<QStringList>("unended");
        QTest::newRow("no CR LF: waits, then parsed whole")
            << "07CU012AA" << QStringList{} << QStringList{"012"};
        QTest::newRow("one with CR LF") << "07CU012AA\r\n" << QStringList{"012"} << QStringList{};
        QTest::newRow("rest without CR LF")
            << "07CU012AA\r\n07CU013" << QStringList{"012"} << QStringList{"013"};
        QTest::newRow("empty lines skipped") << "\r\n\r\n07CU014\r\n\r\n"
                                             << QStringList{"014"} << QStringList{};
        // A lone CR or LF is kept as text, so both parts stay one reply, and the CU result is the
        // three characters after the first "CU".
        QTest::newRow("lone CR is no end")
            << "07CU015\r07CU016" << QStringList{} << QStringList{"015"};
        QTest::newRow("lone LF is no end")
            << "07CU017\n07CU018" << QStringList{} << QStringList{"017"};
        QTest::newRow("CR LF after a lone CR") << "07CU019\r\r\n"
                                               << QStringList{"019"} << QStringList{};
        // Positions 3-4 hold "11", so this parses as no known kind and yields no CU result.
        QTest::newRow("half of a reply") << "LD1174\r\n" << QStringList{} << QStringList{};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    }
    // The same replies whether the text comes in one read, in two at any point, or one
    // character a read: a reply split over reads is one reply.
    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ended);
        QFETCH(QStringList, unended);
        // Tries the whole text, every two-way cut, and one character per read; for a text of n
        // characters, with n at least one, that is n + 1 ways.
        QList<QStringList> splits{{text}};
        for (qsizetype at = 1; at < text.size(); ++at)
            splits.append({text.left(at), text.mid(at)});
        QStringList oneEach;
        for (const QChar c : text)
            oneEach << QString(c);
        splits.append(oneEach);
        for (const QStringList &reads : splits) {
            // The failure message names the cut: the reads joined by "|", in hex so that CR and LF
            // show.
            const QByteArray where = reads.join(QLatin1Char('|')).toLatin1().toHex();
            ReplyAssembler assembler;
            int completed = 0;
            for (const QString &read : reads)
                completed += assembler.add(read);
            const QList<PanelReply> before = takeAll(assembler);
            QVERIFY2(codeResults(before) == ended, where.constData());
            // The counts that add returns must cover at least every reply taken before endUnended.
            QVERIFY2(completed >= before.size(), where.constData());
            // endUnended turns the waiting rest into a reply, so after this, take drains
            // everything and nothing is held.
            assembler.endUnended();
            QVERIFY2(codeResults(takeAll(assembler)) == unended, where.constData());
            QVERIFY(!assembler.hasUnended());
            QCOMPARE(assembler.held(), 0);
        }
    }

    // What waits for its CR LF is kept to a bound: past it, it is a reply as it stands.
    void tooLongUnendedIsHandedOver()
    {
        ReplyAssembler assembler;
        const QString start = QStringLiteral("07CU012");
        QCOMPARE(assembler.add(start), 0);
        // Brings the waiting text to exactly MaxUnended characters, which is still kept waiting.
        QCOMPARE(assembler.add(QString(ReplyAssembler::MaxUnended - start.size(), u'x')), 0);
        QVERIFY(!assembler.hasReplies());
        // One character past the bound completes the reply as it stands, all MaxUnended + 1
        // characters, with no CR LF.
        QCOMPARE(assembler.add(QStringLiteral("y")), 1);
        QVERIFY(!assembler.hasUnended());
        const std::optional<QString> reply = assembler.take();
        QVERIFY(reply);
        QCOMPARE(reply->size(), ReplyAssembler::MaxUnended + 1);
        QVERIFY(reply->startsWith(start));
    }

    // The link hands over one character per byte.
    void bytesAreOneCharacterEach()
    {
        // Splitting the literal stops "\xe9" from running into the digits as one longer hex
        // escape; the length 9 counts each byte.
        const QByteArray bytes("\xff\xfe"
                               "CU\xe9"
                               "12\r\n",
                               9);
        ReplyAssembler assembler;
        assembler.add(QString::fromLatin1(bytes));
        const QList<PanelReply> rs = takeAll(assembler);
        QCOMPARE(rs.size(), 1);
        QCOMPARE(rs[0].kind, PanelReplyKind::UnreadableCodeResult);
        // fromLatin1 gives one character per byte, so 0xE9 stands at the first result position and
        // makes the result unreadable.
        QCOMPARE(rs[0].result, QString(QChar(0xe9)) + QStringLiteral("12"));
    }

private:
    // Drains every completed reply and parses each one with the DD/MM/YY order.
    static QList<PanelReply> takeAll(ReplyAssembler &assembler)
    {
        QList<PanelReply> replies;
        while (const std::optional<QString> text = assembler.take())
            replies.append(parseReply(*text, ddmmyy));
        return replies;
    }
    // Keeps only the results of readable CU replies, in order, for comparison with a row's
    // expected list.
    static QStringList codeResults(const QList<PanelReply> &replies)
    {
        QStringList got;
        for (const PanelReply &r : replies)
            if (r.kind == PanelReplyKind::CodeResult)
                got << r.result;
        return got;
    }
};

QTEST_GUILESS_MAIN(ReplyParser)
#include "tst_reply_parser.moc"
