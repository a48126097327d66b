#pragma once
// Everything the programs take from the Common library.
#include "CommonConvert.h"
#include "CommonErrors.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonPanels.h"
#include "CommonPlaces.h"
#include "CommonRights.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "CommonWindows.h"
