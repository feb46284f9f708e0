#include "engine/platform/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

// File layout: one header line "tidemaw-prefs 1 <crc32 of the data, 8 hex digits> <data length>",
// then the data, a JSON object of ints and strings. The header lets a load tell a torn or edited
// file from a good one before trusting a single value.

namespace eng {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::string_view kMagic = "tidemaw-prefs";
constexpr std::string_view kVersion = "1";
// Far beyond any real store; a bigger file is damage, and reading it whole would be the bug.
constexpr size_t kMaxFileBytes = 64u << 20;

uint32_t crc32(std::string_view bytes) {
  static constexpr auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The file is JSON, which must be UTF-8: a stray byte is replaced by U+FFFD when it is set, so it
// can never make a later save() fail.
std::string validUtf8(std::string_view s, bool& repaired) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (size_t n = log::utf8At(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      repaired = true;
      ++i;
    }
  }
  return out;
}

std::optional<int> asInt(const json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u <= uint64_t(INT_MAX)) return int(u);
  } else if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    if (i >= INT_MIN && i <= INT_MAX) return int(i);
  }
  return std::nullopt;
}

std::string encode(const json& values) {
  const std::string body = values.dump(1) + "\n";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", unsigned(crc32(body)));
  return std::string(kMagic) + " " + std::string(kVersion) + " " + crc + " " +
         std::to_string(body.size()) + "\n" + body;
}

std::vector<std::string_view> splitSpaces(std::string_view line) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = line.find(' ', start);
    parts.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

template <class T>
bool parseNumber(std::string_view s, T& out, int base) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// The same map as Prefs::Values, which this file's helpers cannot name.
using Values = std::map<std::string, std::variant<int, std::string>, std::less<>>;

// Fills `out` from the file's bytes; returns what is wrong with them, or "" when they are good.
std::string decode(std::string_view bytes, Values& out) {
  if (bytes.empty()) return "the file is empty";
  const size_t eol = bytes.find('\n');
  const auto header = splitSpaces(bytes.substr(0, eol));
  const std::string_view body = eol == std::string_view::npos ? "" : bytes.substr(eol + 1);
  if (header[0] != kMagic) return "not a prefs file (unexpected first line)";
  if (header.size() > 1 && header[1] != kVersion) {
    return "unsupported format version " + std::string(header[1].substr(0, 16));
  }
  uint32_t crc = 0;
  size_t length = 0;
  if (header.size() != 4 || header[2].size() != 8 || !parseNumber(header[2], crc, 16) ||
      !parseNumber(header[3], length, 10)) {
    return "malformed header line";
  }
  if (body.size() != length) {
    return (body.size() < length ? "truncated: " : "unexpected bytes after the data: ") +
           std::to_string(body.size()) + " bytes of data where the header says " +
           std::to_string(length);
  }
  if (crc32(body) != crc) return "checksum mismatch";
  json j;
  std::string why;
  if (!parseJson(body, j, why, false, 4)) return "invalid JSON at data line " + why;
  if (!j.is_object()) return "the data is not a JSON object";
  for (const auto& [key, v] : j.items()) {
    if (v.is_string()) {
      out.emplace(key, v.get<std::string>());
    } else if (const auto i = asInt(v)) {
      out.emplace(key, *i);
    } else {
      return "key \"" + key + "\" holds " + v.dump() + ", not an int or a string";
    }
  }
  return "";
}

std::string sysError(std::string_view what, const fs::path& p, int err = errno) {
  return std::string(what) + " " + p.string() + ": " + std::generic_category().message(err);
}

fs::path suffixed(const fs::path& p, std::string_view suffix) {
  fs::path r = p;
  r += suffix;
  return r;
}

fs::path folderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Returns 0 or the errno of the failure.
int readFile(const fs::path& p, std::string& out) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  out.clear();
  int err = 0;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
      if (out.size() > kMaxFileBytes) err = EFBIG;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
    }
    if (err) break;
  }
  ::close(fd);
  return err;
}

