#pragma once
// The rules of the user records that need no window: Save's checks and code normalisation, the
// area string, the list entry and the texts the main window shows for them.
#include "keyward/protocol/user_code_commands.h"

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

// What the search box's text asks for.
inline const QString SearchPrompt = QStringLiteral("<enter user here>");
inline const QString VersionText = QStringLiteral("txcyrmnq-bfxkpoa-wvgf");
enum class SearchKind { Version, Everyone, LastNameBeginning };
SearchKind searchKind(const QString &text);

} // namespace people
