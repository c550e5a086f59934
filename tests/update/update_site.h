#pragma once
// A program folder with an installed Keyward and the updater's settings, and an update server
// on loopback serving settings.xml and a signed new program. The programs are small shell
// scripts that note that they were started.
#include "tests/support/http_server.h"
#include "update/form1.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace update_site {

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A new Ed25519 private key as PEM.
inline QByteArray newPrivateKey()
{
    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) {
        EVP_PKEY_CTX_free(ctx);
        return {};
    }
    EVP_PKEY_CTX_free(ctx);
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(len));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

inline QString signTool()
{
    return QDir(KW_TESTBIN_DIR).filePath("../tools/sign_update/sign_update");
}

// Runs the publisher's tool and returns its output.
inline QString runSignTool(const QStringList &args)
{
    QProcess p;
    p.start(signTool(), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QByteArray script(const QByteArray &word, int padding = 0)
{
    return "#!/bin/sh\necho " + word + " > \"$(dirname \"$0\")/started.txt\"\n" +
           (padding > 0 ? "# " + QByteArray(padding, 'x') + "\n" : QByteArray());
}

class Site
{
public:
    QTemporaryDir program, served, keys;
    std::unique_ptr<TestHttpServer> server;
    const QByteArray oldProgram = script("old");
    QByteArray newProgram = script("new", 100000);

    Site()
    {
        writeFile(program.filePath("Keyward"), oldProgram);
        QFile(program.filePath("Keyward"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(keys.filePath("publisher.pem"), newPrivateKey());
        writeFile(keys.filePath("other.pem"), newPrivateKey());
        server = std::make_unique<TestHttpServer>(served.path());
    }

    QString keyFile(const char *name = "publisher.pem") const { return keys.filePath(name); }

    // update.ini with the server's address (or another), the publisher's public key and any
    // further values ("update/..." keys).
    void writeSettings(const QString &serverBase, const QVariantMap &more = {})
    {
        QSettings ini(program.filePath("update.ini"), QSettings::IniFormat);
        ini.setValue("update/server", serverBase);
        for (auto it = more.begin(); it != more.end(); ++it)
            ini.setValue(it.key(), it.value());
        ini.setValue("update/public_key", runSignTool({"--public-key", keyFile()}).trimmed());
        ini.sync();
    }

    // settings.xml on the server, with the file_location element the tool printed (or another).
    void serveSettings(const QString &version, const QString &build, const QString &message,
                       const QString &fileLocation)
    {
        const QString xml = "<?xml version=\"1.0\"?>\n<keyward>\n<version><version>" + version +
                            "</version><build>" + build + "</build></version>\n" +
                            "<msg><latest_installed>" + message + "</latest_installed></msg>\n" +
                            fileLocation + "</keyward>\n";
        writeFile(served.filePath("keyward_no_pass/settings.xml"), xml.toUtf8());
    }

    // The new program on the server, signed by the given key as the given release; returns the
    // file_location element the tool printed (the test announces the version itself).
    QString serveProgram(const QByteArray &servedBytes, const QByteArray &signedBytes,
                         const QString &urlPath = "/Keyward-new", const char *key = "publisher.pem",
                         const QString &version = "2.0.1", const QString &build = "0009")
    {
        writeFile(served.filePath("Keyward-new"), servedBytes);
        writeFile(keys.filePath("signed"), signedBytes);
        return fileLocation(runSignTool(
            {keyFile(key), keys.filePath("signed"), version, build, server->url(urlPath)}));
    }

    static QString fileLocation(const QString &toolOutput)
    {
        const int at = toolOutput.indexOf("<file_location>");
        return at < 0 ? QString() : toolOutput.mid(at);
    }
};

template<typename T> T *child(Form1 &form, const char *name)
{
    return form.findChild<T *>(name);
}

// Whether the window shows the page (frame) of that name.
inline bool onPage(Form1 &form, const char *frame)
{
    return child<QFrame>(form, frame)->isVisible();
}

} // namespace update_site
