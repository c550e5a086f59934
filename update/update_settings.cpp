/*
 * Loads update.ini from the program's folder with QSettings, each key falling back to a built-in
 * default, and builds the settings.xml address from the server base. A limit read as zero or below
 * keeps the struct's default.
 */
#include "update/update_settings.h"

#include <QDir>
#include <QSettings>

namespace {

const char kDefaultServer[] = "http://update.keyward.net";
const char kDefaultPublicKey[] = "8qh66D8fhj6lDL2tUfLxEwL50XY/Q/Z1UU0+xPlVALw=";

} // namespace

QString UpdateSettings::settingsUrl() const
{
    QString base = serverBase;
    // Trailing slashes are trimmed, so a base ending in "/" or "//" still gives one slash before
    // the path.
    while (base.endsWith('/'))
        base.chop(1);
    return base + QStringLiteral("/keyward_no_pass/settings.xml");
}

UpdateSettings UpdateSettings::load(const QString &folder)
{
    QSettings ini(QDir(folder).filePath("update.ini"), QSettings::IniFormat);
    UpdateSettings s;
    s.serverBase = ini.value("update/server", QString::fromLatin1(kDefaultServer)).toString();
    s.publicKey = QByteArray::fromBase64(
        ini.value("update/public_key", QString::fromLatin1(kDefaultPublicKey))
            .toString()
            .toLatin1());
    // Fractions count: 0.5 gives 524288 bytes; text that is not a number reads as 0 and keeps the
    // default.
    const double mib = ini.value("update/max_download_mib", 256).toDouble();
    if (mib > 0)
        s.maxDownloadBytes = qint64(mib * 1024 * 1024);
    const double settingsMib = ini.value("update/max_settings_mib", 4).toDouble();
    if (settingsMib > 0)
        s.maxSettingsBytes = qint64(settingsMib * 1024 * 1024);
    const double stall = ini.value("update/stall_timeout_seconds", 30).toDouble();
    if (stall > 0)
        s.stallTimeoutMs = qMax(1, int(stall * 1000));
    return s;
}
