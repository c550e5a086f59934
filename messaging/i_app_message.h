#pragma once
// IAppMessage: the callback class itself, never created; cAppMessager implements _IAppMessage.
#include "messaging/postwick2.h"

class IAppMessage : public Postwick2::_IAppMessage
{
public:
    void Message(qint32 &, QString &, QString &) override {}
    void ProcessMessages() override {}
};
