/*
 * Clips a content widget to a rounded rectangle and keeps a second child above it for the border
 * and extra painting. Both children are fitted to the frame on each resize, when the mask is
 * rebuilt too.
 */
#include "app/features/call/views/call_clip_frame.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The layer above the framed view: the border and whatever the frame paints over it.
class CallClipFrameOver : public QWidget {
public:
    CallClipFrameOver(const CallClipFrame::Look& look, QWidget* parent)
        : QWidget(parent)
        , m_look(look)
    {
        // Lets clicks through to the content underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_look.paintOver)
            m_look.paintOver(painter, QRectF(rect()));
        if (m_look.borderWidth > 0) {
            // A pen is centred on its path, so the path moves in by half the width: border 4 and
            // radius 12 draw at radius 10, with the outer edge at 12.
            const double half = m_look.borderWidth / 2;
            painter.setPen(QPen(m_look.border, m_look.borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half),
                std::max(0.0, m_look.radius - half), std::max(0.0, m_look.radius - half));
        }
    }

private:
    // Refers to the frame's own look, so it must not paint after the frame is gone.
    const CallClipFrame::Look& m_look;
};

} // namespace

CallClipFrame::CallClipFrame(QWidget* content, Look look, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_look(std::move(look))
{
    m_content->setParent(this);
    m_over = new CallClipFrameOver(m_look, this);
    m_over->raise();
}

void CallClipFrame::resizeEvent(QResizeEvent*)
{
    m_content->setGeometry(rect());
    m_over->setGeometry(rect());
    m_over->raise();
    if (m_look.radius > 0 && !size().isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}
