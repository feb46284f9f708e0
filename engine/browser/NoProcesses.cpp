// A page starts no processes: addresses open through the page (Application::setOpener), so the
// desktop's opener is never reached here; this only satisfies the link.
#include <cerrno>
#include <spawn.h>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}
