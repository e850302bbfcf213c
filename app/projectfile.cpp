#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/design.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// Each project key is the object name of its control; the two pictures have
// no control and live in the window's members.
QString *picturePath(MainWindow &window, const DesignField &field)
{
    return qstrcmp(field.key, "IImagen1") == 0 ? &window.image1Path : &window.image2Path;
}

QJsonObject interfaceLanguage(const MainWindow &window)
{
    return readLanguageFile(languageCodeForIndex(window.ui->Languages->currentIndex()));
}

// A language file without these keys keeps the texts the dialogs always had.
QString projectDialogCaption(const QJsonObject &language)
{
    return interfaceMessage(language, QStringLiteral("SeleccionarProyecto"), QStringLiteral("Seleccionar proyecto"));
}

QString projectDialogFilter(const QJsonObject &language)
{
    return interfaceMessage(language, QStringLiteral("FiltroProyecto"), QStringLiteral("Proyecto"))
           + QStringLiteral(" (*.prj)");
}

// Saves under the name with ".prj" when it has another suffix or none, so
// that Abrir's filter shows it again. The name is mended before the dialog's
// own checks run, so its overwrite question is about the file really
// written; the default suffix alone misses names such as "Sra. López".
class ProjectSaveDialog : public QFileDialog
{
public:
    ProjectSaveDialog(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
        : QFileDialog(parent, caption, folder, filter)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setDefaultSuffix(QStringLiteral("prj"));
    }

    void accept() override
    {
        // A folder's name typed goes into the folder, as it does without a
        // default suffix: Qt looks for the typed name in the program's
        // current folder before it adds the suffix, not in the dialog's.
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            const QString typed = edit->text();
            const QFileInfo folder(QDir(directory()).filePath(typed));
            if (!typed.isEmpty() && folder.isDir()) {
                setDirectory(folder.absoluteFilePath());
                edit->clear();
                return;
            }
        }
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            const QFileInfo chosen(files.first());
            if (!chosen.fileName().isEmpty() && !chosen.isDir()
                && chosen.suffix().compare(QLatin1String("prj"), Qt::CaseInsensitive) != 0)
                selectFile(files.first() + QStringLiteral(".prj"));
        }
        QFileDialog::accept();
    }
};

} // namespace

Design MainWindow::formDesign() const
{
    Design d;
    for (const DesignField &field : designFields()) {
        const QString key = QLatin1String(field.key);
        switch (field.kind) {
        case DesignFieldKind::Measure:
            field.measure(d) = findChild<QDoubleSpinBox *>(key)->value();
            break;
        case DesignFieldKind::Choice:
            field.number(d) = findChild<QComboBox *>(key)->currentIndex();
            break;
        case DesignFieldKind::Font:
            field.string(d) = findChild<QComboBox *>(key)->currentText();
            break;
        case DesignFieldKind::Switch:
            field.number(d) = int(findChild<QCheckBox *>(key)->checkState());
            break;
        case DesignFieldKind::Text:
            field.string(d) = findChild<QLineEdit *>(key)->text();
            break;
        case DesignFieldKind::Picture:
            field.string(d) = *picturePath(const_cast<MainWindow &>(*this), field);
            break;
        }
    }
    return d;
}

void MainWindow::loadProject(const QString &path)
{
    // Set first, so the label names the file even when it cannot be read.
    ui->Filename->setText(filenameCaption + QLatin1Char(' ') + path);
    shownProjectPath = path;

    const Design design = designFromJson(readJsonObjectFile(path));
    // One control at a time with signals connected: every change redraws as
    // an edit by hand would, and the controls clamp and round as they do for
    // typed input.
    for (const DesignField &field : designFields()) {
        const QString key = QLatin1String(field.key);
        switch (field.kind) {
        case DesignFieldKind::Measure:
            findChild<QDoubleSpinBox *>(key)->setValue(field.measure(design));
            break;
        case DesignFieldKind::Choice:
            // An index past the list's end leaves the list without a selection.
            findChild<QComboBox *>(key)->setCurrentIndex(field.number(design));
            break;
        case DesignFieldKind::Font:
            // A family that is not installed matches no entry and changes nothing.
            findChild<QComboBox *>(key)->setCurrentText(field.string(design));
            break;
        case DesignFieldKind::Switch:
            findChild<QCheckBox *>(key)->setChecked(field.number(design) != 0);
            break;
        case DesignFieldKind::Text:
            findChild<QLineEdit *>(key)->setText(field.string(design));
            break;
        case DesignFieldKind::Picture:
            *picturePath(*this, field) = field.string(design);
            break;
        }
    }

    // The picture paths have no change signal of their own.
    renderRibbon(nullptr);
    designAsKept = formDesign();
}

void MainWindow::saveProject(const QString &path)
{
    QString error;
    const Design design = formDesign();
    if (writeJsonFile(path, designToJson(design), &error)) {
        designAsKept = design;
        return;
    }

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
    keepReplacedDesign();
    loadProject(QDir::currentPath() + QStringLiteral("/Tesvalun.cnf"));
}

void MainWindow::on_Abrir_clicked()
{
    const QJsonObject language = interfaceLanguage(*this);
    const QString name = QFileDialog::getOpenFileName(this, projectDialogCaption(language), prjPath,
                                                      projectDialogFilter(language));
    if (name.isEmpty())
        return;
    keepReplacedDesign();
    loadProject(name);
}

void MainWindow::on_Guardar_clicked()
{
    const QJsonObject language = interfaceLanguage(*this);
    ProjectSaveDialog dialog(this, projectDialogCaption(language), prjPath, projectDialogFilter(language));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.selectedFiles().value(0);
    if (!name.isEmpty())
        saveProject(name);
}
