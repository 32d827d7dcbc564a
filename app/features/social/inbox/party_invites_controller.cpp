/*
 * Turns the user's direct message channels into a list of party invites and holds that list for a
 * view to draw. A load runs strictly in order: token, channels, user id, parsing and sorting,
 * party statuses, and only then does the finished list replace m_items. Joining runs beside it and
 * shares no data with it but the changed() signal, which tells the view to read the getters again.
 * Both are coroutines that may outlive the controller, so each holds a QPointer to it and tests
 * that after a wait before it touches a member.
 */
#include "app/features/social/inbox/party_invites_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/models/dm_message.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/party_service.h"
#include "app/utils/wire_json.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// The text of key into target; false when it is present with another type.
bool readInviteText(const Json& payload, const char* key, QString& target)
{
    const auto it = payload.find(key);
    // A missing or null key counts as read and leaves target alone, so the defaults of
    // PartyInviteItem stand: an invite without "intent" stays "make_friends".
    if (it == payload.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    target = it->get<QString>();
    return true;
}

bool readInviteInteger(const Json& payload, const char* key, qint64& target)
{
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return true;
    // A number written with a decimal point, such as 3.0, is a floating point value to the parser
    // and is turned down here too.
    if (!it->is_number_integer())
        return false;
    target = it->get<qint64>();
    return true;
}

} // namespace

std::optional<PartyInviteItem> PartyInviteItem::read(const DMChannel& channel, const std::optional<QString>& myUserId)
{
    const QLatin1String prefix(DMMessage::kPartyInvitePrefix);
    if (!channel.lastMessage || !channel.lastMessage->content.startsWith(prefix))
        return std::nullopt;
    // What follows the prefix is the JSON payload. tryParse() gives an optional, so broken text
    // ends as "no invite" and the other channels are still read.
    const std::optional<Json> payload = WireJson::tryParse(channel.lastMessage->content.mid(prefix.size()).toUtf8());
    if (!payload || !payload->is_object())
        return std::nullopt;
    PartyInviteItem item;
    // The first key of a wrong type drops the whole invite; a half-filled item never leaves this
    // method.
    if (!readInviteText(*payload, "party_id", item.partyId) || !readInviteText(*payload, "intent", item.intent)
        || !readInviteText(*payload, "inviter_name", item.inviterName)
        || !readInviteInteger(*payload, "member_count", item.memberCount)
        || !readInviteInteger(*payload, "max_size", item.maxSize))
        return std::nullopt;
    item.channel = channel;
    // Without a known user id no invite counts as the user's own.
    item.isMine = myUserId && channel.lastMessage->senderId == *myUserId;
    item.timestamp = channel.lastMessageAt;
    return item;
}

QString PartyInviteItem::emoji() const
{
    if (intent == QLatin1String("bible_study"))
        return QStringLiteral("📖");
    if (intent == QLatin1String("emotional_support"))
        return QStringLiteral("🙏");
    return QStringLiteral("🤝");
}

QString PartyInviteItem::intentLabel() const
{
    if (intent == QLatin1String("bible_study"))
        return QStringLiteral("Bible Study");
    if (intent == QLatin1String("emotional_support"))
        return QStringLiteral("Prayer & Support");
    return QStringLiteral("Fellowship");
}

QString PartyInviteItem::statusBadge() const
{
    if (isActive())
        return QStringLiteral("Active");
    if (hasEnded())
        return QStringLiteral("Ended");
    // Reached for "unknown", which an item holds until a status arrives, and for a status that
    // neither isActive() nor hasEnded() knows.
    return QStringLiteral("Checking...");
}

PartyInvitesController::PartyInvitesController(QObject* parent)
    : QObject(parent)
{
}

void PartyInvitesController::start()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("party_invites_screen_opened"));
    // The returned task is dropped on purpose: a QCoro task starts running when it is called and
    // goes on without its handle.
    loadInvites();
}

