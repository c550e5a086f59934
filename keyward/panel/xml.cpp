#include "keyward/panel/xml.h"

#include <QFile>
#include <QXmlStreamReader>

// Read as a stream to the end rather than built into a tree: the event texts file is read anew
// for every event-log entry, and a tree of a few hundred elements costs about a millisecond.
// Reading to the end keeps the rule that a file that is not well-formed gives nothing.
QString GetXMLValue(const QString &file, const QString &node, const QString &child)
{
    // An empty name selects nothing.
    if (node.isEmpty() || child.isEmpty())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(f.readAll());
    int depth = 0;
    bool inNode = false;   // inside the first <node> under the document element
    bool nodeSeen = false; // only the first <node> counts
    bool found = false;
    QString value;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2 && !nodeSeen && xml.qualifiedName() == node) {
                inNode = nodeSeen = true;
            } else if (depth == 3 && inNode && !found && xml.qualifiedName() == child) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                found = true;
                --depth; // readElementText consumed the end of the element
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                inNode = false;
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || !found)
        return {};
    return value;
}
