#include "keyward/panel/xml.h"

#include <QDomDocument>
#include <QFile>

QString GetXMLValue(const QString &file, const QString &node, const QString &child)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    if (!doc.setContent(&f))
        return {};
    const QDomElement n = doc.documentElement().firstChildElement(node);
    if (n.isNull())
        return {};
    const QDomElement c = n.firstChildElement(child);
    if (c.isNull())
        return {};
    return c.text();
}