QCoro::Task<> PartyInvitesController::loadInvites()
{
    QPointer<PartyInvitesController> self(this);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        // Leaving early must still clear the loading flag and signal, or the view would stay on
        // its loading page. m_items is not touched, so an earlier list remains.
        if (!token) {
            m_isLoading = false;
            emit changed();
            co_return;
        }
        const ApiResponse<GetChannelsResponse> response = co_await DMService::instance().getChannels(*token);
        if (!self)
            co_return;
        if (!response.success() || !response.data()) {
            m_isLoading = false;
            emit changed();
            co_return;
        }
        // The id serves only to set isMine; when there is none, the invites are still listed.
        const std::optional<QString> myId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        QList<PartyInviteItem> items;
        for (const DMChannel& channel : response.data()->channels) {
            if (std::optional<PartyInviteItem> item = PartyInviteItem::read(channel, myId))
                items << std::move(*item);
        }
        // Without a time an invite goes last.
        std::stable_sort(items.begin(), items.end(), [](const PartyInviteItem& a, const PartyInviteItem& b) {
            // A missing time becomes 0, the epoch, which sorts below present-day times. Invites
            // with equal times keep the order of the channel list, because the sort is stable.
            const qint64 x = a.timestamp ? a.timestamp->microsecondsSinceEpoch() : 0;
            const qint64 y = b.timestamp ? b.timestamp->microsecondsSinceEpoch() : 0;
            return x > y;
        });
        // Every status at once; the list shows when all have answered.
        std::vector<std::pair<int, QCoro::Task<std::optional<Json>>>> asks;
        // The index travels with its task since items without a party id are skipped: of items 0,
        // 1 and 2 with no id on 1, the tasks belong to 0 and 2. items must therefore not be
        // reordered from here on.
        for (int i = 0; i < items.size(); ++i) {
            if (!items[i].partyId.isEmpty())
                asks.emplace_back(i, PartyService::getPartyStatus(items[i].partyId, *token));
        }
        // The requests are already under way, so waiting for them one by one takes about as long
        // as the slowest. An exception from one of them ends the load in the catch below, with
        // m_items unchanged.
        for (auto& [index, ask] : asks) {
            const std::optional<Json> answer = co_await std::move(ask);
            if (!self)
                co_return;
            // No usable answer leaves this item at "unknown" while the others still get their
            // status.
            if (!answer || !answer->is_object())
                continue;
            const auto status = answer->find("status");
            if (status != answer->end() && status->is_string())
                items[index].status = status->get<QString>();
        }
        // Replaced in one step, so a view that draws during the waits sees the whole former list.
        // The loading flag is not raised by a reload, which keeps the old cards on show meanwhile.
        m_items = std::move(items);
        m_isLoading = false;
        emit changed();
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading party invites: " + QString::fromUtf8(error.what());
        if (self) {
            m_isLoading = false;
            emit changed();
        }
    }
}

// The item is taken by value because setJoining() makes the view rebuild its cards, and the
// coroutine needs the data long after the card that passed it is gone.
QCoro::Task<> PartyInvitesController::join(PartyInviteItem item)
{
    if (item.partyId.isEmpty())
        co_return;
    QPointer<PartyInvitesController> self(this);
    const QString partyId = item.partyId;
    // Signals before the first wait, so the card can show the joining state at once.
    setJoining(partyId, true);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        if (token) {
            const std::optional<Json> joined = co_await PartyService::joinParty(partyId, *token);
            if (!self)
                co_return;
            // Without an answer there is no event and no lobby; the mark is just taken off below.
            if (joined) {
                MixpanelAnalyticsService::instance().track(QStringLiteral("party_invite_accepted"),
                    QVariantMap { { QStringLiteral("party_id"), partyId }, { QStringLiteral("intent"), item.intent },
                        { QStringLiteral("source"), QStringLiteral("party_invites_screen") } });
                emit openLobby(item.intent, partyId);
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error accepting party invite: " + QString::fromUtf8(error.what());
    }
    // Reached after success, a missing token and a caught exception alike, so the mark does not
    // stick. The pointer is tested again because a slot on openLobby() may have destroyed the
    // controller.
    if (self)
        setJoining(partyId, false);
}

void PartyInvitesController::showLoaded(QList<PartyInviteItem> items)
{
    m_items = std::move(items);
    m_isLoading = false;
    emit changed();
}

void PartyInvitesController::setJoining(const QString& partyId, bool joining)
{
    // A repeated call changes nothing and sends no signal, which spares the view a rebuild. The
    // mark is kept per party id, so two invites to one party show it together.
    if (joining == m_joining.contains(partyId))
        return;
    if (joining)
        m_joining.insert(partyId);
    else
        m_joining.remove(partyId);
    emit changed();
}
