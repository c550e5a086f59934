#include "keyward/protocol/xml.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <limits>

// Read as a stream to the end rather than built into a tree: the event texts file is read anew
// for every event-log entry, and a tree of a few hundred elements costs about a millisecond; the
// updater's settings file may be large. Reading to the end keeps the rule that a file that is not
// well-formed gives nothing.
namespace {

// The text of the element whose start was just read, with the text of the elements inside it
// (as readElementText with IncludeChildElements gives it), to its end. At most `bound`
// characters are kept; `over` tells whether there were more.
QString elementText(QXmlStreamReader &xml, qsizetype bound, bool &over)
{
    QString text;
    over = false;
    int inner = 0;
    const auto add = [&](QStringView piece) {
        const qsizetype room = bound - text.size();
        if (piece.size() > room) {
            over = true;
            piece = piece.left(qMax<qsizetype>(0, room));
        }
        text += piece;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            add(xml.text());
            break;
        case QXmlStreamReader::StartElement:
            ++inner;
            break;
        case QXmlStreamReader::EndElement:
            if (inner-- == 0)
                return text;
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

XmlValues::Bounds XmlValues::unbounded(const Wanted &wanted)
{
    constexpr qsizetype all = std::numeric_limits<qsizetype>::max();
    if (!wanted)
        return [](QStringView, QStringView) { return all; };
    return [wanted](QStringView n, QStringView c) { return wanted(n, c) ? all : qsizetype(0); };
}

XmlValues XmlValues::read(QXmlStreamReader &xml, const Bounds &bounds)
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
                const qsizetype bound = bounds(node, child);
                if (bound <= 0)
                    break;
                QHash<QString, QString> &values = out.m_values[node];
                const QString name = child.toString();
                if (!values.contains(name)) {
                    bool over = false;
                    values.insert(name, elementText(xml, bound, over));
                    if (over)
                        out.m_over.insert(node + QLatin1Char('/') + name);
                    --depth; // the end of the element was read with its text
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
    if (xml.hasError()) {
        out.m_values.clear();
        out.m_over.clear();
    }
    return out;
}

XmlValues XmlValues::read(QIODevice &in, const Wanted &wanted)
{
    QXmlStreamReader xml(&in);
    return read(xml, unbounded(wanted));
}

XmlValues XmlValues::read(const QByteArray &bytes, const Wanted &wanted)
{
    QXmlStreamReader xml(bytes);
    return read(xml, unbounded(wanted));
}

XmlValues XmlValues::readBounded(QIODevice &in, const Bounds &bounds)
{
    QXmlStreamReader xml(&in);
    return read(xml, bounds);
}

bool XmlValues::over(const QString &node, const QString &child) const
{
    return m_over.contains(node + QLatin1Char('/') + child);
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
