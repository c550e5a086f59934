#pragma once
// cAsyncMessage: one asynchronous message received and not yet delivered.
#include <QString>

class cAsyncMessage
{
public:
    QString MessageFrom; // the sender's key
    QString MessageData; // the message text
};
