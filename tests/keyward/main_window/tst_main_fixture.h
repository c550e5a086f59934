/*
 * Helpers that build and read a test program folder. addSite writes a fresh template site file
 * under databases/, and the set and add helpers then edit that file's tables through dao with the
 * default database password, so they need a path that addSite has filled. logLines and logTexts
 * read log.txt back for checks on what the program logged. artefact gives a path in the artefact
 * folder, making the folder first.
 */
#pragma once
// Shared by the start-up and main-window tests: a program folder with site files made from the
// built template and a context over it; the shared message hand comes with it.
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace fixture {

// A site file made from the template in <folder>/databases.
inline QString addSite(const TestProgramFolder &folder,
                       const QString &name = QStringLiteral("Default.mdb"))
{
    const QString path = folder.file(QStringLiteral("databases/") + name);
    // An old file at the path is removed first, so a good write always starts from the template; a
    // failed write returns an empty string, which callers can test with isEmpty.
    QFile::remove(path);
    return writeTemplateDatabase(path) ? path : QString();
}

inline dao::Database open(const QString &path)
{
    return dao::Workspace::first().OpenDatabase(path, QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD));
}

inline void setConnection(const QString &path, const QString &ip, const QString &port)
{
    // Only the first row is changed, in the order MoveFirst, Edit, SetField, Update.
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_connection"));
    rs.MoveFirst();
    rs.Edit();
    rs.SetField(QStringLiteral("ip1"), ip);
    rs.SetField(QStringLiteral("port1"), port);
    rs.Update();
}

inline void setMasterCode(const QString &path, const QString &code)
{
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_master_codes"));
    rs.MoveFirst();
    rs.Edit();
    rs.SetField(QStringLiteral("master1"), code);
    rs.Update();
}

inline void addLogin(const QString &path, const QString &user, const QString &password,
                     const QString &type)
{
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_logins"));
    rs.AddNew();
    rs.SetField(QStringLiteral("username"), user);
    // The password is stored as dao::hashPassword gives it, not as the plain text passed in.
    rs.SetField(QStringLiteral("password"), dao::hashPassword(password));
    rs.SetField(QStringLiteral("type"), type);
    rs.Update();
}

inline QStringList logLines(const TestProgramFolder &folder)
{
    QFile f(folder.file(QStringLiteral("log.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QString::fromUtf8(line).chopped(line.endsWith('\r') ? 1 : 0);
    return lines;
}

// The texts after "]  " of every log line.
inline QStringList logTexts(const TestProgramFolder &folder)
{
    QStringList texts;
    for (const QString &line : logLines(folder))
        texts << line.mid(line.indexOf(QLatin1String("]  ")) + 3);
    return texts;
}

inline QString artefact(const QString &name)
{
    // mkpath makes the folder before a path inside it is handed out.
    QDir().mkpath(QStringLiteral(KW_ARTEFACT_DIR));
    return QDir(QStringLiteral(KW_ARTEFACT_DIR)).filePath(name);
}

} // namespace fixture
