#pragma once
// The per-user settings store: application name -> one ini file, section -> group, value name
// -> key, string values. Files live under $XDG_CONFIG_HOME/Keyward (read anew on every call, so
// a test or a child process that sets XDG_CONFIG_HOME gets its own store).
#include <QString>

#include <stdexcept>

namespace registry {

// A write or delete the store could not carry out.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The folder that holds the store's files.
QString storeFolder();

// Writes one value; throws Error when the file cannot be written.
void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &setting);
// Reads one value, `defaultValue` when it is missing or the file cannot be read.
QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
// Deletes one value, or the whole section when `key` is empty; throws Error when the file
// cannot be written. Deleting what is not there is no error.
void DeleteSetting(const QString &appName, const QString &section, const QString &key = QString());

} // namespace registry
