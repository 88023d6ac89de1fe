#include "skin/menu/MenuManager.h"

#include <set>

#include "skin/FormImpl.h"
#include "skin/menu/EngineResources.h"
#include "skin/menu/MenuManagerImplPocket.h"
#include "skin/menu/MenuManagerImplSmartphone.h"

namespace skinner {

std::unique_ptr<MenuManagerImpl> create_menu_manager() {
  // Every form window is made after its menu manager: the bar templates and the window icon
  // are in place before the first one.
  static std::set<HINSTANCE> registered;
  const HINSTANCE module = engine_module();
  if (registered.insert(module).second) register_engine_resources(module);
  if (FormImpl::is_smartphone()) return std::make_unique<MenuManagerImplSmartphone>();
  return std::make_unique<MenuManagerImplPocket>(FormImpl::has_new_menu_bar());
}

}  // namespace skinner
