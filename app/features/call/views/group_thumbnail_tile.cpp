/*
 * Frames a small video tile and draws the name strip over it through the frame's paintOver
 * callback. The border is chosen once, in the constructor, from the active-speaker flag, and
 * resizeEvent keeps the frame as large as the widget.
 */
#include "app/features/call/views/group_thumbnail_tile.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/video_tile.h"

#include <QLinearGradient>
#include <QPainter>

GroupThumbnailTile::GroupThumbnailTile(
    const VideoTileConfig& config, const QVariantMap& participant, bool isActiveSpeaker, QWidget* parent)
    : QWidget(parent)
    , m_tile(new VideoTile(participant, false, config))
    , m_isActiveSpeaker(isActiveSpeaker)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // The name and microphone state are copied out and captured by value, so the callback needs
    // neither the tile nor this constructor's locals; a later change to the record does not reach
    // the label.
    const QString name = m_tile->record().name;
    const bool micOff = !m_tile->record().isMicOn;
    m_frame = new CallClipFrame(m_tile,
        { .radius = double(style.tileRadius),
            .border = isActiveSpeaker ? style.speakerBorder : style.tileBorder,
            .borderWidth = isActiveSpeaker ? style.speakerBorderWidth : style.tileBorderWidth,
            .paintOver =
                [name, micOff](QPainter& painter, const QRectF& box) {
                    const CallViewsStyle& style = CallViewsStyle::standard();
                    const QRectF shade(
                        box.left(), box.bottom() - style.nameShadeHeight, box.width(), style.nameShadeHeight);
                    QLinearGradient gradient(shade.topLeft(), shade.bottomLeft());
                    gradient.setColorAt(0, Qt::transparent);
                    gradient.setColorAt(1, style.nameShade);
                    painter.fillRect(shade, gradient);
                    double x = shade.left() + 8;
                    const double icon = 14;
                    // Trimmed more at the top than at the bottom, which centres the text 2 pixels
                    // below the middle of the shade, towards its darker end.
                    const QRectF line = shade.adjusted(0, 8, 0, -4);
                    if (micOff) {
                        CallIcons::paint(painter, QRectF(x, line.center().y() - icon / 2, icon, icon),
                            CallIcon::mic_off, style.micOffMark);
                        x += icon + 4;
                    }
                    painter.setFont(style.tileName.font());
                    painter.setPen(style.tileName.color);
                    const QFontMetricsF metrics(style.tileName.font());
                    // Leaves 8 pixels free at the right. In a box 160 wide the name gets 144
                    // pixels, or 126 once the mark and its gap have moved x by 18.
                    const QRectF text(x, line.top(), shade.right() - 8 - x, line.height());
                    // The width can turn negative in a very narrow tile, so it is held at 0 before
                    // the name is shortened.
                    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                        metrics.elidedText(name, Qt::ElideRight, std::max(0.0, text.width())));
                } },
        this);
}

void GroupThumbnailTile::resizeEvent(QResizeEvent*)
{
    m_frame->setGeometry(rect());
}
