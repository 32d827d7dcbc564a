/*
 * Builds the gallery's picture and voice-note screens from sample data made in code. Small helpers
 * supply the messages, the bar heights and the photo; the builder functions put these into a
 * conversation preview, a page of bubbles, or a Navigator that already holds a conversation. The
 * sheet and viewer entries open their widget on top of that conversation and still return the
 * Navigator, since it is the root that holds both. States are set directly through setters, so
 * nothing has to be recorded or picked first.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/features/social/dm_attachment_sheet.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_recording_bar.h"
#include "app/features/social/media/dm_audio_message_bubble.h"
#include "app/features/social/media/dm_image_message_bubble.h"
#include "app/features/social/media/dm_image_viewer.h"
#include "app/features/social/media/dm_media_style.h"
#include "app/models/dm_message.h"
#include "packages/core/clock/clock.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Serves both as the sender of messages marked mine and as the user id given to
// DmChatScreen::preview; the two have to match for those messages to be the viewer's own.
const QString kMediaMe = QStringLiteral("me");

// A made-up photo: a dusk sky over two hills and a sun.
QImage galleryPicture(QSize size)
{
    // Shapes are placed by fractions of the size, so the scene fits other proportions. The sun
    // takes both radii from the height to stay round: at 1200 x 800 it has radius 96 around (780,
    // 440). The hills are centred below the lower edge, at y 880 and 920, so just their upper arcs
    // show. The sky goes first because it fills an image that starts uninitialised.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
    sky.setColorAt(0.6, QColor(0xE0, 0x7A, 0x5F));
    sky.setColorAt(1, QColor(0xF2, 0xCC, 0x8F));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE8, 0xA3));
    p.drawEllipse(QPointF(size.width() * 0.65, size.height() * 0.55), size.height() * 0.12, size.height() * 0.12);
    p.setBrush(QColor(0x3D, 0x40, 0x5B));
    p.drawEllipse(QPointF(size.width() * 0.2, size.height() * 1.1), size.width() * 0.6, size.height() * 0.45);
    p.setBrush(QColor(0x26, 0x2A, 0x40));
    p.drawEllipse(QPointF(size.width() * 0.9, size.height() * 1.15), size.width() * 0.55, size.height() * 0.4);
    return image;
}

// n becomes the message id ("v1", "v2"), so it must differ within a conversation. The time is
// counted back in milliseconds and then scaled to microseconds: 40 minutes subtracts 2,400,000 ms
// before the multiplication by 1000.
DMMessage mediaMessage(int n, bool mine, qint64 minutesAgo, const QString& content)
{
    DMMessage m;
    m.messageId = QStringLiteral("v%1").arg(n);
    m.channelId = QStringLiteral("ch-maya");
    m.senderId = mine ? kMediaMe : QStringLiteral("partner-maya");
    m.content = content;
    m.createdAt = IsoDateTime::fromMicrosecondsSinceEpoch(
        (Clock::instance().nowMs() - minutesAgo * 60'000) * 1000, IsoDateTime::Zone::Local);
    return m;
}

// Gives 30 comma-separated heights from 0.20 to 0.95, without brackets, so the text fits into a
// JSON array and can also be split back into numbers. The seed shifts the sine: seed 1 starts at
// 0.2 + 0.75 * |sin(0.55)|, written 0.59.
QString galleryWaveform(int seed)
{
    QStringList bars;
    for (int i = 0; i < 30; ++i)
        bars << QString::number(0.2 + 0.75 * std::abs(std::sin((i + seed) * 0.55)), 'f', 2);
    return bars.join(QLatin1Char(','));
}

// A conversation with voice notes, recording the next one.
DmChatScreen* galleryRecording()
{
    DmChatScreen::Args args;
    args.channelId = QStringLiteral("ch-maya");
    args.contactName = QStringLiteral("Maya");
    args.channelArn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/ch-maya");
    // A voice note is ordinary message content: the __AUDIO__ prefix, then JSON. The adjacent raw
    // strings join into one object before arg() fills %1, and the brackets around it make the
    // waveform an array.
    auto* screen = DmChatScreen::preview(args,
        { mediaMessage(1, false, 40, QStringLiteral("Did you hear the thunder last night?")),
            mediaMessage(2, false, 39,
                QStringLiteral(
                    R"(__AUDIO__{"audio_url":"https://media.talvio.app/a.m4a","duration_seconds":14,)"
                    R"("transcript":"It was so loud the whole building shook, and then the lights went out for about twenty minutes.",)"
                    R"("waveform":[%1]})")
                    .arg(galleryWaveform(1))),
            mediaMessage(3, true, 20,
                QStringLiteral(R"(__AUDIO__{"audio_url":"https://media.talvio.app/b.m4a","duration_seconds":6,)"
                               R"("transcript":"Slept right through it!","waveform":[%1]})")
                    .arg(galleryWaveform(7))) },
        kMediaMe);
    screen->recordingBar()->show();
    // Hides the input's whole parent, not just the text field, so everything in that container
    // gives way to the recording bar.
    screen->input()->parentWidget()->hide();
    screen->recordingBar()->setElapsedSeconds(7);
    screen->recordingBar()->setLevel(0.65);
    return screen;
}

// Both bubbles in each of their states on the page.
QWidget* galleryBubbles()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, TalvioTheme::scaffoldBg());
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(12);
    const DmMediaStyle style = DmMediaStyle::current();
    const auto note = [&](bool mine, int seconds, const QString& transcript, int seed) {
        QList<double> bars;
        for (const QString& bar : galleryWaveform(seed).split(QLatin1Char(',')))
            bars << bar.toDouble();
        auto* bubble = new DmAudioMessageBubble(
            QStringLiteral("https://media.talvio.app/n.m4a"), seconds, transcript, bars, mine, page);
        // The height depends on how the transcript wraps, so it is computed for the very width
        // that is fixed here.
        bubble->setFixedSize(style.noteMaxWidth, bubble->heightForWidth(style.noteMaxWidth));
        column->addWidget(bubble, 0, mine ? Qt::AlignRight : Qt::AlignLeft);
    };
    note(false, 9, QStringLiteral("Running five minutes late, save me a seat by the window please!"), 2);
    note(true, 72,
        QStringLiteral("No rush at all. I got us the corner table, and the pianist is taking requests "
                       "tonight, so think of a song."),
        5);
    note(false, 3, {}, 9);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* wide = new DmImageMessageBubble(QStringLiteral("https://media.talvio.app/p.jpg"), 1200, 800, false, page);
    wide->setPicture(galleryPicture(QSize(1200, 800)));
    auto* broken = new DmImageMessageBubble(QStringLiteral("https://media.talvio.app/q.jpg"), 1200, 800, true, page);
    // A null image is passed on purpose, for the state without a usable picture. That differs from
    // the loading bubble below, which gets no setPicture call and so stays as constructed.
    broken->setPicture({});
    column->addWidget(wide, 0, Qt::AlignLeft);
    column->addWidget(broken, 0, Qt::AlignRight);
    auto* loading = new DmImageMessageBubble(QStringLiteral("https://media.talvio.app/r.jpg"), 1600, 400, true, page);
    column->addWidget(loading, 0, Qt::AlignRight);
    column->addStretch();
    return page;
}

Navigator* galleryOverConversation()
{
    auto* navigator = new Navigator;
    DmChatScreen::Args args;
    args.channelId = QStringLiteral("ch-maya");
    args.contactName = QStringLiteral("Maya");
    args.channelArn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/ch-maya");
    navigator->push(DmChatScreen::preview(
        args, { mediaMessage(1, false, 30, QStringLiteral("Send me a picture of the view!")) }, kMediaMe));
    return navigator;
}

} // namespace

// Voice notes: a conversation recording one, and the bubbles of notes and pictures.
GALLERY_SCREEN("dm-voice-recording", QSize(420, 860), [] { return galleryRecording(); });
GALLERY_SCREEN("dm-media-bubbles", QSize(420, 1000), [] { return galleryBubbles(); });

// Pictures: the attachment sheet and the full-screen viewer.
GALLERY_SCREEN("dm-attachment-sheet", QSize(420, 860), [] {
    Navigator* navigator = galleryOverConversation();
    // The sheet opens on the current screen, so the conversation has to be pushed before this
    // call.
    DmAttachmentSheet::show(navigator->currentScreen());
    return navigator;
});
GALLERY_SCREEN("dm-image-viewer", QSize(420, 860), [] {
    Navigator* navigator = galleryOverConversation();
    PopupRouteOptions options;
    options.barrierColor = DmMediaStyle::current().viewerBarrier;
    navigator->pushPopup(new DmImageViewer(galleryPicture(QSize(1200, 800)), {}), options);
    return navigator;
});
