#pragma once
// The component server side of Postwick2: its class factory and what its four library exports
// do. The exports themselves live in the shared library only (library/exports.cpp).
#include "platform/component/component.h"

namespace messaging {

component::HRESULT getClassObject(const component::CLSID &clsid, const component::IID &iid,
                                  void **object);
// Writes cAppMessager's entry into the class table, naming `libraryFile`.
component::HRESULT registerServer(const QString &libraryFile);
component::HRESULT unregisterServer();
component::HRESULT canUnloadNow();

} // namespace messaging
