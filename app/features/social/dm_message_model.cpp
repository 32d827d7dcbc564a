/*
 * Keeps a conversation sorted by creation time and exposes the messages that match the search as
 * rows. m_rows holds indices into m_messages, while m_revisions, m_cards and, once a search has
 * been made, m_lowered run parallel to m_messages and must be changed together with it. Loads,
 * merges and removals work inside a model reset that ends with refreshIndexes and rebuildRows; an
 * append at the end or an edit in place sends narrower signals. Every content change takes a new
 * number from the counter m_revision, which row() turns into the revision that tells whether a
 * cached height still holds.
 */
#include "app/features/social/dm_message_model.h"

#include "app/features/social/dm_conversation_rules.h"
#include "app/models/dm_content.h"

#include <algorithm>

namespace {

// Every card, notice and answer starts with "__": plain messages skip the parsing.
bool dmIsMarked(const DMMessage& message)
{
    return message.content.startsWith(QLatin1String("__"));
}

bool dmIsCard(const DMMessage& message)
{
    if (!dmIsMarked(message))
        return false;
    const DMContentKind kind = DMContent::kindOf(message.content);
    return kind == DMContentKind::partyInvite || kind == DMContentKind::clipRequest;
}

} // namespace

DmMessageModel::DmMessageModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int DmMessageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DmMessageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DMMessage& message = m_messages[m_rows[index.row()]];
    if (role == Qt::DisplayRole)
        return message.content;
    if (role == Qt::UserRole)
        return message.messageId;
    return {};
}

// The message pointer leads into m_messages and is good only until the list next changes. A row
// out of range gives a Row with a null message.
DmMessageModel::Row DmMessageModel::row(int row) const
{
    Row result;
    if (row < 0 || row >= m_rows.size())
        return result;
    const int index = m_rows[row];
    const DMMessage& message = m_messages[index];
    result.message = &message;
    result.own = m_currentUserId && message.isFromMe(*m_currentUserId);
    // The neighbours are the rows shown, not the messages stored, so under a search the time label
    // and avatar follow the filtered list.
    result.showTime = row == 0 || shouldShowTimestampReal(m_messages[m_rows[row - 1]], message);
    const DMMessage* next = row + 1 < m_rows.size() ? &m_messages[m_rows[row + 1]] : nullptr;
    result.showAvatar = !result.own && shouldShowAvatarReal(message, next);
    // A card also carries the shared counter in its upper half, because its drawing depends on
    // state outside the message. Example: a message stamped 7 while the counter is 12 has revision
    // 7 if plain, and 7 plus 12 shifted by 32 bits if a card. Raising the counter to 13 then
    // outdates the card but not the plain message.
    result.revision = m_revisions[index] + (m_cards[index] ? m_revision << 32 : 0);
    return result;
}

std::optional<DMMessage> DmMessageModel::message(const QString& messageId) const
{
    const QHash<QString, int>& ids = indexById();
    const auto found = ids.constFind(messageId);
    if (found == ids.constEnd())
        return std::nullopt;
    return m_messages[*found];
}

// Gives -1 both for an unknown id and for a message the search hides.
int DmMessageModel::rowOf(const QString& messageId) const
{
    const QHash<QString, int>& ids = indexById();
    const auto found = ids.constFind(messageId);
    return found == ids.constEnd() ? -1 : int(m_rows.indexOf(*found));
}

void DmMessageModel::setCurrentUserId(std::optional<QString> userId)
{
    // Side and avatar of any row may depend on the user, hence a reset; the filter does not, so
    // m_rows stays.
    beginResetModel();
    m_currentUserId = std::move(userId);
    endResetModel();
}

void DmMessageModel::setLocal(bool local)
{
    m_local = local;
}

// The messages must come oldest first, since they are not sorted here and insertionIndex relies on
// that order. Party states and answers given here are kept.
void DmMessageModel::setMessages(QList<DMMessage> messages)
{
    beginResetModel();
    m_messages = std::move(messages);
    m_lowered.clear();
    m_keepLowered = false;
    // Emptied so that refreshIndexes sees the sizes differ and fills both lists anew. The counter
    // itself goes on, so a message that comes back does not get an old revision again.
    m_revisions.clear();
    m_cards.clear();
    m_clipAnswerSenders.clear();
    refreshIndexes();
    rebuildRows();
    endResetModel();
}

