#pragma once
// pro_about names the product with the login window's version and build; help_file shows the
// tree of help topics.
#include <QDialog>

class ProgramContext;
class QLabel;
class Pelk_Button;
class QPushButton;
class QTreeWidget;

class pro_about : public QDialog
{
    Q_OBJECT
public:
    pro_about(ProgramContext &ctx, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *pro_version = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *pro_build = nullptr;
    QLabel *Label4 = nullptr;
    // Decoration: the program's padlock beside its name, the keypad and the panel's link.
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image3 = nullptr;
    QPushButton *ok_button = nullptr;
};

class help_file : public QDialog
{
    Q_OBJECT
public:
    explicit help_file(QWidget *parent = nullptr);

    QTreeWidget *Tree = nullptr;
    QLabel *WebBrowser1 = nullptr; // the page area; nothing is drawn in it
    // Decoration beside the Close button: help and information.
    QLabel *Image1 = nullptr;
    QLabel *Image6 = nullptr;
    Pelk_Button *Pelk_Button2 = nullptr;
};
