#pragma once
// The random-code windows: Form4 lists the panel's user numbers as check boxes and marks the
// numbers in use; its "Generate Codes" opens Form5, a progress window whose own connection is
// never opened, so it sends and reads nothing.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTcpSocket;
class QWidget;
class ctlScrollbar;
class ucProgressBar;
class Form4;

// Form4 is reached by name from the user list and the main window's menu: touching it loads it,
// hidden; "Generate Codes" unloads it, and the next touch loads it anew from the design.
class Form4Instance
{
public:
    explicit Form4Instance(QWidget *parent = nullptr)
        : m_parent(parent)
    {}
    ~Form4Instance();
    Form4Instance(const Form4Instance &) = delete;
    Form4Instance &operator=(const Form4Instance &) = delete;

    Form4 &get();
    bool isLoaded() const;
    // Ends a loaded Form4; the next touch loads it anew.
    void unload();

private:
    QWidget *m_parent;
    QPointer<Form4> m_form;
};

// "Generate Random Users": user numbers 1 to 199 on a scrolled frame.
class Form4 : public QDialog
{
    Q_OBJECT
public:
    Form4(Form4Instance &instance, QWidget *parent = nullptr);

    // The user listing's two marks for one row, by its user number as stored ("005"): first
    // the box back to black with the caption "User 005", then red with "User 005 (First Last)".
    // A number that names no box is skipped (false). A null name (a field without value) leaves
    // the caption of the first mark (joining with a null gives null); the colour still turns.
    bool markUserNumber(const QString &user_number);
    bool markUserInUse(const QString &user_number, const QString &first_name,
                       const QString &last_name);
    // Both marks at once, as they leave the box: red, captioned with the name when both name
    // fields hold a value. Only what changes is touched.
    bool markUserRow(const QString &user_number, const QString &first_name,
                     const QString &last_name);

    // Unloaded by "Generate Codes": no longer the instance the program reaches.
    bool isUnloaded() const { return m_unloaded; }
    // The top of the scrolled frame in twips, as last placed.
    int frame3TopTwips() const { return m_frame3Top; }

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QPushButton *login;
    QPushButton *zbButtons_H1;
    QFrame *Frame2;
    QWidget *Frame3;
    QVector<QCheckBox *> Check1; // element 0 is the hidden template
    ctlScrollbar *ctlScrollbar1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Form_Load();
    QCheckBox *boxFor(const QString &user_number) const;
    void placeFrame3();
    void login_Click();
    void zbButtons_H1_Click();

    Form4Instance &m_instance;
    bool m_unloaded = false;
    int m_frame3Top = 0;
};

// "Creating codes...": shows its status and an empty progress bar until the user closes it.
class Form5 : public QDialog
{
    Q_OBJECT
public:
    Form5(Form4Instance &form4, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    ucProgressBar *ucProgressBar1;
    QTcpSocket *Winsock1; // never given an address, never connected
    QTimer *Timer1;
    QTimer *Timer2;

private:
    bool connected() const;
    bool tickedInForm4(int n) const;
    void sendEmptyFrame();
    void Timer1_Timer();
    void Timer2_Timer();
    void Winsock1_DataArrival();

    Form4Instance &m_form4;
};