int DmMessageModel::merge(const QList<DMMessage>& messages)
{
    // New messages are set aside and inserted after this loop, because an insertion would shift
    // the indices that ids still refers to. If a new id occurs twice in the batch, its first copy
    // is taken.
    beginResetModel();
    // Those listed already take the stored version; the rest go in at their place.
    QList<DMMessage> fresh;
    QSet<QString> seen;
    const QHash<QString, int>& ids = indexById();
    for (const DMMessage& message : messages) {
        const auto found = ids.constFind(message.messageId);
        if (found == ids.constEnd()) {
            if (!seen.contains(message.messageId)) {
                seen.insert(message.messageId);
                fresh.append(message);
            }
            continue;
        }
        m_messages[*found] = message;
        if (m_keepLowered)
            m_lowered[*found] = message.content.toLower();
        m_revisions[*found] = ++m_revision;
        m_cards[*found] = dmIsCard(message);
        noteClipAnswer(message);
    }
    // Stays true only if each new message went to the very end. With messages from times 10 and 20
    // listed, adding 30 and then 40 keeps it true; adding 15, or 40 before 30, makes it false.
    bool atEnd = true;
    for (const DMMessage& message : std::as_const(fresh)) {
        const int at = insertionIndex(message);
        atEnd = atEnd && at == m_messages.size();
        m_messages.insert(at, message);
        if (m_keepLowered)
            m_lowered.insert(at, message.content.toLower());
        m_revisions.insert(at, ++m_revision);
        m_cards.insert(at, dmIsCard(message));
        noteClipAnswer(message);
    }
    refreshIndexes();
    rebuildRows();
    endResetModel();
    const int added = int(fresh.size());
    // Sent after the reset has ended, so receivers see the new rows. The count includes messages
    // the search hides.
    if (added > 0)
        emit messagesAdded(added, atEnd);
    return added;
}

bool DmMessageModel::addLive(const DMMessage& message)
{
    if (indexById().contains(message.messageId))
        return false;
    const int at = insertionIndex(message);
    // A message that arrives out of order shifts later indices, so it takes the full path through
    // merge, which also emits messagesAdded.
    if (at != m_messages.size()) {
        merge({ message });
        return true;
    }
    m_messages.append(message);
    if (m_keepLowered)
        m_lowered.append(message.content.toLower());
    m_revisions.append(++m_revision);
    m_cards.append(dmIsCard(message));
    // Keeps the look-up current, so a run of live messages does not rebuild it each time.
    if (!m_indexStale)
        m_indexById.insert(message.messageId, at);
    noteClipAnswer(message);
    if (matches(at)) {
        const int row = int(m_rows.size());
        // Views count rows by m_rows, so the append to m_messages above is not visible to them
        // until this insertion.
        beginInsertRows({}, row, row);
        m_rows.append(at);
        endInsertRows();
        // The row before may have lost its avatar.
        if (row > 0)
            emit dataChanged(index(row - 1), index(row - 1));
    }
    emit messagesAdded(1, true);
    return true;
}

// The change must leave the id and the creation time alone: neither the look-up by id nor the
// order of the messages is redone here.
bool DmMessageModel::update(const QString& messageId, const std::function<void(DMMessage&)>& change)
{
    const QHash<QString, int>& ids = indexById();
    const auto found = ids.constFind(messageId);
    if (found == ids.constEnd())
        return false;
    const int at = *found;
    change(m_messages[at]);
    if (m_keepLowered)
        m_lowered[at] = m_messages[at].content.toLower();
    m_revisions[at] = ++m_revision;
    m_cards[at] = dmIsCard(m_messages[at]);
    noteClipAnswer(m_messages[at]);
    const int row = int(m_rows.indexOf(at));
    if (row >= 0)
        emit dataChanged(index(row), index(row));
    return true;
}

bool DmMessageModel::remove(const QString& messageId)
{
    const QHash<QString, int>& ids = indexById();
    const auto found = ids.constFind(messageId);
    if (found == ids.constEnd())
        return false;
    const int at = *found;
    // Removal shifts the index of every later message, so the look-up and m_rows are both made
    // anew.
    beginResetModel();
    m_messages.removeAt(at);
    if (m_keepLowered)
        m_lowered.removeAt(at);
    m_revisions.removeAt(at);
    m_cards.removeAt(at);
    refreshIndexes();
    rebuildRows();
    endResetModel();
    return true;
}

void DmMessageModel::setSearchQuery(const QString& query)
{
    const QString lowered = query.toLower();
    // Compared after lower-casing, so going from "hi" to "Hi" causes no reset.
    if (lowered == m_query)
        return;
    beginResetModel();
    m_query = lowered;
    rebuildRows();
    endResetModel();
}

void DmMessageModel::setPartyStatus(const QString& partyId, const QString& status)
{
    m_partyStatus.insert(partyId, status);
    touchAll();
}

