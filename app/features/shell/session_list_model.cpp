/*
 * Presents the state's filtered sessions to the list view. The row counts are a snapshot taken by
 * refresh(), whereas data() reads the rows live, so refresh() must follow each change of the
 * state's rows before the view reads again.
 */
#include "app/features/shell/session_list_model.h"

#include "app/features/shell/sessions_drawer_state.h"
#include "packages/core/clock/clock.h"

SessionListModel::SessionListModel(const SessionsDrawerState& state, QObject* parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
}

int SessionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows + (m_spinner ? 1 : 0);
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // With 20 sessions and the spinner, rows 0 to 19 are sessions and row 20 ends here.
    if (index.row() >= m_rows)
        return role == SpinnerRole ? QVariant(true) : QVariant();
    const SessionsDrawerState::Row& row = m_state.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        // The row's own title, "Untitled Chat" when the session has none to show.
        return row.displayTitle.isEmpty() ? QStringLiteral("Untitled Chat") : row.displayTitle;
    case TimeRole:
        return SessionsDrawerState::formatTimestamp(row.session.timestamp.value_or(0.0), Clock::instance().now());
    case CurrentRole:
        // Without the first check, a session lacking an id would equal an absent current id.
        return m_state.currentSessionId().has_value() && row.session.sessionId == m_state.currentSessionId();
    case SpinnerRole:
        return false;
    default:
        return {};
    }
}

void SessionListModel::refresh()
{
    beginResetModel();
    m_rows = static_cast<int>(m_state.rows().size());
    // Depends on the row count just taken; an empty list gets no spinner row, as the drawer has a
    // separate page for that.
    m_spinner = m_state.isLoading() && m_rows > 0;
    endResetModel();
}
