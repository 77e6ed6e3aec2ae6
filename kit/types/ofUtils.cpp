/*
 * Plain helpers with one piece of shared state: the data root, a function-local static string that
 * ofSetDataPathRoot overwrites and ofToDataPath reads. The executable's path comes from the
 * /proc/self/exe link; where reading it fails, the path is empty and the folder falls back to
 * "./".
 */
#include "ofUtils.h"

#include <unistd.h>

#include <climits>
#include <cmath>

#include "ofLog.h"

namespace {
// The data root is the kit's own process-wide setting, like the original's.
std::string& dataRoot() {
    // Built on first call, so it is ready even when used during another static object's
    // construction.
    static std::string root = "data/";
    return root;
}
}  // namespace

float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp) {
    // Inputs closer than 1e-7 count as one point, for which no ratio can be formed.
    if (std::fabs(inputMin - inputMax) < 1e-7f) {
        ofLogWarning() << "ofMap: avoiding possible divide by zero, check inputMin and inputMax";
        return outputMin;
    }
    // For example, value 5 mapped from [0, 10] to [100, 200] gives 5 / 10 * 100 + 100 = 150.
    float out = (value - inputMin) / (inputMax - inputMin) * (outputMax - outputMin) + outputMin;
    if (clamp) {
        // A reversed output range such as [1, 0] swaps the bounds, so the result still lies
        // between 0 and 1.
        if (outputMax < outputMin) {
            if (out < outputMax) out = outputMax;
            else if (out > outputMin) out = outputMin;
        } else {
            if (out > outputMax) out = outputMax;
            else if (out < outputMin) out = outputMin;
        }
    }
    return out;
}

bool ofInRange(float value, float low, float high) { return value >= low && value <= high; }

std::string ofToString(int value) { return std::to_string(value); }

void ofSetDataPathRoot(const std::string& root) { dataRoot() = root; }

std::string ofToDataPath(const std::string& path) {
    const std::string& root = dataRoot();
    bool absolute = !path.empty() && path[0] == '/';
    bool drive = path.size() > 1 && path[1] == ':';
    // With root "data/", "data/img.png" is returned unchanged and "img.png" becomes
    // "data/img.png".
    bool rooted = path.compare(0, root.size(), root) == 0;
    if (absolute || drive || rooted) return path;
    return root + path;
}

std::string ofGetExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ofGetExecutableFolder() {
    std::string exe = ofGetExecutablePath();
    return exe.empty() ? "./" : exe.substr(0, exe.rfind('/') + 1);
}
