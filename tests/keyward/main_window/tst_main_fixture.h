#pragma once
// Shared by the start-up and main-window tests: a program folder with site files made from the
// built template, a context over it, and a hand that answers the shared message window.
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/message_picture.h"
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
    QFile::remove(path);
    return writeTemplateDatabase(path) ? path : QString();
}

inline dao::Database open(const QString &path)
{
    return dao::Workspace::first().OpenDatabase(path, QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD));
}

inline void setConnection(const QString &path, const QString &ip, const QString &port)
{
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

// One shown message: its caption, its text and which holder's picture it shows.
struct Shown
{
    QString title;
    QString text;
    MessagePicture picture = MessagePicture::Warning;
};

// Presses "OK" on every message window that shows while it lives, and records them.
class MessageHand : public QObject
{
public:
    explicit MessageHand(ProgramContext &ctx, std::function<void(message &)> onShown = {})
        : m_ctx(ctx)
        , m_onShown(std::move(onShown))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (!m_ctx.messageLoaded())
                return;
            message &m = m_ctx.messageWindow();
            if (!m.isVisible())
                return;
            shown.append({m.windowTitle(), m.mess->text(), pictureOf(m)});
            if (m_onShown)
                m_onShown(m);
            m.ok->click();
        });
        m_poll.start(5);
    }
    QList<Shown> shown;

private:
    ProgramContext &m_ctx;
    std::function<void(message &)> m_onShown;
    QTimer m_poll;
};

inline QString artefact(const QString &name)
{
    QDir().mkpath(QStringLiteral(KW_ARTEFACT_DIR));
    return QDir(QStringLiteral(KW_ARTEFACT_DIR)).filePath(name);
}

} // namespace fixture
