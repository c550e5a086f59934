#pragma once
// The template site database that Keyward carries inside itself; every new site file is an
// exact copy of it.
#include <QByteArray>
#include <QString>

// The template, whole (the resource of type "RESOURCE" named "DATA").
QByteArray templateDatabase();

// Writes the template unchanged to a new file at `path`. An existing file is left alone; a
// file that cannot be written completely is removed. Returns whether the file was written.
bool writeTemplateDatabase(const QString &path);
