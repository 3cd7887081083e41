// LintorStation.exe's one application object.
#include "station_app.h"

CStationApp theApp;
