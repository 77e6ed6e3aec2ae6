// Replacing a file so that it is either the old content or the new, as the settings file and the
// preferences are saved, and clearing away what replacements cut short by a killed process left.
#pragma once

#include <sys/types.h>

#include <string>

struct ofReplaceOptions {
    // Keep an existing file under a name of its own first (see ofKeepAside); the save fails if
    // that cannot be done, and a file so kept is never written in place.
    bool keepOld = false;
    // The permissions of a file that does not exist yet (the umask applies).
    mode_t newFileMode = 0666;
};

struct ofReplaceOutcome {
    std::string keptAs;   // the name this save kept the old file under; empty when it kept nothing now
    std::string inPlace;  // why the file was written in place instead of replaced; empty when replaced
    std::string problem;  // why the save failed
};

// Writes bytes to a temporary file in the target's folder (named after the target, ".tmp", the
// process id, "-" and a number), created new so that no name that is there, a planted link
// included, is written through; flushes it to the disk and renames it over the target. A
// symbolic link at path is followed, so the file it names is replaced and the link kept; a link
// whose target does not exist yet gets that target made (a link to a link that leads nowhere is
// refused). An existing target keeps its owner, group and permissions, and one that may not be
// written is left alone. Where the folder takes no new file (or the temporary file could not be
// given the target's owner) but the target may be written, the target is written in place (the
// whole text at once, then flushed), except when it was kept aside or has other names (hard
// links): writing it would change those too. A file renamed aside (where no hard link could be
// made) is put back under its name when the save then fails. On failure the target is untouched
// as far as the system allows and the temporary file is removed.
bool ofReplaceFile(const std::string& path, const std::string& bytes, const ofReplaceOptions& options,
                   ofReplaceOutcome& outcome);

// Removes the temporary files that replacements of the file at path left behind in processes that
// no longer run. Nothing else is touched, not even such a name that is not a regular file.
void ofRemoveStaleTemporaries(const std::string& path);
