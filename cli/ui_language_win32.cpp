#include <windows.h>

#include "ui_language.h"

bool JapaneseFirst() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }
