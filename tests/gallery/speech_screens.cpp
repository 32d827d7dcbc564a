/*
 * Builds two gallery screens of speech input samples and registers each builder under a name and a
 * size. A builder registers its fake plugins first, then fills a column with captions and samples,
 * and clicks the microphone of the one sample that is to look busy. That order matters, because
 * the click needs a plugin to answer it.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/platform/plugin_registry.h"
#include "app/widgets/speech_to_text_widget_speech.h"
#include "app/widgets/voice_input_widget.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_speech_recognizer.h"
#include "tests/support/temporary_path_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands back the same widget twice, as the result and through column; the builders here use only
// the reference. The page has no parent, so whoever receives it owns it.
QWidget* page(QWidget*& column)
{
    auto* root = new QWidget;
    // The name ties the style rule to this widget alone; a rule without the selector would also
    // colour the children.
    root->setObjectName(QStringLiteral("galleryPage"));
    root->setStyleSheet(QStringLiteral("#galleryPage { background: #F4F7FB; }"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    column = root;
    return root;
}

QLabel* caption(const QString& text)
{
    QLabel* label = plainLabel(text);
    label->setStyleSheet(QStringLiteral("color: #5B6470; font-size: 13px;"));
    return label;
}

// The controller is handed the page as its owner. The field itself gets a parent only when the
// caller adds it to the page's layout.
SpeechToTextWidgetSpeech* dictationField(QWidget* owner, const QString& text)
{
    auto* controller = new TextEditingController(text, owner);
    return new SpeechToTextWidgetSpeech(
        controller, QStringLiteral("Brief info"), QColor(0x8A, 0x93, 0xA0), Qt::ImhNone, nullptr, nullptr, nullptr);
}

// The support screen's message field: empty with its hint, then dictating with a timer.
QWidget* dictationFields()
{
    auto recognizer = std::make_unique<FakeSpeechRecognizer>(true);
    // Keeps a plain pointer to the fake, because the move below hands ownership to the registry
    // and leaves recognizer empty.
    FakeSpeechRecognizer* heard = recognizer.get();
    PluginRegistry::instance().registerPlugin(std::move(recognizer));

    QWidget* root = nullptr;
    page(root);
    auto* layout = static_cast<QVBoxLayout*>(root->layout());
    layout->addWidget(caption(QStringLiteral("Empty")));
    layout->addWidget(dictationField(root, QString()));
    layout->addWidget(caption(QStringLiteral("Dictating")));
    SpeechToTextWidgetSpeech* listening = dictationField(root, QStringLiteral("The reply was cut off."));
    layout->addWidget(listening);
    layout->addStretch(1);
    // The click starts the dictation and the phrase is fed afterwards, as in real speech. The
    // lookup goes by object name, so renaming the button would silently skip the click.
    if (auto* microphone = listening->findChild<QToolButton*>(QStringLiteral("speechMicrophone")))
        microphone->click();
    heard->hear(QStringLiteral("it stopped in the middle of a sentence"));
    return root;
}

QWidget* fieldRow(QWidget* owner, const QString& text, bool active, bool recording)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* field = new QLineEdit(text);
    field->setMinimumHeight(48);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #D9E1EA; "
                                        "border-radius: 14px; padding: 0 14px; font-size: 15px; }"));
    layout->addWidget(field, 1);
    auto* controller = new TextEditingController(text, owner);
    auto* button = new VoiceInputWidget(controller, active, nullptr);
    layout->addWidget(button);
    // This click comes while the row is being built, before it is on a page, so the recorder has
    // to be registered before fieldRow() is called.
    if (recording)
        button->click();
    return row;
}

// The intake page's microphone: idle, asked to look active, and recording.
QWidget* voiceInputButtons()
{
    auto recorder = std::make_unique<FakeAudioRecorder>();
    recorder->writeNothing = true; // the gallery never sends a clip anywhere
    PluginRegistry::instance().registerPlugin(std::move(recorder));
    PluginRegistry::instance().registerPlugin(std::make_unique<TemporaryPathProvider>());

    QWidget* root = nullptr;
    page(root);
    auto* layout = static_cast<QVBoxLayout*>(root->layout());
    layout->addWidget(caption(QStringLiteral("Idle")));
    layout->addWidget(fieldRow(root, QStringLiteral("I like"), false, false));
    layout->addWidget(caption(QStringLiteral("Active")));
    layout->addWidget(fieldRow(root, QString(), true, false));
    layout->addWidget(caption(QStringLiteral("Recording")));
    layout->addWidget(fieldRow(root, QStringLiteral("Walking by the sea"), true, true));
    layout->addStretch(1);
    return root;
}

} // namespace

GALLERY_SCREEN("dictation-fields", QSize(420, 560), dictationFields);
GALLERY_SCREEN("voice-input-buttons", QSize(420, 360), voiceInputButtons);
