#include "keyward/protocol/xml.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

// Read as a stream to the end rather than built into a tree: the event texts file is read anew
// for every event-log entry, and a tree of a few hundred elements costs about a millisecond; the
// updater's settings file may be large. Reading to the end keeps the rule that a file that is not
// well-formed gives nothing.
XmlValues XmlValues::read(QXmlStreamReader &xml, const Wanted &wanted)
{
    XmlValues out;
    QSet<QString> nodesSeen;
    int depth = 0;
    bool inNode = false; // inside the first element of its name under the document element
    QString node;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                node = xml.qualifiedName().toString();
                inNode = !nodesSeen.contains(node);
                nodesSeen.insert(node);
            } else if (depth == 3 && inNode) {
                const QStringView child = xml.qualifiedName();
                if (wanted && !wanted(node, child))
                    break;
                QHash<QString, QString> &values = out.m_values[node];
                const QString name = child.toString();
                if (!values.contains(name)) {
                    values.insert(name,
                                  xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    --depth; // readElementText consumed the end of the element
                }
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
    if (xml.hasError())
        out.m_values.clear();
    return out;
}

XmlValues XmlValues::read(QIODevice &in, const Wanted &wanted)
{
    QXmlStreamReader xml(&in);
    return read(xml, wanted);
}

XmlValues XmlValues::read(const QByteArray &bytes, const Wanted &wanted)
{
    QXmlStreamReader xml(bytes);
    return read(xml, wanted);
}

QString XmlValues::value(const QString &node, const QString &child) const
{
    const auto n = m_values.constFind(node);
    return n == m_values.constEnd() ? QString() : n->value(child);
}

QString GetXMLValue(const QString &file, const QString &node, const QString &child)
{
    // An empty name selects nothing.
    if (node.isEmpty() || child.isEmpty())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return XmlValues::read(bytes,
                           [&](QStringView n, QStringView c) { return n == node && c == child; })
        .value(node, child);
}

KeptXmlFile::KeptXmlFile()
    : m_watch(FileWatch::Notices::None)
{}

QString KeptXmlFile::value(const QString &file, const QString &node, const QString &child)
{
    if (node.isEmpty() || child.isEmpty())
        return {};
    if (m_watch.changed(file)) {
        if (!m_watch.state().regular) {
            // Gone, or no plain file: nothing to keep.
            m_loaded = false;
            return GetXMLValue(file, node, child);
        }
        m_watch.reading();
        QByteArray bytes;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        // Parsed only when the text changed: a file read again because it changed just before
        // its last read is most often as it was.
        if (!m_loaded || file != m_file || bytes != m_bytes) {
            ++m_parses;
            m_file = file;
            m_loaded = true;
            m_bytes = bytes;
            m_values = XmlValues::read(m_bytes);
        }
    }
    return m_values.value(node, child);
}
