#pragma once

#include "app/features/social/inbox/compose_recipients.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// "Name Your Group": the number of members and a field whose hint is the default name. "Create"
// gives the field's trimmed text, or the default name when it is empty; "Cancel" gives none.
class GroupNameDialog {
public:
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, QList<ComposeRecipient> recipients);
};
