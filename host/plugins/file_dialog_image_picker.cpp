#include "host/plugins/file_dialog_image_picker.h"

#include "app/utils/picked_image.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>

#include <QCoro/QCoroSignal>

FileDialogImagePicker::FileDialogImagePicker(QObject* parent)
    : ImagePickerPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<std::optional<QString>> FileDialogImagePicker::pickImage(ImagePickOptions options)
{
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QObject::tr("Choose a photo"),
                                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                   QObject::tr("Images (*.png *.jpg *.jpeg *.heic *.webp)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (!result || *result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    const QString copy = co_await PickedImage::jpegCopy(files.constFirst(), options);
    co_return copy;
}
