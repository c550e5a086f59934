#pragma once
// The panel's "cu" command, which sets a person's code and areas or clears them.
#include <QString>

namespace cu {

// "cu", user number, master code field, code field, area mask, "00".
QString setMessage(const QString &userNumber, const QString &masterCode, const QString &codeField,
                   const QString &areaMask);
// "cu", user number, master code field, twelve "0" for the code and eight "0" for the areas,
// "00": 39 characters with a six-digit master code.
QString deleteMessage(const QString &userNumber, const QString &masterCode);
// The first set message clears the code.
inline const QString ClearedCodeField = QStringLiteral("000000000000");
// The code field of the second set message: the plug-in's answer as it came, or the typed code
// encoded when the plug-in asked for that or has not answered (an empty field would leave the
// panel with a malformed command).
QString secondCodeField(const QString &proxReply, const QString &userCode);
// The framed line as it goes on the wire: frame and CR LF, sent in one call.
QString line(const QString &message);

} // namespace cu
