/*
 * Composes a ribbon page as a temporary PDF, streams it to a CUPS queue and puts what CUPS answers
 * into words for the operator. A job is constructed with a queue, begin() hands the caller a
 * painter on the PDF, and submit() runs after that painter has ended; jobState() later follows the
 * job by the id that submit() returned. The queue's own printer and the PDF share one page layout,
 * which also supplies the job options. Errors come from libcups' last-error state, which the next
 * libcups call replaces, so they are read before anything else is asked.
 */
#include "print/printjob.h"

#include "print/printpage.h"

#include "core/signalcleanup.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <vector>

namespace {

// The text belongs to this thread's latest libcups call, so take it before making another request.
QString cupsReason()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// libcups says "No such file or directory" or "Connection refused" for a
// scheduler that is not there; the operator needs to hear what that means.
bool serviceMissing(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// The queue's own explanation, e.g. what cupsreject -r gave.
QString queueStateMessage(const QByteArray &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    // cupsDoRequest frees the request, whether or not it succeeds; the response is the caller's to
    // delete.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString message;
    if (response) {
        // The string points into the response, so it is copied into a QString before ippDelete.
        if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
        ippDelete(response);
    }
    // Empty when the scheduler gave no answer or the queue has no message; failed() then keeps the
    // libcups text.
    return message;
}

// libcups often says no more than "internal error" with the errno of a lost
// connection; asking the scheduler again tells a stopped service and a
// deleted queue apart from a refusal.
PrintOutcome failed(const QByteArray &queue, int jobId)
{
    PrintOutcome outcome;
    outcome.queue = QString::fromUtf8(queue);
    outcome.jobId = jobId;
    // Status and reason are saved first because both queueStateMessage() and choosePrinter() make
    // requests of their own that overwrite them.
    const ipp_status_t status = cupsLastError();
    outcome.reason = cupsReason();
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        outcome.status = PrintOutcome::NotAccepting;
        const QString why = queueStateMessage(queue);
        if (!why.isEmpty())
            outcome.reason = why;
        return outcome;
    }
    // The fresh look at the queues outranks the saved status. With an internal error, an
    // unreachable scheduler gives NoService, a queue missing from the list gives NoSuchQueue, and
    // a queue still listed gives Refused.
    const PrinterChoice now = choosePrinter(outcome.queue);
    if (now.status == PrinterChoice::NoService || serviceMissing(status))
        outcome.status = PrintOutcome::NoService;
    else if (now.status != PrinterChoice::Found || status == IPP_STATUS_ERROR_NOT_FOUND)
        outcome.status = PrintOutcome::NoSuchQueue;
    else
        outcome.status = PrintOutcome::Refused;
    return outcome;
}

// The options Qt's CUPS printing sends with a page of this layout and no
// print dialog: media by the page size's key, one-sided, and the
// orientation flag, which CUPS reads as false for an empty value.
std::vector<std::pair<QByteArray, QByteArray>> qtJobOptions(const QPrinter &printer)
{
    // The byte arrays own the text that submit() passes to libcups as bare pointers, so the
    // returned vector has to outlive the call that creates the job.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    options.emplace_back("sides", "one-sided");
    if (layout.orientation() == QPageLayout::Landscape)
        options.emplace_back("landscape", "");
    return options;
}

} // namespace

// Empty for Found, so an empty text means there is nothing to tell the operator.
QString PrinterChoice::text() const
{
    switch (status) {
    case Found:
        return QString();
    case NotInstalled:
        return QStringLiteral("no printer is called \"%1\" (installed: %2)")
            .arg(asked, installed.join(QStringLiteral(", ")));
    case NoneInstalled:
        return QStringLiteral("no printer is installed");
    case NoService:
        return QStringLiteral("the print service is not running");
    }
    return QString();
}

// An empty name asks for the default printer, or the first one listed if none is marked default.
// Any other name must match a listed entry exactly, including case and instance; a miss is
// reported and never replaced by another printer.
PrinterChoice choosePrinter(const QString &name)
{
    PrinterChoice choice;
    choice.asked = name;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString fallback;
    for (int i = 0; i < count; ++i) {
        // An instance is a named set of options on a queue and is listed as queue/instance, for
        // example office/draft beside office.
        QString listed = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            listed += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        choice.installed << listed;
        if (dests[i].is_default && fallback.isEmpty())
            fallback = listed;
    }
    // An empty list alone cannot tell a stopped service from a computer without printers; the
    // status of the listing can, and it is read before further libcups calls.
    const ipp_status_t status = cupsLastError();
    cupsFreeDests(count, dests);
    if (choice.installed.isEmpty()) {
        choice.status = serviceMissing(status) ? PrinterChoice::NoService : PrinterChoice::NoneInstalled;
        return choice;
    }
    if (name.isEmpty()) {
        choice.queue = fallback.isEmpty() ? choice.installed.first() : fallback;
        choice.status = PrinterChoice::Found;
    } else if (choice.installed.contains(name)) {
        choice.queue = name;
        choice.status = PrinterChoice::Found;
    } else {
        choice.status = PrinterChoice::NotInstalled;
    }
    return choice;
}

