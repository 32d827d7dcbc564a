#pragma once

#include <QString>

#include <stdexcept>

// A refusal of the backend that a remote data source raises: its text reads "Exception: " and
// the message.
class RemoteDataException : public std::runtime_error {
public:
    explicit RemoteDataException(const QString& message)
        : std::runtime_error(("Exception: " + message).toStdString())
    {
    }
};