// Always a new inode: the old name may be a hard link to the file we are keeping as a backup.
std::string writeSynced(const fs::path& p, std::string_view bytes) {
  ::unlink(p.c_str());
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return sysError("cannot create", p);
  std::string err;
  for (size_t done = 0; done < bytes.size() && err.empty();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n == 0 || errno != EINTR) {
      err = sysError("cannot write", p);
    }
  }
  if (err.empty() && ::fsync(fd) != 0) err = sysError("cannot flush", p);
  if (::close(fd) != 0 && err.empty()) err = sysError("cannot close", p);
  return err;
}

std::string syncFolder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return sysError("cannot open folder", dir);
  std::string err = ::fsync(fd) == 0 ? "" : sysError("cannot flush folder", dir);
  ::close(fd);
  return err;
}

void reachStep(Prefs::SaveStep s) {
  if (Prefs::onSaveStep) Prefs::onSaveStep(s);
}

// The current file becomes the backup without a moment where neither name holds a good copy.
void keepBackup(const fs::path& file) {
  const fs::path bakTmp = suffixed(file, ".bak.tmp"), bak = suffixed(file, ".bak");
  ::unlink(bakTmp.c_str());
  std::string err;
  if (::link(file.c_str(), bakTmp.c_str()) != 0) {
    // Some file systems (FAT, some network mounts) have no hard links: copy instead.
    std::string bytes;
    const int readErr = readFile(file, bytes);
    err = readErr ? sysError("cannot read", file, readErr) : writeSynced(bakTmp, bytes);
  }
  if (err.empty()) {
    reachStep(Prefs::SaveStep::BackupLinked);
    if (::rename(bakTmp.c_str(), bak.c_str()) != 0) err = sysError("cannot rename to", bak);
  }
  if (!err.empty()) {
    ::unlink(bakTmp.c_str());
    // The older backup stays; saving the new values matters more than a fresher backup.
    log::warn("prefs backup " + bak.string() + " not updated: " + err);
    return;
  }
  reachStep(Prefs::SaveStep::BackupReplaced);
}

