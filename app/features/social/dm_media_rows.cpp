/*
 * Supplies the bubbles of voice notes and pictures through two hooks set in the constructor: the
 * delegate asks sizeFor how much room a bubble needs, and the list asks widgetFor for the widget
 * itself. Both read the same message payload. Built bubbles are kept by message id, and a note
 * that changes height drops its cached height and has the list laid out again.
 */
#include "app/features/social/dm_media_rows.h"

#include "app/features/social/dm_message_delegate.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/media/dm_audio_message_bubble.h"
#include "app/features/social/media/dm_image_message_bubble.h"
#include "app/features/social/media/dm_media_rules.h"
#include "app/models/dm_message.h"

#include <cmath>

namespace {

// What a voice note's payload holds, absent keys read as empty.
struct NotePayload {
    QString audioUrl;
    int durationSeconds = 0;
    QString transcript;
    QList<double> waveform;
};

struct PicturePayload {
    QString imageUrl;
    std::optional<int> width;
    std::optional<int> height;
};

QString payloadText(const Json& payload, const char* key)
{
    const auto found = payload.find(key);
    return found != payload.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

std::optional<int> payloadWhole(const Json& payload, const char* key)
{
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    // The clamp brings the number within int's range before the cast, and fractions are cut: 12.9
    // gives 12 and 5e12 gives 1000000000. NaN and infinity count as absent.
    return std::isfinite(value) ? std::optional<int>(int(std::trunc(std::clamp(value, -1e9, 1e9)))) : std::nullopt;
}

NotePayload notePayload(const DMMessage& message)
{
    const Json payload = message.audioEventData().value_or(Json::object());
    // A negative duration is raised to 0, so -5 reads like a missing one.
    NotePayload note { payloadText(payload, "audio_url"),
        std::max(0, payloadWhole(payload, "duration_seconds").value_or(0)), payloadText(payload, "transcript"), {} };
    const auto bars = payload.find("waveform");
    if (bars != payload.end() && bars->is_array()) {
        // Entries that are not numbers are skipped, so the waveform can be shorter than the array.
        for (const Json& bar : *bars) {
            if (bar.is_number())
                note.waveform << bar.get<double>();
        }
    }
    return note;
}

PicturePayload picturePayload(const DMMessage& message)
{
    const Json payload = message.imageEventData().value_or(Json::object());
    return { payloadText(payload, "image_url"), payloadWhole(payload, "width"), payloadWhole(payload, "height") };
}

} // namespace

DmMediaRows::DmMediaRows(DmMessageListView* list, DmMessageDelegate* delegate)
    : QObject(list)
    , m_style(DmMediaStyle::current())
    , m_list(list)
    , m_delegate(delegate)
{
    m_delegate->setMediaSizer([this](const DMMessage& message, int available) { return sizeFor(message, available); });
    m_list->setRowWidgetFactory([this](const QModelIndex& index) { return widgetFor(index); });
}

QWidget* DmMediaRows::bubble(const QString& messageId) const
{
    return m_bubbles.value(messageId);
}

std::optional<QSize> DmMediaRows::sizeFor(const DMMessage& message, int available) const
{
    if (message.isImageMessage()) {
        const PicturePayload picture = picturePayload(message);
        return DmMediaRules::imageBubbleSize(picture.width, picture.height);
    }
    const int width = DmAudioMessageBubble::widthFor(m_style, available);
    // Once the bubble exists its own height counts, since its transcript may have been unfolded;
    // before that the height is worked out from the payload.
    if (auto* shown = qobject_cast<DmAudioMessageBubble*>(m_bubbles.value(message.messageId)))
        return QSize(width, shown->heightForWidth(width));
    return QSize(width, DmAudioMessageBubble::heightFor(m_style, width, notePayload(message).transcript, false));
}

// Whatever is not a picture is built as a voice note, so the list must ask for media rows only.
// The viewport owns each bubble as its Qt parent.
QWidget* DmMediaRows::widgetFor(const QModelIndex& index)
{
    const DmMessageModel::Row row = m_list->model()->row(index.row());
    if (!row.message)
        return nullptr;
    const DMMessage& message = *row.message;
    // The hash holds QPointers, so a bubble destroyed elsewhere reads as null and is built anew.
    if (QWidget* existing = m_bubbles.value(message.messageId))
        return existing;
    QWidget* widget = nullptr;
    if (message.isImageMessage()) {
        const PicturePayload picture = picturePayload(message);
        widget = new DmImageMessageBubble(picture.imageUrl, picture.width, picture.height, row.own, m_list->viewport());
    } else {
        NotePayload note = notePayload(message);
        auto* bubble = new DmAudioMessageBubble(note.audioUrl, note.durationSeconds, std::move(note.transcript),
            std::move(note.waveform), row.own, m_list->viewport());
        const QString id = message.messageId;
        connect(bubble, &DmAudioMessageBubble::heightChanged, this, [this, id] {
            // The old height has to go first, or the layout would find it in the cache and keep
            // the row as it was.
            m_delegate->forgetHeight(id);
            m_list->layoutNow();
        });
        widget = bubble;
    }
    m_bubbles.insert(message.messageId, widget);
    return widget;
}
