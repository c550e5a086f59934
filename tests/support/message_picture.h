#pragma once
// Which held picture the shared message window shows beside its text.
#include "keyward/startup/message_window.h"

#include <QImage>
#include <QLabel>

inline MessagePicture pictureOf(message &m)
{
    const QImage shown = m.Image1->pixmap().toImage();
    if (!shown.isNull()) {
        if (shown == m.Image2->pixmap().toImage())
            return MessagePicture::Stop;
        if (shown == m.Image4->pixmap().toImage())
            return MessagePicture::Cross;
        if (shown == m.Image5->pixmap().toImage())
            return MessagePicture::Tick;
    }
    return MessagePicture::Warning;
}
