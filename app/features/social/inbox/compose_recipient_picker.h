#pragma once

#include "app/features/social/inbox/compose_recipients.h"
#include "app/features/social/inbox/dm_inbox_style.h"

#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ComposeRecipientListView;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The sheet of a new message, 65 % of the window high: "New Message" with the number selected,
// "Next" once someone is selected, a chip per selected person (its cross deselects), a search
// field and the people, each tapped in or out of the selection.
class ComposeRecipientPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeightShare = 0.65;

    explicit ComposeRecipientPicker(QList<ComposeRecipient> recipients, QWidget* parent = nullptr);

    // Shows the picker over context's navigator; the people selected when "Next" was pressed
    // (in the list's order), none when it was dismissed.
    static QCoro::Task<std::optional<QList<ComposeRecipient>>> show(
        QWidget* context, QList<ComposeRecipient> recipients);

    void toggleSelection(const QString& id);
    // The people whose name contains the query, all of them without one.
    QList<ComposeRecipient> filtered() const;
    // The selected people in the list's order.
    QList<ComposeRecipient> selectedRecipients() const;
    // Closes the sheet with the selection.
    void next();

    QString title() const;
    QLineEdit* searchField() const { return m_field; }
    QPushButton* nextButton() const { return m_next; }
    ComposeRecipientListView* list() const { return m_list; }
    // The chips' names, in order.
    QStringList chipNames() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    DmInboxStyle m_style;
    QList<ComposeRecipient> m_recipients;
    QSet<QString> m_selected;
    QString m_query;
    QLabel* m_title;
    QPushButton* m_next;
    QScrollArea* m_chipArea;
    QWidget* m_chips;
    QHBoxLayout* m_chipRow;
    QLineEdit* m_field;
    ComposeRecipientListView* m_list;
};
