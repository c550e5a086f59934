#pragma once
// Pelk_Button: the program's own picture-skinned push or check button, 375 twips high.
#include "keyward/controls/property_store.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QLabel;

class Pelk_Button : public QWidget
{
    Q_OBJECT
public:
    explicit Pelk_Button(QWidget *parent = nullptr);
    ~Pelk_Button() override;

    short Value() const { return m_value; }
    void setValue(short v);
    bool IsCheckButton() const { return m_isCheckButton; }
    void setIsCheckButton(bool v);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &v);
    short State() const { return m_state; }
    void setState(short v);
    // Enabled is the widget's own (QWidget::setEnabled): a disabled button greys its caption,
    // keeps its face as it is and ignores the mouse.
    bool Enabled() const { return isEnabled(); }
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &v);
    QPixmap PictureOver() const { return m_pictureOver; }
    void setPictureOver(const QPixmap &v);
    QPixmap PictureDown() const { return m_pictureDown; }
    void setPictureDown(const QPixmap &v);
    QPixmap PictureOverDown() const { return m_pictureOverDown; }
    void setPictureOverDown(const QPixmap &v);
    QPixmap PictureDisabled() const { return m_pictureDisabled; }
    void setPictureDisabled(const QPixmap &v);

    // The one routine that changes the face.
    void DrawButtonState(bool over);

    void ReadProperties(const PropertyStore &bag);
    void WriteProperties(PropertyStore &bag) const;

    // The four face pictures, one colour per pixel row.
    static QImage facePicture(int state);

signals:
    void Click();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 shift, 2 ctrl, 4 alt; X, Y in twips.
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    // A design value changed (for the host's saving).
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool reachesControl(const QMouseEvent *e) const;
    bool IsMouseOver(const QPoint &globalPos) const;
    void ArmToolTip(const QString &text);
    void HideToolTip();
    void ShowToolTip(const QString &) {}
    void RemoveToolTip() {}
    void onToolTipTick();
    void showStrips(bool shown);
    void colourCaption();
    // The mouse capture, taken and let go only here; the button's window is watched while it
    // is held, so that a modal window opening lets it go.
    void takeCapture();
    void releaseCapture();

    short m_value = 0;
    bool m_isCheckButton = false;
    QString m_caption;
    short m_state = 0;
    QPixmap m_picture, m_pictureOver, m_pictureDown, m_pictureOverDown, m_pictureDisabled;
    short LastState = -1;

    QImage PicNormal, PicOver, PicDown, PicOverDown;
    QImage m_face; // the face picture in use
    QWidget *picUp, *picBottom, *picLeft, *picRight;
    QLabel *Image1;
    QLabel *Label1;
    QTimer *tmrToolTip;
    QString m_toolTipTag;
    QWidget *m_watchedWindow = nullptr;
};
