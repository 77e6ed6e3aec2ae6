// File handling of the settings addon: replacing a file so that it is either the old content or
// the new, and clearing away what replacements cut short by a killed process left behind.
#pragma once

#include <string>

// Writes bytes to a temporary file in the target's folder (named after the target, ".tmp", the
// process id, "-" and a number), flushes it to the disk and renames it over the target. A symbolic
// link is followed, so the file it names is replaced; a link whose target does not exist yet gets
// that target made, the link kept (a link to a link that leads nowhere is refused). An existing
// target keeps its owner, group and permissions, and one that may not be written is left alone.
// With keepOld, an existing target is first kept under a name of its own (see ofKeepAside),
// which keptAs gives; the save fails if that cannot be done. Where the folder takes no new file
// (or the temporary file could not be given the target's owner) but the target may be written,
// the target is written in place instead (the whole text at once, then flushed), except when it
// was kept: the kept file is the same file. On failure the target is untouched as far as the
// system allows, the temporary file is removed and problem says why.
bool ofxXmlReplaceFile(const std::string& path, const std::string& bytes, bool keepOld, std::string& keptAs,
                       std::string& problem);

// Removes the temporary files that replacements of the file at path left behind in processes that
// no longer run. Nothing else is touched, not even such a name that is not a regular file.
void ofxXmlRemoveStaleTemporaries(const std::string& path);
