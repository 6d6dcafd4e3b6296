// Points the registry at a database in a fresh temporary folder for one test.
#pragma once

#include "support/TestTempFolder.h"

using CaptionRegistryFolder = CTestRegistryFolder;
