#pragma once
// The panel's "cu" command, which sets a person's code and areas or clears them.
#include <QString>

#include <optional>

namespace prox {
// The answer after which Keyward encodes the typed code itself.
inline const QString FivePinAnswer = QStringLiteral("Keypad Pin must be 5 Characters");
} // namespace prox

namespace cu {

// A code made only of decimal digits rewritten as its value with leading zeros up to `digits`
// (more digits are kept, surplus leading zeros dropped). Any other text is left as it is.
QString rewriteWithAtLeastDigits(const QString &code, int digits);

// A user number the panel knows: three digits, "001" to "199".
bool isUserNumber(const QString &text);
// "cu", user number, master code field, code field, area mask, "00". Empty (nothing to send)
// for a user number outside 001-199 or a code field that is not twelve digits.
QString setMessage(const QString &userNumber, const QString &masterCode, const QString &codeField,
                   const QString &areaMask);
// "cu", user number, master code field, twelve "0" for the code and eight "0" for the areas,
// "00": 39 characters with a six-digit master code. Empty for a user number outside 001-199.
QString deleteMessage(const QString &userNumber, const QString &masterCode);
// The first set message clears the code.
inline const QString ClearedCodeField = QStringLiteral("000000000000");

// Twelve decimal digits: the shape of every code field the panel is sent.
bool isCodeField(const QString &text);
// Whether a plug-in answer may be used at all: a code field, or the five-digit text.
bool usableProxAnswer(const QString &answer);

// The field a code of digits would travel as: up to six digits encoded here (with leading
// zeros to six), a longer one as the plug-in's code field. Empty when there is none.
QString codeFieldOf(const QString &userCode, const QString &proxReply);

// The code as the row stores it and the field of the second set message that encodes exactly
// that code. A code of up to six digits is stored with six (leading zeros) and encoded here; a
// longer one goes as the plug-in's code field. None for a code that is not all digits, a longer
// one without such a field, or one whose field is the cleared code's (the panel would hold no
// code for the person).
struct PanelCode
{
    QString stored;
    QString field;
};
std::optional<PanelCode> panelCode(const QString &userCode, const QString &proxReply);

} // namespace cu
