// The upload road of the produce wizard and progress dialog for the video site: the upload page,
// the sign-in dialog and the uploader, with the settings read from the option store's key (the
// editor's) each time they are used.
#pragma once

#include "AppContext.h"

// Sets the context's AppProduceUploadRoute.
void RegisterYoutubeUploadRoute(CAppContext& context);
