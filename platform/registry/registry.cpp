#include "platform/registry/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace registry {

namespace {

QString fileFor(const QString &appName)
{
    return QDir(storeFolder()).filePath(appName + QStringLiteral(".ini"));
}

// Section and key as one QSettings path. A slash would open a sub-group; the store has none.
QString pathFor(const QString &section, const QString &key)
{
    QString s = section, k = key;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return k.isEmpty() ? s : s + QLatin1Char('/') + k;
}

void finish(QSettings &settings, const char *what)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Error(what);
}

} // namespace

QString storeFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QFileInfo(base).isRelative())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Keyward");
}

void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &setting)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        throw Error("empty application, section or key name");
    if (!QDir().mkpath(storeFolder()))
        throw Error("settings folder cannot be created");
    QSettings settings(fileFor(appName), QSettings::IniFormat);
    settings.setValue(pathFor(section, key), setting);
    finish(settings, "setting cannot be written");
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        return defaultValue;
    const QString file = fileFor(appName);
    if (!QFileInfo::exists(file))
        return defaultValue;
    QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(pathFor(section, key));
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key)
{
    if (appName.isEmpty() || section.isEmpty())
        throw Error("empty application or section name");
    const QString file = fileFor(appName);
    if (!QFileInfo::exists(file))
        return;
    QSettings settings(file, QSettings::IniFormat);
    settings.remove(pathFor(section, key));
    finish(settings, "setting cannot be deleted");
}

} // namespace registry
