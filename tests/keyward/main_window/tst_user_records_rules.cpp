/*
 * Tests the rules behind the user-records screen: padding of user codes, the code kept at save and
 * the code then sent to the panel, the ordered checks that refuse a save and their texts,
 * area-tick strings, list entries, and which in-flight "CU" command a panel answer belongs to. It
 * also covers the sentence describing what the panel holds after a save's frames were answered,
 * the search kinds and the user-number combo box. Each data-driven slot reads the columns of its
 * `_data` twin by name through QFETCH, so a column's name and type must match in both. Most checks
 * call free functions and compare exact strings, so any change of wording or padding shows up
 * here.
 */
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/protocol/reply_parser.h"

#include <QComboBox>
#include <QtTest>

using namespace people;

// QtTest object: each private slot is run as a test, and a slot named `x_data` supplies the rows
// that slot `x` is run once for.
class UserRecordsRules : public QObject
{
    Q_OBJECT
private slots:
    // The rows pin rewriteWithAtLeastDigits. A code made only of digits is left-padded with zeros
    // to `digits`. A longer code is kept as it is, and any non-digit, including a sign, leaves the
    // text untouched. An empty code is also returned unchanged.
    void rewrite_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("result");
        QTest::newRow("four to six") << "1234" << 6 << "001234";
        QTest::newRow("five to six") << "12345" << 6 << "012345";
        QTest::newRow("longer kept") << "1234567" << 6 << "1234567";
        // Eight characters with five leading zeros: zeros are dropped only until the width is
        // reached, so "00000123" becomes six long and keeps three zeros.
        QTest::newRow("surplus zeros dropped") << "00000123" << 6 << "000123";
        // A code of only zeros is padded like any other digit string; refusing it is left to
        // saveCheck.
        QTest::newRow("all zeros") << "00000" << 6 << "000000";
        QTest::newRow("eight") << "00012" << 8 << "00000012";
        QTest::newRow("letters untouched") << "12a4" << 6 << "12a4";
        QTest::newRow("sign untouched") << "-123" << 6 << "-123";
        QTest::newRow("empty untouched") << "" << 6 << "";
    }
    // One run per `rewrite_data` row; QFETCH declares a local of the given type from the column of
    // that name.
    void rewrite()
    {
        QFETCH(QString, code);
        QFETCH(int, digits);
        QFETCH(QString, result);
        QCOMPARE(rewriteWithAtLeastDigits(code, digits), result);
    }

    // Two stages are checked per row. normaliseCodeAtSave turns the typed code and the plug-in
    // reply into `atSave`, and cu::panelCode turns that into `stored`. The rows show that a code
    // starting with "000" is saved with eight digits ("0001234" → "00001234"), the exact five-pin
    // reply pads to six ("12345" → "012345"), and otherwise the code is saved as typed.
    void normalise_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("proxReply");
        QTest::addColumn<QString>("atSave");
        QTest::addColumn<QString>("stored");
        // Exact text of the five-character reply; the "near miss" row differs only in the case of
        // one letter and is not treated as this reply.
        const QString five = QStringLiteral("Keypad Pin must be 5 Characters");
        // Twelve-digit reply standing for a plug-in field; rows use it to show that a longer code
        // can still be sent.
        const QString answer = QStringLiteral("010203040506");
        // "stored" is what Add and edit write: the code the panel is sent. Up to six digits it
        // is kept with six, whatever the plug-in said; a longer code needs the plug-in's field
        // and is refused without one (empty).
        QTest::newRow("000 no answer") << "0001234"
                                       << ""
                                       << "00001234"
                                       << "001234";
        // "00012" with the five-pin reply: the "000" rule gives eight digits, then panelCode drops
        // surplus zeros down to six, "000012".
        QTest::newRow("000 five pin") << "00012" << five << "00000012"
                                      << "000012";
        QTest::newRow("000 answer") << "000123" << answer << "00000123"
                                    << "000123";
        QTest::newRow("five pin pads") << "12345" << five << "012345"
                                       << "012345";
        // With the twelve-digit reply the saved code stays "1234", and only the stored code is
        // padded to six digits.
        QTest::newRow("answer pads") << "1234" << answer << "1234"
                                     << "001234";
        QTest::newRow("no plug-in pads") << "1234"
                                         << ""
                                         << "1234"
                                         << "001234";
        QTest::newRow("near miss of five pin") << "1234"
                                               << "Keypad Pin must be 5 characters"
                                               << "1234"
                                               << "001234";
        // Seven digits survive both stages when the plug-in supplied its field.
        QTest::newRow("long code with field") << "7654321" << answer << "7654321"
                                              << "7654321";
        // Seven digits without a field: panelCode returns nothing, which the test compares as an
        // empty string.
        QTest::newRow("long code without field") << "7654321"
                                                 << ""
                                                 << "7654321"
                                                 << "";
    }
    void normalise()
    {
        QFETCH(QString, code);
        QFETCH(QString, proxReply);
        QFETCH(QString, atSave);
        QFETCH(QString, stored);
        // The same reply feeds both stages, as a save would pass it.
        const QString saved = normaliseCodeAtSave(code, proxReply);
        QCOMPARE(saved, atSave);
        const auto sent = cu::panelCode(saved, proxReply);
        // An empty optional is mapped to an empty string, so "" in `stored` means the panel is not
        // sent the code.
        QCOMPARE(sent ? sent->stored : QString(), stored);
    }

    // Each row fills the fields just far enough to fail one check, which fixes the order: last
    // name, user number, user code, master code, connection. The "factory master" row fails while
    // offline, so the master check comes before the connection check. "empty master" fails while
    // connected, so an empty master code is refused too.
    void saveChecksInOrder_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("master");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("title");
        QTest::newRow("everything empty") << ""
                                          << ""
                                          << ""
                                          << "" << false << "Last Name Error...";
        QTest::newRow("no number") << "Smith"
                                   << ""
                                   << ""
                                   << "" << false << "User Number Error...";
        QTest::newRow("no code") << "Smith"
                                 << "012"
                                 << ""
                                 << "" << false << "User Code Error...";
        QTest::newRow("factory master") << "Smith"
                                        << "012"
                                        << "1234"
                                        << "583914" << false << "Master Code Error...";
        QTest::newRow("empty master") << "Smith"
                                      << "012"
                                      << "1234"
                                      << "" << true << "Master Code Error...";
        QTest::newRow("offline") << "Smith"
                                 << "012"
                                 << "1234"
                                 << "123456" << false << "Connection Error...";
        // Every field valid and connected: saveCheck returns no refusal, compared as an empty
        // title.
        QTest::newRow("all pass") << "Smith"
                                  << "012"
                                  << "1234"
                                  << "123456" << true << "";
    }
    void saveChecksInOrder()
    {
        QFETCH(QString, last);
        QFETCH(QString, number);
        QFETCH(QString, code);
        QFETCH(QString, master);
        QFETCH(bool, connected);
        QFETCH(QString, title);
        // The braces fill the check's input positionally: last name, number, code, master code,
        // connected flag, plug-in reply; reordering the struct's members would silently shift
        // these.
        const auto refusal = saveCheck({last, number, code, master, connected, {}});
        QCOMPARE(refusal ? refusal->title : QString(), title);
    }

    // Pins each refusal's full text, including the "\r\n\r\n" paragraph breaks, by failing one
    // check at a time in the same order as the rows above.
    void saveCheckTexts()
    {
        auto r = saveCheck({QString(), {}, {}, {}, false, {}});
        QCOMPARE(r->text, QStringLiteral("Users Last name was left blank.\r\n\r\nYou must enter a "
                                         "users last name before you can save."));
        r = saveCheck({QStringLiteral("S"), QString(), {}, {}, false, {}});
        QCOMPARE(r->text, QStringLiteral("No User number was selected.\r\n\r\nYou must select a "
                                         "user number before you can save."));
        r = saveCheck({QStringLiteral("S"), QStringLiteral("002"), QString(), {}, false, {}});
        QCOMPARE(r->text, QStringLiteral("The User code was left blank.\r\n\r\nYou must enter a "
                                         "user code before you can save.\r\n\r\nIf you are wishing "
                                         "to delete a user code then click the 'Delete' Button."));
        // The default master code is quoted in the message; its value comes from the check's own
        // text.
        r = saveCheck({QStringLiteral("S"),
                       QStringLiteral("002"),
                       QStringLiteral("1"),
                       QStringLiteral("583914"),
                       false,
                       {}});
        QCOMPARE(r->text,
                 QStringLiteral("The Master code is invaild.\r\n\r\nCurrent master code is "
                                "set to '583914' which is set to the programs default "
                                "code, please change it in the settings menu."));
        // An empty master code is refused with the same text, quoting the empty value.
        r = saveCheck({QStringLiteral("S"),
                       QStringLiteral("002"),
                       QStringLiteral("1"),
                       QString(),
                       false,
                       {}});
        QVERIFY(r->text.contains(QStringLiteral("set to '' which")));
        // "000001" passes the master check, so with the connected flag false the connection
        // refusal is the one returned.
        r = saveCheck({QStringLiteral("S"),
                       QStringLiteral("002"),
                       QStringLiteral("1"),
                       QStringLiteral("000001"),
                       false,
                       {}});
        QCOMPARE(r->text, QStringLiteral("You are not connected to the Tavlin.\r\n\r\nYou must be "
                                         "connected to the Tavlin before you can save."));
    }

    // A code the panel cannot be sent exactly is refused after the code check, before the
    // master code.
    void codeTheSaveCanSend_data()
    {
        // Rows of a typed code, a plug-in reply and the user-code refusal text expected, or empty
        // when every code check passes.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("proxReply");
        QTest::addColumn<QString>("text"); // empty: the check passes
        const QString letters = "The User code may only hold the digits 0 to 9.\r\n\r\nYou must "
                                "enter a user code made of digits before you can save.";
        const QString longer = "The User code has more than six digits.\r\n\r\nOnly the "
                               "prox-card plug-in can send such a code to the Tavlin; please "
                               "enter a code of at most six digits.";
        // Each row with any character that is not an ASCII digit, including a non-ASCII symbol and
        // a blank, gets the same digits-only text.
        QTest::newRow("letters") << "12a456"
                                 << "" << letters;
        QTest::newRow("non-ASCII digit sign") << "12\u20ac456"
                                              << "" << letters;
        QTest::newRow("blank inside") << "12 456"
                                      << "" << letters;
        // Seven digits are refused without a plug-in field but pass with one, matching the
        // `stored` column of `normalise_data`.
        QTest::newRow("seven digits") << "1234567"
                                      << "" << longer;
        QTest::newRow("seven digits, plug-in field") << "1234567"
                                                     << "010203040506"
                                                     << "";
        // Whatever code travels as the twelve zeros of the cleared code would leave the user
        // without a code in the panel.
        const QString clears = "The User code would clear this user in the Tavlin: the Tavlin "
                               "takes a code of only zeros as no code.\r\n\r\nPlease enter "
                               "another code. If you are wishing to delete a user code then "
                               "click the 'Delete' Button.";
        // Codes of only zeros of one, six, eight and nine characters are all refused; addRow
        // formats each row name with the code.
        for (const char *zeros : {"0", "000000", "00000000", "000000000"})
            QTest::addRow("only zeros, %s", zeros) << zeros << "" << clears;
        // Five zeros with the five-pin reply are refused as well, as is a twelve-zero plug-in
        // field behind a valid seven-digit code.
        QTest::newRow("only zeros, five pin") << "00000"
                                              << "Keypad Pin must be 5 Characters" << clears;
        QTest::newRow("plug-in field of zeros") << "1234567"
                                                << "000000000000" << clears;
        // Zeros are allowed as long as one other digit is present, and eight characters that
        // reduce to five significant digits pass.
        QTest::newRow("zeros around a digit") << "000100"
                                              << ""
                                              << "";
        QTest::newRow("zeros then five") << "00012345"
                                         << ""
                                         << "";
        QTest::newRow("six") << "123456"
                             << ""
                             << "";
    }
    void codeTheSaveCanSend()
    {
        QFETCH(QString, code);
        QFETCH(QString, proxReply);
        QFETCH(QString, text);
        // The master code given here is one the master check refuses, so a passing code always
        // reaches that check. A "Master Code Error..." title therefore proves that every user-code
        // check passed, and QVERIFY(r) holds in every row.
        const auto r = saveCheck({"Smith", "012", code, "583914", false, proxReply});
        QVERIFY(r);
        if (text.isEmpty()) {
            QCOMPARE(r->title, QStringLiteral("Master Code Error..."));
        } else {
            QCOMPARE(r->title, QStringLiteral("User Code Error..."));
            QCOMPARE(r->text, text);
        }
    }

    // AreaTicks holds eight flags, written as a string of '1' and '0' in order; ticks 0 and 2 give
    // "10100000".
    void areas()
    {
        AreaTicks t{};
        t[0] = t[2] = true;
        QCOMPARE(areaAccess(t), QStringLiteral("10100000"));
        QCOMPARE(ticksFromAreaAccess(QStringLiteral("10100000")), t);
        // Short, missing or odd texts clear what they do not say.
        QCOMPARE(ticksFromAreaAccess(QStringLiteral("101")), t);
        // Positions the text does not reach read as false, any character other than '1' reads as
        // false, and a ninth character is ignored.
        QCOMPARE(ticksFromAreaAccess(QString()), AreaTicks{});
        QCOMPARE(ticksFromAreaAccess(QStringLiteral("x1x1x1x1x")),
                 (AreaTicks{false, true, false, true, false, true, false, true}));
    }

    // listEntry joins first and last name with one space before " (User nnn)", so two empty names
    // leave two leading spaces. userNumberFromEntry gets the three digits back even with blanks
    // around the entry, and returns an empty string when there is no such part.
    void entries()
    {
        QCOMPARE(listEntry("Ann", "Smith", "012"), QStringLiteral("Ann Smith (User 012)"));
        QCOMPARE(listEntry("", "", "007"), QStringLiteral("  (User 007)"));
        QCOMPARE(userNumberFromEntry(QStringLiteral("  Ann Smith (User 012) ")), "012");
        QCOMPARE(userNumberFromEntry(QStringLiteral("(User 199)")), "199");
        QCOMPARE(userNumberFromEntry(QStringLiteral("ab")), QString());
        QCOMPARE(deleteQuestion("Ann", "Smith", "012"),
                 QStringLiteral("Are you sure you want to delete 'Ann Smith' (User 012) from the "
                                "Tavlin?"));
    }

    // "000" and "255" map to refusals with their own title and text, and the number is quoted
    // inside them. Any other result gives no refusal.
    void codeReplies()
    {
        auto r = codeReplyRefusal(QStringLiteral("000"), QStringLiteral("012"));
        QCOMPARE(r->title, QStringLiteral("Invalid Authorization code..."));
        QCOMPARE(r->text, QStringLiteral("User Number '012' was not changed due to invaild "
                                         "authorization.\r\n\r\nPlease make sure that the master "
                                         "code is correct."));
        // An earlier reply has emptied the number: the quotes stand empty.
        r = codeReplyRefusal(QStringLiteral("255"), QString());
        QCOMPARE(r->title, QStringLiteral("User Code Denied..."));
        QCOMPARE(r->text, QStringLiteral("User Number '' was Not changed due to code already in "
                                         "use.\r\n\r\nPlease select another code."));
        QVERIFY(!codeReplyRefusal(QStringLiteral("012"), QStringLiteral("013")));
        // A two-character result gives no refusal, however it would be classified by codeAnswer.
        QVERIFY(!codeReplyRefusal(QStringLiteral("00"), QString()));
        QCOMPARE(userChangedText(QStringLiteral("012")), QStringLiteral("User '012' was changed."));
    }

    // Which command a "CU" answer answers, from the commands in flight (oldest first; "*" marks
    // one an answer without a number was taken for) and the answer's result.
    void answerMatching_data()
    {
        // `sent` lists three-digit numbers separated by blanks, oldest first, and a trailing "*"
        // sets the command's flag. `answered` is the index returned, or -1 when the answer belongs
        // to no command.
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("answered");
        // A move: 099 cleared, 077 cleared, 077's code.
        QTest::newRow("move, old number") << "099 077 077"
                                          << "099" << 0;
        QTest::newRow("move, new number") << "099 077 077"
                                          << "077" << 1;
        // A refusal carries no number, so it goes to the oldest command.
        QTest::newRow("move, refusal takes the oldest") << "099 077 077"
                                                        << "255" << 0;
        QTest::newRow("refusal of the clear frame") << "012 012"
                                                    << "255" << 0;
        QTest::newRow("refusal of the code frame") << "012"
                                                   << "255" << 0;
        // A refusal skips flagged commands: with "012* 012" it lands on index 1.
        QTest::newRow("wrong master code, second frame") << "012* 012"
                                                         << "000" << 1;
        // A silent panel: its late answers go to the silent try's frames in turn.
        QTest::newRow("late answer, first") << "012 012"
                                            << "012" << 0;
        QTest::newRow("late answer, second") << "012"
                                             << "012" << 0;
        // The link lost: nothing is owed on a new one.
        QTest::newRow("after the link was lost") << ""
                                                 << "012" << -1;
        // An acceptance must name a number that is in flight; "077" matches nothing and yields -1.
        QTest::newRow("stray acceptance") << "012 012"
                                          << "077" << -1;
        // With only flagged commands a refusal has nowhere to go.
        QTest::newRow("refusal with nothing in flight") << "012*"
                                                        << "255" << -1;
        // A refusal names no number and may have been another's: the acceptance of that
        // number is still its answer, unanswered ones of the number first.
        QTest::newRow("acceptance after a refusal") << "012*"
                                                    << "012" << 0;
        // An acceptance prefers an unflagged command of its number and falls back to a flagged one
        // when none is left, as the previous row shows.
        QTest::newRow("unanswered before refused") << "012* 012"
                                                   << "012" << 1;
        QTest::newRow("unreadable takes the oldest") << "012 012"
                                                     << "0" << 0;
        // An unreadable answer, like a refusal, takes the oldest unflagged command.
        QTest::newRow("unreadable, then the next") << "012* 012"
                                                   << "0" << 1;
        // An ended try's commands come first: a retry on the same link would have its answers
        // taken for them, so a retry opens the link anew while any is owed.
        QTest::newRow("retry on the old link") << "012 012 012 012"
                                               << "012" << 0;
        QTest::newRow("another's refusal on the old link") << "012 012 013*"
                                                           << "255" << 0;
    }
    void answerMatching()
    {
        QFETCH(QString, sent);
        QFETCH(QString, result);
        QFETCH(int, answered);
        QList<SentCode> commands;
        // left(3) keeps the number, and endsWith('*') reads the flag.
        for (const QString &c : sent.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            commands.append({c.left(3), c.endsWith(QLatin1Char('*'))});
        // isWholeCodeResult decides whether the result is readable at all before codeAnswer
        // classifies it; the same result text is passed to the matcher.
        const CodeAnswer kind = codeAnswer(isWholeCodeResult(result), result);
        QCOMPARE(answeredCommand(commands, kind, result), qsizetype(answered));
    }

    // A whole result of "000" or "255" is a refusal and any other whole result an acceptance; a
    // result that is not whole is unreadable whatever its text.
    void answerKinds()
    {
        QCOMPARE(codeAnswer(true, QStringLiteral("000")), CodeAnswer::Refusal);
        QCOMPARE(codeAnswer(true, QStringLiteral("255")), CodeAnswer::Refusal);
        QCOMPARE(codeAnswer(true, QStringLiteral("012")), CodeAnswer::Acceptance);
        QCOMPARE(codeAnswer(false, QStringLiteral("01")), CodeAnswer::Unreadable);
    }

    // What the panel holds after a save's frames were answered so far: the old number cleared
    // (a move), the number cleared, the code. "-" unsent, "s" sent and unanswered, "t" taken,
    // "r" refused.
    void panelNowSentence_data()
    {
        // `states` gives one letter per frame in send order: the old number's clear (used only for
        // a move), the number's clear, and the code. `oldNumber` is empty when the save is no
        // move.
        QTest::addColumn<QString>("oldNumber");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("sentence");
        const QString noCode =
            QStringLiteral("This person now holds no code in the Tavlin: User Number ");
        // A clear refused before anything was taken leaves the panel as it was.
        QTest::newRow("refused at once") << ""
                                         << "-r-"
                                         << "The Tavlin was not changed.";
        QTest::newRow("link lost, clear unanswered")
            << ""
            << "-s-"
            << "The code of User Number '012' may be cleared in the Tavlin.";
        // The clear was taken and the code frame never sent: the user is known to have no code.
        QTest::newRow("link lost between the frames") << ""
                                                      << "-t-" << noCode + "'012' was cleared.";
        QTest::newRow("code refused") << ""
                                      << "-tr" << noCode + "'012' was cleared.";
        // The clear was taken and the code frame got no answer, so either outcome is possible.
        QTest::newRow("silence") << ""
                                 << "-ts"
                                 << "The Tavlin may hold the new code for User Number '012', or "
                                    "no code for this person.";
        QTest::newRow("silence from the first frame")
            << ""
            << "-ss"
            << "The Tavlin may hold the new code for User Number '012', or no code for this "
               "person.";
        QTest::newRow("late acceptance") << ""
                                         << "-tt"
                                         << "The Tavlin now holds the new code for User Number "
                                            "'012'.";
        // An accepted code settles the outcome even when the clear before it went unanswered.
        QTest::newRow("late acceptance, clear unanswered")
            << ""
            << "-st"
            << "The Tavlin now holds the new code for User Number '012'.";
        // Both clears taken and the code refused: both numbers are named as cleared.
        QTest::newRow("move, new number refused")
            << "099"
            << "ttr" << noCode + "'099' and '012' was cleared.";
        QTest::newRow("move, new number's clear refused") << "099"
                                                          << "tr-" << noCode + "'099' was cleared.";
        // The old number's clear unanswered, the new number cleared and the code refused: one
        // number is known cleared, and the old one may be too.
        QTest::newRow("move, old number unanswered")
            << "099"
            << "str" << noCode + "'012' was cleared. User Number '099' may be cleared as well.";
        QTest::newRow("move, old number refused")
            << "099"
            << "rs-"
            << "The code of User Number '012' may be cleared in the Tavlin.";
        QTest::newRow("move, both clears unanswered")
            << "099"
            << "ss-"
            << "The code of User Number '099' and '012' may be cleared in the Tavlin.";
        QTest::newRow("move, refused at once") << "099"
                                               << "r--"
                                               << "The Tavlin was not changed.";
        QTest::newRow("move, silence") << "099"
                                       << "tts"
                                       << "The Tavlin may hold the new code for User Number "
                                          "'012', or no code for this person.";
        // For a move with every frame taken, the sentence reports the new code and the old number
        // cleared.
        QTest::newRow("move, late acceptance")
            << "099"
            << "ttt"
            << "The Tavlin now holds the new code for User Number '012'. User Number '099' was "
               "cleared.";
        // The same, with the old number's clear unanswered, so the old number may keep its old
        // code.
        QTest::newRow("move, late acceptance, old number unanswered")
            << "099"
            << "stt"
            << "The Tavlin now holds the new code for User Number '012'. User Number '099' may "
               "still hold the old code.";
    }
    void panelNowSentence()
    {
        QFETCH(QString, oldNumber);
        QFETCH(QString, states);
        QFETCH(QString, sentence);
        // Maps one letter to a FrameState; '-' and any other character fall to Unsent.
        const auto state = [&](int k) {
            switch (states.at(k).toLatin1()) {
            case 's':
                return FrameState::Sent;
            case 't':
                return FrameState::Taken;
            case 'r':
                return FrameState::Refused;
            default:
                return FrameState::Unsent;
            }
        };
        // panelNow takes the current number, the old number and the three frame states in send
        // order.
        QCOMPARE(panelNow({QStringLiteral("012"), oldNumber, state(0), state(1), state(2)}),
                 sentence);
    }

    // One exact string selects SearchKind::Version, and the same string minus its last character
    // is an ordinary last-name search, so the match is whole-string. The placeholder text or an
    // empty search means everyone.
    void searchKinds()
    {
        QCOMPARE(searchKind(QStringLiteral("txcyrmnq-bfxkpoa-wvgf")), SearchKind::Version);
        QCOMPARE(searchKind(QStringLiteral("<enter user here>")), SearchKind::Everyone);
        QCOMPARE(searchKind(QString()), SearchKind::Everyone);
        QCOMPARE(searchKind(QStringLiteral("Smi")), SearchKind::LastNameBeginning);
        QCOMPARE(searchKind(QStringLiteral("txcyrmnq-bfxkpoa-wvg")), SearchKind::LastNameBeginning);
    }

    // FillUserNumbers fills the box with "001" to "199", selects nothing and greys number 1.
    // isItemEnabled and ItemEnabled take the user number, while itemText and itemData take the
    // row, so number 12 is row 11.
    void userNumberItems()
    {
        QComboBox list;
        FillUserNumbers(list);
        QCOMPARE(list.count(), 199);
        QCOMPARE(list.itemText(0), QStringLiteral("001"));
        QCOMPARE(list.itemText(198), QStringLiteral("199"));
        QCOMPARE(list.currentText(), QString());
        QVERIFY(!isItemEnabled(list, 1));
        QVERIFY(isItemEnabled(list, 2));
        QVERIFY(isItemEnabled(list, 199));
        // userNumberItem describes one entry: whether it is greyed, its three-digit tag and its
        // text colour, which the filled box carries as its foreground role.
        QCOMPARE(userNumberItem(1).grey, true);
        QCOMPARE(userNumberItem(12).grey, false);
        QCOMPARE(userNumberItem(12).tag, QStringLiteral("012"));
        QCOMPARE(userNumberItem(12).colour, QColor(0x31, 0x6A, 0xC5));
        QCOMPARE(list.itemData(11, Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(0x31, 0x6A, 0xC5));

        ItemEnabled(list, 12, false);
        QVERIFY(!isItemEnabled(list, 12));
        ItemEnabled(list, 12, true);
        QVERIFY(isItemEnabled(list, 12));
        // Numbers outside 1 to 199 are ignored, and number 1 keeps its greyed state.
        ItemEnabled(list, 0, true); // no such item: nothing happens
        ItemEnabled(list, 200, true);
        QVERIFY(!isItemEnabled(list, 1));

        // The program may show a greyed number; the user cannot choose it.
        ItemEnabled(list, 12, false);
        // setUserNumbersText can show a disabled number; an empty text clears the shown value.
        setUserNumbersText(list, QStringLiteral("012"));
        QCOMPARE(list.currentText(), QStringLiteral("012"));
        setUserNumbersText(list, QString());
        QCOMPARE(list.currentText(), QString());
    }
};

QTEST_MAIN(UserRecordsRules)
#include "tst_user_records_rules.moc"
