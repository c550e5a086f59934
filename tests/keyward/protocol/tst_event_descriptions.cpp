/*
 * Checks the event-description rules. describeEvent turns an event code and a number into a text
 * and extended data. It prefers built-in texts to the text the file lookup gives, and fills in
 * zone, area, keypad or user details from the number. Both lookups are passed in as functions:
 * here they are small fixed tables, and a recording lookup shows when user names are asked for.
 * eventNumberShortForm and eventNumberThreeDigits convert numbers between the stripped form and
 * the padded form.
 */
#include "keyward/protocol/event_descriptions.h"
#include "keyward/protocol/xml.h"

#include <QtTest>

namespace {
// Events.xml texts for the pure table: "file <code>" for the codes it has.
QString fileTextOf(const QString &code)
{
    // Codes 1001 and 1003 are listed here yet expect built-in texts, which is how the table shows
    // built-in texts winning. 1055 and 1500 have only this text.
    static const QStringList inFile = {"1001", "1003", "1141", "1146", "1161", "1173",
                                       "1239", "1240", "1313", "1500", "1055", "1367"};
    return inFile.contains(code) ? QStringLiteral("file ") + code : QString();
}
// Users for the pure table: only 007 and 012 exist.
QString userNameOf(const QString &number)
{
    // Names come back with a trailing space, and the expected extended data puts the name straight
    // before "(User n)". Any other number gives an empty name.
    if (number == QLatin1String("007"))
        return QStringLiteral("Ann Lee ");
    if (number == QLatin1String("012"))
        return QStringLiteral("Bo Chan ");
    return {};
}
} // namespace

