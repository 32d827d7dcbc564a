/*
 * Opens gallery screens that hold a multi-line field and presses Tab in each editable one. The
 * sweep hands every window it visits to a callback, which gathers the visible fields, focuses them
 * in turn and notes those that kept the focus or changed their text. Offending fields are
 * collected by placeholder and reported together at the end, so one run names them all.
 */
#include "tests/gallery/gallery_sweep.h"
#include "tests/support/test_registration.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

// A multi-line field of a form passes Tab on to the next control, as fields of desktop forms do:
// no tab character goes into the text.
class TestFormFields : public QObject {
    Q_OBJECT

    GallerySweep m_sweep;

private slots:
    void tabLeavesAMultiLineField_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("the reply report's feedback") << "chat-report-popup";
        QTest::newRow("the support form's message") << "support-feedback-filled";
        QTest::newRow("the profile's bio") << "profile-edit";
        QTest::newRow("a reflection's details") << "reflection-safety";
        QTest::newRow("a report's description") << "in-call-report-dialog";
        QTest::newRow("an intake answer") << "intake-question";
        QTest::newRow("the match preferences' intention") << "connect-preferences";
    }
    void tabLeavesAMultiLineField()
    {
        QFETCH(QString, screen);
        QStringList typedTabs;
        int fields = 0;
        // A failed QVERIFY inside the callback returns from the callback alone, though the test is
        // still marked as failed.
        QVERIFY(m_sweep.visitWindows(screen, [&](QWidget* window) {
            QList<QAbstractScrollArea*> editable;
            for (QAbstractScrollArea* field : window->findChildren<QAbstractScrollArea*>()) {
                const auto* rich = qobject_cast<QTextEdit*>(field);
                const auto* plain = qobject_cast<QPlainTextEdit*>(field);
                // Read-only text views are left out, and so are fields hidden within the window,
                // which could not take the focus.
                if (((rich && !rich->isReadOnly()) || (plain && !plain->isReadOnly())) && field->isVisibleTo(window))
                    editable << field;
            }
            if (editable.isEmpty())
                return;
            // hasFocus() is false in an inactive window, so without this the check after Tab would
            // pass for the wrong reason.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            for (QAbstractScrollArea* field : std::as_const(editable)) {
                ++fields;
                auto* rich = qobject_cast<QTextEdit*>(field);
                auto* plain = qobject_cast<QPlainTextEdit*>(field);
                const auto text = [&] { return rich ? rich->toPlainText() : plain->toPlainText(); };
                const QString before = text();
                field->setFocus(Qt::OtherFocusReason);
                QVERIFY(field->hasFocus());
                QTest::keyClick(field, Qt::Key_Tab);
                // Either sign is enough: the focus stayed, or the text differs from what was there
                // before the key.
                if (field->hasFocus() || text() != before)
                    typedTabs << (rich ? rich->placeholderText() : plain->placeholderText());
            }
        }));
        // Guards against an empty pass: a screen that no longer shows an editable field fails here
        // instead of finding nothing wrong.
        QVERIFY(fields > 0);
        QVERIFY2(typedTabs.isEmpty(), qPrintable(typedTabs.join(QStringLiteral(", "))));
    }
};

TALVIO_TEST_MAIN(TestFormFields)
#include "tst_form_fields.moc"
