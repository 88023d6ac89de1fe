// What the skin benchmarks share: a device of a profile with a skin compiled from an XML
// source over the demo program's art, installed and loaded into a skin engine.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/testing/support/TempDevice.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "tools/skin-compiler/SkinCompiler.h"

namespace skin_bench {

class BenchSkin final {
 public:
  BenchSkin(const std::string& profile, const std::string& source) : device_(profile) {
    skin_compiler::CompileResult result = skin_compiler::compile_skin_text(source, "bench.xml", BELLWICK_DEMO_ART, {});
    if (!result.skin) throw std::runtime_error(result.refusal.message());
    const auto bytes = *skin_compiler::skin_archive(*result.skin, "bench");
    FILE* file = std::fopen(device_.host("\\bench.skin").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    holder_ = skinner::create_skin_engine();
    skinner::load_skin(*holder_, u"\\bench.skin", u"", skinner::FormImpl::get_screen_size(),
                       skinner::FormImpl::get_work_area(false).second);
  }
  ~BenchSkin() { skinner::destroy_skin_engine(std::move(holder_)); }
  BenchSkin(const BenchSkin&) = delete;
  BenchSkin& operator=(const BenchSkin&) = delete;

  skinner::Properties& holder() { return *holder_; }

 private:
  platform::testing::TempDevice device_;
  std::unique_ptr<skinner::Properties> holder_;
};

}  // namespace skin_bench
