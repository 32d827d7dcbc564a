/*
 * Arranges two video views handed in from outside, choosing the arrangement once, in the
 * constructor, from the number of participants. The grid puts both views in framed tiles; the
 * one-on-one layout has a holder for the remote view and puts the local one either over it or in a
 * floating window. Sizes are settled in resizeEvent, which also makes that window the first time
 * it runs. The views are re-parented into their holders, so they go when the holders go.
 */
#include "app/features/call/views/video_layout_manager.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/draggable_pip_widget.h"

#include <QPainter>

namespace {

// A place for a view that may be missing; the view, when there is one, fills it.
class ManagerViewHolder : public QWidget {
public:
    ManagerViewHolder(QWidget* view, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_view(view)
    {
        // As the view's parent the holder also deletes it.
        if (m_view)
            m_view->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (m_view)
            m_view->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Shows as an empty place when there is no view, and around a view that does not cover it.
        painter.fillRect(rect(), CallViewsStyle::standard().layoutBackdrop);
    }

private:
    // Turns null when the view is destroyed elsewhere, so a later resize does not touch a dead
    // widget.
    QPointer<QWidget> m_view;
};

} // namespace

VideoLayoutManager::VideoLayoutManager(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
{
    // A view can stand in one place only: handed the same view for both, the remote place has it.
    QWidget* local = m_inputs.localVideoView == m_inputs.remoteVideoView ? nullptr : m_inputs.localVideoView;
    if (mode() == VideoLayoutMode::grid) {
        const CallViewsStyle& style = CallViewsStyle::standard();
        // Two tiles whatever the number of participants, local first, which puts it in the left
        // cell. A missing view still gets its tile, showing the backdrop.
        for (QWidget* view : { local, m_inputs.remoteVideoView }) {
            m_gridTiles << new CallClipFrame(new ManagerViewHolder(view),
                { .radius = double(style.tileRadius),
                    .border = style.tileBorder,
                    .borderWidth = style.tileBorderWidth },
                this);
        }
        return;
    }
    // Made before the local holder, because later siblings stack on top.
    m_remoteHolder = new ManagerViewHolder(m_inputs.remoteVideoView, this);
    if (!local)
        return;
    if (m_inputs.isViewSwapped) {
        auto* over = new ManagerViewHolder(local, this);
        // The name is how resizeEvent finds this holder again; no member points to it.
        over->setObjectName(QStringLiteral("localOver"));
        return;
    }
    // The window's size follows the screen's width, known once the layout is placed.
    m_pendingLocal = local;
}

QSizeF VideoLayoutManager::pipSize(double screenWidth)
{
    // 599 gives 100, 600 gives 130 and 900 gives 160. The height is four thirds of that, so 130
    // becomes about 173.3.
    const double width = screenWidth < 600 ? 100 : screenWidth < 900 ? 130 : 160;
    return QSizeF(width, width * 4 / 3);
}

QList<QRectF> VideoLayoutManager::gridCells(const QSizeF& area)
{
    const double gap = CallViewsStyle::standard().layoutGap;
    // Three gaps: left, middle and right. With a gap of 8 an area 424 wide gives cells of (424 -
    // 24) / 2 = 200, the second at x = 216. The height follows from the width, 200 / 0.75 = 266.7,
    // and not from the area's height.
    const double width = (area.width() - gap * 3) / 2;
    const double height = width / 0.75;
    return { QRectF(gap, gap, width, height), QRectF(gap * 2 + width, gap, width, height) };
}

void VideoLayoutManager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), CallViewsStyle::standard().layoutBackdrop);
}

void VideoLayoutManager::resizeEvent(QResizeEvent*)
{
    // The grid has no remote holder, so it must return before placeRemote, which uses that holder
    // unchecked.
    if (!m_gridTiles.isEmpty()) {
        const QList<QRectF> cells = gridCells(QSizeF(size()));
        for (int i = 0; i < m_gridTiles.size(); ++i)
            m_gridTiles[i]->setGeometry(cells[i].toRect());
        return;
    }
    placeRemote();
    if (m_pendingLocal) {
        // Measured on the whole window, not on this widget, and once: later resizes do not come
        // back here.
        const QSizeF size = pipSize(window()->width());
        m_pip = new DraggablePiPWidget(m_pendingLocal, { .width = size.width(), .height = size.height() }, this);
        // A child added to a parent already on screen stays hidden until it is shown.
        m_pip->show();
        m_pendingLocal = nullptr;
    }
    // Direct children only, so a widget of the same name inside one of the views is not picked up.
    if (auto* over = findChild<QWidget*>(QStringLiteral("localOver"), Qt::FindDirectChildrenOnly))
        over->setGeometry(rect());
}

void VideoLayoutManager::placeRemote()
{
    // The remote view keeps its own shape, fitted and centred.
    const QSize hint = m_inputs.remoteVideoView ? m_inputs.remoteVideoView->sizeHint() : QSize();
    QRect place = rect();
    // Without a usable size hint the view gets the whole area. A hint of 1280 by 720 in 400 by 800
    // is fitted to 400 by 225 and placed 287 from the top.
    if (hint.isValid() && !hint.isEmpty()) {
        const QSize fitted = hint.scaled(size(), Qt::KeepAspectRatio);
        place = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }
    m_remoteHolder->setGeometry(place);
}
