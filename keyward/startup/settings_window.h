#pragma once
// settings: the site's panel address and port, master code, code display and date format.
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ProgramContext;

// The master code as stored: a text of fewer than six digits gets leading zeros up to six;
// anything else (empty, six or more digits, not only digits) is kept as typed.
QString zeroFilledMasterCode(const QString &text);

class settings : public QDialog
{
    Q_OBJECT
public:
    // `databasePath` is the main window's database_path; `connectToTavlin` its Connect_to_tavlin.
    settings(ProgramContext &ctx, const QString &databasePath,
             std::function<void()> connectToTavlin, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *ip_address = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *port_number = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *master_code = nullptr;
    QLabel *Label5 = nullptr;
    QComboBox *show_codes = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *date_format = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *email_address = nullptr;
    QPushButton *ok_button = nullptr;
    QPushButton *zbButtons_H2 = nullptr;

private:
    void load();
    void okButtonClick();

    ProgramContext &m_ctx;
    QString m_databasePath;
    std::function<void()> m_connectToTavlin;
};
