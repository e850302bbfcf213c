#ifndef PRINTRUN_H
#define PRINTRUN_H

#include "batch/batchplan.h"
#include "book/orderbook.h"

#include <QString>

#include <functional>
#include <vector>

// How a ribbon reaches a printer and how its job fares afterwards. The
// orders program and a print run from the batch command use the same one.
class PrintSubmission
{
public:
    virtual ~PrintSubmission() = default;

    struct Outcome
    {
        bool accepted = false;
        int jobId = 0; // 0: the queue gives none
        QString why;   // when refused
    };
    virtual Outcome submit(const QString &printer, const PlannedRibbon &ribbon, const WorkingFolder &folder,
                           const QString &jobName) = 0;

    enum class JobState { Unknown, Waiting, Completed, Failed };
    virtual JobState jobState(const QString &printer, int jobId, QString *why) = 0;
};

// Submission to CUPS as the window's Imprimir and the batch command print:
// the job's id when the queue takes it, the scheduler's word on it later.
class CupsPrintSubmission : public PrintSubmission
{
public:
    Outcome submit(const QString &printer, const PlannedRibbon &ribbon, const WorkingFolder &folder,
                   const QString &jobName) override;
    JobState jobState(const QString &printer, int jobId, QString *why) override;
};

// One ribbon of a run, planned: checked and ready to print.
struct RunRibbon
{
    qint64 ribbonId = 0;
    PlannedRibbon planned;
};

// The ribbons of the orders (those listed, or when `ids` is empty every
// unprinted one), in due order, each checked as the batch command checks
// before anything is sent: what would stop its run (for printing, or for
// a proof) is a problem, the rest of the check's findings warnings. They
// name the order's due time and customer and the ribbon's place in it.
bool planOrderRibbons(const std::vector<Order> &orders, const std::vector<qint64> &ids, const WorkingFolder &folder,
                      int resolution, bool printing, std::vector<RunRibbon> *planned,
                      std::vector<BatchProblem> *problems, std::vector<BatchProblem> *warnings);

struct RunResult
{
    int sent = 0;
    int skipped = 0;      // taken by another program first
    bool stopped = false; // a refused job ended the run
    bool cancelled = false;
    QString why;
};

// Prints the ribbons one job each: a ribbon is claimed in the book before
// its job goes, marked sent with the job once the queue accepts it, or
// failed with the queue's reason, which ends the run. `progress` is called
// before each ribbon with its index and may return false to stop before it.
RunResult printRibbons(OrderBook &book, PrintSubmission &submission, const QString &printer,
                       const std::vector<RunRibbon> &ribbons, const WorkingFolder &folder, const QString &owner,
                       bool reprint, const std::function<bool(int index)> &progress);

// Asks the queue about the ribbons sent in the last two days and records
// those whose job ended; older jobs have left the scheduler's memory.
int followJobs(OrderBook &book, PrintSubmission &submission);

// Who claims, for the book: this computer and process.
QString claimOwner();

// Claims left by programs of this computer that are no longer running (a
// crash, a power cut between the claim and the job): failed with `why`, so
// that the operator sees them and "print the unprinted" takes them again.
// Another computer's claims are left to it.
int recoverInterruptedClaims(OrderBook &book, const QString &why);

#endif // PRINTRUN_H
