#include "keyward/startup/template_database.h"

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
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        f.remove();
        return false;
    }
    return true;
}
