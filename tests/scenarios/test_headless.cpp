// The headless runner as a player of the build would use it: same seed and script, same
// bytes; recordings replay; bad input exits with one clear message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "tests/support/TestKinds.h"

// Starts the built game binary as a child process for each check and judges it from outside: by
// exit status, captured stdout and stderr, and the JSON state dump it writes. Arguments are built
// first, run() spawns the binary and waits for it, and the dump is then compared as raw bytes or
// parsed and searched by object path. The exit status has to be checked before a dump is read,
// since a failed run may leave no file. The child inherits this process's environment through
// environ, which POSIX leaves to the program to declare.
extern char** environ;

namespace {

// The status stays -1 if the process could not be started. No finished run gives that value, so a
// failed spawn cannot pass for an expected exit code.
struct RunResult {
  int status = -1;
  std::string out, err;
};

// Binary mode keeps the bytes exact for the equality checks. A file that cannot be opened gives an
// empty string, not an error.
std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game binary with these arguments (no shell), capturing its output.
RunResult run(const std::vector<std::string>& args) {
  // Each run has its own capture folder. Output goes to files and not pipes, so a child that
  // prints a lot cannot block on a full pipe while the parent sits in waitpid.
  test::TempDir io;
  std::string outPath = (io.path() / "out").string(), errPath = (io.path() / "err").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptors 1 and 2 are stdout and stderr; the child opens both files in their place before
  // the game starts.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // By convention argv[0] is the program itself. The other entries point into the strings of args,
  // so args must outlive the spawn call, and the list has to end with a null pointer.
  std::vector<char*> argv{const_cast<char*>(TIDEMAW_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  RunResult r;
  // posix_spawn returns an error number, not -1, so only zero means that there is a child to wait
  // for.
  if (posix_spawn(&pid, TIDEMAW_BINARY, &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A child killed by a signal is reported the way shells do it: SIGABRT, signal 6, becomes 134.
    // A crash therefore never matches the 0, 1 or 2 that the tests expect.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = fileText(outPath);
  r.err = fileText(errPath);
  return r;
}

const std::string kScript = std::string(TIDEMAW_TEST_DATA_DIR) + "/scripts/walk.json";

// 150 frames of 0.02 s make 3 s of game time, which the counts expected from the dump rest on. The
// data folder and the dump both lie under dir, so two runs given the same dir share saved data and
// need different dump names.
std::vector<std::string> example(const test::TempDir& dir, const std::string& dump, uint64_t seed = 7) {
  return {"--headless", "--scene", "example", "--frames", "150", "--dt", "0.02", "--seed", std::to_string(seed),
          "--data-dir", (dir.path() / "data").string(), "--dump", (dir.path() / dump).string()};
}

// Returns a copy of the first object with this path, or JSON null if there is none, which callers
// can test with is_null().
eng::Json objectAt(const eng::Json& dump, const std::string& path) {
  for (const auto& o : dump["objects"]) {
    if (o["path"] == path) return o;
  }
  return nullptr;
}

}  // namespace

TEST(Headless, SameSeedAndScriptGiveTheSameBytes) {
  test::TempDir a, b, c;
  auto argsA = example(a, "dump.json");
  auto argsB = example(b, "dump.json");
  // The third run differs only in its seed, 8 instead of 7. It shows that the dump does depend on
  // the seed, without which the equality of the first two would prove little.
  auto argsC = example(c, "dump.json", 8);
  for (auto* args : {&argsA, &argsB, &argsC}) args->insert(args->end(), {"--input", kScript});
  ASSERT_EQ(run(argsA).status, 0);
  ASSERT_EQ(run(argsB).status, 0);
  ASSERT_EQ(run(argsC).status, 0);
  const std::string first = fileText(a.path() / "dump.json");
  EXPECT_EQ(first, fileText(b.path() / "dump.json"));
  EXPECT_NE(first, fileText(c.path() / "dump.json")) << "the seed places the drops";

  // The dump shows what the example's routines, delayed calls, events and input did.
  eng::Json d = eng::Json::parse(first);
  EXPECT_EQ(d["scene"], "example");
  EXPECT_EQ(d["frame"], 150);
  // Reads the first component of the object only, so the component under test has to come first in
  // the scene's list.
  auto fields = [&](const std::string& path) { return objectAt(d, path)["components"][0]["fields"]; };
  EXPECT_EQ(fields("Clock")["count"], 5);           // ticks every 0.5 s over 3 s
  EXPECT_EQ(fields("Clock/Ear")["heard"], 5);       // through the tick event
  EXPECT_EQ(fields("Lamp")["toggles"], 4);          // repeating delayed call from 1 s, every 0.5 s
  EXPECT_EQ(objectAt(d, "Lamp/Bulb")["active"], true);
  EXPECT_EQ(fields("Walker")["jumps"], 2);
  EXPECT_GT(objectAt(d, "Walker")["position"][0].get<float>(), 1.5f);
  EXPECT_GT(objectAt(d, "Walker")["position"][2].get<float>(), 0.1f);
  EXPECT_FALSE(objectAt(d, "Pebble 2").is_null()) << "prefab copies from a delayed call";
  EXPECT_EQ(objectAt(d, "Pebble 2/Ear")["components"][0]["fields"]["source"], "Pebble 2");
  EXPECT_EQ(d["prefs"]["ExampleTicks"], 5);
}

TEST(Headless, ARecordingReplaysToTheSameState) {
  test::TempDir dir;
  const std::string rec = (dir.path() / "rec.json").string();
  auto played = example(dir, "played.json");
  played.insert(played.end(), {"--input", kScript, "--record", rec});
  ASSERT_EQ(run(played).status, 0);
  auto replay = example(dir, "replayed.json");
  // The replay gets the recording in place of the walk script, with the same seed, step and frame
  // count. Equal dumps then mean that the recording alone carried all the input that mattered.
  replay.insert(replay.end(), {"--input", rec});
  RunResult r = run(replay);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fileText(dir.path() / "played.json"), fileText(dir.path() / "replayed.json"));
}

TEST(Headless, TheDevFlagIsForADevelopmentBuildOnly) {
  test::TempDir dir;
  const RunResult r = run({"--headless", "--dev", "--scene", "example", "--frames", "2", "--data-dir", dir.path().string()});
  // The constant is fixed when the tests are built, so a given build checks just one of the two
  // branches.
  if (TIDEMAW_DEVELOPMENT) {
    EXPECT_EQ(r.status, 0) << r.err;
  } else {
    EXPECT_EQ(r.status, 2) << "a release build refuses it";
    EXPECT_NE(r.err.find("--dev needs a development build"), std::string::npos) << r.err;
  }
}

// Runs each row as a separate process. Status 2 is for a refused command line, 1 for content or
// input files that cannot be used, and 0 for runs that go through, even if they print warnings.
TEST(Headless, BadInvocationsTable) {
  test::TempDir dir;
  dir.write("content/scenes/broken.json", "{ \"objects\": [ { \"name\": \"A\",\n \"components\": [ { \"type\": \"Nope\" } ] } ] }");
  dir.write("bad-script.json", R"({ "events": [ {"frame": 1, "axis": "Horizontal"} ] })");
  // 1e400 is beyond the range of a double, which ends near 1.8e308, so the text is well-formed
  // JSON whose number cannot be stored.
  dir.write("content/scenes/overflow.json", "{ \"objects\": [ { \"name\": \"A\",\n \"x\": 1e400 } ] }");
  // The key is 10 × 1,048,576 letters followed by the byte 0xff, which is never valid in UTF-8. It
  // tests both the shortening of messages and the escaping of raw bytes.
  dir.write("content/scenes/huge.json", "{ \"objects\": [ { \"name\": \"A\", \"" + std::string(10u << 20, 'k') + "\xff\": 1 } ] }");
  // Well-formed but with unknown names, so the run still ends with 0. The misspelt axis appears
  // twice on purpose: the warning should come once and count the other use.
  dir.write("typo-script.json", R"({ "events": [ {"frame": 1, "axis": "Horizntal", "value": 1}, {"frame": 2, "axis": "Horizntal", "value": 0},
    {"frame": 3, "button": "Jmup", "down": true}, {"frame": 4, "touch": "up", "id": 7, "x": 1, "y": 2} ] })");
  const std::string content = (dir.path() / "content").string();
  const std::string data = (dir.path() / "data").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // in stderr, or stdout for help
  };
  const Case cases[] = {
      {{"--headless", "--scene", "nowhere", "--data-dir", data}, 1, "no scene \"nowhere\""},
      {{"--headless", "--content", content, "--scene", "broken", "--data-dir", data}, 1,
       "broken.json:2: object \"A\" > Nope: unknown component kind \"Nope\""},
      {{"--headless", "--content", (dir.path() / "none").string(), "--data-dir", data}, 1, "no content folder"},
      {{"--headless", "--input", (dir.path() / "bad-script.json").string(), "--data-dir", data}, 1,
       "bad-script.json: events[0] missing 'value'"},
      // Once an abort (an exception no handler caught), on every start.
      {{"--headless", "--content", content, "--scene", "overflow", "--data-dir", data}, 1,
       "overflow.json:2: bad JSON: number overflow parsing '1e400'"},
      // A 10 MB key once made a 10 MB line, twice, with its raw bytes.
      {{"--headless", "--content", content, "--scene", "huge", "--data-dir", data}, 1, "more bytes)"},
      {{"--headless", "--input", (dir.path() / "typo-script.json").string(), "--frames", "5", "--data-dir", data}, 0,
       "events[0] axis \"Horizntal\" is not a known axis; nothing reads it (1 more events use it)"},
      {{"--headless", "--input", (dir.path() / "typo-script.json").string(), "--frames", "5", "--data-dir", data}, 0,
       "events[2] button \"Jmup\" is not a known button"},
      {{"--headless", "--input", (dir.path() / "typo-script.json").string(), "--frames", "5", "--data-dir", data}, 0,
       "events[3] lifts touch 7, which is not down"},
      {{"--headless", "--frames", "ten"}, 2, "bad value for --frames: \"ten\""},
      {{"--headless", "--dt", "0"}, 2, "--dt is between 0 and 1 second"},
      {{"--headless", "--seed"}, 2, "--seed needs a value"},
      {{"--fly"}, 2, "unknown option \"--fly\""},
      {{"--headless", "--ads", "elsewhere"}, 2, "--ads is house, none or scripted"},
      {{"--headless", "--ads", "house", "--ads-script", (dir.path() / "bad-script.json").string()}, 2,
       "--ads-script is for --ads scripted"},
      {{"--headless", "--ads-script", (dir.path() / "bad-script.json").string(), "--data-dir", data}, 1,
       "unknown key \"events\""},
      {{"--help"}, 0, "Usage: tidemaw"},
      {{"--version"}, 0, "tidemaw "},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Warnings of a successful run are on stderr, so stdout is searched only when the status is 0
    // and stderr is empty, as for help and version.
    const std::string& said = c.status == 0 && r.err.empty() ? r.out : r.err;
    const std::size_t at = said.find(c.message);
    EXPECT_NE(at, std::string::npos) << r.out << r.err.substr(0, 2000);
    // Said once, on a line of sensible length, with no raw bytes of the input.
    if (at != std::string::npos) EXPECT_EQ(said.find(c.message, at + 1), std::string::npos) << said;
    EXPECT_LT(r.err.size(), 20000u);
    EXPECT_EQ(r.err.find('\xff'), std::string::npos);
  }
}
