#pragma once

#include <QAbstractListModel>

class SessionsDrawerState;

// The drawer's rows as a list model: one per listed session, and while a further page loads one
// more row at the end that shows a spinner.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, TimeRole, CurrentRole, SpinnerRole };

    explicit SessionListModel(const SessionsDrawerState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Takes the state's rows anew.
    void refresh();
    bool hasSpinnerRow() const { return m_spinner; }

private:
    const SessionsDrawerState& m_state;
    int m_rows = 0;
    bool m_spinner = false;
};
