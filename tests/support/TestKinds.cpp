/*
 * Backs the engine tests with shared fixtures: a process-wide life-cycle log, the fixture content
 * path and options, a log capture, a temporary folder, and the reflection entries of the test
 * kinds. LogCapture and TempDir set up in the constructor and undo it in the destructor, so a test
 * holds them as locals for as long as it needs the effect. The registrations come last, outside
 * the namespace, after using declarations that let them name the kinds unqualified.
 */
#include "tests/support/TestKinds.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/Describe.h"
#include "engine/core/Log.h"

namespace test {

// One list lasts for the whole process and nothing here empties it, so a test comparing it must
// allow for earlier entries or clear them first.
std::vector<std::string>& lifeLog() {
  static std::vector<std::string> log;
  return log;
}

std::filesystem::path contentDir() { return std::filesystem::path(TIDEMAW_TEST_DATA_DIR) / "content"; }

eng::SimulationOptions options(uint64_t seed) {
  eng::SimulationOptions o;
  o.content = contentDir();
  o.seed = seed;
  return o;
}

LogCapture::LogCapture() : previousStderr_(eng::log::stderrLevel()) {
  // The sink captures this, so the object must stay at one address while installed. The replaced
  // sink is kept for the destructor, which means nested captures must end in reverse order.
  previous_ = eng::log::setSink([this](eng::LogLevel, std::string_view line) { lines_.emplace_back(line); });
  eng::log::setStderrLevel(eng::LogLevel::Off);
}
LogCapture::~LogCapture() {
  eng::log::setSink(std::move(previous_));
  eng::log::setStderrLevel(previousStderr_);
}
std::string LogCapture::joined() const {
  std::string s;
  for (const auto& l : lines_) s += l + "\n";
  return s;
}

bool LogCapture::has(std::string_view fragment) const {
  for (const auto& l : lines_) {
    if (l.find(fragment) != std::string::npos) return true;
  }
  return false;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tidemaw-test-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and path_ can be
  // taken from it only afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}
TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal in ec; an exception leaving a destructor
  // would end the test program.
  std::filesystem::remove_all(path_, ec);
}
void TempDir::write(const std::string& relative, const std::string& text) const {
  std::filesystem::path p = path_ / relative;
  // An ofstream does not create missing folders, and relative may name some.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace test

using test::Mood;
using test::Reward;
using test::TAllFields;
using test::TBase;
using test::TDerived;
using test::TProbe;

TIDEMAW_COMPONENT(TProbe) { d.field("label", &TProbe::label); }

TIDEMAW_ENUM(Mood, {{"calm", Mood::calm}, {"angry", Mood::angry}});

TIDEMAW_RECORD(Reward) {
  d.field("gold", &Reward::gold);
  d.field("key", &Reward::key);
  d.field("counts", &Reward::counts);
}

TIDEMAW_COMPONENT(TAllFields) {
  d.field("i", &TAllFields::i);
  d.field("f", &TAllFields::f);
  d.field("b", &TAllFields::b);
  d.field("s", &TAllFields::s);
  d.field("mood", &TAllFields::mood);
  d.field("v2", &TAllFields::v2);
  d.field("v3", &TAllFields::v3);
  d.field("v4", &TAllFields::v4);
  d.field("q", &TAllFields::q);
  d.field("color", &TAllFields::color);
  d.field("list", &TAllFields::list);
  d.field("rewards", &TAllFields::rewards);
  d.field("reward", &TAllFields::reward);
  d.field("object", &TAllFields::object);
  d.field("probe", &TAllFields::probe);
  d.field("objects", &TAllFields::objects);
  d.field("prefab", &TAllFields::prefab);
  d.field("arg", &TAllFields::arg);
  d.method("Ping", &TAllFields::Ping);
  d.method("SetInt", &TAllFields::SetInt);
  d.method("SetFloat", &TAllFields::SetFloat);
  d.method("SetString", &TAllFields::SetString);
  d.method("SetBool", &TAllFields::SetBool);
  d.method("SetObject", &TAllFields::SetObject);
}

TIDEMAW_COMPONENT(TBase) {
  d.field("baseValue", &TBase::baseValue);
  // A pointer to a virtual member still dispatches on the object: called on a new TDerived it runs
  // the override, taking baseValue from 1 to 11, not 2.
  d.method("Hit", &TBase::Hit);
}

TIDEMAW_COMPONENT(TDerived) {
  d.inherit<TBase>();
  d.field("ownValue", &TDerived::ownValue);
}
