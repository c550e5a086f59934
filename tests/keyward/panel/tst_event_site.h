#pragma once
// Site files and event texts for the event-log tests, written by hand (the site file through
// tests/support/site_writer.h), so the code under test reads files it did not write itself.
#include "tests/support/site_writer.h"

#include <QFile>
#include <QList>
#include <QString>

#include <utility>

using site_writer::SiteUser;

// A site file with KW_users and KW_master_codes (one row, `dateFormat`; no row when null).
inline bool makeEventSite(const QString &path, const QString &password,
                          const QList<SiteUser> &users,
                          const QString &dateFormat = QStringLiteral("DD/MM/YY"))
{
    return site_writer::write(path, password, site_writer::eventSite(users, dateFormat));
}

// An Events.xml with one text per code.
inline bool writeEventsXml(const QString &path, const QList<std::pair<QString, QString>> &texts)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Tavlin>\n  <EVENT>\n";
    for (const auto &[code, text] : texts)
        xml += "    <Event_" + code.toUtf8() + ">" + text.toHtmlEscaped().toUtf8() + "</Event_" +
               code.toUtf8() + ">\n";
    xml += "  </EVENT>\n</Tavlin>\n";
    return f.write(xml) == xml.size();
}
