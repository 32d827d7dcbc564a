#pragma once

#include "app/features/profile/me/me_style.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QAbstractButton;
class StyledText;

// The top of the profile page: the photo filling the card (or the magenta placeholder), a dark
// shade under the name, the "Premium" badge, the "Edit" button and the two counter pills. Its
// height follows the page's. Photos come from the disk-cached loader, which fetches only from
// addresses the app may load media from; a photo kept on this machine is read from its file.
class MeHeroCard : public QWidget {
    Q_OBJECT
public:
    enum class Photo { none, loading, shown, failed };

    MeHeroCard(std::function<void()> onEdit, std::function<void()> onIntros, std::function<void()> onFriends,
        QWidget* parent = nullptr);

    // The card's height in a window windowHeight high: 55 % of it, held to 340..480.
    static int heightFor(int windowHeight, const MeStyle& style);

    void setName(const QString& name);
    void setPremium(bool premium);
    void setCounts(int connections, int friends);
    // address empty: no photo. localFile: the file a "local://" address stands for.
    void setPhoto(const QString& address, const QString& localFile);

    Photo photo() const { return m_photoState; }
    QString name() const;
    bool showsPremium() const;
    QAbstractButton* introsPill() const { return m_intros; }
    QAbstractButton* friendsPill() const { return m_friends; }
    QAbstractButton* editButton() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showLoaded(const QImage& image);

    MeStyle m_style;
    StyledText* m_name;
    QWidget* m_premium;
    QAbstractButton* m_edit;
    QAbstractButton* m_intros;
    QAbstractButton* m_friends;
    QString m_address;
    QString m_localFile;
    QImage m_image;
    Photo m_photoState = Photo::none;
};
