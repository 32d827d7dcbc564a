#pragma once

#include "app/api/api_base_service.h"

// The support area's client on the request core. It has no operations of its own: support
// feedback goes through ApiRequests::supportAndFeedback.
class SupportService : public ApiBaseService { };
