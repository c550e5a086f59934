#include "keyward/protocol/xml.h"

#include <QFile>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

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
    if (!m_wellFormed)
        return {};
    const auto n = m_values.constFind(node);
    if (n == m_values.constEnd())
        return {};
    return n->value(child);
}

bool KeptXmlFile::load(const QString &file, const State &state)
{
    ++m_parses;
    m_file = file;
    m_state = state;
    m_loaded = true;
    m_readAtNs = nowNs();
    m_values.clear();
    m_bytes.clear();
    m_wellFormed = false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_bytes = f.readAll();
    // The same walk as GetXMLValue's, taking every value it could select.
    QXmlStreamReader xml(m_bytes);
    int depth = 0;
    QHash<QString, QString> *node = nullptr; // the first element of its name under the root
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                const QString name = xml.qualifiedName().toString();
                node = m_values.contains(name) ? nullptr : &m_values[name];
            } else if (depth == 3 && node) {
                const QString name = xml.qualifiedName().toString();
                if (!node->contains(name)) {
                    node->insert(name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    --depth; // readElementText consumed the end of the element
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                node = nullptr;
            --depth;
            break;
        default:
            break;
        }
    }
    m_wellFormed = !xml.hasError();
    if (!m_wellFormed)
        m_values.clear();
    return m_wellFormed;
}
