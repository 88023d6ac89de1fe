// libFuzzer target: arbitrary bytes as a skin file (a plain block or an archive), loaded by
// the store through the holder and then asked what a program asks: the form choice for
// every form, controls, kinds and automatic controls, every typed reader, and the pictures
// and fonts it hands out drawn into a small DIB section. The reports throw here instead of
// ending the process, so an unusable skin is one more input; everything else must neither
// crash nor hang.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/support/FuzzInput.h"
#include "skin/Properties.h"
#include "skin/core/SkinReports.h"

namespace {

struct Reported {};

void throw_report(std::u16string_view, std::u16string_view) { throw Reported{}; }

// A 32-bit DIB section with a memory DC, for the drawing.
class Target final {
 public:
  Target() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = -24;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~Target() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

void draw(const skinner::Picture& picture, const skinner::Font& font) {
  static Target target;
  skinner::Canvas canvas(target.dc(), {0, 0}, {32, 24});
  picture.draw(canvas, {2, 3}, {20, 10});
  picture.draw(canvas, {0, 0}, {3, 2});
  for (int x = 0; x < 24; x += 3) picture.is_transparent_at({2, 3}, {20, 10}, {x, 5});
  font.draw_text(canvas, {1, 2, 3, 4}, u"Ab", {1, 1}, {30, 20}, 1, 1);
}

template <class Query>
void ask(Query query) {
  try {
    query();
  } catch (const Reported&) {
  }
}

void query_control(skinner::Properties& holder, std::u16string_view form, std::u16string_view name) {
  ask([&] {
    holder.get_integer(form, name, u"Width", 1);
    holder.get_scaled_integer(form, name, u"ZOrder", 2);
    holder.get_point(form, name, u"Position", {3, 4});
    holder.get_string(form, name, u"Text", u"x");
    holder.get_color(form, name, u"TextColour", {});
    holder.get_cursor(form, name, u"Cursor", {});
    draw(holder.get_picture(form, name, u"Normal", {}), holder.get_font(form, name, u"Font", {}));
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::FuzzInput input("input.skin");
  static const bool installed = (skinner::set_report_handler(throw_report), true);
  (void)installed;
  const std::u16string& path = input.write(data, size);

  skinner::Properties holder;
  skinner::load_skin(holder, path, u"\\Fuzz\\none.lng", {240, 320}, {240, 268});
  skinner::PropertiesImpl& store = holder.store();
  const skinner::SkinBlock& block = store.block();

  std::vector<std::u16string> forms;
  block.visit_pre_order(block.form_root(), [&](skinner::RecordRef form) {
    if (forms.size() < 16) forms.push_back(block.record_name(form));
  });
  for (const std::u16string& form : forms) {
    ask([&] {
      holder.get_form_point(form, u"Size", {});
      holder.get_form_integer(form, u"StartPosition", 0);
      draw(holder.get_form_picture(form, u"Background", {}), skinner::Font());
      const std::uint32_t autos = holder.auto_control_count(form);
      for (std::uint32_t i = 0; i < autos && i < 8; ++i)
        query_control(holder, form, holder.auto_control(form, i).first);
    });
    if (store.select_form(form)) {
      std::vector<std::u16string> controls;
      block.visit_pre_order(block.control_root(store.find_form_record(form)), [&](skinner::RecordRef control) {
        if (controls.size() < 8) controls.push_back(block.record_name(control));
      });
      for (const std::u16string& control : controls) query_control(holder, form, control);
    }
  }
  std::vector<std::u16string> kinds;
  block.visit_pre_order(block.kind_root(), [&](skinner::RecordRef kind) {
    if (kinds.size() < 8) kinds.push_back(block.record_name(kind));
  });
  for (const std::u16string& kind : kinds) query_control(holder, u"", kind);
  query_control(holder, u"FormMain", u"btnOk");
  query_control(holder, u"", u"KindScroll");
  query_control(holder, u"", u"");
  ask([&] { holder.get_form_point(u"FormMain", u"Size", {}); });
  return 0;
}
