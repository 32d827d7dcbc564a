#pragma once

#include <QObject>
#include <QString>

// The address of the user's profile photo, kept under the preference "profile_image_url" (empty
// for none). Every change goes through setAddress, so whatever shows the photo (the shell's
// avatar, the profile page) follows it at once instead of at the next sign-in.
class ProfilePhoto : public QObject {
    Q_OBJECT
public:
    static ProfilePhoto& instance();

    // The stored address; empty without a photo.
    static QString address();
    // Stores address and tells changed() when it differs from the one stored.
    void setAddress(const QString& address);

signals:
    void changed(const QString& address);

private:
    ProfilePhoto() = default;
};
