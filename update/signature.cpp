/*
 * Builds and checks Ed25519 signatures with OpenSSL's EVP interface, over a release message made
 * of a program name, a version text and the program file's SHA-256 digest. Keys and digest
 * contexts live in unique_ptr with OpenSSL's free functions as deleters, so each early return
 * releases them. Signing and public-key export both load the key through readPrivateKey, which
 * accepts only Ed25519 keys. Every failure gives false or an empty array rather than an error
 * report.
 */
#include "update/signature.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// Lets unique_ptr free OpenSSL objects on every return path.
struct PkeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdFree>;

// Null when the file cannot be opened, the PEM does not parse or the key is not Ed25519; a key of
// another type is freed by its Pkey as the empty value is returned.
Pkey readPrivateKey(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = f.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return {};
    Pkey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    // The memory BIO only reads `pem`; it is freed whether or not a key came out of it.
    BIO_free(bio);
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

} // namespace

bool verifySignature(const QByteArray &publicKey, const QByteArray &message,
                     const QByteArray &signature)
{
    // Ed25519 public keys are 32 bytes and signatures 64, so a key whose base64 decodes to 31
    // bytes fails here before OpenSSL is asked.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    Pkey key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        32));
    MdCtx ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 is one-shot: EVP_DigestVerify takes the whole message at
    // once.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

QByteArray signWithKeyFile(const QString &privateKeyPem, const QByteArray &message)
{
    Pkey key = readPrivateKey(privateKeyPem);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray sig(64, Qt::Uninitialized);
    // `len` goes in as the buffer size and comes back as the bytes written; the resize keeps only
    // those.
    size_t len = size_t(sig.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size())) != 1)
        return {};
    sig.resize(qsizetype(len));
    return sig;
}

QByteArray publicKeyOfKeyFile(const QString &privateKeyPem)
{
    Pkey key = readPrivateKey(privateKeyPem);
    if (!key)
        return {};
    QByteArray raw(32, Qt::Uninitialized);
    size_t len = 32;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()),
                                    &len) != 1)
        return {};
    raw.resize(qsizetype(len));
    return raw;
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // OpenSSL's SHA-256 rather than Qt's: several times faster on a program file.
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return {};
    // One 256 KiB buffer is reused, so memory stays the same whatever the file's size.
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(piece.data(), piece.size());
        // A read error gives no digest rather than the digest of part of the file.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), piece.constData(), size_t(n)) != 1)
            return {};
    }
    // Sized for any digest and trimmed to `len`, which is 32 for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(digest.data()), &len) != 1)
        return {};
    digest.resize(qsizetype(len));
    return digest;
}

// With version "2.0.1 - 0009" the message ends "version: 2.0.1 - 0009\nsha256: " followed by 64
// hex characters and a newline.
QByteArray releaseMessage(const QString &program, const QString &versionText,
                          const QByteArray &digest)
{
    // The name and the digest have no line breaks and the digest comes last, so no version text
    // can pass for another program or file.
    return "Keyward release\nprogram: " + program.toUtf8() + "\nversion: " + versionText.toUtf8() +
           "\nsha256: " + digest.toHex() + "\n";
}
