#pragma once
// Postwick2 1.0: what a client of the messaging component needs (its "type library"):
// the identifiers, the enumerations and the interfaces of cAppMessager and its events.
//
// Create the class with component::CoCreateInstance(CLSID_cAppMessager, IID__cAppMessager, ...),
// and receive NewMessage by advising a __cAppMessager sink on the connection point that
// IConnectionPointContainer::FindConnectionPoint(DIID___cAppMessager) gives.
#include "platform/component/component.h"

#include <QString>

namespace Postwick2 {

using component::HRESULT;

constexpr QUuid LIBID_Postwick2{0x03AC0DFD, 0x08E0, 0x428A, 0x98, 0x84, 0x53,
                                0x1E,       0xE9,   0x23,   0xD9, 0x62};
constexpr QUuid CLSID_cAppMessager{0xC2A3AC5E, 0x618F, 0x48C9, 0xA1, 0x26, 0x8E,
                                   0x80,       0xA3,   0x75,   0x4D, 0xD5};
constexpr QUuid IID__cAppMessager{0x718DD67B, 0x2261, 0x417B, 0xAF, 0x99, 0xF1,
                                  0xC2,       0xAB,   0x13,   0xC4, 0x1B};
constexpr QUuid DIID___cAppMessager{0xAA5BBA3A, 0x2483, 0x4048, 0xA5, 0x46, 0x97,
                                    0xDA,       0xFA,   0x61,   0x73, 0x93};
constexpr QUuid CLSID_IAppMessage{0xB91F20BA, 0x4858, 0x457E, 0x8A, 0x87, 0xA8,
                                  0x1F,       0x9B,   0xB9,   0x1F, 0x70};
constexpr QUuid IID__IAppMessage{0x31C06A27, 0x3154, 0x4939, 0xB9, 0x8B, 0xDB,
                                 0x5D,       0x84,   0x5E,   0xCB, 0xBD};
constexpr QUuid CLSID_cAsyncMessage{0x18742D6D, 0x38C5, 0x459B, 0x97, 0x34, 0xC2,
                                    0x2A,       0x8E,   0x51,   0x35, 0x5A};
constexpr QUuid IID__cAsyncMessage{0x991D7470, 0xF7DF, 0x427B, 0x95, 0x85, 0x93,
                                   0x4B,       0x83,   0x95,   0xA0, 0xBF};
constexpr QUuid GUID_eThreadMode{0xB3720472, 0xB3B4, 0x400D, 0xAE, 0xEA, 0x5A,
                                 0x32,       0x14,   0xC6,   0xAA, 0xB1};
constexpr QUuid GUID_eSendErrors{0x224E1CE7, 0x2A00, 0x439C, 0x9E, 0x2B, 0x31,
                                 0x61,       0x60,   0x63,   0xD4, 0x94};

enum eThreadMode : qint32 {
    ThreadAsync = 0,
    ThreadSync = 1,
};

enum eSendErrors : qint32 {
    SendErrorNoError = 0,
    SendErrorInvalidApp = -1,
    SendErrorOther = -99,
};

// The default interface of cAppMessager. Property puts return S_OK or the failure of the
// settings store (ApplicationKey, Listening); the other members report only through results.
class _cAppMessager : public component::IUnknown
{
public:
    // pThreadMode: ThreadAsync (the default), ThreadSync, or -1 for the ThreadMode property.
    virtual eSendErrors SendAppMessage(const QString &pstrSendToApp, const QString &pstrMessage,
                                       qint32 pThreadMode = ThreadAsync) = 0;
    virtual bool AppRunning(const QString &AppKey) = 0;
    virtual qint32 GetHandle(const QString &AppKey) = 0;
    virtual bool get_LogEvents() = 0;
    virtual HRESULT put_LogEvents(bool value) = 0;
    virtual qint32 get_Timeout() = 0;
    virtual HRESULT put_Timeout(qint32 value) = 0;
    virtual eThreadMode get_ThreadMode() = 0;
    virtual HRESULT put_ThreadMode(eThreadMode value) = 0;
    virtual bool get_Listening() = 0;
    virtual HRESULT put_Listening(bool value) = 0;
    virtual QString get_ApplicationKey() = 0;
    virtual HRESULT put_ApplicationKey(const QString &value) = 0;
};

// The event interface: what a client's sink implements.
class __cAppMessager : public component::IUnknown
{
public:
    virtual void NewMessage(QString &FromApplication, QString &MessageText) = 0;
};

// The callback through which the receiving windows reach the instance that receives.
class _IAppMessage : public component::IUnknown
{
public:
    virtual void Message(qint32 &pThreadMode, QString &pstrFromApp, QString &pstrMessage) = 0;
    virtual void ProcessMessages() = 0;
};

} // namespace Postwick2
