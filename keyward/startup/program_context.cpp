#include "keyward/startup/program_context.h"

#include "keyward/base/log_file.h"
#include "keyward/controls/unseen_controls.h"
#include "keyward/startup/message_window.h"

#include <QDir>
#include <QSettings>

ProgramContext::ProgramContext(QString programFolder)
    : m_programFolder(std::move(programFolder))
{
    // Read once: site files are opened many times a second.
    QSettings ini(path(QStringLiteral("keyward.ini")), QSettings::IniFormat);
    m_databasePassword =
        ini.value(QStringLiteral("database/password"), QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD))
            .toString();
    guardUnseenControls();
}

ProgramContext::~ProgramContext()
{
    delete m_message.data();
}

QString ProgramContext::path(const QString &relative) const
{
    return QDir(m_programFolder).filePath(relative);
}

message &ProgramContext::messageWindow()
{
    // A closed window deletes itself, possibly a moment later; never hand out one that is going.
    if (m_message.isNull() || m_message->isUnloaded())
        m_message = new message;
    return *m_message;
}

bool ProgramContext::messageLoaded() const
{
    return !m_message.isNull() && !m_message->isUnloaded();
}

LogLimiter &ProgramContext::limitedLog()
{
    if (!m_limitedLog)
        m_limitedLog = std::make_unique<LogLimiter>(m_programFolder);
    return *m_limitedLog;
}
