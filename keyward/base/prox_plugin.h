#pragma once
// Keyward's side of the prox-card plug-in: a separate program listening under "ProxCode".
#include "keyward/protocol/user_code_commands.h"

#include <QString>

class AppMessenger;

namespace prox {

inline const QString Key = QStringLiteral("ProxCode");
// prox::FivePinAnswer (keyward/protocol/user_code_commands.h): the answer after which Keyward
// encodes the typed code itself.

// <programFolder>/plugins/proxc when it exists: started detached with no arguments, in the
// program folder, and not held. No minimized start is asked for: an X11 or Wayland desktop lets
// the started program alone choose how its first window shows, so the plug-in opens its window
// as it decides. Returns whether a start was attempted.
bool start(const QString &programFolder);
// Every change of the code box: its whole text, the empty text included.
void sendCode(AppMessenger &messenger, const QString &codeText);
// At the end of the program through Exit, closing the main window, or the login window's Cancel.
void sendExit(AppMessenger &messenger);

} // namespace prox
