#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "core/design.h"
#include "core/rendershortcuts.h"
#include "core/ribboncheck.h"

#include <QImage>
#include <QJsonObject>
#include <QMainWindow>
#include <QString>

#include <memory>

class PhraseCompleter;
class SpellingStatus;
class QPainter;
struct PrinterChoice;
class QTranslator;

namespace Ui {
class MainWindow;
}

struct Design;

// Why the printer chosen cannot take a print, in the language of the code
// ("es", "en"); empty when it was found. The orders program says it too.
QString printerChoiceMessage(const QString &code, const PrinterChoice &choice);

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The renderer's one entry: null composes the preview, otherwise draws on
    // the given (active) painter and ends it.
    void renderRibbon(QPainter *painter);

    void loadConfiguration();
    // False, with the reason, when app.cnf could not be written.
    bool saveAppConfiguration(QString *error = nullptr);
    void applyLanguage(const QString &code);
    void loadProject(const QString &path);
    void saveProject(const QString &path);

    // The design as the form holds it right now.
    Design formDesign() const;
    // The same, ready for one render.
    RibbonInput readRibbonInput() const;

    double pixelRate = 3.7;
    double pixelRateH = 3.7;
    int ribbonWidthPx = 0;
    int ribbonHeightPx = 0;
    std::unique_ptr<QImage> ribbonImage;
    QString imgPath;
    QString prjPath;
    int maxDriver = 1000;
    QString printerName;
    QString filenameCaption;
    QString image1Path;
    QString image2Path;
    int languageIndex = 0;
    std::unique_ptr<Ui::MainWindow> ui;

signals:
    // Emitted at the end of every render; lets tests count renders.
    void ribbonRendered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Keeps a changed design in the history before the window goes.
    void closeEvent(QCloseEvent *event) override;

private:
    // The last preview's canvas scaled to fit ShowRender as it is now.
    void showPreviewCanvas();
    // The phrase book and the spelling of the interface language for the
    // text fields.
    void useTextAids(const QString &code);
    void useQtTranslations(const QString &code);

    // The history (historial/ in the projects folder): a design about to be
    // replaced by Nuevo, Abrir or closing, when it changed since it was
    // loaded or saved, and every design printed.
    void keepReplacedDesign();
    void keepPrintedDesign();
    void keepDesignInHistory(const Design &design);

    // The canvas ShowRender shows; a printer render replaces ribbonImage
    // but not what the label shows.
    QImage previewCanvas;
    QSize shownBox; // the label's size when previewCanvas was fitted to it
    CompositionMemo lastComposition;
    PhraseCompleter *phrases1 = nullptr; // owned by Texto1
    PhraseCompleter *phrases2 = nullptr; // owned by Texto2
    SpellingStatus *spelling = nullptr; // a child of the window

    // The path the Filename label shows; null before the first load.
    QString shownProjectPath;
    std::unique_ptr<QTranslator> qtTranslator;
    QString qtTranslationsCode;
    // The design as last loaded or saved.
    Design designAsKept;
    Design lastHistoryEntry;
    bool hasHistoryEntry = false;

    // The status bar's line: the check's problems of the last preview in the
    // language applied last; the language file is read only when they change.
    // The spelling's unknown words follow the layout's problems, once the
    // spelling has checked the texts as they stand.
    void checkRibbonProblems(const RibbonGeometry &g);
    void refreshRibbonProblems();
    void showRibbonProblems(const QJsonObject &language);
    QVector<RibbonProblem> layoutProblems;
    QVector<RibbonProblem> ribbonProblems;
    QString problemsLanguage = QStringLiteral("es");
    QVector<RibbonProblem> shownProblems;
    QString shownLanguage;

private slots:
    void on_Nuevo_clicked();
    void on_Abrir_clicked();
    void on_Guardar_clicked();
    void on_Imprimir_clicked();
    void on_Configuracin_clicked();
    void on_Ayuda_clicked();
    void on_IImagen1_clicked();
    void on_IImagen2_clicked();
    void on_Languages_currentIndexChanged(int index);
    void on_MainWindow_destroyed();

    void on_Fuente1_currentIndexChanged(const QString &family);
    void on_Fuente2_currentIndexChanged(const QString &family);
    void on_Texto1_textChanged(const QString &);
    void on_Texto2_textChanged(const QString &);
    void on_Bold1_stateChanged(int);
    void on_Italic1_stateChanged(int);
    void on_Mayus1_stateChanged(int);
    void on_Bold2_stateChanged(int);
    void on_Italic2_stateChanged(int);
    void on_Mayus2_stateChanged(int);
    void on_LAltura1_valueChanged(double);
    void on_LAltura2_valueChanged(double);
    void on_LAjuste1_valueChanged(double);
    void on_LAjuste2_valueChanged(double);
    void on_Posicion1_currentTextChanged(const QString &);
    void on_Posicion2_currentIndexChanged(const QString &);
    void on_Orientacion_currentIndexChanged(int);
    void on_Orientacion_currentIndexChanged(const QString &);
    void on_CLargo_valueChanged(double);
    void on_CAlto_valueChanged(double);
    void on_CCenefa_valueChanged(double);
    void on_CTotal_valueChanged(double);
    void on_IMGD_stateChanged(int);
    void on_IMGT_stateChanged(int);
    void on_IAltura1_valueChanged(double);
    void on_IAltura2_valueChanged(double);
    void on_IEspacio1_valueChanged(double);
    void on_IEspacio2_valueChanged(double);
    void on_IAjuste1_valueChanged(double);
    void on_IAjuste2_valueChanged(double);
    void on_ISituacion1_currentIndexChanged(const QString &);
    void on_ISituacion2_currentIndexChanged(const QString &);
    void on_IOrientacion1_currentIndexChanged(const QString &);
    void on_IOrientacion2_currentIndexChanged(const QString &);
};

#endif // MAINWINDOW_H
