#include "app/services/continuous_microphone_service.h"

namespace {

bool s_created = false;

} // namespace

ContinuousMicrophoneService& ContinuousMicrophoneService::instance()
{
    static ContinuousMicrophoneService* service = [] {
        s_created = true;
        return new ContinuousMicrophoneService;
    }();
    return *service;
}

bool ContinuousMicrophoneService::exists()
{
    return s_created;
}
