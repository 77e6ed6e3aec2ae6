// The kit's core in one include: window and loop, drawing, camera, types and utilities.
#pragma once

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofBaseDraws.h"
#include "ofBitmapTextCache.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofRectangle.h"
#include "ofUtils.h"
#include "ofVec3f.h"
#include "ofVideoGrabber.h"
