/*
 * Builds the text of the panel's "cu" messages by joining fixed parts in order and encoding codes
 * through EncodeCodeDigits. It also frames a message for sending with AddLengthAndChecksum and CR
 * LF.
 */
#include "keyward/panel/user_code_commands.h"

#include "keyward/main_window/prox_plugin.h"
#include "keyward/panel/tavlin_checksum.h"

namespace cu {

QString setMessage(const QString &userNumber, const QString &masterCode, const QString &codeField,
                   const QString &areaMask)
{
    return QStringLiteral("cu") + userNumber + EncodeCodeDigits(masterCode) + codeField + areaMask +
           QStringLiteral("00");
}

QString deleteMessage(const QString &userNumber, const QString &masterCode)
{
    // The cleared code field and eight zeros for the areas are the only parts in which a delete
    // differs from a set message.
    return QStringLiteral("cu") + userNumber + EncodeCodeDigits(masterCode) + ClearedCodeField +
           QStringLiteral("00000000") + QStringLiteral("00");
}

QString secondCodeField(const QString &proxReply, const QString &userCode)
{
    if (proxReply.isEmpty() || proxReply == prox::FivePinAnswer)
        return EncodeCodeDigits(userCode);
    return proxReply;
}

QString line(const QString &message)
{
    return AddLengthAndChecksum(message) + QStringLiteral("\r\n");
}

} // namespace cu
