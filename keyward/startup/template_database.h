#pragma once
// The template site database that Keyward carries inside itself; every new site file is a copy
// of it.
#include <QByteArray>
#include <QString>

// The template, whole (the resource of type "RESOURCE" named "DATA").
QByteArray templateDatabase();

// Writes the template unchanged to a new file at `path`. An existing file is left alone; a
// file that cannot be written completely is removed. Returns whether the file was written.
bool writeTemplateDatabase(const QString &path);

// The password the template is keyed with: the default database password.
QString templateDatabasePassword();

// A new site file at `path`: the template, keyed with `password` (the site's database password)
// before it appears under its name, so it opens as every other site file does. An existing file
// is left alone; nothing is left behind when any step fails. Returns whether the file was made.
bool writeNewSiteFile(const QString &path, const QString &password);