// The reason is appended after a colon, as in "the printer office does not accept jobs: out of
// paper", and the colon goes too when there is no reason. Both values go into one arg() call, so a
// percent sign in a queue name or reason is not taken for a placeholder.
QString PrintOutcome::text() const
{
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
    switch (status) {
    case Accepted:
        return QString();
    case NoService:
        return QStringLiteral("the print service is not running");
    case NoSuchQueue:
        return QStringLiteral("the printer %1 is not installed any more").arg(queue);
    case NotAccepting:
        return QStringLiteral("the printer %1 does not accept jobs%2").arg(queue, because);
    case Refused:
        return QStringLiteral("the printer %1 refused the job%2").arg(queue, because);
    case Lost:
        return QStringLiteral("the job did not reach the printer %1 whole%2").arg(queue, because);
    case NoDocument:
        return QStringLiteral("the page could not be composed%1").arg(because);
    }
    return QString();
}

// The queue's printer exists from construction on, so resolution() can be asked before begin().
RibbonPrintJob::RibbonPrintJob(const QString &queue, const QString &title)
    : queue(queue)
    , title(title)
    , queuePrinter(std::make_unique<QPrinter>(QPrinterInfo::printerInfo(queue), QPrinter::ScreenResolution))
{
}

// Defined here, where the types held by the unique_ptr members are complete.
RibbonPrintJob::~RibbonPrintJob() = default;

int RibbonPrintJob::resolution() const
{
    return queuePrinter->resolution();
}

// On false, composeError holds the reason and submit() reports it without contacting CUPS. On
// true, the painter is active on the PDF and the caller must end it before submit().
bool RibbonPrintJob::begin(QPainter &painter, const RibbonPage &page)
{
    // The queue's printer gives the layout (a size the queue knows keeps its
    // name there); the page itself goes to a PDF of that layout, which is
    // what Qt would hand to CUPS.
    setUpRibbonPage(*queuePrinter, page);
    // Opening creates the file and settles its unique name. It is then closed so the PDF printer
    // can write to that name, while the QTemporaryFile object still removes it when destroyed.
    file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tesvalun-print-XXXXXX.pdf"));
    if (!file->open()) {
        composeError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QDir::tempPath()), file->errorString());
        return false;
    }
    cleanup = std::make_unique<SignalCleanupGuard>(file->fileName());
    file->close();
    document = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    document->setOutputFormat(QPrinter::PdfFormat);
    document->setOutputFileName(file->fileName());
    document->setDocName(title);
    // Copied after setUpRibbonPage() has shaped the queue's printer; submit() reads the same
    // layout for the media and landscape options, so the page and the job options agree.
    document->setPageLayout(queuePrinter->pageLayout());
    document->setColorMode(queuePrinter->colorMode());
    if (!painter.begin(document.get())) {
        composeError = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(file->fileName()));
        return false;
    }
    return true;
}

