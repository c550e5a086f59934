/*
 * Builds the text of the panel's "cu" command and checks its parts before it is framed: the digit
 * checks gate setMessage and deleteMessage, which give empty text rather than a malformed message.
 * codeFieldOf and panelCode turn a typed code into the twelve-digit code field; up to six digits
 * are encoded here, while a longer code depends on the plug-in's reply.
 */
#include "keyward/protocol/user_code_commands.h"

#include "keyward/protocol/tavlin_checksum.h"

namespace cu {

namespace {
// Empty text counts as not digits, so "" is never a user number, a code field or a code.
bool digitsOnly(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}
} // namespace

QString rewriteWithAtLeastDigits(const QString &code, int digits)
{
    if (!digitsOnly(code))
        return code;
    qsizetype first = 0;
    // Stops one short of the end so an all-zero code keeps one "0". For example, "0042" with 6
    // gives "000042", "000" gives "000000", and "01234567" gives "1234567", which stays longer
    // than six.
    while (first < code.size() - 1 && code.at(first) == QLatin1Char('0'))
        ++first;
    const QString value = code.mid(first);
    return value.rightJustified(digits, QLatin1Char('0'));
}

bool isUserNumber(const QString &text)
{
    if (text.size() != 3 || !digitsOnly(text))
        return false;
    // "000" passes the digit check but is rejected here as 0.
    const int n = text.toInt();
    return n >= 1 && n <= 199;
}

QString setMessage(const QString &userNumber, const QString &masterCode, const QString &codeField,
                   const QString &areaMask)
{
    if (!isUserNumber(userNumber) || !isCodeField(codeField))
        return QString();
    return QStringLiteral("cu") + userNumber + EncodeCodeDigits(masterCode) + codeField + areaMask +
           QStringLiteral("00");
}

QString deleteMessage(const QString &userNumber, const QString &masterCode)
{
    if (!isUserNumber(userNumber))
        return QString();
    return QStringLiteral("cu") + userNumber + EncodeCodeDigits(masterCode) + ClearedCodeField +
           QStringLiteral("00000000") + QStringLiteral("00");
}

bool isCodeField(const QString &text)
{
    return text.size() == 12 && digitsOnly(text);
}

bool usableProxAnswer(const QString &answer)
{
    return isCodeField(answer) || answer == prox::FivePinAnswer;
}

QString codeFieldOf(const QString &userCode, const QString &proxReply)
{
    if (!digitsOnly(userCode))
        return QString();
    // For example, "1234" becomes "001234", which encodes as "000001020304".
    const QString six = rewriteWithAtLeastDigits(userCode, 6);
    if (six.size() == 6)
        return EncodeCodeDigits(six);
    // More than six digits: only the plug-in knows the field.
    return isCodeField(proxReply) ? proxReply : QString();
}

std::optional<PanelCode> panelCode(const QString &userCode, const QString &proxReply)
{
    const QString field = codeFieldOf(userCode, proxReply);
    // A code of zeros encodes to the cleared field, so it is refused like a missing one.
    if (field.isEmpty() || field == ClearedCodeField)
        return std::nullopt;
    const QString six = rewriteWithAtLeastDigits(userCode, 6);
    return PanelCode{six.size() == 6 ? six : userCode, field};
}

} // namespace cu
