// Placeholders of the user list, search and record panel until user_records.cpp replaces them.
#include "keyward/main_window/main_window.h"

void Main::add_button_Click() {}
void Main::cmdEdit_Click() {}
void Main::delete_user() {}
void Main::List() {}
void Main::Label21_Click() {}
void Main::Add() {}
void Main::edit() {}
void Main::buildPeopleArea() {}
void Main::FillUserNumbers() {}
void Main::tickShowAll() {}
void Main::qd_command_timer_Timer() {}
void Main::objApp_NewMessage(const QString &, const QString &) {}
bool Main::cancelEnabled() const
{
    return false;
}
