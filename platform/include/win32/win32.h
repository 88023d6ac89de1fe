// Everything the programs see of the device's services.
#pragma once

#include "win32/types.h"
#include "win32/audio.h"
#include "win32/aygshell.h"
#include "win32/clipboard.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/imgdecmp.h"
#include "win32/kernel.h"
#include "win32/locale.h"
#include "win32/menu.h"
#include "win32/menubar.h"
#include "win32/notify.h"
#include "win32/registry.h"
#include "win32/resources.h"
#include "win32/shell.h"
#include "win32/window.h"
