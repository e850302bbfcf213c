#ifndef SETTINGS_H
#define SETTINGS_H

#include <QDialog>
#include <QString>

#include <memory>

class MainWindow;

namespace Ui {
class Settings;
}

// The dialog edits copies of the main window's installation settings; only OK
// writes them back and saves app.cnf.
class Settings : public QDialog
{
    Q_OBJECT

public:
    explicit Settings(QWidget *parent = nullptr);
    ~Settings() override;

    void fillForm();
    void applyLanguage();

    QString imgPath;
    QString prjPath;
    int maxDriver = 0;
    QString printerName;
    QString languageCode;
    MainWindow *mainWindow = nullptr;
    std::unique_ptr<Ui::Settings> ui;

private slots:
    void on_buttonBox_accepted();
};

#endif // SETTINGS_H
