#include "app/widgets/macos_camera_capture_dialog.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/platform/camera_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/utils/user_cache.h"
#include "app/widgets/camera_capture_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/icon_paths.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kCameraPadding = 16;
constexpr int kCameraActionsHeight = 76;

void cameraDialogLog(const QString& line)
{
    qDebug().noquote() << "[CameraCapture] " + line;
}

QLabel* cameraLabel(const QString& text, const TextStyle& style)
{
    auto* label = plainLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    return label;
}

} // namespace

MacOSCameraCaptureDialog::MacOSCameraCaptureDialog(QWidget* parent)
    : QWidget(parent)
    , m_camera(PluginRegistry::instance().find<CameraPlugin>())
{
    const CameraCaptureStyle& style = CameraCaptureStyle::standard();
    setObjectName(QStringLiteral("cameraCaptureDialog"));
    // Its preferred size where the window has room; in a small window it shrinks to what is left
    // (the picture gives way, the buttons keep their size), never past the window's edges.
    setMinimumSize(style.minimumSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_spinner = new CircularProgressIndicator(style.spinner, 3.0, 32.0, this);
    m_unavailable = cameraLabel(QStringLiteral("Camera not available"), style.unavailable);
    m_unavailable->setParent(this);
    m_unavailable->setObjectName(QStringLiteral("cameraUnavailable"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCameraPadding, 0, kCameraPadding, kCameraPadding);
    column->setSpacing(8);
    column->addStretch(1);
    m_error = cameraLabel(QString(), style.error);
    m_error->setObjectName(QStringLiteral("cameraError"));
    column->addWidget(m_error);
    auto* row = new QHBoxLayout;
    FilledButton::Style cancelLook;
    cancelLook.fill = Qt::transparent;
    cancelLook.disabledFill = Qt::transparent;
    cancelLook.foreground = style.cancel.color;
    cancelLook.disabledForeground = style.cancel.color;
    cancelLook.height = style.captureHeight;
    cancelLook.label = style.cancel;
    m_cancel = new FilledButton(
        QStringLiteral("Cancel"), [this] { cancel(); }, cancelLook);
    m_cancel->setObjectName(QStringLiteral("cameraCancel"));
    row->addWidget(m_cancel);
    row->addStretch(1);
    FilledButton::Style captureLook;
    captureLook.fill = style.captureFill;
    captureLook.disabledFill = style.captureDisabledFill;
    captureLook.foreground = style.captureLabel.color;
    captureLook.disabledForeground = style.cancel.color;
    captureLook.height = style.captureHeight;
    captureLook.radius = style.captureRadius;
    captureLook.horizontalPadding = 20;
    captureLook.label = style.captureLabel;
    captureLook.loaderColor = style.captureLabel.color;
    captureLook.loaderSize = 16;
    captureLook.icon = IconPaths::camera(2.0);
    captureLook.iconSize = 20;
    captureLook.loadingLabel = QStringLiteral("Capturing...");
    m_capture = new FilledButton(
        QStringLiteral("Take Photo"), [this] { capture(); }, captureLook);
    m_capture->setObjectName(QStringLiteral("cameraTakePhoto"));
    row->addWidget(m_capture);
    column->addLayout(row);

    if (m_camera)
        connect(m_camera, &CameraPlugin::previewFrameChanged, this, qOverload<>(&QWidget::update));
    refresh();
    startCamera();
}

MacOSCameraCaptureDialog::~MacOSCameraCaptureDialog()
{
    if (m_camera && m_state == State::ready)
        m_camera->stop();
}

QSize MacOSCameraCaptureDialog::sizeHint() const
{
    return CameraCaptureStyle::standard().size;
}

QCoro::Task<std::optional<QString>> MacOSCameraCaptureDialog::show(QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return std::nullopt;
    PopupRouteOptions options;
    options.barrierDismissible = false;
    const QVariant result = co_await navigator->pushPopup(new MacOSCameraCaptureDialog, options);
    if (!result.isValid() || result.toString().isEmpty())
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<> MacOSCameraCaptureDialog::startCamera()
{
    if (!m_camera) {
        m_state = State::unavailable;
        refresh();
        co_return;
    }
    QPointer<MacOSCameraCaptureDialog> self = this;
    CameraPlugin* camera = m_camera;
    bool started = false;
    try {
        started = co_await camera->start();
    } catch (...) {
        cameraDialogLog("The camera did not start: " + exceptionText(std::current_exception()));
    }
    if (!self) {
        // Closed while starting: the camera is let go at once.
        if (started)
            camera->stop();
        co_return;
    }
    m_state = started ? State::ready : State::unavailable;
    refresh();
}

QString MacOSCameraCaptureDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void MacOSCameraCaptureDialog::refresh()
{
    m_spinner->setVisible(m_state == State::starting);
    m_unavailable->setVisible(m_state == State::unavailable);
    m_error->setVisible(!m_error->text().isEmpty());
    m_capture->setDisabledFlag(m_state != State::ready || m_capturing);
    m_capture->setLoading(m_capturing);
    const QRect view = viewRect();
    m_spinner->move(view.center() - QPoint(m_spinner->sizeHint().width() / 2, m_spinner->sizeHint().height() / 2));
    m_spinner->resize(m_spinner->sizeHint());
    m_unavailable->setGeometry(view);
    update();
}

QRect MacOSCameraCaptureDialog::viewRect() const
{
    const int errorHeight = m_error && !m_error->text().isEmpty() ? 28 : 0;
    return QRect(0, 0, width(), height() - kCameraActionsHeight - errorHeight);
}

QCoro::Task<> MacOSCameraCaptureDialog::capture()
{
    if (!m_camera || m_state != State::ready || m_capturing)
        co_return;
    QPointer<MacOSCameraCaptureDialog> self = this;
    m_capturing = true;
    m_error->clear();
    refresh();
    try {
        const std::optional<QByteArray> jpeg = co_await m_camera->capture();
        if (!self)
            co_return;
        if (!jpeg || jpeg->isEmpty()) {
            m_capturing = false;
            m_error->setText(QStringLiteral("Failed to capture photo"));
            refresh();
            co_return;
        }
        // The user's own cache, open to the user alone, never the shared temporary folder; the
        // upload that takes the photo deletes it.
        const QString path = UserCache::newFilePath(QString::fromLatin1(UserCache::kPhotos), QStringLiteral(".jpg"));
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::WriteOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(*jpeg) != jpeg->size())
            throw std::runtime_error("the captured photo could not be written");
        file.close();
        m_capturing = false;
        close(path);
    } catch (...) {
        cameraDialogLog("Capture failed: " + exceptionText(std::current_exception()));
        if (!self)
            co_return;
        m_capturing = false;
        m_error->setText(QStringLiteral("Camera error. Try again."));
        refresh();
    }
}

void MacOSCameraCaptureDialog::cancel()
{
    close(std::nullopt);
}

void MacOSCameraCaptureDialog::close(std::optional<QString> path)
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_camera && m_state == State::ready)
        m_camera->stop();
    m_state = State::unavailable;
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->topRoute() && navigator->topRoute()->widget() == this)
        navigator->pop(path ? QVariant(*path) : QVariant());
}

void MacOSCameraCaptureDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void MacOSCameraCaptureDialog::paintEvent(QPaintEvent*)
{
    const CameraCaptureStyle& style = CameraCaptureStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), style.radius, style.radius);
    painter.fillPath(card, style.card);
    if (m_state != State::ready || !m_camera)
        return;
    const QImage frame = m_camera->previewFrame();
    if (frame.isNull())
        return;
    // Mirrored, as a mirror shows the face, and cropped to fill the view.
    const QImage mirrored = frame.mirrored(true, false);
    const QRect view = viewRect();
    const QSize scaled = mirrored.size().scaled(view.size(), Qt::KeepAspectRatioByExpanding);
    const QRect source((scaled.width() - view.width()) / 2 * mirrored.width() / std::max(1, scaled.width()),
        (scaled.height() - view.height()) / 2 * mirrored.height() / std::max(1, scaled.height()),
        view.width() * mirrored.width() / std::max(1, scaled.width()),
        view.height() * mirrored.height() / std::max(1, scaled.height()));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(view), style.radius, style.radius);
    painter.setClipPath(clip);
    painter.drawImage(view, mirrored, source);
}
