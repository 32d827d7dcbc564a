#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QByteArray>
#include <QString>

#include <map>

// Profile photos: POST /getProfileImageUploadUrl hands the signed-in user a one-photo upload
// address (PUT /profile-images/<id>, no session token, as a pre-signed address takes none), and
// GET serves the photo back from the same address, which is also its public address.
class ProfileImageArea : public FakeBackendArea {
public:
    void install(FakeBackend& backend) override;

    // How many photos have arrived, for tests.
    int receivedCount() const;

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

    FakeBackend* m_backend = nullptr;
    std::map<QString, Photo> m_photos; // by id
};
