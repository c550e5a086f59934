// Placeholders of the reply parser and the event-log popup until their own file replaces them.
#include "keyward/main_window/main_window.h"

void Main::parseReplies(const QString &) {}
void Main::event_Click(int) {}
