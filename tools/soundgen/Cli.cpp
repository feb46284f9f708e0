/*
 * Dispatches a command line to one of three jobs: build one clip, build a directory of them, or
 * print measurements without writing a file. Each job runs a recipe through `loadRecipe` and
 * `synthesise`; the building ones then go to `writeWav`, the printing one to `analyse`. A
 * `RecipeError` becomes one line on `err`, and the jobs that take several recipes go on to the
 * next, remembering the failure for the exit code.
 */
#include "tools/soundgen/Cli.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>

#include "tools/soundgen/Analysis.h"
#include "tools/soundgen/Recipe.h"
#include "tools/soundgen/Synth.h"
#include "tools/soundgen/Wav.h"

namespace soundgen {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: tidemaw_soundgen RECIPE.json OUT.wav\n"
    "       tidemaw_soundgen --dir RECIPE_DIR OUT_DIR   (every *.json, named after the file)\n"
    "       tidemaw_soundgen --info RECIPE.json...      (duration, peak, RMS, brightness)\n";

// The clip's name is the file's name, and the game looks clips up by it letter for letter.
bool safeClipName(const std::string& name) {
  // The ranges are spelled out so the locale has no say; a dot fails too, so step.wood.json is
  // refused.
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool makeClip(const fs::path& recipe, const fs::path& wav, std::ostream& err) {
  try {
    const Clip clip = synthesise(loadRecipe(recipe));
    std::string error;
    if (!writeWav(wav, clip, error)) {
      err << "tidemaw_soundgen: " << error << "\n";
      return false;
    }
    return true;
  } catch (const RecipeError& e) {
    err << "tidemaw_soundgen: " << e.what() << "\n";
    return false;
  }
}

int generateDir(const fs::path& dir, const fs::path& outDir, std::ostream& err) {
  std::error_code ec;
  std::vector<fs::path> recipes;
  // If `dir` cannot be opened this sets `ec` and yields an end iterator, so the loop is skipped
  // and the check after it reports.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") recipes.push_back(entry.path());
  }
  if (ec) {
    err << "tidemaw_soundgen: " << dir.string() << ": cannot be listed: " << ec.message() << "\n";
    return 1;
  }
  // Directory order is unspecified; sorting keeps the messages in the same order on every run.
  std::sort(recipes.begin(), recipes.end());
  bool ok = true;
  for (const fs::path& r : recipes) {  // carry on past a bad one: one run reports them all
    const std::string name = r.stem().string();
    if (!safeClipName(name)) {
      err << "tidemaw_soundgen: " << r.string() << ": a clip name has only letters, digits, _ and -\n";
      ok = false;
      continue;
    }
    // `makeClip` stands left of the `&&` so that it still runs once `ok` is false.
    ok = makeClip(r, outDir / (name + ".wav"), err) && ok;
  }
  return ok ? 0 : 1;
}

int info(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  bool ok = true;
  // These settings stick to the stream, hence the switch to three decimals for the duration and
  // back to one.
  out << std::fixed << std::setprecision(1);
  for (const std::string& f : files) {
    try {
      const Clip clip = synthesise(loadRecipe(f));
      const ClipStats s = analyse(clip.samples, clip.sampleRate);
      out << fs::path(f).stem().string() << ": " << std::setprecision(3) << s.duration << " s"
          << std::setprecision(1) << (clip.loop ? " loop" : "") << ", peak " << s.peakDb << " dB, RMS "
          << s.rmsDb << " dB, centroid " << s.centroidHz << " Hz, onset " << s.onsetMs << " ms, below 250 Hz "
          << 100 * s.lowShare << "%, " << s.bursts << " bursts, " << clip.samples.size() * 2 + 44 << " bytes\n";
    } catch (const RecipeError& e) {
      err << "tidemaw_soundgen: " << e.what() << "\n";
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

}  // namespace

int runSoundgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 2 && args[0] == "--info") return info({args.begin() + 1, args.end()}, out, err);
  if (args.size() == 3 && args[0] == "--dir") return generateDir(args[1], args[2], err);
  // An unknown or incomplete option, such as --dir with one path, must reach the usage text and
  // not be taken for a recipe.
  if (args.size() == 2 && !args[0].starts_with("-")) return makeClip(args[0], args[1], err) ? 0 : 1;
  err << kUsage;
  return 2;
}

}  // namespace soundgen
