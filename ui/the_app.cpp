// The program's one application object.
#include "lintor_app.h"

CLintorApp theApp;
