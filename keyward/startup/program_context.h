#pragma once
// The program-wide singletons: the program folder, the database password, the one message
// window, the login window and the main window. Passed by reference; tests build their own.
#include <QPointer>
#include <QString>

#include <memory>

class Form2;
class LogLimiter;
class Main;
class message;

class ProgramContext
{
public:
    explicit ProgramContext(QString programFolder);
    ~ProgramContext();
    ProgramContext(const ProgramContext &) = delete;
    ProgramContext &operator=(const ProgramContext &) = delete;

    const QString &programFolder() const { return m_programFolder; }
    // A path relative to the program folder ("databases/Events.xml", "log.txt").
    QString path(const QString &relative) const;
    QString databasesFolder() const { return path(QStringLiteral("databases")); }

    // The password every site file is opened with: the setting "database/password" of
    // keyward.ini in the program folder, the build's default when it is not set.
    const QString &databasePassword() const { return m_databasePassword; }

    // The shared message window; touching it loads it (a closed one is loaded anew).
    message &messageWindow();
    bool messageLoaded() const;

    // The log for lines that may come at any rate: a few of each kind a minute.
    LogLimiter &limitedLog();

    Form2 *login = nullptr;
    Main *main = nullptr;

private:
    QString m_programFolder;
    QString m_databasePassword;
    QPointer<message> m_message;
    std::unique_ptr<LogLimiter> m_limitedLog;
};
