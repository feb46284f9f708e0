#pragma once
// The command line of tidemaw_soundgen, callable in-process for the tests.
#include <ostream>
#include <string>
#include <vector>

namespace soundgen {

// `args` without the program name. Returns the exit code: 0 done, 1 a bad recipe or an
// unwritable file (one line each on `err`), 2 a bad command line.
int runSoundgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace soundgen
