// The services of the document library that a program puts into its context at start-up: the
// produce compositor (the preview's frame compositor), the transition compositor's reader of the
// clip across a transition, and the display-area settings of the context's open document
// (AppOpenDocument), which the renderers and captions read.
#pragma once

class CAppContext;

void RegisterDocumentServices(CAppContext& context);
