#pragma once
// Form1: the updater's one window: checks the server's version, downloads and installs Keyward.
#include "update/settings_xml.h"
#include "update/update_settings.h"

#include <QWidget>

class DL;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class XP_ProgressBar;
class ucFirefoxWait;

class Form1 : public QWidget
{
    Q_OBJECT
public:
    Form1(const QString &folder, const UpdateSettings &settings, QWidget *parent = nullptr);

    QString folder() const { return m_folder; }

    // The record beside the program of the signed version last installed. An offer must be
    // newer than the later of it and the built-in version; without a readable record the
    // built-in version counts.
    static constexpr const char *kInstalledRecord = "installed_version.txt";

signals:
    // "OK" or "Cancel": the updater ends at once, without the window's unload step.
    void endProgram();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString path(const QString &name) const;
    void deleteIfExists(const QString &name);
    void showPage(QFrame *page);
    void Timer1_Timer();
    void DL1_Completed();
    void zbButtons_H3_Click();
    void DL2_Progress(qint64 DownLoadedBytes, qint64 TotalBytes);
    void DL2_Completed();
    void finishAndStart();
    void finishOnly();
    QString verifyProgram(const QString &downloadedFile) const;
    QString recordedVersion() const;
    void recordInstalledVersion();

    QString m_folder;
    UpdateSettings m_settings;
    SettingsXml m_offer; // settings.xml as the check read it

    QLabel *Label1;
    QFrame *Frame2, *Frame3, *Frame4, *Frame5, *Frame6;
    QFrame *Frame1;
    ucFirefoxWait *ucFfWait;
    QLabel *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QLabel *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16;
    QLabel *Label17, *Label18, *Label19, *Label20, *Label21, *Label22;
    QLabel *lblInfo3, *lblInfo6, *downloaded_data_value;
    QPushButton *zbButtons_H1, *zbButtons_H2, *zbButtons_H3, *zbButtons_H4, *zbButtons_H5,
        *zbButtons_H6;
    XP_ProgressBar *XP_ProgressBar1;
    QTimer *Timer1, *Timer2, *Timer3, *Timer4, *Timer5;
    DL *DL1, *DL2;
};
