#pragma once
// The rules of the user records that need no window: Save's checks and code normalisation, the
// area string, the list entry and the texts the main window shows for them.
#include "keyward/protocol/user_code_commands.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace people {

// The panel's factory master code; saving with it is refused.
inline const QString FactoryMasterCode = QStringLiteral(KW_FACTORY_MASTER_CODE);
// Every text column holds at most this many characters; the boxes hold no more.
constexpr int ColumnLength = 50;
constexpr int UserCodeLength = 8;

// See cu::rewriteWithAtLeastDigits.
using cu::rewriteWithAtLeastDigits;
// Save, before Form3 opens: eight digits for a code that begins "000", else six digits when the
// plug-in asked for a five-character pin, else unchanged.
QString normaliseCodeAtSave(const QString &code, const QString &proxReply);

struct SaveInput
{
    QString lastName;
    QString userNumber;
    QString userCode;
    QString masterCode;
    bool connected = false;
    QString proxReply; // the plug-in's last answer, which a code of more than six digits needs
};
struct Refusal
{
    QString title;
    QString text;
};
// The first of Save's checks that fails, in order; nothing when all pass. After the code is
// there, it must be one the panel can be sent exactly: digits only, and more than six of them
// only with the plug-in's code field.
std::optional<Refusal> saveCheck(const SaveInput &in);

// Eight "0"/"1", area 1 first, and back (missing or other characters clear their area).
using AreaTicks = std::array<bool, 8>;
QString areaAccess(const AreaTicks &ticks);
AreaTicks ticksFromAreaAccess(const QString &areaAccess);

// "<first> <last> (User <number>)", and the number taken back from such an entry.
QString listEntry(const QString &first, const QString &last, const QString &number);
QString userNumberFromEntry(const QString &entry);

QString deleteQuestion(const QString &first, const QString &last, const QString &number);
// "'<first> <last>' (User <numbers>)": a person as the save and delete messages name them.
QString quotedPerson(const QString &first, const QString &last, const QString &numbers);

// The panel's "CU" answer: "000" and "255" refuse the change of the number being saved (the
// title and text of their modeless message); anything else names the number that was changed.
std::optional<Refusal> codeReplyRefusal(const QString &result, const QString &pendingUserNumber);
QString userChangedText(const QString &number);

// ---- A save or a delete and the panel's "CU" answers to its frames ----

// A "cu" command sent on the link whose answer may still come: the number it names, and
// whether an answer that names no number (a refusal, or one that cannot be read) was taken as
// its own. That answer may have been another's, so a later acceptance of its number is still
// its answer.
struct SentCode
{
    QString userNumber;
    bool answeredWithoutNumber = false;
};
enum class CodeAnswer { Acceptance, Refusal, Unreadable };
// "000" and "255" refuse; any other whole result accepts the number it names.
CodeAnswer codeAnswer(bool whole, const QString &result);
// The command of `sent` (oldest first) that an answer answers; -1 for none. An acceptance is
// taken by the oldest command of its number still unanswered, else by the oldest of its number
// answered without a number. A refusal or an unreadable answer names none and is taken by the
// oldest command still unanswered: with none, it belongs to nothing in flight.
qsizetype answeredCommand(const QList<SentCode> &sent, CodeAnswer answer, const QString &result);

// What is known of one frame of a save or a delete.
enum class FrameState { Unsent, Sent, Taken, Refused };
// A save's frames as the panel has answered them: the old number cleared (a move only), the
// number's code cleared, the frame that carries the code.
struct SaveFrames
{
    QString number;
    QString oldNumber; // empty when the person stays at the number
    FrameState clearOld = FrameState::Unsent;
    FrameState clear = FrameState::Unsent;
    FrameState code = FrameState::Unsent;
};
// What the panel holds now for the person, as far as its answers tell.
QString panelNow(const SaveFrames &frames);

// What the search box's text asks for.
inline const QString SearchPrompt = QStringLiteral("<enter user here>");
inline const QString VersionText = QStringLiteral("txcyrmnq-bfxkpoa-wvgf");
enum class SearchKind { Version, Everyone, LastNameBeginning };
SearchKind searchKind(const QString &text);

} // namespace people
