// sign_update <private-key.pem> <program-file> <version> <build> [download-url]
// Signs one release of Keyward with the publisher's Ed25519 key: the signature covers the
// program's name, the version text "<version> - <build>" and the program file's SHA-256, so the
// file installs only when announced under that version. Prints the version and file_location
// elements of settings.xml. The key is made once with: openssl genpkey -algorithm ed25519
// -out key.pem and its public half goes into update.ini (update/public_key, base64 of the 32 raw
// bytes), which --public-key prints.
#include "update/signature.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    if (args.size() == 2 && args.at(0) == "--public-key") {
        const QByteArray key = publicKeyOfKeyFile(args.at(1));
        if (key.isEmpty()) {
            err << "sign_update: cannot read an Ed25519 private key from " << args.at(1) << "\n";
            return 1;
        }
        out << key.toBase64() << "\n";
        return 0;
    }
    if (args.size() < 4 || args.size() > 5) {
        err << "usage: sign_update <private-key.pem> <program-file> <version> <build> "
               "[download-url]\n"
               "       sign_update --public-key <private-key.pem>\n";
        return 2;
    }
    const QString version = args.at(2), build = args.at(3);
    const QByteArray digest = fileDigest(args.at(1));
    if (digest.isEmpty()) {
        err << "sign_update: cannot read " << args.at(1) << "\n";
        return 1;
    }
    // The updater checks the text it compares: version, " - ", build.
    const QByteArray signature = signWithKeyFile(
        args.at(0), releaseMessage(kSignedProgram, version + " - " + build, digest));
    if (signature.isEmpty()) {
        err << "sign_update: cannot sign with " << args.at(0) << "\n";
        return 1;
    }
    const QString url = args.size() == 5 ? args.at(4) : QStringLiteral("http://.../Keyward");
    out << "<version>\n"
        << "  <version>" << version.toHtmlEscaped() << "</version>\n"
        << "  <build>" << build.toHtmlEscaped() << "</build>\n"
        << "</version>\n"
        << "<file_location>\n"
        << "  <file1>" << url.toHtmlEscaped() << "</file1>\n"
        << "  <signature>" << signature.toBase64() << "</signature>\n"
        << "</file_location>\n";
    return 0;
}
