#pragma once
// What the saving and deleting of records and the move to another site file do to the record
// panel (record_panel.cpp).
class Main;

// Empties the person's boxes, the code box and the area ticks.
void peopleEmptyFields(Main &m);
// Enables or disables the person's boxes, the code box and the area ticks.
void peopleEnableFields(Main &m, bool enabled);
// The buttons, search box and list of a panel that is adding or editing (true) or not.
void peopleSetWorking(Main &m, bool working);
