#pragma once
// Form1: the borderless splash that loads the login window, starts the plug-in, probes the
// event-text file and hands over to the login window about 800 ms after start.
#include <QWidget>

class ProgramContext;
class QLabel;
class QTimer;

class Form1 : public QWidget
{
    Q_OBJECT
public:
    // Loads the login window (hidden) when the context has none yet.
    explicit Form1(ProgramContext &ctx);

    void Timer1_Timer();
    void FileRes1() {}

    QTimer *Timer1 = nullptr;
    QLabel *Label1 = nullptr; // status text
    QLabel *Label2 = nullptr; // step counter, hidden
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr; // version
    QLabel *Label6 = nullptr; // build

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProgramContext &ctx;
};
