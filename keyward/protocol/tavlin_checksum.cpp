#include "keyward/protocol/tavlin_checksum.h"

#include "keyward/protocol/crlf.h"

namespace {
QString hex2(unsigned value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString AddLengthAndChecksum(const QString &message)
{
    const QString body = hex2(unsigned(message.size()) + 2) + message;
    // Summed as the connection sends it, one byte per character, so the checksum always
    // matches the bytes on the wire.
    unsigned sum = 0;
    for (char c : body.toLatin1())
        sum += static_cast<unsigned char>(c);
    return body + hex2((256 - sum % 256) % 256);
}

QString EncodeCodeDigits(const QString &code)
{
    QString field;
    for (qsizetype k = 0; k < 6; ++k) {
        field += QLatin1Char('0');
        if (k < code.size())
            field += code.at(k);
    }
    return field;
}

QString panelLine(const QString &message)
{
    return AddLengthAndChecksum(message) + CRLF;
}
