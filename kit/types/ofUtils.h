// Small helpers of the kit: value mapping, range test, number text, and the data folder.
#pragma once

#include <string>

// Maps value linearly from [inputMin, inputMax] onto [outputMin, outputMax]; clamps only when asked.
// An input range of zero width gives outputMin and a warning in the log.
float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp = false);

// True exactly when low <= value <= high.
bool ofInRange(float value, float low, float high);

std::string ofToString(int value);

// File names relative to the data folder: the root is put in front of a name that is not absolute,
// does not have ':' as its second character and does not begin with the root already.
void ofSetDataPathRoot(const std::string& root);
std::string ofToDataPath(const std::string& path);

// The running executable's full path (empty when unknown), and its folder with a trailing '/'.
std::string ofGetExecutablePath();
std::string ofGetExecutableFolder();
