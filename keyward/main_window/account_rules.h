#pragma once
// What an account type may use in the main window, and whether it sees user codes.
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
