#pragma once
// Module tavlin_checksum: the frame every message to the panel travels in.
#include <QString>

// Length field (message length + 2, two upper-case hex digits), the message, and the checksum
// (two upper-case hex digits that bring the sum of length field and message to a multiple of 256).
// No CR LF: see panelLine.
QString AddLengthAndChecksum(const QString &message);

// The framed message and CR LF: one line as it goes on the wire, sent in one call.
QString panelLine(const QString &message);

// A code as the panel's 12-character field: "0" before each of the first six characters.
// A shorter code gives 6 + n characters.
QString EncodeCodeDigits(const QString &code);
