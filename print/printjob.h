#ifndef PRINTJOB_H
#define PRINTJOB_H

// Printing a ribbon as one job of the printing system (CUPS), and knowing
// what became of it. The window's Imprimir, the batch command and the orders
// program all print through here, so they agree on the paper, the printer
// chosen and the words for a failure.
//
//     const PrinterChoice printer = choosePrinter(configuredName);
//     if (printer.status != PrinterChoice::Found) ... printer.text()
//     RibbonPrintJob job(printer.queue, title);
//     ribbonPage(widthPx, heightPx, rate, rateH, job.resolution(), &page);
//     QPainter painter;
//     if (job.begin(painter, page)) { draw...; painter.end(); }
//     const PrintOutcome outcome = job.submit();   // outcome.jobId, or why not
//     ...later: jobState(outcome.jobId)

#include "core/pagesetup.h"

#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class SignalCleanupGuard;
class QPrinter;
class QTemporaryFile;

// The queue a print goes to. A name is taken only when the printing system
// lists it; an empty name means its default queue, or else the first one.
struct PrinterChoice
{
    enum Status { Found, NotInstalled, NoneInstalled, NoService };
    Status status = NoService;
    QString queue;         // Found: the queue to print on
    QString asked;         // the name asked for
    QStringList installed; // every queue listed, in the system's order

    // "no printer is called "X" (installed: A, B)", "the print service is
    // not running", ...; empty when found.
    QString text() const;
};
PrinterChoice choosePrinter(const QString &name);

// What the printing system said to a job.
struct PrintOutcome
{
    enum Status {
        Accepted,     // the job is the system's, under jobId
        NoService,    // no scheduler answered
        NoSuchQueue,  // the queue is gone
        NotAccepting, // the queue rejects jobs
        Refused,      // any other refusal of a request
        Lost,         // the document did not reach the scheduler whole
        NoDocument,   // the page could not be composed here
    };
    Status status = NoDocument;
    int jobId = 0;
    QString queue;
    QString reason; // the system's own words: the queue's state message or the request's status

    bool accepted() const { return status == Accepted; }
    // One line for the operator, e.g. "the queue Cintas does not accept
    // jobs: Rejecting Jobs"; empty when accepted.
    QString text() const;
};

// One ribbon page as one job on a queue. The page is composed into a PDF
// as Qt's own CUPS printing makes it, on the paper layout Qt gives the
// queue, and sent with the options Qt sends; only the steps are checked
// here, each with its status.
class RibbonPrintJob
{
public:
    RibbonPrintJob(const QString &queue, const QString &title);
    ~RibbonPrintJob();

    RibbonPrintJob(const RibbonPrintJob &) = delete;
    RibbonPrintJob &operator=(const RibbonPrintJob &) = delete;

    // Device pixels per inch of the page: the screen's, as the layout
    // measures with.
    int resolution() const;

    // Sets the ribbon's paper and opens the painter on the page; false when
    // the page cannot be made (then submit() says why).
    bool begin(QPainter &painter, const RibbonPage &page);

    // Sends the page, once the painter has ended. Removes the composed
    // document whatever the outcome.
    PrintOutcome submit();

private:
    QString queue;
    QString title;
    std::unique_ptr<QPrinter> queuePrinter;
    std::unique_ptr<QPrinter> document;
    std::unique_ptr<SignalCleanupGuard> cleanup; // outlives the file
    std::unique_ptr<QTemporaryFile> file;
    QString composeError;
};

// A submitted job's state as the scheduler reports it now.
struct JobReport
{
    enum State { Unknown, Pending, Held, Processing, Stopped, Cancelled, Aborted, Completed };
    State state = Unknown;
    QString reason; // the job's state message or reasons; the failure when Unknown
};
JobReport jobState(int jobId);

#endif // PRINTJOB_H
