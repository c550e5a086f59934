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

    QString settingsUrl() const;

    static UpdateSettings load(const QString &folder);
};
