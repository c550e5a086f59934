#pragma once
// Answers the shared message window as a user would: "OK" on every message that shows while the
// hand lives (or on the first one only), noting what each said. Every test that meets a message
// uses this one hand, so a change in how the window is shown is met in one place. A message
// whose text or "OK" a person would not see whole fails the running test.
#include "keyward/startup/message_window.h"
#include "tests/support/message_picture.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class ProgramContext;

// One shown message: its caption, its text, whether it held up its caller, which holder's
// picture it showed, and what of it a person could not see.
struct ShownMessage
{
    QString title;
    QString text;
    bool modal = false;
    MessagePicture picture = MessagePicture::Warning;
    QStringList unseen;
};

// What a person cannot see of the shown message window: its text cut, "OK" or the text outside
// the window or under each other. Empty when everything shows.
QStringList messageFaults(message &m);

class MessageHand : public QObject
{
public:
    enum Answers { Every, FirstOnly };

    // `onShown` sees each message before "OK" is pressed on it.
    explicit MessageHand(ProgramContext &ctx, std::function<void(message &)> onShown = {},
                         Answers answers = Every);

    QList<ShownMessage> shown;

    QStringList titles() const;
    QStringList texts() const;
    QList<MessagePicture> pictures() const;
    // The first message's caption, text and picture; empty (warning) while none showed.
    QString title() const;
    QString text() const;
    MessagePicture picture() const;

private:
    void look();

    ProgramContext &m_ctx;
    std::function<void(message &)> m_onShown;
    Answers m_answers;
    QTimer m_poll;
};

// A hand for the next message only; the ones after it are left to the test.
[[nodiscard]] std::unique_ptr<MessageHand> expectMessage(ProgramContext &ctx);
