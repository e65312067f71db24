// The run's settings as the configuration words see them: the active record
// and the defaults the game ships (shell/SystemConfigLib.h), by their
// configuration keys.
#pragma once

#include "scriptdata/ConfigCommands.h"

namespace zel {

// The one host over ActiveSettings() and DefaultSettings(), for every script.
IConfigHost& EngineConfigHost();

}  // namespace zel
