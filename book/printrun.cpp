/*
 * Plans, prints and follows the ribbons of orders, with the book as the record shared between
 * programs. planOrderRibbons makes checked plans, which printRibbons takes one by one through
 * claim, submission and recording. followJobs later writes to the book how the sent jobs ended,
 * and recoverInterruptedClaims fails the claims of processes on this computer that no longer
 * exist.
 */
#include "book/printrun.h"

#include "batch/batchoutput.h"
#include "book/orderdesign.h"
#include "print/printjob.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QThread>

#include <map>

#include <cerrno>
#include <csignal>

PrintSubmission::Outcome CupsPrintSubmission::submit(const QString &printer, const PlannedRibbon &ribbon,
                                                     const WorkingFolder &folder, const QString &jobName)
{
    const PrintOutcome printed = printRibbon(printer, ribbon, folder, jobName);
    Outcome outcome;
    outcome.accepted = printed.accepted();
    outcome.jobId = printed.jobId;
    outcome.why = printed.text();
    return outcome;
}

PrintSubmission::JobState CupsPrintSubmission::jobState(const QString &, int jobId, QString *why)
{
    // The leading :: picks the free function, which this member would otherwise hide. The job id
    // alone is looked up.
    const JobReport report = ::jobState(jobId);
    switch (report.state) {
    case JobReport::Completed:
        return JobState::Completed;
    case JobReport::Stopped:
    // A cancelled job counts as failed, like a stopped or aborted one.
    case JobReport::Cancelled:
    case JobReport::Aborted:
        *why = report.reason;
        return JobState::Failed;
    case JobReport::Pending:
    case JobReport::Held:
    case JobReport::Processing:
        return JobState::Waiting;
    case JobReport::Unknown:
        break;
    }
    return JobState::Unknown;
}

// Carries on past a bad ribbon so that one call reports the problems of the others too. An entry
// already in problems also makes it return false, so pass an empty vector. planned is written only
// on success.
bool planOrderRibbons(const std::vector<Order> &orders, const std::vector<qint64> &ids, const WorkingFolder &folder,
                      int resolution, bool printing, std::vector<RunRibbon> *planned,
                      std::vector<BatchProblem> *problems, std::vector<BatchProblem> *warnings)
{
    std::vector<const Order *> byDue;
    for (const Order &o : orders)
        byDue.push_back(&o);
    // The stable sort keeps orders due at the same time in the order given.
    std::stable_sort(byDue.begin(), byDue.end(), [](const Order *a, const Order *b) { return a->due < b->due; });

    std::vector<RibbonSource> sources;
    std::vector<qint64> sourceIds;
    bool ok = true;
    for (const Order *o : byDue) {
        for (size_t i = 0; i < o->ribbons.size(); ++i) {
            const OrderRibbon &r = o->ribbons[i];
            // An explicit list also takes sent and printed ribbons; without one only the unprinted
            // are taken.
            const bool wanted = ids.empty() ? isUnprinted(r.status)
                                            : std::find(ids.begin(), ids.end(), r.id) != ids.end();
            if (!wanted || r.status == RibbonStatus::Cancelled)
                continue;
            const QString where = QStringLiteral("%1 %2").arg(o->due.toString(QStringLiteral("HH:mm")), o->customer);
            RibbonSource source;
            std::vector<BatchProblem> found;
            if (!orderRibbonSource(r, folder, &source, &found)) {
                ok = false;
                for (BatchProblem p : found) {
                    p.file = where;
                    p.line = int(i) + 1;
                    problems->push_back(p);
                }
                continue;
            }
            source.file = where;
            source.line = int(i) + 1;
            sources.push_back(source);
            // Grows in step with sources; the pairing by index at the end relies on this and on
            // the plans keeping the order of the sources.
            sourceIds.push_back(r.id);
        }
    }
    std::vector<PlannedRibbon> plans;
    if (!planRibbons(sources, folder, resolution, 0, 0, pictureRules(folder, QString(), false), &plans, problems,
                     warnings))
        ok = false;
    for (const PlannedRibbon &plan : plans)
        for (const RibbonProblem &p : plan.checked)
            (stopsTheRun(p, printing, CheckStrictness::Normal) ? problems : warnings)
                ->push_back(checkProblem(plan, p, folder));
    if (!ok || !problems->empty())
        return false;
    planned->clear();
    for (size_t i = 0; i < plans.size(); ++i)
        planned->push_back({sourceIds[i], plans[i]});
    return true;
}

