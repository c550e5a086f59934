/*
 * Answers the program's message window in tests. A MessageHand polls every 5 ms, and once the
 * context has a loaded, visible message window it records its title, text, modality, picture and
 * layout faults, fails the test when the message does not show whole, calls the optional hook and
 * clicks OK. FirstOnly stops polling after the first message, and expectMessage() makes such a
 * hand with no hook. The accessors read the records; the first-message ones give an empty string
 * or Warning when none was shown.
 */
#include "tests/support/message_hand.h"

#include "keyward/startup/program_context.h"
#include "tests/support/layout_check.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// Adds to the layout faults: the text and the OK button must lie inside the window and must not
// overlap.
QStringList messageFaults(message &m)
{
    QStringList found = layout::faults(&m);
    for (QWidget *w : {static_cast<QWidget *>(m.mess), static_cast<QWidget *>(m.ok)})
        if (!m.rect().contains(w->geometry()))
            found << QStringLiteral("message/%1 lies outside the window").arg(w->objectName());
    if (m.mess->geometry().intersects(m.ok->geometry()))
        found << QStringLiteral("message/mess lies under ok");
    return found;
}

MessageHand::MessageHand(ProgramContext &ctx, std::function<void(message &)> onShown,
                         Answers answers)
    : m_ctx(ctx)
    , m_onShown(std::move(onShown))
    , m_answers(answers)
{
    // Polled, because a modal message runs its own event loop inside the code under test.
    connect(&m_poll, &QTimer::timeout, this, &MessageHand::look);
    m_poll.start(5);
}

void MessageHand::look()
{
    // Asking for the window would load it; only a loaded, shown one is answered.
    if (!m_ctx.messageLoaded())
        return;
    message &m = m_ctx.messageWindow();
    if (!m.isVisible())
        return;
    // Recorded before the hook and the click, so each answered message is in `shown` even when the
    // test fails here.
    shown.append({m.windowTitle(), m.mess->text(), m.isModal(), pictureOf(m), messageFaults(m)});
    if (!shown.last().unseen.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("The message \"%1\" does not show whole: %2")
                                    .arg(m.windowTitle(), shown.last().unseen.join(u"; "))),
                     __FILE__, __LINE__);
    // Polling stops before the click under FirstOnly, so a later message stays unanswered.
    if (m_answers == FirstOnly)
        m_poll.stop();
    if (m_onShown)
        m_onShown(m);
    // The hook runs first and sees the message still shown; the click then closes it and returns
    // control to the code that showed it.
    m.ok->click();
}

QStringList MessageHand::titles() const
{
    QStringList t;
    for (const ShownMessage &s : shown)
        t << s.title;
    return t;
}

QStringList MessageHand::texts() const
{
    QStringList t;
    for (const ShownMessage &s : shown)
        t << s.text;
    return t;
}

QList<MessagePicture> MessageHand::pictures() const
{
    QList<MessagePicture> p;
    for (const ShownMessage &s : shown)
        p << s.picture;
    return p;
}

QString MessageHand::title() const
{
    return shown.isEmpty() ? QString() : shown.first().title;
}

QString MessageHand::text() const
{
    return shown.isEmpty() ? QString() : shown.first().text;
}

MessagePicture MessageHand::picture() const
{
    return shown.isEmpty() ? MessagePicture::Warning : shown.first().picture;
}

std::unique_ptr<MessageHand> expectMessage(ProgramContext &ctx)
{
    return std::make_unique<MessageHand>(ctx, std::function<void(message &)>{},
                                         MessageHand::FirstOnly);
}
