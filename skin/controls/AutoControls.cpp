/*
 * Maps an automatic kind name to a control constructor through a fixed table. create_auto_control
 * walks the table, compares names exactly and calls the matching entry's maker, which news the
 * control with the container, name and mode passed through unchanged.
 */
#include "skin/controls/AutoControls.h"

#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlPanel.h"
#include "skin/controls/ControlPicture.h"

namespace skinner {
namespace {

using Maker = Control* (*)(Container&, std::u16string_view, Mode);

// Each instantiation is a plain function, so every table entry can hold it as a Maker pointer.
template <class Kind>
Control* make(Container& container, std::u16string_view name, Mode mode) {
  return new Kind(container, name, mode);
}

struct AutoKind {
  std::u16string_view kind;
  Maker make;
};

// A panel made here reads the skin its container reads.
constexpr AutoKind kAutoKinds[] = {
    {u"Auto.Button", make<ControlButton>},
    {u"Auto.Frame", make<ControlFrame>},
    {u"Auto.Picture", make<ControlPicture>},
    {u"Auto.Panel", make<ControlPanel>},
};

}  // namespace

Control* create_auto_control(std::u16string_view kind, Container& container, std::u16string_view name, Mode mode) {
  // The search is linear and the first exact match wins.
  for (const AutoKind& entry : kAutoKinds)
    if (entry.kind == kind) return entry.make(container, name, mode);
  return nullptr;
}

}  // namespace skinner
