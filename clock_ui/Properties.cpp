/*
 * Keeps the current skin's store and the string translator, swaps in a new skin on load, and
 * answers picture and font lookups from whichever store is current. load tries the asked skin,
 * then the fallback's default, then keeps the previous usable store. Only when one of these serves
 * does it run the hooks registered with add_reload_hook, in registration order. Lookups find a
 * record, then a key within it, and fall back to the caller's default when the key or its index is
 * missing.
 */
#include "clock_ui/Properties.h"

#include <algorithm>

#include "base/Log.h"

namespace skinner {

// Starts with an empty store and translator, so neither member is null before the first load.
Properties::Properties()
    : store_(std::make_unique<PropertiesImpl>()), language_(std::make_unique<liba::StringTranslator>()) {}

Properties::~Properties() {
  language_.reset();
  store_.reset();
}

namespace {

// The store of the skin when it is usable and meets the requirements; null (logged) when not.
std::unique_ptr<PropertiesImpl> serving_store(std::u16string_view path, const ScreenMetrics& metrics,
                                              const SkinRequirements& requirements,
                                              const liba::StringTranslator& language) {
  // An empty path is refused without a log line.
  if (path.empty()) return nullptr;
  auto store = std::make_unique<PropertiesImpl>(path, metrics);
  // first_missing names the first requirement the skin lacks, checked against the translator being
  // loaded; an empty name means every requirement is met.
  const std::u16string missing = store->first_missing(requirements, &language);
  if (missing.empty()) return store;
  os::Log::get() << "Properties::load skin [" << path << "] is not usable: no " << missing << "\n";
  return nullptr;
}

}  // namespace

Properties::Outcome Properties::load(std::u16string_view language_path, std::u16string_view skin_path,
                                     const ScreenMetrics& metrics, const Fallback& fallback) {
  // The translator is replaced before any skin is tried, and it stays replaced even when no skin
  // serves.
  language_ = std::make_unique<liba::StringTranslator>(language_path);
  Outcome outcome = Outcome::asked;
  std::unique_ptr<PropertiesImpl> store = serving_store(skin_path, metrics, fallback.requirements, *language_);
  // The default is tried only when it differs from the asked path, so a failed default is not
  // loaded twice.
  if (!store && fallback.default_skin_path != skin_path) {
    outcome = Outcome::default_skin;
    store = serving_store(fallback.default_skin_path, metrics, fallback.requirements, *language_);
  }
  if (store) {
    store_ = std::move(store);
  } else if (store_->usable()) {
    os::Log::get() << "Properties::load keeps skin [" << store_->path() << "]\n";
    outcome = Outcome::previous;
  } else {
    os::Log::get() << "Properties::load no usable skin\n";
    // Queries of the store report which skin failed.
    store_ = std::make_unique<PropertiesImpl>(skin_path, metrics);
    serving_ = false;
    // No reload hook runs when nothing serves.
    return Outcome::none;
  }
  serving_ = true;
  // By id, on a copy: a hook may change the list while it runs.
  std::vector<HookId> ids;
  ids.reserve(hooks_.size());
  for (const auto& [id, hook] : hooks_) ids.push_back(id);
  for (const HookId id : ids) {
    const auto found = std::find_if(hooks_.begin(), hooks_.end(), [&](const auto& entry) { return entry.first == id; });
    if (found == hooks_.end()) continue;
    // The hook is copied before it runs, so a hook that removes itself does not destroy the
    // callable it is running in. Hooks added during the run are not in ids and wait for the next
    // load.
    const ReloadHook hook = found->second;
    hook();
  }
  return outcome;
}

Properties::HookId Properties::add_reload_hook(ReloadHook hook) {
  // Ids count up from next_hook_, so each new hook gets an id different from those already handed
  // out.
  const HookId id = next_hook_++;
  hooks_.emplace_back(id, std::move(hook));
  return id;
}

void Properties::remove_reload_hook(HookId id) {
  // Removing an unknown or already removed id does nothing.
  std::erase_if(hooks_, [&](const auto& entry) { return entry.first == id; });
}

Picture565Handle Properties::picture_of(const std::optional<PictureNode>& node,
                                        const Picture565Handle& default_value) const {
  // The block's check keeps indexes inside the table; a store without a usable skin has
  // an empty one.
  if (!node || node->picture >= store_->pictures().size()) return default_value;
  // The handle is a copy: the picture itself stays shared with the table, and only the geometry
  // and the value belong to this node.
  Picture565Handle handle = store_->pictures()[node->picture];
  // Corners are scaled by the store's scale before they become the handle's points.
  const PictureCorners corners = scaled_corners(*node, store_->scale());
  const auto point = [](const liba::Point& p) { return POINT{p.x, p.y}; };
  handle.outer_top_left = point(corners.outer_top_left);
  handle.inner_top_left = point(corners.inner_top_left);
  handle.inner_bottom_right = point(corners.inner_bottom_right);
  handle.outer_bottom_right = point(corners.outer_bottom_right);
  handle.value = node->flag;
  return handle;
}

Picture565Handle Properties::get_picture(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                         const Picture565Handle& default_value) {
  const RecordRef record = store_->find_record(form, name);
  return picture_of(store_->find_picture(record, key), default_value);
}

std::shared_ptr<FontRep> Properties::get_font(std::u16string_view form, std::u16string_view name,
                                              std::u16string_view key, const std::shared_ptr<FontRep>& default_value) {
  const RecordRef record = store_->find_record(form, name);
  const std::optional<std::int32_t> index = store_->find_font(record, key);
  // A missing, negative or out-of-range index gives the caller's default.
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= store_->fonts().size()) return default_value;
  return store_->fonts()[static_cast<std::size_t>(*index)];
}

Picture565Handle Properties::get_form_picture(std::u16string_view form, std::u16string_view key,
                                              const Picture565Handle& default_value) {
  const RecordRef record = store_->find_form_record(form);
  return picture_of(store_->find_picture(record, key), default_value);
}

}  // namespace skinner
