// Runs part of a test in a forked child, for scenarios that would hang the test (it is ended after a
// time) or that need an ordinary user: the superuser may read and write any file, so as root an
// unprivileged child first becomes the user nobody (uid and gid 65534), for whom permissions apply.
// Other users keep their own ids, which permissions bind already. Tests run as root in CI.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// body runs in the child and returns "" when all went well, otherwise what went wrong. The result
// is that text, or how the child ended when it died or ran out of time.
std::string runInChild(const std::function<std::string()>& body, bool unprivileged = false, int timeoutSeconds = 20);

// The user and group an unprivileged child runs as: give it the files it should own.
uid_t childUid();
gid_t childGid();
