/*
 * Maps blob coordinates from camera space into projection space with fixed linear ranges and keeps
 * the markers in lineas. lineaCount is refreshed after each change and chooses which branch
 * creaDebuxos takes. reset clears each surviving marker's flag, so only a blob in the coming frame
 * can keep that marker, and creaDebuxos sets the flag again.
 */
#include "imageProjection.h"

#include <cstdio>

#include "ofUtils.h"

namespace {
// Camera space onto projection space; fixed ranges, whatever size the tracker's camera has.
constexpr float kCameraWidth = 320;
constexpr float kCameraHeight = 240;
constexpr float kProjectionWidth = 1024;
constexpr float kProjectionHeight = 768;
constexpr int kProjectionXOffset = 1024;
constexpr int kClearKey = 'u';
constexpr char kInsideMessage[] = "hai un blob dentro desta linea";

// Unclamped: an x of 160 maps to 512, and an x of 400, beyond the camera width, maps to 1280.
float mapX(float x) { return ofMap(x, 0, kCameraWidth, 0, kProjectionWidth, false); }
float mapY(float y) { return ofMap(y, 0, kCameraHeight, 0, kProjectionHeight, false); }
}  // namespace

void imageProjection::setup() {
    xOffset = kProjectionXOffset;
    lineaCount = 0;
}

void imageProjection::reset() {
    if (lineaCount <= 0) return;
    // erase returns the element after the removed one, so the iterator advances only past a kept
    // marker, and the kept markers stay in creation order.
    for (auto it = lineas.begin(); it != lineas.end();) {
        if (it->getUpdated()) {
            it->setUpdated(false);
            ++it;
        } else {
            it = lineas.erase(it);
        }
    }
    lineaCount = static_cast<int>(lineas.size());
}

void imageProjection::creaDebuxos(ofVec3f centroid, ofRectangle box) {
    if (lineaCount <= 0) {
        linea marker;
        marker.set(projectedPosition(centroid), reubicarRectangulo(box));
        marker.setBlobOrigen(centroid, box);
        marker.setUpdated(true);
        lineas.push_back(marker);
        lineaCount = static_cast<int>(lineas.size());
        return;
    }
    // Once the set holds markers, a blob inside no marker's box is dropped; a blob inside several
    // boxes moves every one of them.
    for (int i = 0; i < lineaCount; ++i) {
        linea& marker = lineas[i];
        if (!marker.isInsideMe(centroid)) continue;
        std::fputs(kInsideMessage, stdout);
        marker.setBlobOrigen(centroid, box);
        marker.set(projectedPosition(centroid), reubicarRectangulo(box));
        marker.setUpdated(true);
    }
}

ofRectangle imageProjection::reubicarRectangulo(ofRectangle box) {
    // Width and height go through the same maps as positions, which works because both ranges
    // start at 0: a width of 32 becomes 102.4.
    return ofRectangle(mapX(box.x), mapY(box.y), mapX(box.width), mapY(box.height));
}

ofVec3f imageProjection::projectedPosition(ofVec3f centroid) const {
    return ofVec3f(mapX(centroid.x) + static_cast<float>(xOffset), mapY(centroid.y), 0);
}

void imageProjection::keyPressed(int key) {
    if (key != kClearKey) return;
    lineas.clear();
    lineaCount = 0;
}

void imageProjection::draw() {
    for (linea& marker : lineas) marker.draw();
}
