/*
 * Turns one-shot qtkeychain jobs into awaitable calls. Read, write and remove each build a fresh
 * job for the service, set its key, await it through runKeychainJob and map its error with
 * answerOf. Keychain errors come back as an outcome plus text in the Answer, so callers check the
 * outcome rather than catch exceptions.
 */
#include "host/plugins/keyring.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <QTimer>

#include <memory>

namespace {

// Starts the job once the caller waits for it (a job may finish inside start()) and owns it until
// its result has been read.
QCoro::Task<std::unique_ptr<QKeychain::Job>> runKeychainJob(QKeychain::Job* job)
{
    std::unique_ptr<QKeychain::Job> owned(job);
    // A QKeychain job deletes itself after finishing by default; that would leave the unique_ptr
    // owning a dead object.
    job->setAutoDelete(false);
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return owned;
}

Keyring::Answer answerOf(const QKeychain::Job& job)
{
    Keyring::Answer answer;
    answer.error = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
        answer.outcome = Keyring::Outcome::done;
        break;
    case QKeychain::EntryNotFound:
        answer.outcome = Keyring::Outcome::notFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        answer.outcome = Keyring::Outcome::unavailable;
        break;
    // Refusals such as AccessDenied or CouldNotDeleteEntry land here: a back-end was there and
    // said no.
    default:
        answer.outcome = Keyring::Outcome::failed;
        break;
    }
    return answer;
}

} // namespace

QtKeychainKeyring::QtKeychainKeyring(QString serviceName)
    : m_serviceName(std::move(serviceName))
{
}

QCoro::Task<Keyring::Answer> QtKeychainKeyring::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_serviceName);
    job->setKey(key);
    // done owns the job until the coroutine returns, which keeps the raw job pointer valid for the
    // reads below.
    const auto done = co_await runKeychainJob(job);
    Answer answer = answerOf(*job);
    // value stays unset unless the read succeeded, so a stored empty string differs from a missing
    // entry.
    if (answer.outcome == Outcome::done)
        answer.value = job->textData();
    co_return answer;
}

QCoro::Task<Keyring::Answer> QtKeychainKeyring::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(m_serviceName);
    job->setKey(key);
    job->setTextData(value);
    const auto done = co_await runKeychainJob(job);
    co_return answerOf(*job);
}

QCoro::Task<Keyring::Answer> QtKeychainKeyring::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_serviceName);
    job->setKey(key);
    const auto done = co_await runKeychainJob(job);
    co_return answerOf(*job);
}
