#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// Optional text as a column of test data. Declared here once: the test files of an area compile
// together in a unity build, where a second declaration would be a redefinition.
Q_DECLARE_METATYPE(std::optional<QString>)
