#pragma once

#include "packages/core/domain/entities/result.h"
#include "packages/core/domain/streams/event_stream.h"

#include <QCoro/QCoroTask>

// One application operation over one repository: given its parameters it answers a Result and
// never raises.
template <class Type, class Params> class UseCase {
public:
    virtual ~UseCase() = default;
    virtual QCoro::Task<Result<Type>> call(Params params) = 0;
};

// The same for an operation whose answer arrives as a stream of results.
template <class Type, class Params> class StreamUseCase {
public:
    virtual ~StreamUseCase() = default;
    virtual EventStream<Result<Type>> call(Params params) = 0;
};
