#include "update/settings_xml.h"

#include <QFile>

namespace {

// What the updater reads; nothing else of the file is kept.
const char *const kWanted[][2] = {{"version", "version"},
                                  {"version", "build"},
                                  {"msg", "latest_installed"},
                                  {"file_location", "file1"},
                                  {"file_location", "signature"}};

bool wanted(QStringView node, QStringView child)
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
    // Streamed from the file, not read into memory first: the file may be large.
    s.m_values = XmlValues::read(f, wanted);
    return s;
}
