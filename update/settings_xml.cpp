#include "update/settings_xml.h"

#include <QFile>

namespace {

// What the updater reads, and how much of each: nothing else of the file is kept. A version,
// build, address or signature longer than its bound is no offer: the file counts as unreadable,
// as one over the size limit does. A message is only shown as far as its label holds (at most
// 2000 characters), so a longer one is cut.
struct Wanted
{
    const char *node;
    const char *child;
    qsizetype most;
    bool cutIsFine;
};
constexpr Wanted kWanted[] = {{"version", "version", 32, false},
                              {"version", "build", 32, false},
                              {"msg", "latest_installed", 2001, true},
                              {"file_location", "file1", 8192, false},
                              {"file_location", "signature", 1024, false}};

} // namespace

SettingsXml SettingsXml::read(const QString &file, qint64 maxBytes)
{
    SettingsXml s;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || (maxBytes > 0 && f.size() > maxBytes))
        return s;
    // Streamed from the file, not read into memory first: the file may be large.
    const XmlValues values = XmlValues::readBounded(f, [](QStringView node, QStringView child) {
        for (const Wanted &w : kWanted)
            if (node == QLatin1String(w.node) && child == QLatin1String(w.child))
                return w.most;
        return qsizetype(0);
    });
    for (const Wanted &w : kWanted)
        if (!w.cutIsFine && values.over(QLatin1String(w.node), QLatin1String(w.child)))
            return s;
    s.m_values = values;
    return s;
}
