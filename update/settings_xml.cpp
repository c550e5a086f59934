#include "update/settings_xml.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// What the updater reads; nothing else of the file is kept.
const char *const kWanted[][2] = {{"version", "version"},
                                  {"version", "build"},
                                  {"msg", "latest_installed"},
                                  {"file_location", "file1"},
                                  {"file_location", "signature"}};

bool wanted(const QString &node, const QString &child)
{
    for (const auto &w : kWanted)
        if (node == QLatin1String(w[0]) && child == QLatin1String(w[1]))
            return true;
    return false;
}

} // namespace

SettingsXml SettingsXml::read(const QString &file, qint64 maxBytes)
{
    SettingsXml s;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || (maxBytes > 0 && f.size() > maxBytes))
        return s;
    QXmlStreamReader xml(&f);
    int depth = 0;
    QString node; // the first element of its name under the root, or "" inside a later one
    QHash<QString, bool> nodesSeen;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                const QString name = xml.qualifiedName().toString();
                node = nodesSeen.contains(name) ? QString() : name;
                nodesSeen.insert(name, true);
            } else if (depth == 3 && !node.isEmpty()) {
                const QString child = xml.qualifiedName().toString();
                const QString key = node + '/' + child;
                if (wanted(node, child) && !s.m_values.contains(key)) {
                    s.m_values.insert(key,
                                      xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    --depth; // readElementText consumed the end of the element
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                node.clear();
            --depth;
            break;
        default:
            break;
        }
    }
    // As GetXMLValue: a file that is not well-formed gives nothing.
    if (xml.hasError())
        s.m_values.clear();
    return s;
}
