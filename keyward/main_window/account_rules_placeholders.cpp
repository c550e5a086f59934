// Placeholders of the account-type rules and the settings windows' menu items until their
// own file replaces them.
#include "keyward/main_window/main_window.h"

void Main::user_codes_Timer() {}
void Main::Timer1_Timer() {}
void Main::user_logins_Click() {}
void Main::settings1_Click() {}
void Main::change_login_Click() {}
