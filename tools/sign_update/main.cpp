// sign_update <private-key.pem> <program-file> [download-url]
// Signs the program with the publisher's Ed25519 key and prints the file_location element of
// settings.xml. The key is made once with: openssl genpkey -algorithm ed25519 -out key.pem
// and its public half goes into update.ini (update/public_key, base64 of the 32 raw bytes),
// which --public-key prints.
#include "update/signature.h"

#include <QCoreApplication>
#include <QFile>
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
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: sign_update <private-key.pem> <program-file> [download-url]\n"
               "       sign_update --public-key <private-key.pem>\n";
        return 2;
    }
    QFile program(args.at(1));
    if (!program.open(QIODevice::ReadOnly)) {
        err << "sign_update: cannot read " << args.at(1) << "\n";
        return 1;
    }
    const QByteArray signature = signWithKeyFile(args.at(0), program.readAll());
    if (signature.isEmpty()) {
        err << "sign_update: cannot sign with " << args.at(0) << "\n";
        return 1;
    }
    const QString url = args.size() == 3 ? args.at(2) : QStringLiteral("http://.../Keyward");
    out << "<file_location>\n"
        << "  <file1>" << url.toHtmlEscaped() << "</file1>\n"
        << "  <signature>" << signature.toBase64() << "</signature>\n"
        << "</file_location>\n";
    return 0;
}
