#pragma once
// Ed25519 signatures of downloaded programs (OpenSSL's libcrypto).
#include <QByteArray>
#include <QString>

// True when `signature` (64 bytes) is the signature of `message` under `publicKey` (32 bytes).
bool verifySignature(const QByteArray &publicKey, const QByteArray &message,
                     const QByteArray &signature);
// Signs `message` with the private key in the PEM file; empty on any failure.
QByteArray signWithKeyFile(const QString &privateKeyPem, const QByteArray &message);
// The raw 32-byte public key of the private key in the PEM file; empty on any failure.
QByteArray publicKeyOfKeyFile(const QString &privateKeyPem);

// The SHA-256 of a file, read in pieces so that a large program is never held whole; empty when
// the file cannot be read.
QByteArray fileDigest(const QString &path);
// What the publisher signs for one release: the program's name, the version text the update
// announces ("2.0.1 - 0009") and the program file's digest. A signed older build announced
// under another version, or a signed other program, does not verify.
// The name the publisher signs Keyward under.
inline const QString kSignedProgram = QStringLiteral("Keyward");
QByteArray releaseMessage(const QString &program, const QString &versionText,
                          const QByteArray &digest);
