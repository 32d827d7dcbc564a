#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The test accounts that see demo people (conversations, contacts, friend requests) where a new
// account would see nothing: the lower-cased e-mail addresses listed, separated by commas, in the
// environment variable TALVIO_TEST_ACCOUNTS. Read at run time and only in development builds;
// empty otherwise.
namespace TestAccounts {

QStringList emails();
bool contains(const std::optional<QString>& email);

} // namespace TestAccounts
