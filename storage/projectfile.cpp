#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "i18n/languagefile.h"
#include "storage/jsonfile.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <vector>

namespace {

enum class Kind { Measure, Choice, Font, Switch, Text, Picture };

struct Field
{
    const char *key;
    Kind kind;
    QWidget *widget;  // every kind but Picture
    QString *picture; // Picture only
};

// The project's members in the order loading applies them; each key is the
// object name of its control.
std::vector<Field> projectFields(Ui::MainWindow &ui, QString &image1Path, QString &image2Path)
{
    return {
        {"CLargo", Kind::Measure, ui.CLargo, nullptr},
        {"CAlto", Kind::Measure, ui.CAlto, nullptr},
        {"CCenefa", Kind::Measure, ui.CCenefa, nullptr},
        {"CTotal", Kind::Measure, ui.CTotal, nullptr},
        {"Orientacion", Kind::Choice, ui.Orientacion, nullptr},
        {"LAltura1", Kind::Measure, ui.LAltura1, nullptr},
        {"Posicion1", Kind::Choice, ui.Posicion1, nullptr},
        {"Fuente1", Kind::Font, ui.Fuente1, nullptr},
        {"Bold1", Kind::Switch, ui.Bold1, nullptr},
        {"Italic1", Kind::Switch, ui.Italic1, nullptr},
        {"Mayus1", Kind::Switch, ui.Mayus1, nullptr},
        {"LAjuste1", Kind::Measure, ui.LAjuste1, nullptr},
        {"Texto1", Kind::Text, ui.Texto1, nullptr},
        {"LAltura2", Kind::Measure, ui.LAltura2, nullptr},
        {"Posicion2", Kind::Choice, ui.Posicion2, nullptr},
        {"Fuente2", Kind::Font, ui.Fuente2, nullptr},
        {"Bold2", Kind::Switch, ui.Bold2, nullptr},
        {"Italic2", Kind::Switch, ui.Italic2, nullptr},
        {"Mayus2", Kind::Switch, ui.Mayus2, nullptr},
        {"LAjuste2", Kind::Measure, ui.LAjuste2, nullptr},
        {"Texto2", Kind::Text, ui.Texto2, nullptr},
        {"IMGD", Kind::Switch, ui.IMGD, nullptr},
        {"IAltura1", Kind::Measure, ui.IAltura1, nullptr},
        {"IImagen1", Kind::Picture, nullptr, &image1Path},
        {"IAjuste1", Kind::Measure, ui.IAjuste1, nullptr},
        {"IEspacio1", Kind::Measure, ui.IEspacio1, nullptr},
        {"ISituacion1", Kind::Choice, ui.ISituacion1, nullptr},
        {"IOrientacion1", Kind::Choice, ui.IOrientacion1, nullptr},
        {"IMGT", Kind::Switch, ui.IMGT, nullptr},
        {"IAltura2", Kind::Measure, ui.IAltura2, nullptr},
        {"IImagen2", Kind::Picture, nullptr, &image2Path},
        {"IAjuste2", Kind::Measure, ui.IAjuste2, nullptr},
        {"IEspacio2", Kind::Measure, ui.IEspacio2, nullptr},
        {"ISituacion2", Kind::Choice, ui.ISituacion2, nullptr},
        {"IOrientacion2", Kind::Choice, ui.IOrientacion2, nullptr},
    };
}

// Missing members and members of another type give each kind its empty value;
// the widgets' own setters clamp and round as they would for typed input.
void applyField(const Field &field, const QJsonValue &value)
{
    switch (field.kind) {
    case Kind::Measure:
        static_cast<QDoubleSpinBox *>(field.widget)->setValue(value.toDouble(0));
        break;
    case Kind::Choice:
        // An index past the list's end leaves the list without a selection.
        static_cast<QComboBox *>(field.widget)->setCurrentIndex(jsonWholeNumberClamped(value));
        break;
    case Kind::Font:
        // A family that is not installed matches no entry and changes nothing.
        static_cast<QComboBox *>(field.widget)->setCurrentText(value.toString());
        break;
    case Kind::Switch:
        static_cast<QCheckBox *>(field.widget)->setChecked(jsonWholeNumberClamped(value) != 0);
        break;
    case Kind::Text:
        static_cast<QLineEdit *>(field.widget)->setText(value.toString());
        break;
    case Kind::Picture:
        *field.picture = value.toString();
        break;
    }
}

QJsonValue fieldValue(const Field &field)
{
    switch (field.kind) {
    case Kind::Measure:
        return static_cast<QDoubleSpinBox *>(field.widget)->value();
    case Kind::Choice:
        return static_cast<QComboBox *>(field.widget)->currentIndex();
    case Kind::Font:
        return static_cast<QComboBox *>(field.widget)->currentText();
    case Kind::Switch:
        return int(static_cast<QCheckBox *>(field.widget)->checkState());
    case Kind::Text:
        return static_cast<QLineEdit *>(field.widget)->text();
    case Kind::Picture:
        return *field.picture;
    }
    return QJsonValue();
}

} // namespace

void MainWindow::loadProject(const QString &path)
{
    // Set first, so the label names the file even when it cannot be read.
    ui->Filename->setText(filenameCaption + QLatin1Char(' ') + path);

    const QJsonObject project = readJsonObjectFile(path);
    // Signals stay connected: every change redraws as an edit by hand would.
    for (const Field &field : projectFields(*ui, image1Path, image2Path))
        applyField(field, project.value(QLatin1String(field.key)));

    // The picture paths have no change signal of their own.
    renderRibbon(nullptr);
}

void MainWindow::saveProject(const QString &path)
{
    QJsonObject project;
    for (const Field &field : projectFields(*ui, image1Path, image2Path))
        project.insert(QLatin1String(field.key), fieldValue(field));

    QString error;
    if (writeJsonFile(path, project, &error))
        return;

    // A save that did not happen must not pass for one; the old file, if any,
    // is untouched.
    const QString code = languageCodeForIndex(ui->Languages->currentIndex());
    const QString title = interfaceMessage(code, QStringLiteral("Guardar"), QStringLiteral("Guardar"));
    const QString text = interfaceMessage(code, QStringLiteral("ErrorGuardar"),
                                          QStringLiteral("No se ha podido guardar el proyecto en %1.\n%2\n"
                                                         "El fichero anterior, si exist\u00eda, no se ha modificado."));
    QMessageBox box(QMessageBox::Warning, title, text.arg(QDir::toNativeSeparators(path), error),
                    QMessageBox::Ok, this);
    // A path may hold characters that rich text would swallow.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::on_Nuevo_clicked()
{
    loadProject(QDir::currentPath() + QStringLiteral("/Tesvalun.cnf"));
}

void MainWindow::on_Abrir_clicked()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Seleccionar proyecto"), prjPath,
                                                      QStringLiteral("Proyecto (*.prj)"));
    if (!name.isEmpty())
        loadProject(name);
}

void MainWindow::on_Guardar_clicked()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Seleccionar proyecto"), prjPath,
                                                      QStringLiteral("Proyecto (*.prj)"));
    if (!name.isEmpty())
        saveProject(name);
}
