#pragma once

#include <QAbstractButton>

#include <functional>

class InkResponse;

// A full-width sign-in choice of the sign-in screen: a white pill with a mark at its start and a
// label, as the providers ask their buttons to look.
class SocialSignInButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Mark { google, apple, person };

    SocialSignInButton(Mark mark, const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);

    Mark mark() const { return m_mark; }
    void setLabelSize(double size);

    QSize sizeHint() const override;

    // The brand marks, drawn into rect.
    static void paintGoogleMark(QPainter& painter, const QRectF& rect);
    static void paintAppleMark(QPainter& painter, const QRectF& rect, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mark m_mark;
    double m_labelSize = 16.0;
    InkResponse* m_ink;
};
