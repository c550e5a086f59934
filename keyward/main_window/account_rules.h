#pragma once
// What an account type may use in the main window, and whether it sees user codes.
#include "platform/file_watch/file_watch.h"

#include <QString>

#include <optional>

struct AccountRights
{
    bool settings = false;    // the "Settings" item
    bool manageUsers = false; // the "Manage Users" item
    bool codesMasked = true;
};

// `loginType` compares exactly: "Administrator", "Supervisor" and "User" have their rights, any
// other text has a User's (the login has already made a row's empty type "Administrator").
// `showCode1` is the site's show_code1, nullopt when it could not be read; only "1" shows codes,
// and only to an Administrator.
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