RunResult printRibbons(OrderBook &book, PrintSubmission &submission, const QString &printer,
                       const std::vector<RunRibbon> &ribbons, const WorkingFolder &folder, const QString &owner,
                       bool reprint, const std::function<bool(int index)> &progress)
{
    RunResult result;
    for (size_t i = 0; i < ribbons.size(); ++i) {
        // Asked before the claim, so that stopping here leaves no ribbon claimed without a job.
        if (progress && !progress(int(i))) {
            result.cancelled = true;
            break;
        }
        const RunRibbon &r = ribbons[i];
        if (!book.claimRibbon(r.ribbonId, owner, reprint)) {
            // A conflict concerns this ribbon alone, so the run passes on to the next. Another
            // error ends it.
            if (book.error() != BookError::Conflict) {
                result.stopped = true;
                result.why = book.errorDetail();
                break;
            }
            ++result.skipped;
            continue;
        }
        const PrintSubmission::Outcome outcome =
            submission.submit(printer, r.planned, folder, QStringLiteral("Tesvalun %1").arg(r.ribbonId));
        if (!outcome.accepted) {
            // The failed ribbon counts as unprinted again, so a later run can take it.
            book.markFailed(r.ribbonId, outcome.why);
            result.stopped = true;
            result.why = outcome.why;
            break;
        }
        // The job is out: it must be recorded, or the ribbon stays claimed
        // and is never printed again by mistake. A server away for a while
        // is waited for; the run ends only if it stays away.
        bool recorded = book.markSent(r.ribbonId, owner, printer, outcome.jobId);
        // Waits up to 240 times 250 ms, 60 seconds besides the calls themselves, and blocks this
        // thread meanwhile. An error other than a lost connection ends the loop at once.
        for (int attempt = 0; !recorded && book.error() == BookError::Disconnected && attempt < 240; ++attempt) {
            QThread::msleep(250);
            recorded = book.markSent(r.ribbonId, owner, printer, outcome.jobId);
        }
        // Counted even when recording failed, since the job was accepted.
        ++result.sent;
        if (!recorded) {
            result.stopped = true;
            result.why = book.errorDetail();
            break;
        }
    }
    return result;
}

int followJobs(OrderBook &book, PrintSubmission &submission)
{
    int ended = 0;
    // A job still waiting or unknown is left alone and asked about again by the next call, until
    // it was sent more than two days ago.
    for (const OrderRibbon &r : book.ribbonsAwaitingOutcome(QDateTime::currentDateTimeUtc().addDays(-2))) {
        QString why;
        switch (submission.jobState(r.printer, r.jobId, &why)) {
        case PrintSubmission::JobState::Completed:
            ended += book.markPrinted(r.id, r.jobId, QDateTime::currentDateTimeUtc()) ? 1 : 0;
            break;
        case PrintSubmission::JobState::Failed:
            ended += book.markFailed(r.id, why) ? 1 : 0;
            break;
        case PrintSubmission::JobState::Unknown:
        case PrintSubmission::JobState::Waiting:
            break;
        }
    }
    return ended;
}

// recoverInterruptedClaims takes this text apart again, so both must keep the form host, colon,
// process id, as in "shop:4242".
QString claimOwner()
{
    return QStringLiteral("%1:%2").arg(QSysInfo::machineHostName()).arg(QCoreApplication::applicationPid());
}

int recoverInterruptedClaims(OrderBook &book, const QString &why)
{
    // With the colon in the prefix, host "shop" does not match a claim by "shop2:77".
    const QString host = QSysInfo::machineHostName() + QLatin1Char(':');
    int recovered = 0;
    for (const auto &claim : book.claims()) {
        if (!claim.second.startsWith(host))
            continue;
        bool number = false;
        const qint64 pid = claim.second.mid(host.size()).toLongLong(&number);
        // kill() takes 0 and negative numbers as process groups, so they must not reach it.
        if (!number || pid <= 0)
            continue;
        // A process that exists, even one we may not signal, still owns it.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;
        // Reached when signal 0, which only tests for existence, found no such process.
        recovered += book.failClaim(claim.first, claim.second, why) ? 1 : 0;
    }
    return recovered;
}
