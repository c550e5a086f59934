#pragma once
// The downloaded settings.xml, read once: the few values the updater takes from it, each chosen
// as GetXMLValue chooses it (the first <node> under the document element, its first <child>).
#include "keyward/protocol/xml.h"

#include <QString>

class SettingsXml
{
public:
    // Reads the file once; a file larger than `maxBytes`, missing, not well-formed or holding a
    // version, build, address or signature too long to be one gives no values at all.
    static SettingsXml read(const QString &file, qint64 maxBytes);

    QString value(const QString &node, const QString &child) const
    {
        return m_values.value(node, child);
    }

private:
    XmlValues m_values;
};