std::optional<QString> DmMessageModel::partyStatus(const QString& partyId) const
{
    const auto found = m_partyStatus.constFind(partyId);
    return found == m_partyStatus.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void DmMessageModel::setDeclinedPartyIds(QSet<QString> partyIds)
{
    m_declinedPartyIds = std::move(partyIds);
    touchAll();
}

void DmMessageModel::addDeclinedPartyId(const QString& partyId)
{
    m_declinedPartyIds.insert(partyId);
    touchAll();
}

// The order of the checks matters. An invitation without a readable party id counts as ended, and
// one whose status is unknown or still loading as waiting. A declined invitation shows as declined
// only while the party is in its lobby; after that it is ended like any other.
DmPartyInviteState DmMessageModel::partyInviteState(const DMMessage& invite, bool own) const
{
    if (own)
        return DmPartyInviteState::sent;
    const QString partyId = DMPartyInvite::read(invite.content).value_or(DMPartyInvite {}).partyId;
    if (partyId.isEmpty())
        return DmPartyInviteState::ended;
    const std::optional<QString> status = partyStatus(partyId);
    if (!status || *status == QLatin1String("loading"))
        return DmPartyInviteState::waiting;
    if (*status != QLatin1String("lobby"))
        return DmPartyInviteState::ended;
    return m_declinedPartyIds.contains(partyId) ? DmPartyInviteState::declined : DmPartyInviteState::open;
}

void DmMessageModel::addAnsweredClipId(const QString& clipId)
{
    m_answeredHere.insert(clipId);
    touchAll();
}

// An answer sent by the requester does not count. With a request from u1, the senders {u1} give
// false and {u1, u2} give true. An answer noted through addAnsweredClipId counts at once, before
// any message for it is listed.
bool DmMessageModel::isClipRequestAnswered(const DMMessage& request) const
{
    const QString clipId = DMClipRequest::read(request.content).value_or(DMClipRequest {}).clipId;
    if (clipId.isEmpty())
        return false;
    if (m_answeredHere.contains(clipId))
        return true;
    const QSet<QString> senders = m_clipAnswerSenders.value(clipId);
    return std::any_of(senders.begin(), senders.end(), [&](const QString& s) { return s != request.senderId; });
}

// Callers wrap this in a model reset. The lower-cased texts have to exist before matches reads
// them. Example: the query "hi" over "Hi", "yo" and "this" gives m_rows 0 and 2.
void DmMessageModel::rebuildRows()
{
    if (!m_query.isEmpty())
        lowerAll();
    m_rows.clear();
    m_rows.reserve(m_messages.size());
    for (int i = 0; i < m_messages.size(); ++i) {
        if (matches(i))
            m_rows.append(i);
    }
}

void DmMessageModel::refreshIndexes()
{
    // The sizes differ after setMessages has cleared the lists; merge and remove keep them in
    // step, so their messages hold on to their revisions. The loop appends for every message and
    // so needs both lists empty.
    if (m_revisions.size() != m_messages.size()) {
        m_revisions.reserve(m_messages.size());
        m_cards.reserve(m_messages.size());
        for (const DMMessage& message : std::as_const(m_messages)) {
            m_revisions.append(++m_revision);
            m_cards.append(dmIsCard(message));
            noteClipAnswer(message);
        }
    }
    // Made at the next look-up by id, so a load leaves it to the first live message or edit.
    m_indexById.clear();
    m_indexStale = true;
}

// Builds the map on demand, even from const methods, which is why its members are mutable. The
// reference is to the member itself, so indices read from it hold only until messages are inserted
// or removed.
const QHash<QString, int>& DmMessageModel::indexById() const
{
    if (m_indexStale) {
        m_indexById.reserve(m_messages.size());
        for (int i = 0; i < m_messages.size(); ++i)
            m_indexById.insert(m_messages[i].messageId, i);
        m_indexStale = false;
    }
    return m_indexById;
}

// Runs once per load; from then on each method that changes a message updates m_lowered too.
void DmMessageModel::lowerAll()
{
    if (m_keepLowered)
        return;
    m_lowered.clear();
    m_lowered.reserve(m_messages.size());
    for (const DMMessage& message : std::as_const(m_messages))
        m_lowered.append(message.content.toLower());
    m_keepLowered = true;
}

// Senders are kept in a set, so noting the same answer again when a page is merged changes
// nothing.
void DmMessageModel::noteClipAnswer(const DMMessage& message)
{
    if (!dmIsMarked(message))
        return;
    if (const std::optional<QString> clipId = DMContent::clipAnswerId(message.content); clipId && !clipId->isEmpty())
        m_clipAnswerSenders[*clipId].insert(message.senderId);
}

// Example: with times 10, 20, 20, 30 a message from 20 gets index 3, after its equals, so messages
// of the same time keep the order they arrived in. The search runs from the end and is short for
// recent messages.
int DmMessageModel::insertionIndex(const DMMessage& message) const
{
    // After every message created at the same time or before: usually the end.
    int at = int(m_messages.size());
    while (at > 0 && message.createdAt < m_messages[at - 1].createdAt)
        --at;
    return at;
}

// Raises the counter without giving any message a new stamp, so row() reports a new revision for
// cards alone. The signal still spans all rows, since it is not known here which cards are
// affected.
void DmMessageModel::touchAll()
{
    ++m_revision;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// The empty query is tested first because m_lowered may not have been filled; a non-empty one has
// been through rebuildRows, which fills it.
bool DmMessageModel::matches(int messageIndex) const
{
    return m_query.isEmpty() || m_lowered[messageIndex].contains(m_query);
}
