#pragma once
// ucFirefoxWait: a 16 x 16 busy spinner, eight frames and an idle image from one picture strip.
#include "keyward/controls/colour.h"
#include "keyward/controls/property_store.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class ucFirefoxWait : public QWidget
{
    Q_OBJECT
public:
    explicit ucFirefoxWait(QWidget *parent = nullptr);
    ~ucFirefoxWait() override;

    void PlayWait();
    void StopWait();
    int AnimationSpeed() const { return m_speed; }
    void setAnimationSpeed(int l_Milliseconds);
    OleColor BackColor() const { return m_backColor; }
    void setBackColor(OleColor l_BackColor);
    bool IsPlaying() const { return m_playing; }
    void setIsPlaying(bool bPlaying);

    // The cell last drawn (0 to 7; 8 for the idle image).
    int shownCell() const { return m_shownCell; }
    // The strip as designed: nine 16 x 16 cells on magenta.
    static QImage originalStrip();

    void ReadProperties(const PropertyStore &bag);
    void WriteProperties(PropertyStore &bag) const;

signals:
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private slots:
    void tmrPlay_Timer();

private:
    void applyTimer();
    void prepareFrames();
    void drawCell(int cell);

    QImage picOriginal, picSource, picDestination;
    QTimer *tmrPlay;
    int m_counter = 0;
    int m_shownCell = 8;
    OleColor m_defaultColour = 0;
    int m_speed = 100;
    OleColor m_backColor = 0;
    bool m_playing = false;
    // Whether the timer is switched on (by PlayWait); it ticks only at a speed above 0.
    bool m_timerEnabled = false;
};
