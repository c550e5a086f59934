#pragma once
// Module GetXMLEvents: an event-log entry's code and number in words, the event text (from
// databases/Events.xml, overridden by the built-in table) and the extended data.
#include <QString>

#include <functional>

// The number as a whole number without leading zeros ("007" -> "7"); not numeric: unchanged.
QString eventNumberShortForm(const QString &number);
// At least three digits, leading zeros added ("7" -> "007").
QString eventNumberThreeDigits(const QString &shortForm);

struct EventDescription
{
    QString text;         // the event text
    QString extendedData; // the user, the zone, "Control" or nothing
};

// The description rules as pure logic. `fileText` gives the Events.xml text of a code
// ("" when there is none); `userName` gives the user name of a three-digit number (the
// caller's look-up in the site file).
EventDescription describeEvent(const QString &code, const QString &number,
                               const std::function<QString(const QString &code)> &fileText,
                               const std::function<QString(const QString &number)> &userName);
