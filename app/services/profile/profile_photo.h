#pragma once

#include <QObject>
#include <QString>

// The address of the user's profile photo, kept under the preference "profile_image_url" (empty
// for none). Every change goes through setAddress or setKeptHere, so whatever shows the photo
// (the shell's avatar, the profile page) follows it at once instead of at the next sign-in.
class ProfilePhoto : public QObject {
    Q_OBJECT
public:
    // A photo kept on this machine: "local://profile_" + the user id + ".jpg", its file's path
    // stored beside it.
    static constexpr auto kLocalPrefix = "local://";
    static constexpr auto kLocalPathKey = "profile_image_local_path";

    static ProfilePhoto& instance();

    // The stored address; empty without a photo.
    static QString address();
    // The file a "local://" address stands for; empty for any other address.
    static QString localFile(const QString& address);
    // Stores address and tells changed() when it differs from the one stored.
    void setAddress(const QString& address);
    // Makes the file at path the user's photo, kept on this machine, and returns its address.
    QString setKeptHere(const QString& userId, const QString& path);

signals:
    void changed(const QString& address);

private:
    ProfilePhoto() = default;
};
