/*
 * Exercises buttons, text fields, cards and toasts as live widgets, checking sizes, colours and
 * reactions, partly on grabbed pixels. A field and its TextEditingController share one text:
 * typing reaches the controller, and setting the controller's text updates the field, which the
 * tests use from both sides. Toasts live in an overlay layer of the window and leave as the
 * virtual clock advances, so toastsOn has to be called again after time has moved. Fonts are
 * loaded once before the first test because text measurements depend on them.
 */
#include "app/core/design/app_fonts.h"
#include "app/core/design/app_theme.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_icon_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/box_shadow_effect.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "packages/design_system/molecules/cards/app_card.h"
#include "packages/design_system/molecules/cards/app_status_card.h"
#include "packages/design_system/molecules/feedback/app_toast.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Written as plain values, so a change to the brand's own constants shows up here as a failure.
const QColor kSkyBlue = QColor::fromRgba(0xFF2BC5FF);
// Serves as the expected border of a resting field as well as the fill and text of a disabled
// button.
const QColor kGrey = QColor::fromRgba(0xFFD0D5DD);

// The list runs from the oldest toast to the newest, which the index checks below rely on. Its
// pointers hold only until the clock removes a toast.
QList<ToastWidget*> toastsOn(QWidget* window)
{
    return OverlayLayer::of(window)->entries<ToastWidget>();
}

} // namespace

