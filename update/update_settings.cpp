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
    return s;
}
