// The blob records written directly with OpenCV's contour calls, as a hand-written program would:
// the benchmarks' reference for the blob finder (outer contours, approximated, largest area first).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <utility>
#include <vector>

#include "ofxCvBlob.h"

// Its vectors are members, so repeated find calls reuse their capacity; kept pairs each passing
// contour's area with its index in contours.
struct ReferenceBlobs {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<std::pair<float, int>> kept;
    std::vector<ofxCvBlob> blobs;

    // Rebuilds blobs on every call: at most `considered` records, largest area first, from outer
    // contours with straight runs cut to their end points.
    void find(const cv::Mat& mask, int minArea, int maxArea, int considered) {
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        kept.clear();
        for (size_t i = 0; i < contours.size(); ++i) {
            float a = static_cast<float>(std::fabs(cv::contourArea(contours[i])));
            // Both bounds are strict: with minArea 10, a contour of area exactly 10 is dropped, as
            // is one of area exactly maxArea.
            if (minArea < a && a < maxArea) kept.emplace_back(a, static_cast<int>(i));
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        blobs.clear();
        // When more contours pass than `considered`, the smallest are left out; with considered at
        // zero no record is made.
        for (size_t j = 0; j < kept.size() && j < static_cast<size_t>(considered); ++j) {
            const std::vector<cv::Point>& c = contours[kept[j].second];
            ofxCvBlob& blob = blobs.emplace_back();
            blob.area = kept[j].first;
            blob.perimeter = static_cast<float>(cv::arcLength(c, true));
            cv::Rect box = cv::boundingRect(c);
            blob.boundingBox.set(box.x, box.y, box.width, box.height);
            cv::Moments m = cv::moments(c);
            // Kept contours have an area above minArea, so with minArea zero or more m00 is not
            // zero here.
            blob.centroid.set(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00), 0);
            for (const cv::Point& p : c) blob.points.emplace_back(p.x, p.y, 0);
            blob.pointCount = static_cast<int>(blob.points.size());
        }
    }
};

// The same records to the bit: areas, perimeters, boxes, centroids and every point.
inline bool sameBlobs(const std::vector<ofxCvBlob>& a, const std::vector<ofxCvBlob>& b) {
    // Records are matched by position, so the same records in another order count as different;
    // the centroid is compared as raw bytes.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ofxCvBlob &x = a[i], &y = b[i];
        if (x.area != y.area || x.perimeter != y.perimeter || x.pointCount != y.pointCount ||
            x.boundingBox.x != y.boundingBox.x || x.boundingBox.y != y.boundingBox.y ||
            x.boundingBox.width != y.boundingBox.width || x.boundingBox.height != y.boundingBox.height ||
            std::memcmp(&x.centroid, &y.centroid, sizeof x.centroid) != 0)
            return false;
        for (int k = 0; k < x.pointCount; ++k)
            if (x.points[k].x != y.points[k].x || x.points[k].y != y.points[k].y) return false;
    }
    return true;
}
