#pragma once

#include "tools/fake-backend/fake_backend.h"

// The icebreaker questions of video calls: GET /auth/icebreaker/questions?limit=&random= answers
// up to limit questions of the backend's bank, shuffled when random is "true".
class IcebreakerArea : public FakeBackendArea {
public:
    void install(FakeBackend& backend) override;
};
