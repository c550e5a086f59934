#pragma once
// message: the one shared window through which Keyward tells its user something.
#include <QDialog>
#include <QLabel>

class QPushButton;
class QTimer;
class ProgramContext;

// The text of `message`: wraps at blanks as a label does, and breaks inside a word only where
// the word alone is wider than the column (a label would cut it off). A line end is CR LF or LF.
class MessageText : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool breaksInsideWords READ breaksInsideWords CONSTANT)
public:
    using QLabel::QLabel;
    bool breaksInsideWords() const { return true; }
    // The height the whole text needs at `width`.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class message : public QDialog
{
    Q_OBJECT
public:
    message();

    QLabel *Label1 = nullptr; // title band: takes the caption once, 300 ms after loading
    QLabel *mess = nullptr;   // the text
    QLabel *Image1 = nullptr; // the picture shown; the warning picture until a holder is copied
    QLabel *Image2 = nullptr; // holder: stop
    QLabel *Image3 = nullptr; // holder: warning
    QLabel *Image4 = nullptr; // holder: cross
    QLabel *Image5 = nullptr; // holder: tick
    QTimer *Timer1 = nullptr;
    QPushButton *ok = nullptr;

    // True once "OK" or a close has unloaded the window; the next use loads a new one.
    bool isUnloaded() const { return m_unloaded; }
    void done(int result) override;

    // Keeps the design width and grows the text, "OK" and the window in height until the whole
    // text shows; a text that fits in the design leaves the design layout. Run when the window
    // is shown and when its text changes while it is shown.
    void fitText();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_unloaded = false;
    QWidget *m_background = nullptr;
};

enum class MessagePicture { Warning, Stop, Cross, Tick };

// The callers' convention in one call: caption, text, picture (a copy of a holder), then shown
// modally (waits for "OK") or without waiting.
void showMessage(ProgramContext &ctx, const QString &title, const QString &text,
                 MessagePicture picture = MessagePicture::Warning, bool modal = true);