class EventDescriptions : public QObject
{
    Q_OBJECT
private slots:
    // The short form drops leading zeros from a numeric number but keeps one zero for "000", and
    // leaves a non-numeric one as it is. The three-digit form pads with zeros on the left, so "7"
    // gives "007" and an empty number gives "000".
    void numberForms_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("threeDigits");
        QTest::newRow("007") << "007"
                             << "7"
                             << "007";
        QTest::newRow("000") << "000"
                             << "0"
                             << "000";
        QTest::newRow("203") << "203"
                             << "203"
                             << "203";
        QTest::newRow("045") << "045"
                             << "45"
                             << "045";
        QTest::newRow("not numeric") << "0A7"
                                     << "0A7"
                                     << "0A7";
        QTest::newRow("short") << "7"
                               << "7"
                               << "007";
        QTest::newRow("empty") << ""
                               << ""
                               << "000";
    }
    void numberForms()
    {
        QFETCH(QString, number);
        QFETCH(QString, shortForm);
        QFETCH(QString, threeDigits);
        QCOMPARE(eventNumberShortForm(number), shortForm);
        // The round trip gives back the original for each row whose input has three characters.
        QCOMPARE(eventNumberThreeDigits(eventNumberShortForm(number)), threeDigits);
    }

    void table_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extended");
        // Built-in texts win over the file's; "Control" codes.
        QTest::newRow("1001") << "1001"
                              << "001"
                              << "Fire Alarm"
                              << "Control";
        // Codes 1001 to 1014 each have their own text with "Control". 1003 is the exception: it
        // takes its zone from the number, so 012 gives "Zone 12".
        QTest::newRow("1002") << "1002"
                              << "001"
                              << "Fire Alarm"
                              << "Control";
        QTest::newRow("1003") << "1003"
                              << "012"
                              << "Intruder Alarm"
                              << "Zone 12";
        QTest::newRow("1004") << "1004"
                              << "001"
                              << "Medical Alarm"
                              << "Control";
        QTest::newRow("1005") << "1005"
                              << "001"
                              << "Police Alarm"
                              << "Control";
        QTest::newRow("1006") << "1006"
                              << "001"
                              << "Aux1 Alarm"
                              << "Control";
        QTest::newRow("1007") << "1007"
                              << "001"
                              << "Aux2 Alarm"
                              << "Control";
        QTest::newRow("1008") << "1008"
                              << "001"
                              << "Carbon Monoxide Alarm"
                              << "Control";
        QTest::newRow("1009") << "1009"
                              << "001"
                              << "Emergency Alarm"
                              << "Control";
        QTest::newRow("1010") << "1010"
                              << "001"
                              << "Freezer Alarm"
                              << "Control";
        QTest::newRow("1011") << "1011"
                              << "001"
                              << "Gas Alarm"
                              << "Control";
        QTest::newRow("1012") << "1012"
                              << "001"
                              << "Heat Alarm"
                              << "Control";
        QTest::newRow("1013") << "1013"
                              << "001"
                              << "Water Alarm"
                              << "Control";
        QTest::newRow("1014") << "1014"
                              << "001"
                              << "Alarm"
                              << "Control";
        // From 1015 the text names an area that follows the code: 1015, 1020 and 1022 give Areas
        // 1, 6 and 8.
        QTest::newRow("1015") << "1015"
                              << "001"
                              << "Intruder Alarm Area 1"
                              << "Control";
        QTest::newRow("1020") << "1020"
                              << "001"
                              << "Intruder Alarm Area 6"
                              << "Control";
        QTest::newRow("1022") << "1022"
                              << "001"
                              << "Intruder Alarm Area 8"
                              << "Control";
        // Blocks of codes share one text: 1023 to 1030 medical, 1031 to 1038 police, 1039 to 1046
        // Aux1, 1047 to 1054 Aux2 and 1063 to 1070 emergency. Each block is tested at both ends.
        QTest::newRow("1023") << "1023"
                              << "001"
                              << "Medical Alarm"
                              << "Control";
        QTest::newRow("1030") << "1030"
                              << "001"
                              << "Medical Alarm"
                              << "Control";
        QTest::newRow("1031") << "1031"
                              << "001"
                              << "Police Alarm"
                              << "Control";
        QTest::newRow("1038") << "1038"
                              << "001"
                              << "Police Alarm"
                              << "Control";
        QTest::newRow("1039") << "1039"
                              << "001"
                              << "Aux1 Alarm"
                              << "Control";
        QTest::newRow("1046") << "1046"
                              << "001"
                              << "Aux1 Alarm"
                              << "Control";
        QTest::newRow("1047") << "1047"
                              << "001"
                              << "Aux2 Alarm"
                              << "Control";
        QTest::newRow("1054") << "1054"
                              << "001"
                              << "Aux2 Alarm"
                              << "Control";
        // Codes between and after those blocks have no rule. 1055 falls back to the file text with
        // no extended data; 1062 and 1071, which are not in the file, give nothing at all.
        QTest::newRow("1055 no rule") << "1055"
                                      << "001"
                                      << "file 1055"
                                      << "";
        QTest::newRow("1062 no rule") << "1062"
                                      << "001"
                                      << ""
                                      << "";
        QTest::newRow("1063") << "1063"
                              << "001"
                              << "Emergency Alarm"
                              << "Control";
        QTest::newRow("1070") << "1070"
                              << "001"
                              << "Emergency Alarm"
                              << "Control";
        QTest::newRow("1071 no rule") << "1071"
                                      << "001"
                                      << ""
                                      << "";
        // Only some of these file-text codes carry extended data: 1146 gives "Zone 5", 1239 and
        // 1240 give the zone in brackets, and 1141 and 1161 give none.
        QTest::newRow("1141") << "1141"
                              << "005"
                              << "file 1141"
                              << "";
        QTest::newRow("1146") << "1146"
                              << "005"
                              << "file 1146"
                              << "Zone 5";
        QTest::newRow("1161") << "1161"
                              << "005"
                              << "file 1161"
                              << "";
        // 1173 and 1174 name the user from the number, stripped of leading zeros. Number 203 is
        // reported as "Exit/Stay Key" instead, and an unknown user leaves just "(User 45)".
        QTest::newRow("1173 exit/stay") << "1173"
                                        << "203"
                                        << "Area Armed"
                                        << "Exit/Stay Key";
        QTest::newRow("1173 user") << "1173"
                                   << "012"
                                   << "Area Armed"
                                   << "Bo Chan (User 12)";
        QTest::newRow("1174 Ann Lee") << "1174"
                                      << "007"
                                      << "Area Disarmed"
                                      << "Ann Lee (User 7)";
        QTest::newRow("1174 no user") << "1174"
                                      << "045"
                                      << "Area Disarmed"
                                      << "(User 45)";
        QTest::newRow("1239") << "1239"
                              << "003"
                              << "file 1239"
                              << "(Zone 3)";
        QTest::newRow("1240") << "1240"
                              << "003"
                              << "file 1240"
                              << "(Zone 3)";
        QTest::newRow("1293") << "1293"
                              << "003"
                              << ""
                              << "";
        // 1300 has a built-in text with "Control", while 1293 has neither a rule nor a file text.
        QTest::newRow("1300") << "1300"
                              << "003"
                              << "Disarm after alarm"
                              << "Control";
        // Keypad texts follow the code from 1313 to 1328, giving two-digit keypads 01 to 16, with
        // the user in the extended data. 1312 and 1329, just outside that range, give nothing.
        QTest::newRow("1313") << "1313"
                              << "007"
                              << "Access Keypad 01"
                              << "Ann Lee (User 7)";
        QTest::newRow("1317") << "1317"
                              << "045"
                              << "Access Keypad 05"
                              << "(User 45)";
        QTest::newRow("1328") << "1328"
                              << "012"
                              << "Access Keypad 16"
                              << "Bo Chan (User 12)";
        QTest::newRow("1329 no rule") << "1329"
                                      << "012"
                                      << ""
                                      << "";
        QTest::newRow("1312 no rule") << "1312"
                                      << "012"
                                      << ""
                                      << "";
        // 1355, 1363 and 1364 give nothing, unlike 1367, whose built-in text wins over the file's.
        QTest::newRow("1355") << "1355"
                              << "001"
                              << ""
                              << "";
        QTest::newRow("1363") << "1363"
                              << "001"
                              << ""
                              << "";
        QTest::newRow("1364") << "1364"
                              << "001"
                              << ""
                              << "";
        QTest::newRow("1367") << "1367"
                              << "001"
                              << "System Start Up"
                              << "Control";
        QTest::newRow("1500 in file") << "1500"
                                      << "001"
                                      << "file 1500"
                                      << "";
        // A code containing a letter, or one of only three characters, matches no rule and no file
        // text.
        QTest::newRow("not a code") << "10O1"
                                    << "001"
                                    << ""
                                    << "";
        QTest::newRow("short code") << "100"
                                    << "001"
                                    << ""
                                    << "";
        // A non-numeric number is not shortened and appears as it is in the user form.
        QTest::newRow("user form, number not numeric") << "1174"
                                                       << "0A7"
                                                       << "Area Disarmed"
                                                       << "(User 0A7)";
    }
    void table()
    {
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, extended);
        const EventDescription d = describeEvent(code, number, fileTextOf, userNameOf);
        QCOMPARE(d.text, text);
        QCOMPARE(d.extendedData, extended);
    }

    // Codes whose extended data is not a user must not call the user lookup, even with a known
    // number. For 1174 the short number "7" is padded to "007" before the lookup is asked.
    void userLookupOnlyWhereShown()
    {
        QStringList asked;
        const auto lookup = [&](const QString &n) {
            asked << n;
            return QString();
        };
        describeEvent("1001", "007", fileTextOf, lookup);
        describeEvent("1003", "007", fileTextOf, lookup);
        QVERIFY(asked.isEmpty());
        describeEvent("1174", "7", fileTextOf, lookup); // asked with three digits
        QCOMPARE(asked, QStringList{"007"});
    }
};

QTEST_GUILESS_MAIN(EventDescriptions)
#include "tst_event_descriptions.moc"
