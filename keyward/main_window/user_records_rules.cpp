/*
 * Pure rules behind the user records screen, with no widgets or shared state. saveCheck runs
 * Save's checks in a fixed order and returns the first refusal, normalising the code with
 * normaliseCodeAtSave so the panel-side checks judge the code as it will be sent. areaAccess and
 * ticksFromAreaAccess convert between the eight area ticks and a '0'/'1' string, and listEntry and
 * userNumberFromEntry do the same for list rows. For a save or delete, codeAnswer classifies a
 * panel "CU" reply, answeredCommand matches it to a command still in flight, and panelNow turns
 * the save's frame states into the sentence shown to the user.
 */
#include "keyward/main_window/user_records_rules.h"
#include "keyward/protocol/crlf.h"

#include "keyward/base/prox_plugin.h"
#include "keyward/protocol/user_code_commands.h"

namespace people {

namespace {

// False for an empty string, so the function never passes a blank code on its own.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // QChar compares UTF-16 code units, so only ASCII '0' to '9' pass; other scripts' digits
        // are refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
} // namespace

// The "000" test comes first: a code such as "0001" gets the eight-digit rewrite even when the
// plug-in answered FivePinAnswer.
QString normaliseCodeAtSave(const QString &code, const QString &proxReply)
{
    if (code.left(3) == QLatin1String("000"))
        return rewriteWithAtLeastDigits(code, 8);
    if (proxReply == prox::FivePinAnswer)
        return rewriteWithAtLeastDigits(code, 6);
    return code;
}

std::optional<Refusal> saveCheck(const SaveInput &in)
{
    if (in.lastName.isEmpty())
        return Refusal{QStringLiteral("Last Name Error..."),
                       QStringLiteral("Users Last name was left blank.") + CRLF + CRLF +
                           QStringLiteral("You must enter a users last name before you can save.")};
    if (in.userNumber.isEmpty())
        return Refusal{QStringLiteral("User Number Error..."),
                       QStringLiteral("No User number was selected.") + CRLF + CRLF +
                           QStringLiteral("You must select a user number before you can save.")};
    if (in.userCode.isEmpty())
        return Refusal{QStringLiteral("User Code Error..."),
                       QStringLiteral("The User code was left blank.") + CRLF + CRLF +
                           QStringLiteral("You must enter a user code before you can save.") +
                           CRLF + CRLF +
                           QStringLiteral("If you are wishing to delete a user code then click "
                                          "the 'Delete' Button.")};
    // The digit check comes before normalisation, so the rewrite and the cu helpers only ever see
    // digits.
    if (!allDigits(in.userCode))
        return Refusal{QStringLiteral("User Code Error..."),
                       QStringLiteral("The User code may only hold the digits 0 to 9.") + CRLF +
                           CRLF +
                           QStringLiteral("You must enter a user code made of digits before you "
                                          "can save.")};
    // Both later code checks use this normalised form with the same proxReply, so they judge what
    // would be sent, not what was typed.
    const QString atSave = normaliseCodeAtSave(in.userCode, in.proxReply);
    // A code whose field comes out as cu::ClearedCodeField is refused here rather than sent,
    // because the panel would store it as no code.
    if (cu::codeFieldOf(atSave, in.proxReply) == cu::ClearedCodeField)
        return Refusal{QStringLiteral("User Code Error..."),
                       QStringLiteral("The User code would clear this user in the Tavlin: the "
                                      "Tavlin takes a code of only zeros as no code.") +
                           CRLF + CRLF +
                           QStringLiteral("Please enter another code. If you are wishing to "
                                          "delete a user code then click the 'Delete' Button.")};
    // A falsy result from cu::panelCode means the code cannot be sent exactly, which the message
    // reports as too many digits.
    if (!cu::panelCode(atSave, in.proxReply))
        return Refusal{QStringLiteral("User Code Error..."),
                       QStringLiteral("The User code has more than six digits.") + CRLF + CRLF +
                           QStringLiteral("Only the prox-card plug-in can send such a code to the "
                                          "Tavlin; please enter a code of at most six digits.")};
    // An empty master code gets the same refusal as the factory one, quoting the empty value.
    if (in.masterCode == FactoryMasterCode || in.masterCode.isEmpty())
        return Refusal{QStringLiteral("Master Code Error..."),
                       QStringLiteral("The Master code is invaild.") + CRLF + CRLF +
                           QStringLiteral("Current master code is set to '") + in.masterCode +
                           QStringLiteral("' which is set to the programs default code, please "
                                          "change it in the settings menu.")};
    // Connection is checked last, so an offline user still sees field errors first.
    if (!in.connected)
        return Refusal{QStringLiteral("Connection Error..."),
                       QStringLiteral("You are not connected to the Tavlin.") + CRLF + CRLF +
                           QStringLiteral("You must be connected to the Tavlin before you can "
                                          "save.")};
    return std::nullopt;
}

// One character per tick in array order, so the result always has eight characters; ticks for
// areas 1 and 8 give "10000001".
QString areaAccess(const AreaTicks &ticks)
{
    QString s;
    for (bool t : ticks)
        s += t ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

AreaTicks ticksFromAreaAccess(const QString &areaAccess)
{
    // Value-initialised so areas past the end of a short string stay clear.
    AreaTicks ticks{};
    // Only the first eight characters are read, and anything but '1' clears its area: "1x1" ticks
    // areas 1 and 3 only.
    for (int k = 0; k < 8 && k < areaAccess.size(); ++k)
        ticks[k] = areaAccess.at(k) == QLatin1Char('1');
    return ticks;
}

QString listEntry(const QString &first, const QString &last, const QString &number)
{
    return first + QLatin1Char(' ') + last + QStringLiteral(" (User ") + number + QLatin1Char(')');
}

QString userNumberFromEntry(const QString &entry)
{
    // Takes the three characters before the last one: "Ann Lee (User 012)" ends in ')', so
    // mid(size - 4, 3) gives "012".
    const QString t = entry.trimmed();
    // Shorter than four characters after trimming yields an empty string.
    if (t.size() < 4)
        return QString();
    return t.mid(t.size() - 4, 3);
}

QString deleteQuestion(const QString &first, const QString &last, const QString &number)
{
    return QStringLiteral("Are you sure you want to delete ") + quotedPerson(first, last, number) +
           QStringLiteral(" from the Tavlin?");
}

QString quotedPerson(const QString &first, const QString &last, const QString &numbers)
{
    return QStringLiteral("'") + first + QLatin1Char(' ') + last + QStringLiteral("' (User ") +
           numbers + QLatin1Char(')');
}

std::optional<Refusal> codeReplyRefusal(const QString &result, const QString &pendingUserNumber)
{
    // "000" reports bad authorisation and "255" a code already in use; the reply names no number,
    // so the pending one is quoted.
    if (result == QLatin1String("000"))
        return Refusal{QStringLiteral("Invalid Authorization code..."),
                       QStringLiteral("User Number '") + pendingUserNumber +
                           QStringLiteral("' was not changed due to invaild authorization.") +
                           CRLF + CRLF +
                           QStringLiteral("Please make sure that the master code is correct.")};
    if (result == QLatin1String("255"))
        return Refusal{QStringLiteral("User Code Denied..."),
                       QStringLiteral("User Number '") + pendingUserNumber +
                           QStringLiteral("' was Not changed due to code already in use.") + CRLF +
                           CRLF + QStringLiteral("Please select another code.")};
    return std::nullopt;
}

QString userChangedText(const QString &number)
{
    return QStringLiteral("User '") + number + QStringLiteral("' was changed.");
}

CodeAnswer codeAnswer(bool whole, const QString &result)
{
    // Unreadable is checked first, so a partial reply is never taken as a refusal or acceptance.
    if (!whole)
        return CodeAnswer::Unreadable;
    if (result == QLatin1String("000") || result == QLatin1String("255"))
        return CodeAnswer::Refusal;
    return CodeAnswer::Acceptance;
}

qsizetype answeredCommand(const QList<SentCode> &sent, CodeAnswer answer, const QString &result)
{
    // Scans from index 0, so the first match is the oldest command; -1 when none matches,
    // including when sent is empty.
    const auto oldest = [&](auto &&matches) -> qsizetype {
        for (qsizetype k = 0; k < sent.size(); ++k)
            if (matches(sent[k]))
                return k;
        return -1;
    };
    // A refusal or unreadable reply names no number, so it goes to the oldest command not yet
    // given such an answer.
    if (answer != CodeAnswer::Acceptance)
        return oldest([](const SentCode &c) { return !c.answeredWithoutNumber; });
    // An acceptance prefers the oldest command of its number that no numberless answer has
    // claimed: for sent [{"005", true}, {"005", false}], "005" picks index 1.
    const qsizetype unanswered = oldest(
        [&](const SentCode &c) { return c.userNumber == result && !c.answeredWithoutNumber; });
    if (unanswered >= 0)
        return unanswered;
    // Falls back to a command already claimed by a numberless answer, since that answer may have
    // been another's: [{"005", true}] with "005" gives 0.
    return oldest([&](const SentCode &c) { return c.userNumber == result; });
}

QString panelNow(const SaveFrames &f)
{
    // Quotes and joins the numbers: ["004", "007"] gives "'004' and '007'".
    const auto numbers = [](const QStringList &list) {
        QStringList quoted;
        for (const QString &n : list)
            quoted << QStringLiteral("'") + n + QStringLiteral("'");
        return quoted.join(QStringLiteral(" and "));
    };
    QStringList cleared, maybe;
    // The old number counts only for a move, when oldNumber is not empty.
    if (!f.oldNumber.isEmpty()) {
        if (f.clearOld == FrameState::Taken)
            cleared << f.oldNumber;
        else if (f.clearOld == FrameState::Sent)
            maybe << f.oldNumber;
    }
    // A taken code frame wins over everything; with oldNumber "004" cleared and number "007", the
    // text ends "User Number '004' was cleared."
    if (f.code == FrameState::Taken)
        return QStringLiteral("The Tavlin now holds the new code for User Number '") + f.number +
               QStringLiteral("'.") +
               (cleared.isEmpty() ? QString()
                                  : QStringLiteral(" User Number ") + numbers(cleared) +
                                        QStringLiteral(" was cleared.")) +
               (maybe.isEmpty() ? QString()
                                : QStringLiteral(" User Number ") + numbers(maybe) +
                                      QStringLiteral(" may still hold the old code."));
    // When the code frame is sent but unanswered, the outcome stays open and the clears are not
    // reported.
    if (f.code == FrameState::Sent)
        return QStringLiteral("The Tavlin may hold the new code for User Number '") + f.number +
               QStringLiteral("', or no code for this person.");
    // The number's own clear is only reported when the code frame was neither sent nor taken.
    if (f.clear == FrameState::Taken)
        cleared << f.number;
    else if (f.clear == FrameState::Sent)
        maybe << f.number;
    if (!cleared.isEmpty())
        return QStringLiteral("This person now holds no code in the Tavlin: User Number ") +
               numbers(cleared) + QStringLiteral(" was cleared.") +
               (maybe.isEmpty() ? QString()
                                : QStringLiteral(" User Number ") + numbers(maybe) +
                                      QStringLiteral(" may be cleared as well."));
    if (!maybe.isEmpty())
        return QStringLiteral("The code of User Number ") + numbers(maybe) +
               QStringLiteral(" may be cleared in the Tavlin.");
    // Reached when every frame is Unsent or Refused.
    return QStringLiteral("The Tavlin was not changed.");
}

SearchKind searchKind(const QString &text)
{
    // The version text is tested before the empty and prompt cases; any other text is searched as
    // the start of a last name.
    if (text == VersionText)
        return SearchKind::Version;
    if (text.isEmpty() || text == SearchPrompt)
        return SearchKind::Everyone;
    return SearchKind::LastNameBeginning;
}

} // namespace people
