#pragma once
// The download page's texts and the version order of the updater.
#include <QString>
#include <QVariant>

// Byte counts: "512 Bytes", "1.50 KB", "3.00 MB", "1.00 GB"; a value that is no number: "0 Bytes".
QString SetBytes(const QVariant &value);
// Speeds: "0 Bytes /s", "1.50 kb/s", "1.00 mb/s", "1.00 gb/s".
QString SetBytes1(const QVariant &value);
// The installed text sorts below the server's: plain text, code by code, a prefix is smaller.
bool versionIsOlder(const QString &installed, const QString &server);
