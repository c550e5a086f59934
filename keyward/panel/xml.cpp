#include "keyward/panel/xml.h"

#include <QDomDocument>
#include <QFile>

QString GetXMLValue(const QString &file, const QString &node, const QString &child)
{
    // An empty name selects nothing (Qt's lookup would take the first element of any name).
    if (node.isEmpty() || child.isEmpty())
        return {};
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
