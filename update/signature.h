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
