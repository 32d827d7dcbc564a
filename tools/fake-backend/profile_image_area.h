#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QByteArray>
#include <QString>

#include <map>

// Profile photos: POST /getProfileImageUploadUrl hands the signed-in user a one-photo upload
// address (PUT /profile-images/<id>, no session token, as a pre-signed address takes none), and
// GET serves the photo back from the same address, which is also its public address. A photo sent
// inline in a profile update is stored the same way. By hand, on the loopback address:
//   POST /dev/profile/refuse-upload-url?seconds=N   (the upload-address request answers 503)
class ProfileImageArea : public FakeBackendArea {
public:
    void install(FakeBackend& backend) override;

    // How many photos have arrived, for tests.
    int receivedCount() const;
    // Stores bytes, a photo userId sent inline, and gives its address.
    QString storeInline(const QString& userId, const QByteArray& bytes);
    // For ms, the upload-address request is refused.
    void refuseUploadUrls(qint64 ms);

private:
    struct Photo {
        QString userId;
        QByteArray bytes;
        QByteArray contentType;
        bool received = false;
    };

    FakeResponse uploadUrl(const RecordedRequest& request, const CognitoArea::Identity& who);
    FakeResponse put(const RecordedRequest& request);
    FakeResponse get(const RecordedRequest& request) const;

    QString photoUrl(const QString& id) const;

    FakeBackend* m_backend = nullptr;
    std::map<QString, Photo> m_photos; // by id
    qint64 m_refusingUntilMs = 0;
};
