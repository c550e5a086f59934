#include "keyward/protocol/xml.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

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

namespace {

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t); // the clock the file system stamps with
    return nanoseconds(t);
}

// Changes closer together than this may carry the same time stamps (coarse file system clocks).
constexpr qint64 kStampResolutionNs = 2'000'000'000;

} // namespace

QString KeptXmlFile::value(const QString &file, const QString &node, const QString &child)
{
    if (node.isEmpty() || child.isEmpty())
        return {};
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Gone, or no plain file: nothing to keep.
        m_loaded = false;
        return GetXMLValue(file, node, child);
    }
    const State state{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim),
                      nanoseconds(st.st_ctim)};
    if (!m_loaded || file != m_file || state != m_state) {
        load(file, state);
    } else if (m_readAtNs - std::max(state.mtimeNs, state.ctimeNs) < kStampResolutionNs) {
        // Changed just before it was read: a same-size rewrite since may share its stamps.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != m_bytes)
            load(file, state);
        else
            m_readAtNs = nowNs();
    }
    return m_values.value(node, child);
}

void KeptXmlFile::load(const QString &file, const State &state)
{
    ++m_parses;
    m_file = file;
    m_state = state;
    m_loaded = true;
    m_readAtNs = nowNs();
    m_bytes.clear();
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        m_bytes = f.readAll();
    m_values = XmlValues::read(m_bytes);
}