// Works once per begin(): the file and its guard move into locals, so they are gone on every
// return path. The early returns keep the status a new PrintOutcome starts with and add a reason.
PrintOutcome RibbonPrintJob::submit()
{
    PrintOutcome outcome;
    outcome.queue = queue;
    // The file goes before its guard.
    const std::unique_ptr<SignalCleanupGuard> composedCleanup = std::move(cleanup);
    // Locals are destroyed in reverse order, so declaring the file after the guard removes the
    // file while the guard still stands.
    const std::unique_ptr<QTemporaryFile> composed = std::move(file);
    if (!composed || !document || !composeError.isEmpty() || document->printerState() == QPrinter::Error) {
        outcome.reason = composeError;
        return outcome;
    }
    // The PDF printer lets go of the file before it is read back; its error state had to be
    // checked before this.
    document.reset();
    QFile pdf(composed->fileName());
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() == 0) {
        outcome.reason = pdf.errorString();
        return outcome;
    }

    // A queue's instance is the client's; the scheduler knows the queue.
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const auto options = qtJobOptions(*queuePrinter);
    // The list borrows pointers from options, which stays alive and unchanged until the job is
    // created. The casts only satisfy the non-const fields of cups_option_t.
    std::vector<cups_option_t> list;
    for (const auto &option : options)
        list.push_back({const_cast<char *>(option.first.constData()), const_cast<char *>(option.second.constData())});

    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), int(list.size()),
                                 list.data());
    if (id <= 0)
        return failed(name, 0);
    // Automatic typing, as Qt submits: the scheduler sees the PDF it sees today.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, jobTitle.constData(), CUPS_FORMAT_AUTO, 1)
        != HTTP_STATUS_CONTINUE) {
        // The job exists by now, so it is cancelled rather than left in the queue without a
        // document. failed() comes first because the cancel would replace the error it reads.
        PrintOutcome why = failed(name, id);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return why;
    }
    bool whole = true;
    QString readProblem;
    // The PDF goes out in pieces of 64 KiB, so a 150 KiB file takes three writes. An empty piece
    // before the end is a read error, kept apart from a connection that stops taking data.
    while (!pdf.atEnd()) {
        const QByteArray chunk = pdf.read(64 * 1024);
        if (chunk.isEmpty()) {
            readProblem = pdf.errorString();
            whole = false;
            break;
        }
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) != HTTP_STATUS_CONTINUE) {
            whole = false;
            break;
        }
    }
    if (!whole) {
        // Ends the request so the connection can serve the cancel.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        PrintOutcome why = failed(name, id);
        // The scheduler had already taken the job, so a plain refusal becomes Lost; a stopped
        // service, a missing queue or one not accepting jobs keeps its more exact status.
        if (why.status == PrintOutcome::Refused)
            why.status = PrintOutcome::Lost;
        if (!readProblem.isEmpty())
            why.reason = readProblem;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return why;
    }
    // Success codes run up to this value, so a job accepted with substituted attributes still
    // counts as accepted, and anything higher is an error.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        PrintOutcome why = failed(name, id);
        if (why.status == PrintOutcome::Refused)
            why.status = PrintOutcome::Lost;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return why;
    }
    outcome.status = PrintOutcome::Accepted;
    outcome.jobId = id;
    return outcome;
}

// Asks the scheduler once, without waiting for a change. If the request fails or the state is
// absent or unknown, the state stays as a new JobReport has it.
JobReport jobState(int jobId)
{
    JobReport report;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    static const char *const wanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                         "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // A response can arrive and still carry an error status, so both are checked. The reason is
    // read before the delete, and ippDelete accepts null.
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        report.reason = serviceMissing(cupsLastError()) ? QStringLiteral("the print service is not running")
                                                        : cupsReason();
        ippDelete(response);
        return report;
    }
    if (ipp_attribute_t *a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        switch (ippGetInteger(a, 0)) {
        case IPP_JSTATE_PENDING: report.state = JobReport::Pending; break;
        case IPP_JSTATE_HELD: report.state = JobReport::Held; break;
        case IPP_JSTATE_PROCESSING: report.state = JobReport::Processing; break;
        case IPP_JSTATE_STOPPED: report.state = JobReport::Stopped; break;
        case IPP_JSTATE_CANCELED: report.state = JobReport::Cancelled; break;
        case IPP_JSTATE_ABORTED: report.state = JobReport::Aborted; break;
        case IPP_JSTATE_COMPLETED: report.state = JobReport::Completed; break;
        default: break;
        }
    }
    QStringList words;
    // The job's message and its printer's often agree, so a repeat is dropped: "Paper jam" from
    // both is shown once, while two different texts are joined with a semicolon.
    for (const char *attribute : {"job-state-message", "job-printer-state-message"}) {
        if (ipp_attribute_t *a = ippFindAttribute(response, attribute, IPP_TAG_TEXT)) {
            const QString text = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
            if (!text.isEmpty() && !words.contains(text))
                words << text;
        }
    }
    // The keywords are a fallback for when neither message has text; "none" is the keyword for no
    // reason and would tell the operator nothing.
    if (words.isEmpty()) {
        if (ipp_attribute_t *a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
            for (int i = 0; i < ippGetCount(a); ++i) {
                const QString reason = QString::fromUtf8(ippGetString(a, i, nullptr));
                if (reason != QLatin1String("none"))
                    words << reason;
            }
        }
    }
    report.reason = words.join(QStringLiteral("; "));
    ippDelete(response);
    return report;
}
