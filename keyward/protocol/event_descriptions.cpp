/*
 * Turns an event-log entry's code and number into a text and extended data. The code becomes a
 * number through codeNumber, and builtInText supplies the text, with the caller's fileText used
 * only when the table has none. Extended data is set in three passes: a user or zone form by code,
 * then "Control" from isControl, then a last group that clears it or gives a zone in parentheses.
 * Each pass overwrites the one before, so their order decides the result.
 */
#include "keyward/protocol/event_descriptions.h"

namespace {

// The code as a number when it is four digits, else -1 (no rule of the table applies).
int codeNumber(const QString &code)
{
    // Any other length, such as "101", gives -1, which matches no case or range below, so the text
    // comes from the file and the extended data stays empty.
    if (code.size() != 4)
        return -1;
    // Only ASCII digits pass, so a four-character text that toInt would accept, such as "+100", is
    // still refused.
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return code.toInt();
}

// The built-in event texts; a null text leaves the Events.xml text.
QString builtInText(int c)
{
    // Exact codes are tried first; the ranges below are reached only when the switch falls through
    // its default.
    switch (c) {
    case 1001:
    case 1002:
        return QStringLiteral("Fire Alarm");
    case 1003:
        return QStringLiteral("Intruder Alarm");
    case 1004:
        return QStringLiteral("Medical Alarm");
    case 1005:
        return QStringLiteral("Police Alarm");
    case 1006:
        return QStringLiteral("Aux1 Alarm");
    case 1007:
        return QStringLiteral("Aux2 Alarm");
    case 1008:
        return QStringLiteral("Carbon Monoxide Alarm");
    case 1009:
        return QStringLiteral("Emergency Alarm");
    case 1010:
        return QStringLiteral("Freezer Alarm");
    case 1011:
        return QStringLiteral("Gas Alarm");
    case 1012:
        return QStringLiteral("Heat Alarm");
    case 1013:
        return QStringLiteral("Water Alarm");
    case 1014:
        return QStringLiteral("Alarm");
    case 1173:
        return QStringLiteral("Area Armed");
    case 1174:
        return QStringLiteral("Area Disarmed");
    case 1300:
        return QStringLiteral("Disarm after alarm");
    case 1367:
        return QStringLiteral("System Start Up");
    default:
        break;
    }
    // For example, 1017 gives "Intruder Alarm Area 3".
    if (c >= 1015 && c <= 1022)
        return QStringLiteral("Intruder Alarm Area ") + QString::number(c - 1014);
    if (c >= 1023 && c <= 1030)
        return QStringLiteral("Medical Alarm");
    if (c >= 1031 && c <= 1038)
        return QStringLiteral("Police Alarm");
    if (c >= 1039 && c <= 1046)
        return QStringLiteral("Aux1 Alarm");
    if (c >= 1047 && c <= 1054)
        return QStringLiteral("Aux2 Alarm");
    if (c >= 1063 && c <= 1070)
        return QStringLiteral("Emergency Alarm");
    // 1313 gives "Access Keypad 01" and 1328 gives "Access Keypad 16".
    if (c >= 1313 && c <= 1328)
        return QStringLiteral("Access Keypad ") + QString::number(c - 1312).rightJustified(2, u'0');
    // A default QString is null, unlike every literal above, and that is what the isNull test in
    // describeEvent looks for.
    return {};
}

// Codes whose extended data is "Control".
bool isControl(int c)
{
    // 1003 and 1055 to 1062 fall outside these ranges, so they keep what the first pass set, such
    // as "Zone n" for 1003.
    return c == 1001 || c == 1002 || (c >= 1004 && c <= 1054) || (c >= 1063 && c <= 1070) ||
           c == 1300 || c == 1367;
}

} // namespace

QString eventNumberShortForm(const QString &number)
{
    bool ok = false;
    const qlonglong n = number.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : number;
}

QString eventNumberThreeDigits(const QString &shortForm)
{
    // rightJustified does not truncate here, so "1234" stays "1234".
    return shortForm.rightJustified(3, u'0');
}

EventDescription describeEvent(const QString &code, const QString &number,
                               const std::function<QString(const QString &)> &fileText,
                               const std::function<QString(const QString &)> &userName)
{
    EventDescription d;
    const int c = codeNumber(code);
    const QString n = eventNumberShortForm(number);
    // Number "007" gives the name looked up for "007" followed by "(User 7)".
    const auto userForm = [&] {
        return userName(eventNumberThreeDigits(n)) + QStringLiteral("(User ") + n +
               QLatin1Char(')');
    };

    if (c == 1174 || (c >= 1313 && c <= 1328))
        d.extendedData = userForm();
    else if (c == 1173)
        d.extendedData = n == QLatin1String("203") ? QStringLiteral("Exit/Stay Key") : userForm();
    else if (c == 1003 || c == 1146)
        d.extendedData = QStringLiteral("Zone ") + n;

    // The table's texts win over the file's, so the file is read only where it is shown.
    const QString table = builtInText(c);
    d.text = table.isNull() ? fileText(code) : table;
    // For control codes this replaces whatever the first pass set.
    if (isControl(c))
        d.extendedData = QStringLiteral("Control");

    // This last pass wins over both earlier ones; for example, 1239 with number "005" gives "(Zone
    // 5)".
    if (c == 1161 || c == 1141 || c == 1363 || c == 1364 || c == 1293 || c == 1355)
        d.extendedData.clear();
    else if (c == 1239 || c == 1240)
        d.extendedData = QStringLiteral("(Zone ") + n + QLatin1Char(')');
    return d;
}
