// Test helpers: a settings session with a compiled model image and a condition stack attached.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "session_fixture.h"
#include "model/model_cache.h"
#include "model_test_support.h"
#include "rules/model_lookup.h"

namespace hlcs::test {

// A record session over a model compiled from text; the image outlives the session.
class ModelSession {
 public:
  explicit ModelSession(const std::string& text) : image_(core::CompileModelBytes(text.data(), text.size())) {
    if (s_.get() && image_.p) {
      s_->modelImage = image_.p;
      core::AllocConditionStack(s_.get());
    }
  }
  bool ok() const { return s_.get() && image_.p && s_->work->conditionStack; }
  core::SettingsSession* get() const { return s_.get(); }
  core::SettingsSession* operator->() const { return s_.get(); }
  uint8_t* image() const { return image_.p; }

 private:
  ImageHolder image_;
  RecordSession s_;
};

inline uint32_t SettingOf(const char* keySymbol) {
  const core::KeyName* k = core::FindKeyEntryByName(keySymbol);
  return k ? k->settingId : 0;
}
inline uint32_t KeyOf(const char* keySymbol) {
  const core::KeyName* k = core::FindKeyEntryByName(keySymbol);
  return k ? static_cast<uint16_t>(k->key) : 0;
}
inline uint32_t CodeOf(const char* valueSymbol) {
  const core::ValueName* v = core::FindValueNameBySymbol(valueSymbol);
  return v ? v->code : 0;
}

}  // namespace hlcs::test
