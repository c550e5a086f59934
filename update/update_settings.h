#pragma once
// The updater's settings: update.ini beside the program, each value with a built-in default.
#include <QByteArray>
#include <QString>

struct UpdateSettings
{
    // The update server's base address; http and https both work.
    QString serverBase;
    // The publisher's Ed25519 public key (32 bytes) that a downloaded program must be signed with.
    QByteArray publicKey;
    // A download larger than this is refused as soon as it passes it (update/max_download_mib).
    qint64 maxDownloadBytes = 256 * 1024 * 1024;
    // settings.xml larger than this is refused in the same way (update/max_settings_mib).
    qint64 maxSettingsBytes = 4 * 1024 * 1024;
    // A download that receives nothing for this long fails (update/stall_timeout_seconds).
    int stallTimeoutMs = 30000;

    QString settingsUrl() const;

    static UpdateSettings load(const QString &folder);
};
