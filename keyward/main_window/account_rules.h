#pragma once
// What an account type may use in the main window, and whether it sees user codes.
#include "platform/file_watch/file_watch.h"

#include <QString>

#include <optional>

struct AccountRights
{
    std::optional<bool> settings;    // the "Settings" item; nullopt leaves it as it is
    std::optional<bool> manageUsers; // the "Manage Users" item; nullopt leaves it as it is
    bool codesMasked = true;
};

// `loginType` compares exactly; `showCode1` is the site's show_code1, nullopt when it could
// not be read. Only "1" shows codes, and never to a Supervisor or a User.
AccountRights accountRights(const QString &loginType, const std::optional<QString> &showCode1);

// The site's show_code1 as the 100 ms tick needs it: the file is read only when its watch says
// it may have changed (see FileWatch; with the kernel's notices a tick asks nothing of the file
// system, else one stat). The read never waits for another program's lock: then the last value
// stays and a later tick reads again.
class ShowCodeWatch
{
public:
    using Notices = FileWatch::Notices;
    explicit ShowCodeWatch(Notices notices = Notices::Kernel);

    // nullopt when the value cannot be read (no file, no row, a failing file).
    std::optional<QString> current(const QString &path, const QString &password);

private:
    FileWatch m_file;
    bool m_known = false; // m_value is what the file held at its last read
    QString m_path, m_password;
    std::optional<QString> m_value;
};
