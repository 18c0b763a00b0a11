// Fakes of every port Form1 reaches. All of them write to one shared call log, so the order of
// statements across window, browser and store can be checked, and each can be told to fail
// (throw Failure) on any single call of an operation or on every call of it.
#pragma once

#include <charconv>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "design.h"
#include "failure_rule.h"
#include "form1.h"
#include "ports.h"

namespace quorvel::fakes {

// The shortest text that reads back to `value`, for log entries: "6337.5", "0.9787498".
inline std::string Text(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Every port call in the order made. An entry is the operation's name, then its arguments;
// a call that was made to fail ends in " !".
class CallLog {
 public:
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  // The entries of the named operations only, in order.
  std::vector<std::string> Of(std::initializer_list<std::string_view> operations) const {
    std::vector<std::string> picked;
    for (const std::string& entry : entries_) {
      const std::string_view op = std::string_view(entry).substr(0, entry.find(' '));
      for (const std::string_view wanted : operations) {
        if (op == wanted) {
          picked.push_back(entry);
          break;
        }
      }
    }
    return picked;
  }

 private:
  std::vector<std::string> entries_;
};

// Which calls fail. Calls are counted per operation from 1; `detail` narrows a rule to calls
// with that argument (the settings key, for the store).
class Faults {
 public:
  void FailEvery(std::string op) { rules_.push_back({std::move(op), 0, std::nullopt}); }
  void FailCall(std::string op, int nth) { rules_.push_back({std::move(op), nth, std::nullopt}); }
  void FailWhere(std::string op, std::string detail) {
    rules_.push_back({std::move(op), 0, std::move(detail)});
  }
  void Clear() {
    rules_.clear();
    calls_.clear();
  }

  // Counts the call and tells whether it is to fail.
  bool Fails(const std::string& op, std::string_view detail) {
    const int nth = ++calls_[op];
    for (const Rule& rule : rules_) {
      if (rule.op != op) continue;
      if (rule.nth != 0 && rule.nth != nth) continue;
      if (rule.detail && *rule.detail != detail) continue;
      return true;
    }
    return false;
  }

 private:
  struct Rule {
    std::string op;
    int nth;  // 0: every call
    std::optional<std::string> detail;
  };
  std::vector<Rule> rules_;
  std::map<std::string, int> calls_;
};

// Shared by the fakes: logs the call, then throws if it was told to fail.
class Recorder {
 public:
  Recorder(CallLog& log, Faults& faults) : log_(log), faults_(faults) {}

  // A call without arguments.
  void operator()(const std::string& op) const { Log(op, op, {}); }
  // A call with arguments, logged after one blank even when empty ("Navigate ").
  void operator()(const std::string& op, const std::string& arguments,
                  std::string_view detail = {}) const {
    Log(op, op + " " + arguments, detail);
  }

 private:
  void Log(const std::string& op, std::string entry, std::string_view detail) const {
    const bool fails = faults_.Fails(op, detail);
    if (fails) entry += " !";
    log_.Add(entry);
    if (fails) throw Failure("fake: " + entry);
  }

 private:
  CallLog& log_;
  Faults& faults_;
};

// Form1 as created from its design; keeps exactly what is assigned, as a window that keeps
// twips exactly would. Log names: Caption, SetCaption, Left, SetLeft, ..., WindowState,
// SetWindowState, ScaleWidth, ScaleHeight.
class FakeWindow final : public FormWindow {
 public:
  FakeWindow(CallLog& log, Faults& faults) : record_(log, faults) {}

  std::string caption{design::kCaption};
  float left = design::kForm.left;
  float top = design::kForm.top;
  float width = design::kForm.width;
  float height = design::kForm.height;
  std::int16_t state = kNormal;
  float scale_width = design::kScaleWidth;
  float scale_height = design::kScaleHeight;
  // While any remain, each Caption read takes the next of these in place of `caption`.
  mutable std::deque<std::string> caption_reads;

  std::string Caption() const override {
    record_("Caption");
    if (caption_reads.empty()) return caption;
    std::string next = std::move(caption_reads.front());
    caption_reads.pop_front();
    return next;
  }
  void SetCaption(const std::string& text) override {
    record_("SetCaption", text);
    caption = text;
  }
  float Left() const override { return Read("Left", left); }
  void SetLeft(float twips) override { Assign("SetLeft", left, twips); }
  float Top() const override { return Read("Top", top); }
  void SetTop(float twips) override { Assign("SetTop", top, twips); }
  float Width() const override { return Read("Width", width); }
  void SetWidth(float twips) override { Assign("SetWidth", width, twips); }
  float Height() const override { return Read("Height", height); }
  void SetHeight(float twips) override { Assign("SetHeight", height, twips); }
  std::int16_t WindowState() const override {
    record_("WindowState");
    return state;
  }
  void SetWindowState(std::int16_t value) override {
    record_("SetWindowState", std::to_string(value));
    state = value;
  }
  float ScaleWidth() const override { return Read("ScaleWidth", scale_width); }
  float ScaleHeight() const override { return Read("ScaleHeight", scale_height); }

 private:
  float Read(const std::string& op, float value) const {
    record_(op);
    return value;
  }
  void Assign(const std::string& op, float& property, float value) {
    record_(op, Text(value));
    property = value;
  }

  Recorder record_;
};

// Log names: Screen.Width, Screen.Height.
class FakeScreen final : public Screen {
 public:
  FakeScreen(CallLog& log, Faults& faults) : record_(log, faults) {}

  float width = 28800.0f;
  float height = 16200.0f;

  float Width() const override {
    record_("Screen.Width");
    return width;
  }
  float Height() const override {
    record_("Screen.Height");
    return height;
  }

 private:
  Recorder record_;
};

// Log name: ExeName.
class FakeProgram final : public Program {
 public:
  FakeProgram(CallLog& log, Faults& faults) : record_(log, faults) {}

  std::string name = "www.example.com";

  std::string ExeName() const override {
    record_("ExeName");
    return name;
  }

 private:
  Recorder record_;
};

// Log names: Navigate, GoBack, GoForward, Browser.SetWidth, Browser.SetHeight.
class FakeBrowser final : public BrowserView {
 public:
  FakeBrowser(CallLog& log, Faults& faults) : record_(log, faults) {}

  std::vector<std::string> navigations;  // the addresses of the calls that succeeded
  std::optional<float> width;
  std::optional<float> height;

  void Navigate(const std::string& address) override {
    record_("Navigate", address);
    navigations.push_back(address);
  }
  void GoBack() override { record_("GoBack"); }
  void GoForward() override { record_("GoForward"); }
  void SetWidth(float units) override {
    record_("Browser.SetWidth", Text(units));
    width = units;
  }
  void SetHeight(float units) override {
    record_("Browser.SetHeight", Text(units));
    height = units;
  }

 private:
  Recorder record_;
};

// An in-memory settings store. Log entries: "GetSetting app/section/key" and
// "SaveSetting app/section/key=value"; the fault detail is the key.
class FakeStore final : public SettingsStore {
 public:
  FakeStore(CallLog& log, Faults& faults) : record_(log, faults) {}

  using Address = std::tuple<std::string, std::string, std::string>;  // application, section, key
  std::map<Address, std::string> entries;

  // Set up or look at an entry of application "quorvel" without going through the log.
  void Put(const std::string& section, const std::string& key, const std::string& value) {
    entries[{std::string(settings::kApplication), section, key}] = value;
  }
  std::optional<std::string> Entry(const std::string& section, const std::string& key) const {
    const auto found = entries.find({std::string(settings::kApplication), section, key});
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }

  std::string GetSetting(const std::string& application, const std::string& section,
                         const std::string& key, const std::string& default_value) override {
    record_("GetSetting", application + "/" + section + "/" + key, key);
    const auto found = entries.find({application, section, key});
    return found == entries.end() ? default_value : found->second;
  }
  void SaveSetting(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& value) override {
    record_("SaveSetting", application + "/" + section + "/" + key + "=" + value, key);
    entries[{application, section, key}] = value;
  }

 private:
  Recorder record_;
};

// The product page the tests hand to Form1; no handler may know it from anywhere else.
inline constexpr std::string_view kProductPage =
    "http://product.test:8123/lumawick/software/tesmar/tesmar.php";

// One program's worth of fakes around a Form1, sharing one log and one set of faults.
struct Rig {
  CallLog log;
  Faults faults;
  FakeWindow window{log, faults};
  FakeScreen screen{log, faults};
  FakeProgram program{log, faults};
  FakeBrowser browser{log, faults};
  FakeStore store{log, faults};
  Form1 form{window, screen, program, browser, store, std::string(kProductPage)};

  // The placement as four numbers and the state, for comparing in one go.
  using Placement = std::tuple<float, float, float, float, std::int16_t>;
  Placement placement() const {
    return {window.left, window.top, window.width, window.height, window.state};
  }
};

}  // namespace quorvel::fakes