template <class T>
const T* lookup(const Values& values, std::string_view key) {
  const auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

Prefs::Prefs(fs::path file) : file_(std::move(file)) { load(); }

void Prefs::load() {
  // Leftovers of an interrupted save; the files they were meant to replace are still in place.
  ::unlink(suffixed(file_, ".tmp").c_str());
  ::unlink(suffixed(file_, ".bak.tmp").c_str());

  // One log line for the whole load, whatever was found: each file's trouble is part of it.
  std::string mainTrouble, bakTrouble;
  if (tryLoad(file_, mainTrouble)) {
    outcome_ = LoadOutcome::Loaded;
    mainVerified_ = true;
    separateBackup();
    return;
  }
  const fs::path bak = suffixed(file_, ".bak");
  if (tryLoad(bak, bakTrouble)) {
    outcome_ = LoadOutcome::RestoredFromBackup;
    // The good copy goes back under the main name at once; else every start restores again.
    const bool replaced = !damagedInPlace_ && save();
    log::warn((mainTrouble.empty() ? "prefs file " + file_.string() + " is missing" : mainTrouble) +
              "; restored from the backup " + bak.string() + (replaced ? "" : " (in memory only)"));
  } else if (!mainTrouble.empty() || !bakTrouble.empty()) {
    outcome_ = LoadOutcome::DamagedStartedEmpty;
    log::error((mainTrouble.empty() ? "" : mainTrouble + "; ") + (bakTrouble.empty() ? "" : bakTrouble + "; ") +
               "prefs " + file_.string() + " has no good copy left; starting empty");
  } else {
    outcome_ = LoadOutcome::Fresh;
    log::info("no prefs saved yet at " + file_.string());
  }
}

// A save killed between linking the backup and replacing the main file leaves both names on
// one file: damage to it would then take the backup too. The backup becomes a copy of its own.
void Prefs::separateBackup() {
  const fs::path bak = suffixed(file_, ".bak"), tmp = suffixed(file_, ".bak.tmp");
  struct stat a, b;
  if (::stat(file_.c_str(), &a) != 0 || ::stat(bak.c_str(), &b) != 0) return;
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return;
  std::string bytes;
  std::string err = readFile(file_, bytes) ? "cannot read it" : writeSynced(tmp, bytes);
  if (err.empty() && ::rename(tmp.c_str(), bak.c_str()) != 0) err = sysError("cannot rename to", bak);
  if (!err.empty()) {
    ::unlink(tmp.c_str());
    log::warn("prefs backup " + bak.string() + " is the same file as " + file_.string() + " and could not be made a copy: " + err);
  }
}

bool Prefs::tryLoad(const fs::path& file, std::string& trouble) {
  std::string bytes;
  const int err = readFile(file, bytes);
  if (err == ENOENT) return false;
  Values values;
  std::string problem = err ? std::generic_category().message(err) : decode(bytes, values);
  if (problem.empty()) {
    values_ = std::move(values);
    return true;
  }
  fs::path dest;
  const std::string moveErr = keepDamagedCopy(file, dest);
  // A save must never replace a damaged file that could not be kept.
  if (!moveErr.empty() && file == file_) damagedInPlace_ = true;
  trouble = "prefs file " + file.string() + " is damaged (" + problem + "); " +
            (moveErr.empty() ? "kept it as " + dest.string() : "could not keep it aside: " + moveErr);
  return false;
}

int Prefs::getInt(std::string_view key, int def) const {
  const int* v = lookup<int>(values_, key);
  return v ? *v : def;
}

std::string Prefs::getString(std::string_view key, std::string_view def) const {
  const std::string* v = lookup<std::string>(values_, key);
  return v ? *v : std::string(def);
}

void Prefs::setInt(std::string_view key, int v) { set(key, v); }
void Prefs::setString(std::string_view key, std::string_view v) { set(key, std::string(v)); }

void Prefs::set(std::string_view key, Value v) {
  bool repaired = false;
  std::string k = validUtf8(key, repaired);
  if (auto* s = std::get_if<std::string>(&v)) *s = validUtf8(*s, repaired);
  if (repaired) log::warn("prefs key or value \"" + k + "\" was not valid UTF-8; bad bytes replaced");
  values_.insert_or_assign(std::move(k), std::move(v));
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::deleteKey(std::string_view key) {
  if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void Prefs::deleteAll() { values_.clear(); }

bool Prefs::save() {
  const fs::path dir = folderOf(file_), tmp = suffixed(file_, ".tmp");
  if (damagedInPlace_) {
    fs::path dest;
    const std::string moveErr = keepDamagedCopy(file_, dest);
    if (!moveErr.empty() && ::access(file_.c_str(), F_OK) == 0) {
      log::error("prefs not saved to " + file_.string() + ": it holds a damaged copy that cannot be kept aside (" + moveErr + ")");
      return false;
    }
    damagedInPlace_ = false;
  }
  std::string err = ensureDir(dir) ? writeSynced(tmp, encode(toJson())) : "its folder is missing";
  if (err.empty()) {
    reachStep(SaveStep::TempWritten);
    if (mainVerified_) keepBackup(file_);
    if (::rename(tmp.c_str(), file_.c_str()) != 0) err = sysError("cannot move into place", tmp);
  }
  if (err.empty()) {
    mainVerified_ = true;
    reachStep(SaveStep::Replaced);
    err = syncFolder(dir);
  }
  if (!err.empty()) {
    ::unlink(tmp.c_str());
    log::error("prefs not saved to " + file_.string() + ": " + err);
    return false;
  }
  if (onSaved) onSaved();
  return true;
}

json Prefs::toJson() const {
  json j = json::object();
  for (const auto& entry : values_) {
    const std::string& key = entry.first;
    std::visit([&](const auto& x) { j[key] = x; }, entry.second);
  }
  return j;
}

}  // namespace eng
