// The C library's own functions behind the ones this library puts in front of them, for the
// library's own file work: calling the interposed names from inside would come back here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace fakeCamera::real {
int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
int stat(const char* path, struct stat* st);
}  // namespace fakeCamera::real