class TestDesignSystem : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the first test.
    void initTestCase() { AppFonts::load(); }

    void buttonSizeScale()
    {
        // The first number is the height; the icon button test expects squares of 36 and 56 from
        // the small and large sizes.
        QCOMPARE(ButtonSize::small, (ButtonSize { 36, 12, 16, 12, 8, 6, 16 }));
        QCOMPARE(ButtonSize::medium, (ButtonSize { 44, 14, 20, 16, 12, 8, 20 }));
        QCOMPARE(ButtonSize::large, (ButtonSize { 56, 16, 24, 24, 16, 12, 24 }));
    }

    void appButtonTakesItsSize()
    {
        QFETCH(ButtonSize, size);
        VirtualClock clock;
        // The first flag makes the button loading and the second would disable it. Here it is
        // loading, so the loader is in use when its size is checked.
        AppButton button(
            QStringLiteral("Continue"), [] {}, true, false, size);
        button.show();
        QCOMPARE(button.height(), static_cast<int>(size.height));
        QCOMPARE(button.buttonStyle().radius, size.borderRadius);
        QCOMPARE(button.buttonStyle().label.fontSize, size.fontSize);
        QCOMPARE(button.buttonStyle().label.fontFamily, QStringLiteral("Montserrat"));
        QCOMPARE(button.buttonStyle().label.fontWeight, 600);
        QCOMPARE(button.loader()->size(), QSize(static_cast<int>(size.loaderSize), static_cast<int>(size.loaderSize)));
        // The last argument asks for full width, which shows in the horizontal size policy and not
        // in a fixed width, so the layout decides how wide it gets.
        AppButton wide(
            QStringLiteral("Verify"), [] {}, false, false, size, true);
        QCOMPARE(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }
    void appButtonTakesItsSize_data()
    {
        QTest::addColumn<ButtonSize>("size");
        QTest::newRow("small") << ButtonSize::small;
        QTest::newRow("medium") << ButtonSize::medium;
        QTest::newRow("large") << ButtonSize::large;
    }

    // Enabled only with an action, neither loading nor disabled; a disabled button takes no taps
    // and, without its own colours, is grey text on grey.
    void appButtonStates()
    {
        QFETCH(bool, withAction);
        QFETCH(bool, loading);
        QFETCH(bool, disabled);
        QFETCH(bool, enabled);
        VirtualClock clock;
        int taps = 0;
        // Left empty when the row has no action, and an empty function is what makes the button
        // inert.
        std::function<void()> action;
        if (withAction)
            action = [&] { ++taps; };
        AppButton button(QStringLiteral("Continue"), action, loading, disabled);
        // At 160 × 44 the pixel (80, 4) sampled below lies above the centred label and far from
        // the rounded corners, so it shows the bare fill.
        button.resize(160, 44);
        button.show();
        QCOMPARE(button.isEnabled(), enabled);
        QCOMPARE(button.currentFill(), enabled ? kSkyBlue : kGrey);
        QCOMPARE(button.currentForeground(), enabled ? QColor(Qt::white) : kGrey);
        QCOMPARE(button.loader()->isVisible(), loading);
        QCOMPARE(button.loader()->color(), QColor(Qt::white));
        // The click is sent in all four rows, so a disabled button is shown to ignore it and not
        // merely to look disabled.
        WidgetTest::click(&button);
        QCOMPARE(taps, enabled ? 1 : 0);
        const QImage image = button.grab().toImage();
        QCOMPARE(image.pixelColor(80, 4), enabled ? kSkyBlue : kGrey);
    }
    void appButtonStates_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("enabled");
        // The three rows after this one have a single reason each for being disabled: loading, the
        // flag, or a missing action. If one of them stops counting, its row alone fails.
        QTest::newRow("enabled") << true << false << false << true;
        QTest::newRow("loading with an action") << true << true << false << false;
        QTest::newRow("disabled") << true << false << true << false;
        QTest::newRow("no action") << false << false << false << false;
    }

    void appButtonDisabledColours()
    {
        // The null action disables the button, and that is what brings the two custom colours into
        // play: fill first, then text.
        AppButton button(QStringLiteral("Go"), nullptr, false, false, ButtonSize::medium, false,
            QColor::fromRgba(0xFF112233), QColor::fromRgba(0xFF445566));
        QCOMPARE(button.currentFill(), QColor::fromRgba(0xFF112233));
        QCOMPARE(button.currentForeground(), QColor::fromRgba(0xFF445566));
    }

    void textAndIconButtons()
    {
        VirtualClock clock;
        // One counter runs through the whole test: 1 after the text button, still 1 after the
        // disabled one, 2 after the icon button.
        int taps = 0;
        AppTextButton text(QStringLiteral("Skip"), [&] { ++taps; });
        QCOMPARE(text.currentForeground(), kSkyBlue);
        // Full transparency, so a text button shows whatever lies behind it.
        QCOMPARE(text.currentFill().alpha(), 0);
        text.show();
        WidgetTest::click(&text);
        QCOMPARE(taps, 1);
        AppTextButton custom(
            QStringLiteral("Skip"), [] {}, false, ButtonSize::medium, QColor(Qt::white));
        QCOMPARE(custom.currentForeground(), QColor(Qt::white));
        AppTextButton disabled(
            QStringLiteral("Skip"), [&] { ++taps; }, true);
        QCOMPARE(disabled.currentForeground(), kGrey);
        disabled.show();
        WidgetTest::click(&disabled);
        QCOMPARE(taps, 1);

        AppIconButton icon(
            MaterialIcon::content_copy, [&] { ++taps; }, ButtonSize::large, Qt::black);
        // An icon button is square, with the size's height as its side.
        QCOMPARE(icon.size(), QSize(56, 56));
        icon.show();
        WidgetTest::click(&icon);
        QCOMPARE(taps, 2);
        AppIconButton inert(MaterialIcon::content_copy, nullptr, ButtonSize::small, Qt::black);
        QCOMPARE(inert.size(), QSize(36, 36));
        QVERIFY(!inert.isEnabled());
    }

    // An empty label is no label: nothing floats, the hint shows from the start.
    void emptyLabelShowsNoLabel()
    {
        VirtualClock clock;
        TextEditingController controller;
        AppTextField::Options options;
        // A null string is set explicitly and must count as no label, not as a blank one that
        // takes up room.
        options.label = QString();
        options.hint = QStringLiteral("Type your message...");
        AppTextField field(&controller, options);
        field.resize(300, field.sizeHint().height());
        field.show();
        QVERIFY(!field.hasLabel());
        // The box starts at the very top because no space is kept above it for a floating label.
        QCOMPARE(field.boxRect().top(), 0.0);
        auto* edit = qobject_cast<QLineEdit*>(field.editor());
        QVERIFY(edit);
        QCOMPARE(edit->placeholderText(), QStringLiteral("Type your message..."));

        // With a label resting in the field, the hint waits until the label floats.
        options.label = QStringLiteral("Message");
        // Both fields share one controller, so the text set below reaches this one without any
        // typing or focus.
        AppTextField labelled(&controller, options);
        labelled.show();
        auto* labelledEdit = qobject_cast<QLineEdit*>(labelled.editor());
        QVERIFY(!labelled.isLabelFloating());
        // While the label rests inside the field, a hint would be drawn over it.
        QVERIFY(labelledEdit->placeholderText().isEmpty());
        // Text alone is enough to make the label float; the field does not have the focus.
        controller.setText(QStringLiteral("hi"));
        QVERIFY(labelled.isLabelFloating());
        QCOMPARE(labelledEdit->placeholderText(), QStringLiteral("Type your message..."));
        QCOMPARE(labelledEdit->text(), QStringLiteral("hi"));
    }

    // Obscured text is one line whatever maxLines says; otherwise the field grows up to it.
    void obscuredTextIsAlwaysOneLine()
    {
        VirtualClock clock;
        // Five lines of text, so a limit of one or three has something to cut, and no limit gives
        // five.
        TextEditingController controller(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
        AppTextField::Options options;
        options.maxLines = 5;
        options.obscureText = true;
        AppTextField secret(&controller, options);
        QCOMPARE(secret.effectiveMaxLines(), std::optional<int>(1));
        // The editor's kind follows the line count: QLineEdit can hide its text but has one line,
        // while QPlainTextEdit has many lines and no echo mode.
        QVERIFY(qobject_cast<QLineEdit*>(secret.editor()));
        QCOMPARE(qobject_cast<QLineEdit*>(secret.editor())->echoMode(), QLineEdit::Password);

        options.obscureText = false;
        options.maxLines = 3;
        AppTextField notes(&controller, options);
        notes.resize(300, 100);
        notes.show();
        QVERIFY(qobject_cast<QPlainTextEdit*>(notes.editor()));
        // The size hint is read because the widget's height was fixed at 100 by resize and would
        // not show the growth.
        const int threeLines = notes.sizeHint().height();
        // Five lines are held to three: 72 for the text and 16 above and below, 104 in all.
        QCOMPARE(threeLines, 16 + 3 * 24 + 16);
        // No value means no limit, so the five lines give 16 + 120 + 16 = 152.
        options.maxLines = std::nullopt;
        AppTextField growing(&controller, options);
        growing.resize(300, 100);
        growing.show();
        QCOMPARE(growing.sizeHint().height(), 16 + 5 * 24 + 16);
        // The field must shrink again as well, down to 56 for a single line.
        controller.setText(QStringLiteral("one"));
        QCOMPARE(growing.sizeHint().height(), 16 + 24 + 16);
    }

    // A field is one surface under the app's theme, light and dark: its editor paints nothing over
    // the fill, so a label resting in the field shows and no lighter box sits inside it.
    void fieldIsOneSurface_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("obscured");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, obscured") << false << true;
        QTest::newRow("dark, obscured") << true << true;
    }
    void fieldIsOneSurface()
    {
        QFETCH(bool, dark);
        QFETCH(bool, obscured);
        // The theme goes dark by the hour, so the row picks 21:00 or noon. The clock has to exist
        // before the theme is applied, since that is when the hour counts.
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), dark ? QTime(21, 0) : QTime(12, 0)));
        AppTheme::apply();
        TextEditingController controller;
        AppTextField::Options options;
        options.obscureText = obscured;
        // A strong blue unlike the colours of either theme, so anything the editor painted over it
        // would stand out.
        options.fillColor = QColor::fromRgba(0xFF336699);
        AppTextField field(&controller, options);
        field.resize(300, field.sizeHint().height());
        field.show();
        const QImage image = field.grab().toImage();
        const QRect editor = field.editor()->geometry();
        // The centre and two corners, 2 pixels inside the editor. The field is empty, so no text
        // can cover these points.
        for (const QPoint& at :
            { editor.center(), editor.topLeft() + QPoint(2, 2), editor.bottomRight() - QPoint(2, 2) })
            QCOMPARE(image.pixelColor(at), options.fillColor);
        // The application's style sheet outlives this test and is cleared for those that follow.
        qApp->setStyleSheet(QString());
    }

    void fieldBordersFollowItsState()
    {
        VirtualClock clock;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        TextEditingController controller;
        AppTextField::Options options;
        options.label = QStringLiteral("Email");
        // No value means the text is valid; otherwise the returned message is what the field
        // shows.
        options.validator = [](const QString& text) -> std::optional<QString> {
            if (text.contains(QLatin1Char('@')))
                return std::nullopt;
            return QStringLiteral("Enter a valid email");
        };
        auto* field = new AppTextField(&controller, options);
        // A second widget to take the focus, since the field has to be seen both with and without
        // it.
        auto* other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        QCOMPARE(field->currentBorderColor(), kGrey);
        QCOMPARE(field->currentBorderWidth(), 1.0);
        field->editor()->setFocus();
        QVERIFY(field->hasInputFocus());
        QCOMPARE(field->currentBorderColor(), kSkyBlue);
        QCOMPARE(field->currentBorderWidth(), 2.0);
        // Focus makes the label float even though the field is still empty.
        QVERIFY(field->isLabelFloating());
        // Taken with the label floating and no error, as the baseline for the two height checks
        // below.
        const int before = field->sizeHint().height();
        // The empty text has no @, so it fails, and the message needs a line of its own under the
        // box.
        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), std::optional<QString>(QStringLiteral("Enter a valid email")));
        // The error decides the colour even while the field has the focus, but the width of 2
        // still comes from the focus.
        QCOMPARE(field->currentBorderColor(), QColor::fromRgba(0xFFE73651));
        QCOMPARE(field->currentBorderWidth(), 2.0);
        QVERIFY(field->sizeHint().height() > before);
        // Once the focus leaves, the border thins to 1 although the error is still there.
        other->setFocus();
        QCOMPARE(field->currentBorderWidth(), 1.0);
        controller.setText(QStringLiteral("ada@example.com"));
        // Success has to take the message away as well as return true, or the field would keep its
        // extra height.
        QVERIFY(field->validate());
        QCOMPARE(field->sizeHint().height(), before);
        field->setFieldEnabled(false);
        QCOMPARE(field->currentBorderColor(), kGrey);
        QVERIFY(!field->editor()->isEnabled());
    }

    void enterSubmitsAndMovesOn()
    {
        VirtualClock clock;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        TextEditingController first;
        TextEditingController second;
        QStringList submitted;
        AppTextField::Options next;
        // With this action Return does two things: it reports the text and hands the focus to the
        // following field.
        next.textInputAction = TextInputAction::next;
        next.onSubmitted = [&](const QString& text) { submitted << text; };
        auto* a = new AppTextField(&first, next);
        auto* b = new AppTextField(&second, AppTextField::Options {});
        layout->addWidget(a);
        layout->addWidget(b);
        window.show();
        QApplication::setActiveWindow(&window);
        a->editor()->setFocus();
        // Typed through the editor, to show that keystrokes reach the controller; most other tests
        // go the opposite way.
        QTest::keyClicks(a->editor(), QStringLiteral("ada"));
        QCOMPARE(first.text(), QStringLiteral("ada"));
        QTest::keyClick(a->editor(), Qt::Key_Return);
        QCOMPARE(submitted, QStringList { QStringLiteral("ada") });
        // The second field comes next because it was added to the window after the first, and that
        // sets the tab order.
        QVERIFY(b->hasInputFocus());
    }

    // Hidden at first with the eye; a tap shows the text and the crossed eye; another hides it.
    void passwordVisibilityToggle()
    {
        VirtualClock clock;
        TextEditingController controller(QStringLiteral("hunter22"));
        AppTextField::Options options;
        options.label = QStringLiteral("Password");
        // More than one line is asked for on purpose: a password must stay on one line even so, as
        // checked below.
        options.maxLines = 4;
        AppPasswordField field(&controller, options);
        field.resize(300, 80);
        field.show();
        auto* edit = qobject_cast<QLineEdit*>(field.field()->editor());
        QVERIFY(edit);
        QVERIFY(field.isObscured());
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(field.visibilityToggle()->materialIcon(), MaterialIcon::visibility);
        QCOMPARE(field.field()->options().autofillHints, QStringList { QStringLiteral("password") });
        QCOMPARE(field.field()->options().keyboardType, TextInputType::visiblePassword);
        QCOMPARE(field.field()->effectiveMaxLines(), std::optional<int>(1));

        WidgetTest::click(field.visibilityToggle());
        QVERIFY(!field.isObscured());
        // The editor is asked for again after the tap, so the check holds even if the field has
        // built a new one.
        QCOMPARE(qobject_cast<QLineEdit*>(field.field()->editor())->echoMode(), QLineEdit::Normal);
        QCOMPARE(field.visibilityToggle()->materialIcon(), MaterialIcon::visibility_off);
        // Switching the visibility must not lose what was typed.
        QCOMPARE(field.field()->text(), QStringLiteral("hunter22"));

        WidgetTest::click(field.visibilityToggle());
        QVERIFY(field.isObscured());
        QCOMPARE(qobject_cast<QLineEdit*>(field.field()->editor())->echoMode(), QLineEdit::Password);
        QCOMPARE(field.visibilityToggle()->materialIcon(), MaterialIcon::visibility);
    }

    void cards()
    {
        AppCard card(new QLabel(QStringLiteral("x")), QMargins(12, 12, 12, 12));
        QCOMPARE(card.decoration().color, QColor(Qt::white));
        QCOMPARE(card.decoration().borderRadius, BorderRadius::all(12));
        // The shadow is a graphics effect, and a widget can have just one, so setting another on a
        // card would replace it.
        QVERIFY(qobject_cast<BoxShadowEffect*>(card.graphicsEffect()));

        auto* child = new QLabel(QStringLiteral("Incorrect email or password."));
        AppStatusCard status(child, QColor::fromRgba(0xFFE73651), 4);
        status.resize(300, 60);
        status.show();
        // The card's own padding is zero; the distance of 16 measured next is added inside, after
        // the coloured stripe.
        QCOMPARE(status.padding(), QMargins());
        // 20 pixels in all: the stripe of 4, then the space of 16.
        QCOMPARE(child->mapTo(&status, QPoint(0, 0)).x(), 4 + 16);
        QCOMPARE(child->mapTo(&status, QPoint(0, 0)).y(), 16);
        const QImage image = status.grab().toImage();
        // x = 1 falls in the 4-pixel stripe; x = 8 is past it but before the child at 20, so it
        // shows the card's background.
        QCOMPARE(image.pixelColor(1, 30), QColor::fromRgba(0xFFE73651));
        QCOMPARE(image.pixelColor(8, 30), QColor(Qt::white));
    }

    void toastTypesAndTheirLook()
    {
        QCOMPARE(ToastType::values().size(), 4);
        QCOMPARE(ToastType::success.config(),
            (ToastConfig { MaterialIcon::check_circle_rounded, QColor::fromRgba(0xFF2B7554) }));
        QCOMPARE(
            ToastType::error.config(), (ToastConfig { MaterialIcon::error_rounded, QColor::fromRgba(0xFFE73651) }));
        QCOMPARE(
            ToastType::warning.config(), (ToastConfig { MaterialIcon::warning_rounded, QColor::fromRgba(0xFFF8A34D) }));
        QCOMPARE(ToastType::info.config(), (ToastConfig { MaterialIcon::info_rounded, kSkyBlue }));
    }

    // Two toasts 1 s apart stack at the same place; each leaves 3 s after its own call.
    void toastsStackAndLeaveAfterThreeSeconds()
    {
        VirtualClock clock;
        QWidget window;
        window.resize(600, 800);
        window.show();
        AppToast::success(&window, QStringLiteral("Saved"));
        clock.advance(1000);
        AppToast::error(&window, QStringLiteral("Failed"));
        QList<ToastWidget*> toasts = toastsOn(&window);
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0]->message(), QStringLiteral("Saved"));
        QCOMPARE(toasts[1]->message(), QStringLiteral("Failed"));
        QCOMPARE(toasts[0]->type(), ToastType::success);
        // Equal bottoms mean that the later toast lies over the earlier one and does not push it
        // up.
        QCOMPARE(toasts[0]->panelGeometry().bottom(), toasts[1]->panelGeometry().bottom());
        // QRect::bottom is the last row inside the rectangle, one less than the edge: an edge 50
        // above the end of 800 gives 749.
        QCOMPARE(toasts[0]->panelGeometry().bottom(), 800 - 50 - 1);
        QCOMPARE(toasts[0]->panelGeometry().center().x(), toasts[1]->panelGeometry().center().x());
        // This brings the time to 2999 ms. The next step of 1 ms completes the first toast's three
        // seconds, while the second, started at 1000, stays until 4000.
        clock.advance(1999);
        QCOMPARE(toastsOn(&window).size(), 2);
        clock.advance(1);
        // Read again, because the earlier list still holds a pointer to the toast that has just
        // left.
        toasts = toastsOn(&window);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->message(), QStringLiteral("Failed"));
        clock.advance(1000);
        QCOMPARE(toastsOn(&window).size(), 0);
    }

    // The toast fades and slides in over 300 ms, and a dialog's toast lands on the main window.
    void toastEntranceAndOverlay()
    {
        VirtualClock clock;
        QWidget window;
        window.resize(400, 700);
        window.show();
        auto* dialog = new QDialog(&window);
        dialog->show();
        AppToast::info(dialog, QStringLiteral("Resuming previous conversation..."));
        // The dialog goes right after asking for the toast, which must survive it because it
        // belongs to the window's layer.
        delete dialog;
        QList<ToastWidget*> toasts = toastsOn(&window);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->entrance(), 0.0);
        clock.advance(150);
        // Half of the 300 ms has passed, but the progress is eased, so a broad range is accepted
        // in place of 0.5.
        QVERIFY(toasts[0]->entrance() > 0.3 && toasts[0]->entrance() < 1.0);
        clock.advance(200);
        QCOMPARE(toasts[0]->entrance(), 1.0);
        // At most 500 wide, centred, 16 from the sides on a narrow window.
        QVERIFY(toasts[0]->panelGeometry().width() <= 400 - 32);
        // Halving a width in whole pixels can put the centre one pixel off.
        QVERIFY(std::abs(toasts[0]->panelGeometry().center().x() - 200) <= 1);
        // Taken once the entrance has reached 1, so the panel is no longer faded and its darkness
        // can be judged.
        const QImage image = window.grab().toImage();
        const QPoint inside = toasts[0]->panelGeometry().topLeft() + QPoint(60, 14);
        // The dark panel over the light window.
        QVERIFY(qGray(image.pixel(inside)) < 80);
    }

    void longToastMessagesAreCutAtThreeLines()
    {
        VirtualClock clock;
        QWidget window;
        window.resize(1000, 700);
        window.show();
        // A thousand characters, far more than three lines of a 500-wide panel can hold.
        AppToast::warning(&window, QStringLiteral("word ").repeated(200));
        ToastWidget* toast = toastsOn(&window).first();
        QVERIFY(toast->isMessageElided());
        // The window has room for more, so the cap sets the width. In the height below, three
        // lines of 20.02 make 60.06, rounded up to 61, for a total of 77.
        QCOMPARE(toast->panelGeometry().width(), 500);
        // Three lines of 20 (14 × 1.43) and 8 above and below.
        QCOMPARE(toast->panelGeometry().height(), 8 + 61 + 8);
        AppToast::success(&window, QStringLiteral("Short"));
        // The newest toast is last in the list. A short message keeps its panel narrower than the
        // cap.
        QVERIFY(!toastsOn(&window).last()->isMessageElided());
        QVERIFY(toastsOn(&window).last()->panelGeometry().width() < 500);
    }

    // A toast whose window went first is simply gone when its time is up.
    void toastOutlivedByNothing()
    {
        VirtualClock clock;
        // Created with new so that it can be deleted in the middle of the test.
        auto* window = new QWidget;
        window->resize(300, 300);
        window->show();
        AppToast::error(window, QStringLiteral("Failed"));
        delete window;
        // Passes the moment at which the toast would have left. A callback still holding the
        // deleted toast would touch freed memory here.
        clock.advance(3000);
        QCOMPARE(clock.pendingCount(), 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDesignSystem)
#include "tst_design_system.moc"
