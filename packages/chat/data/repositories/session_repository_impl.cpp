/*
 * Awaits the data source's new session and converts it, turning an exception from either step into
 * a network failure.
 */
#include "packages/chat/data/repositories/session_repository_impl.h"

#include "packages/chat/data/repositories/error_text.h"

SessionRepositoryImpl::SessionRepositoryImpl(std::shared_ptr<SessionRemoteDataSource> remoteDataSource)
    : m_remoteDataSource(std::move(remoteDataSource))
{
}

QCoro::Task<Result<Session>> SessionRepositoryImpl::createDailySession(QString userId)
{
    // The local copy keeps the data source alive while the coroutine is suspended.
    const std::shared_ptr<SessionRemoteDataSource> source = m_remoteDataSource;
    QString error;
    try {
        QCoro::Task<SessionDTO> creating = source->createDailySession(userId);
        const SessionDTO record = co_await creating;
        co_return Result<Session>::success(record.toDomain());
    } catch (...) {
        // currentErrorText rethrows the current exception, so it can only be called within the
        // handler.
        error = currentErrorText();
    }
    co_return Result<Session>::failure(Failure::network(QStringLiteral("Failed to create daily session: ") + error));
}
