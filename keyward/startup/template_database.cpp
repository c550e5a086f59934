#include "keyward/startup/template_database.h"
#include "keyward/site/site_file.h"

#include "platform/dao/dao.h"
#include "platform/file_watch/own_file.h"

#include <QFile>

QByteArray templateDatabase()
{
    QFile f(QStringLiteral(":/RESOURCE/DATA"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeTemplateDatabase(const QString &path)
{
    const QByteArray bytes = templateDatabase();
    if (bytes.isEmpty())
        return false;
    // The site's codes are its user's alone, whatever the folder lets others see.
    return own_file::createNew(path, bytes);
}

QString templateDatabasePassword()
{
    return QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);
}

bool writeNewSiteFile(const QString &path, const QString &password)
{
    if (password == templateDatabasePassword())
        return writeTemplateDatabase(path);
    // Made under a name the login window does not list, keyed, then given its name.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part); // what an earlier attempt cut short may have left
    if (!writeTemplateDatabase(part))
        return false;
    bool keyed = false;
    try {
        site::openSiteFile(part, templateDatabasePassword())
            .NewPassword(templateDatabasePassword(), password);
        keyed = true;
    } catch (const dao::Error &) {
    }
    // Never over a file that appeared meanwhile (the rename does not replace one).
    if (keyed && QFile::rename(part, path))
        return true;
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    return false;
}
