#pragma once
// One section of the demo window per control; each returns a widget showing that control in
// every style it has.
#include <QWidget>

QWidget *buttonSection();
QWidget *progressBarSection();
QWidget *scrollBarSection();
QWidget *boxListSection();
// The scroll bar and the list grid get sections of their own here.
